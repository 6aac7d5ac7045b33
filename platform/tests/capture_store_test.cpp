// The capture folder's bound: a box that plays past it keeps its newest
// captures whole and the folder within the bound; 0 keeps everything.
#include <fcntl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/CaptureStore.h"
#include "platform/MediaDecoder.h"
#include "platform/TempBoxRoot.h"

namespace {

namespace fs = std::filesystem;

struct LimitEnv {
  explicit LimitEnv(const char* value) {
    if (value) setenv("QJNBOX_CAPTURE_LIMIT", value, 1);
    else unsetenv("QJNBOX_CAPTURE_LIMIT");
  }
  ~LimitEnv() { unsetenv("QJNBOX_CAPTURE_LIMIT"); }
};

uint64_t folderBytes(const std::string& dir) {
  uint64_t total = 0;
  for (const auto& e : fs::directory_iterator(dir)) total += fs::file_size(e.path());
  return total;
}

// Plays `clips` sink opens of `bytes` each in 1,316-byte writes, checking
// the folder after every write; returns the largest total seen.
uint64_t play(const platform::TempBoxRoot& root, int clips, size_t bytes) {
  const std::vector<uint8_t> chunk(1316, 0x47);
  uint64_t largest = 0;
  for (int c = 0; c < clips; ++c) {
    const int id = platform::mediaDeviceOpen(platform::kAsfDevice, O_WRONLY);
    EXPECT_GE(id, 0);
    for (size_t done = 0; done < bytes; done += chunk.size()) {
      EXPECT_EQ(platform::mediaDeviceWrite(id, chunk.data(), chunk.size()), static_cast<ssize_t>(chunk.size()));
      largest = std::max(largest, folderBytes(root.host(platform::kCaptureDir)));
    }
    platform::mediaDeviceClose(id);
  }
  return largest;
}

TEST(CaptureStore, LimitReadsUnits) {
  const struct {
    const char* text;
    uint64_t bytes;
  } rows[] = {
      {nullptr, uint64_t{256} << 20}, {"", uint64_t{256} << 20}, {"0", 0},        {"1000", 1000},
      {"64K", 64 << 10},              {"3m", uint64_t{3} << 20}, {"2G", uint64_t{2} << 30},
      {"12x", uint64_t{256} << 20},   {"abc", uint64_t{256} << 20},
  };
  for (const auto& r : rows) {
    LimitEnv env(r.text);
    EXPECT_EQ(platform::captureLimit(), r.bytes) << (r.text ? r.text : "(unset)");
  }
}

TEST(CaptureStore, PlayingPastTheBoundKeepsTheNewestWhole) {
  platform::TempBoxRoot root;
  LimitEnv env("300K");
  const size_t clip = 1316 * 60;  // 78,960 bytes: three fit, the fourth does not
  const uint64_t largest = play(root, 10, clip);
  EXPECT_LE(largest, uint64_t{300} << 10);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(root.host(platform::kCaptureDir))) {
    names.push_back(e.path().filename().string());
    EXPECT_EQ(fs::file_size(e.path()), clip) << e.path();  // every kept capture whole
  }
  std::sort(names.begin(), names.end());
  // The newest ones, numbered on.
  EXPECT_EQ(names, (std::vector<std::string>{"0008-asf", "0009-asf", "0010-asf"}));
}

TEST(CaptureStore, AnOpenCaptureIsNeverRemoved) {
  platform::TempBoxRoot root;
  LimitEnv env("10K");
  const std::vector<uint8_t> chunk(4096, 0x47);
  // One capture far beyond the bound, written while a second opens.
  const int first = platform::mediaDeviceOpen(platform::kAsfDevice, O_WRONLY);
  for (int i = 0; i < 8; ++i) ASSERT_EQ(platform::mediaDeviceWrite(first, chunk.data(), chunk.size()), 4096);
  const int second = platform::mediaDeviceOpen(platform::kAsfDevice, O_WRONLY);
  ASSERT_EQ(platform::mediaDeviceWrite(second, chunk.data(), chunk.size()), 4096);
  EXPECT_EQ(fs::file_size(root.host(platform::kCaptureDir) + "/0001-asf"), 8u * 4096);
  platform::mediaDeviceClose(first);
  // Closed now, it is the oldest and goes at the next write.
  ASSERT_EQ(platform::mediaDeviceWrite(second, chunk.data(), chunk.size()), 4096);
  EXPECT_FALSE(fs::exists(root.host(platform::kCaptureDir) + "/0001-asf"));
  EXPECT_EQ(fs::file_size(root.host(platform::kCaptureDir) + "/0002-asf"), 2u * 4096);
  platform::mediaDeviceClose(second);
}

TEST(CaptureStore, ZeroKeepsEverything) {
  platform::TempBoxRoot root;
  LimitEnv env("0");
  play(root, 5, 1316 * 10);
  EXPECT_EQ(std::distance(fs::directory_iterator(root.host(platform::kCaptureDir)), fs::directory_iterator{}), 5);
}

}  // namespace
