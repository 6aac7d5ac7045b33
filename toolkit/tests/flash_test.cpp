/*
 * Checks the checksum function and the flash functions, the latter on a device that is an ordinary
 * file below a temporary root. A flash test first creates the root, then the device, and then sets
 * bad blocks, geometry or faults before calling the function under test. Results are judged in up
 * to three ways: the returned code, the text printed to standard output, and the bytes in the
 * backing file. Reading that file directly keeps a mistake shared by the flash reader and writer
 * from cancelling out.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/MtdDevice.h"
#include "platform/TempBoxRoot.h"
#include "toolkit/device/Crc32.h"
#include "toolkit/device/Flash.h"

using platform::createMtdDevice;
using platform::setMtdBadBlocks;
using platform::setMtdFaults;
using platform::setMtdGeometry;

namespace {

// One erase block is 131072 bytes, or 0x20000, so block 2 begins at 0x40000, the offset that
// appears in the expected messages.
constexpr int kBlock = 128 * 1024;
constexpr const char* kDev = "/dev/mtd9";

std::vector<unsigned char> deviceBytes(const platform::TempBoxRoot& root) {
  std::ifstream in(root.host(kDev), std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// The term i * 7 repeats every 256 bytes and would make all pages of 2048 bytes alike. Adding i /
// 2048 shifts each page by one, so page 0 begins with 0 and page 1 with 1, and a page written to
// the wrong place is noticed.
std::vector<unsigned char> pattern(size_t n) {
  std::vector<unsigned char> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<unsigned char>(i * 7 + i / 2048);
  return v;
}

// Runs f with standard output captured and returns the text; f's own result goes out through the
// pointer, which must not be null.
template <typename F>
std::string printed(F f, int* result) {
  ::testing::internal::CaptureStdout();
  *result = f();
  return ::testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(Crc32, IsTheIsoHdlcCrc) {
  const unsigned char high[] = {0x80, 0xFF, 0x00};
  EXPECT_EQ(crc32_nxp("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(crc32_nxp("", 0), 0u);
  // A negative length counts as no data and gives the same 0 as the empty input above.
  EXPECT_EQ(crc32_nxp("abc", -1), 0u);
  EXPECT_EQ(crc32_nxp(high, 3), 0x8D503FE0u);  // bytes taken as unsigned
}

// Each primitive's result code and message for each device fault.
TEST(FlashPrimitives, ResultCodesAndMessages) {
  platform::TempBoxRoot root;
  std::vector<unsigned char> data = pattern(2 * 2048), buf(2 * 2048);
  enum Op { kRead, kErase, kWrite };
  struct Case {
    const char* setup;  // "missing", "geometry:<text>" or fault words
    Op op;
    // The codes belong to the single primitive, not to the fault. The geometry with "nor" gives -3
    // when reading but -2 when writing, and a failed bad block query gives -4 for both while
    // erasing carries on and ends with 0.
    int result;
    // This is the whole expected output, not a part of it. Erasing prints its query failure once
    // per block, hence twice on this device of two blocks.
    const char* message;
  } cases[] = {
      {"missing", kRead, -1, "open partition /dev/mtd9 failed\n"},
      {"missing", kErase, -1, "open partition /dev/mtd9 failed\n"},
      {"missing", kWrite, -1, "can't open partition /dev/mtd9\n"},
      {"noinfo", kRead, -2, "can't get flash information\n"},
      {"noinfo", kErase, -2, "can't get flash information\n"},
      {"noinfo", kWrite, -2, "can't get flash information\n"},
      {"geometry:2048 64 nor", kRead, -3, "unknown flash (not normal NAND)\n"},
      {"geometry:4096 128", kRead, -3, "unknown flash (not normal NAND)\n"},
      {"geometry:2048 64 nor", kWrite, -2, "unknown flash (not normal NAND)\n"},
      {"nospare", kWrite, -2, "read OOB information failed\n"},
      {"failquery", kRead, -4, "get bad block error\n"},
      {"failquery", kWrite, -4, "get badblock failed\n"},
      {"failquery", kErase, 0, "get bad block failed\nget bad block failed\n"},
      {"failread", kRead, -5, "read data error\n"},
      {"failerase", kErase, -3, "partition /dev/mtd9 erase error\n"},
      {"failwrite", kWrite, -4, "write to flash failed\n"},
      {"geometry:512 16", kRead, 0, ""},
      {"geometry:256 8", kWrite, 0, ""},
  };
  for (const auto& c : cases) {
    std::string setup = c.setup;
    // The device is made anew for each case, and the table relies on this clearing earlier
    // settings: the last write case expects success although a write fault was set shortly before.
    ASSERT_TRUE(createMtdDevice(kDev, 2 * kBlock));
    // A missing device is one whose backing file is deleted after creation, so that opening it
    // fails. A geometry setup is recognised by its prefix of nine characters, and the rest is
    // handed on as the geometry text.
    if (setup == "missing") std::remove(root.host(kDev).c_str());
    else if (setup.rfind("geometry:", 0) == 0) setMtdGeometry(kDev, setup.substr(9));
    else setMtdFaults(kDev, setup);
    // No case expects 99, so a result that was never stored cannot pass for a real one.
    int r = 99;
    std::string out = printed(
        [&] {
          switch (c.op) {
            case kRead: return flash_read(kDev, buf.data(), static_cast<int>(buf.size()));
            case kErase: return flash_erase(kDev);
            default: return flash_write_buffer(kDev, data.data(), static_cast<int>(data.size()));
          }
        },
        &r);
    EXPECT_EQ(r, c.result) << c.setup << " op " << c.op;
    EXPECT_EQ(out, c.message) << c.setup << " op " << c.op;
  }
}

TEST(FlashPrimitives, BadBlocksAreSkippedAlikeInWritingReadingAndErasing) {
  platform::TempBoxRoot root;
  ASSERT_TRUE(createMtdDevice(kDev, 4 * kBlock, 0xFF));
  ASSERT_TRUE(setMtdBadBlocks(kDev, {0, 2}));
  // The data needs one full block and two pages more. With blocks 0 and 2 bad, the first 131072
  // bytes belong in block 1 and the remaining 4096 in block 3.
  std::vector<unsigned char> data = pattern(kBlock + 4096);
  int r;
  std::string out = printed([&] { return flash_write_buffer(kDev, data.data(), static_cast<int>(data.size())); }, &r);
  ASSERT_EQ(r, 0);
  EXPECT_EQ(out,
            "bad block at 0, skip 1 block(s) from 0\n"
            "bad block at 40000, skip 1 block(s) from 40000\n");
  std::vector<unsigned char> dev = deviceBytes(root);
  EXPECT_TRUE(std::equal(data.begin(), data.begin() + kBlock, dev.begin() + kBlock));
  EXPECT_TRUE(std::equal(data.begin() + kBlock, data.end(), dev.begin() + 3 * kBlock));

  // Reading finds the same bytes past both bad blocks.
  std::vector<unsigned char> back(data.size(), 0xAA);
  ASSERT_EQ(flash_read(kDev, back.data(), static_cast<int>(back.size())), 0);
  EXPECT_EQ(back, data);

  out = printed([&] { return flash_erase(kDev); }, &r);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(out, "Skipping bad block at 0x00000000\nSkipping bad block at 0x00040000\n");
  dev = deviceBytes(root);
  // Before the erase these two bytes were 0 and 64, the pattern's values at offsets 0 and 131072,
  // so 0xFF shows that both good blocks were erased.
  EXPECT_EQ(dev[kBlock], 0xFF);
  EXPECT_EQ(dev[3 * kBlock], 0xFF);
}

TEST(FlashPrimitives, UnsupportedBadBlockQueryMeansNoBadBlocks) {
  platform::TempBoxRoot root;
  // The device starts filled with zeros so that erasing is visible. All three blocks must turn to
  // 0xFF, while the message about the unsupported query appears once and not once per block.
  ASSERT_TRUE(createMtdDevice(kDev, 3 * kBlock, 0));
  ASSERT_TRUE(setMtdFaults(kDev, "noquery"));
  int r;
  std::string out = printed([] { return flash_erase(kDev); }, &r);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(out, "device not support back block detect\n");  // once
  EXPECT_EQ(deviceBytes(root), std::vector<unsigned char>(3 * kBlock, 0xFF));
  std::vector<unsigned char> data = pattern(4096), back(4096);
  EXPECT_EQ(flash_write_buffer(kDev, data.data(), 4096), 0);
  EXPECT_EQ(flash_read(kDev, back.data(), 4096), 0);
  EXPECT_EQ(back, data);
}

TEST(FlashPrimitives, DataThatCannotFitIsRefusedBeforeAnythingIsWritten) {
  platform::TempBoxRoot root;
  struct Case {
    uint32_t size;
    std::vector<uint32_t> bad;
    int n;
    const char* message;
  } cases[] = {
      {kBlock / 2, {}, kBlock, "sizes: Image 131072, NAND page 2048, OOB 64, device 65536\n"},
      // Room enough on paper, but the bad block leaves too little.
      {2 * kBlock, {1}, kBlock + 2048, "sizes: Image 133120, NAND page 2048, OOB 64, device 262144\n"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(createMtdDevice(kDev, c.size, 0x5A));
    ASSERT_TRUE(setMtdBadBlocks(kDev, c.bad));
    // Zeros differ from the device's 0x5A filling, so even a partial write would show in the
    // comparison below. In the second case 133120 bytes need two good blocks and only block 0 is
    // good.
    std::vector<unsigned char> data(c.n, 0);
    int r;
    std::string out = printed([&] { return flash_write_buffer(kDev, data.data(), c.n); }, &r);
    EXPECT_LT(r, 0) << c.size;
    EXPECT_EQ(out, c.message);
    int checked;
    // The separate room check must agree with the writer in both text and code, so a caller can
    // ask beforehand and get the same answer.
    EXPECT_EQ(printed([&] { return flash_check_room(kDev, c.n); }, &checked), c.message);
    EXPECT_EQ(checked, r);
    EXPECT_EQ(deviceBytes(root), std::vector<unsigned char>(c.size, 0x5A));
  }
}

namespace {
// The callback receives nothing but the percentage, so the calls are gathered in a variable
// outside the test, which has to be cleared before use.
std::vector<int> g_progress;
void recordProgress(int percent) { g_progress.push_back(percent); }
}  // namespace

TEST(FlashPrimitives, ImageWriterPadsTheLastPageAndReportsProgress) {
  platform::TempBoxRoot root;
  ASSERT_TRUE(createMtdDevice(kDev, 2 * kBlock, 0xFF));
  // The image is 6244 bytes long: three full pages and 100 bytes of a fourth. That is why four
  // progress reports are expected, the last of them 100.
  std::vector<unsigned char> image = pattern(2048 * 3 + 100);
  {
    platform::makeParentDirs(root.host("/tmp/img.bin"));
    // The stream is a temporary that closes at the end of this statement, so the image is
    // completely on disk before the writer opens it.
    std::ofstream(root.host("/tmp/img.bin"), std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  }
  g_progress.clear();
  flash_set_progress_callback(recordProgress);
  EXPECT_EQ(flash_write_image(kDev, "/tmp/img.bin"), 0);
  // The callback stays registered until replaced, so it is taken out here and the failing call
  // below runs without it.
  flash_set_progress_callback(nullptr);
  std::vector<unsigned char> dev = deviceBytes(root);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), dev.begin()));
  EXPECT_EQ(dev[image.size()], 0xFF);
  ASSERT_EQ(g_progress.size(), 4u);
  EXPECT_EQ(g_progress.back(), 100);

  int r;
  std::string out = printed([] { return flash_write_image(kDev, "/tmp/none.bin"); }, &r);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(out, "open image /tmp/none.bin failed\n");
}

// A second copy of the data lands in the good blocks after those of the first,
// and erasing or writing it leaves every other block as it was.
TEST(FlashPrimitives, CopiesSitInTheGoodBlocksAfterTheCopyBefore) {
  platform::TempBoxRoot root;
  struct Case {
    const char* name;
    uint32_t blocks;
    std::vector<uint32_t> bad;
    int n;
    // Room is the number of whole copies the good blocks can hold. Five blocks with one bad leave
    // four; a copy of 133120 bytes takes two of them, so there is room for 2.
    int room;                        // flash_copy_room
    // Copies are laid out over good blocks only. In the case with two blocks a copy and block 2
    // bad, copy 0 takes blocks 0 and 1, and copy 1 takes 3 and 4.
    std::vector<uint32_t> copyBlocks;  // the blocks copy 1 takes; none: no copy 1
  } cases[] = {
      {"plain", 4, {}, kBlock, 4, {1}},
      {"bad block after the first copy", 4, {1}, kBlock, 3, {2}},
      {"bad first block", 3, {0}, kBlock, 2, {2}},
      {"two blocks a copy, a bad one between", 5, {2}, kBlock + 2048, 2, {3, 4}},
      {"one block", 1, {}, kBlock, 1, {}},
      {"two blocks, one bad", 2, {1}, kBlock, 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(createMtdDevice(kDev, c.blocks * kBlock, 0x5A));
    ASSERT_TRUE(setMtdBadBlocks(kDev, c.bad));
    std::vector<unsigned char> data = pattern(c.n), back(c.n, 0xAA);
    int r;
    printed([&] { return flash_copy_room(kDev, c.n); }, &r);
    EXPECT_EQ(r, c.room);
    // With room for a single copy, erasing, writing and reading copy 1 must each answer -6, print
    // nothing and leave the device's bytes as they were.
    if (c.copyBlocks.empty()) {
      EXPECT_EQ(printed([&] { return flash_erase_copy(kDev, 1, c.n); }, &r), "");
      EXPECT_EQ(r, -6);
      EXPECT_EQ(printed([&] { return flash_write_copy(kDev, 1, data.data(), c.n); }, &r), "");
      EXPECT_EQ(r, -6);
      EXPECT_EQ(printed([&] { return flash_read_copy(kDev, 1, back.data(), c.n); }, &r), "");
      EXPECT_EQ(r, -6);
      EXPECT_EQ(deviceBytes(root), std::vector<unsigned char>(c.blocks * kBlock, 0x5A));
      continue;
    }
    printed([&] { return flash_erase_copy(kDev, 1, c.n); }, &r);
    ASSERT_EQ(r, 0);
    printed([&] { return flash_write_copy(kDev, 1, data.data(), c.n); }, &r);
    ASSERT_EQ(r, 0);
    ASSERT_EQ(flash_read_copy(kDev, 1, back.data(), c.n), 0);
    EXPECT_EQ(back, data);
    std::vector<unsigned char> dev = deviceBytes(root);
    // The expected device starts as the untouched filling. Only the blocks of copy 1 are changed,
    // so the comparison also catches damage to copy 0, to bad blocks and to anything after the
    // copy.
    std::vector<unsigned char> want(c.blocks * kBlock, 0x5A);
    for (size_t i = 0; i < c.copyBlocks.size(); ++i) {
      auto at = want.begin() + c.copyBlocks[i] * kBlock;
      std::fill(at, at + kBlock, 0xFF);
      // The last piece may be shorter than a block. For 133120 bytes the second round copies from
      // 131072 to 133120, and the other bytes of that block stay 0xFF from the erase.
      size_t from = i * kBlock, to = std::min<size_t>(data.size(), from + kBlock);
      std::copy(data.begin() + from, data.begin() + to, at);
    }
    EXPECT_TRUE(dev == want);
    // Copy 0 is where the plain reader finds the data.
    std::vector<unsigned char> first(c.n), plain(c.n);
    ASSERT_EQ(flash_read_copy(kDev, 0, first.data(), c.n), 0);
    ASSERT_EQ(flash_read(kDev, plain.data(), c.n), 0);
    EXPECT_EQ(first, plain);
  }
}

TEST(FlashPrimitives, CopyResultCodesAndMessages) {
  platform::TempBoxRoot root;
  std::vector<unsigned char> data = pattern(kBlock), buf(kBlock);
  enum Op { kRoom, kRead, kErase, kWrite };
  struct Case {
    const char* faults;
    Op op;
    // Which blocks copy 1 takes depends on which are bad, and here a failed query ends erasing
    // with -4 after one message, whereas flash_erase goes on to the next block. An unsupported
    // query counts both blocks as good, which gives room for 2.
    int result;
    const char* message;
  } cases[] = {
      {"failquery", kRoom, -4, "get badblock failed\n"},
      {"failquery", kRead, -4, "get bad block error\n"},
      {"failquery", kErase, -4, "get bad block failed\n"},
      {"failquery", kWrite, -4, "get badblock failed\n"},
      {"noquery", kRoom, 2, ""},
      {"failerase", kErase, -3, "partition /dev/mtd9 erase error\n"},
      {"failwrite", kWrite, -4, "write to flash failed\n"},
      {"failread", kRead, -5, "read data error\n"},
      {"noinfo", kErase, -2, "can't get flash information\n"},
  };
  for (const auto& c : cases) {
    // With two blocks and copies of one block, copy 1 is the second block, so the faults are met
    // on a copy that does fit and -6 does not get in the way.
    ASSERT_TRUE(createMtdDevice(kDev, 2 * kBlock));
    setMtdFaults(kDev, c.faults);
    int r = 99;
    std::string out = printed(
        [&] {
          switch (c.op) {
            case kRoom: return flash_copy_room(kDev, kBlock);
            case kRead: return flash_read_copy(kDev, 1, buf.data(), kBlock);
            case kErase: return flash_erase_copy(kDev, 1, kBlock);
            default: return flash_write_copy(kDev, 1, data.data(), kBlock);
          }
        },
        &r);
    EXPECT_EQ(r, c.result) << c.faults << " op " << c.op;
    EXPECT_EQ(out, c.message) << c.faults << " op " << c.op;
  }
}
