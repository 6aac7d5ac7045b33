// Pictures compared exactly with reviewed PNGs in layout/tests/data/:
// QJN_APPROVE=1 writes them anew; a mismatch writes "<name>.received.png"
// into the working directory for review.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

inline bool writePng(const std::string& path, const std::vector<unsigned char>& rgb, int w, int h) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

inline bool readPng(const std::string& path, std::vector<unsigned char>& rgb, int& w, int& h) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  rgb.assign(PNG_IMAGE_SIZE(image), 0);
  w = static_cast<int>(image.width);
  h = static_cast<int>(image.height);
  return png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
}

// Compares 8-bit RGB rows of w x h with the approved picture of the name.
inline void compareWithApproved(const std::string& name, const std::vector<unsigned char>& rgb, int w, int h) {
  const std::string approved =
      (std::filesystem::path(QJN_SOURCE_DIR) / "layout/tests/data" / (name + ".png")).string();
  const char* approve = std::getenv("QJN_APPROVE");
  if (approve && std::string(approve) == "1") {
    ASSERT_TRUE(writePng(approved, rgb, w, h));
    return;
  }
  std::vector<unsigned char> want;
  int ww = 0, wh = 0;
  ASSERT_TRUE(readPng(approved, want, ww, wh)) << approved;
  const bool same = ww == w && wh == h && want == rgb;
  if (!same) writePng(name + ".received.png", rgb, w, h);
  EXPECT_TRUE(same) << name << ": the picture differs from " << approved << " (see " << name << ".received.png)";
}
