// A page picture for drawing tests: a paint port filled white with a
// context that draws into it, and one-colour BMP pictures.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "layout/paint/DrawInfor.h"
#include "layout/tree/BrowserConfig.h"
#include "toolkit/draw/PaintPort.h"
#include "webbase/image/Image.h"

// A page picture filled white with a context that draws into it.
struct Picture {
  explicit Picture(int w = 640, int h = 200) : port(zelPaintPort_Create(w, h)), clip(0, 0, w - 1, h - 1) {
    zelPaintPort_FillBackground(port, 0xFFFFFF);
    info.m_hPaintPort = port;
    info.m_pClip = &clip;
    info.m_nTarget = kDrawToPaintPort;
  }
  ~Picture() { zelPaintPort_Destroy(port); }
  uint32_t at(int x, int y) const { return static_cast<uint32_t>(zelPaintPort_GetPixel(port, x, y)) & 0xFFFFFF; }
  // Pixels of colour c in row y between x1 and x2.
  int countRow(int y, int x1, int x2, uint32_t c) const {
    int n = 0;
    for (int x = x1; x <= x2; ++x) n += at(x, y) == c;
    return n;
  }
  PaintPort* port;
  zelRect clip;
  _DrawInfor info;
};

// A 24-bit BMP of w x h in one colour (0xRRGGBB).
inline std::vector<unsigned char> bmp(int w, int h, uint32_t rgb) {
  const int row = (w * 3 + 3) & ~3;
  const int size = 54 + row * h;
  std::vector<unsigned char> b(static_cast<size_t>(size), 0);
  auto put32 = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[static_cast<size_t>(at + i)] = static_cast<unsigned char>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, static_cast<uint32_t>(size));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  put32(22, static_cast<uint32_t>(h));
  b[26] = 1;
  b[28] = 24;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned char* p = &b[static_cast<size_t>(54 + y * row + x * 3)];
      p[0] = static_cast<unsigned char>(rgb);
      p[1] = static_cast<unsigned char>(rgb >> 8);
      p[2] = static_cast<unsigned char>(rgb >> 16);
    }
  return b;
}

struct Picture16 {
  Picture16(int w = 16, int h = 16) {
    const auto data = bmp(w, h, 0xFF0000);
    EXPECT_EQ(image.createByBMP(data.data(), static_cast<long>(data.size())), 1);
    res.m_pImage = &image;
  }
  ~Picture16() { image.remove(); }
  _Image image;
  _ImageRes res;
};

