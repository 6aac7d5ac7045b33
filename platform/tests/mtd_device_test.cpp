/*
 * Checks a simulated flash partition that lives in a file under a temporary root. Each test
 * creates the device file, opens it by its box path and compares what the calls return with the
 * geometry and the rules of NAND flash: erase by block, write by page, and bits that writing can
 * only clear. Bad blocks, faults and another geometry are set by path, beside the device file, and
 * the tests open the device again after changing them. Creating the device anew wipes those
 * settings.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <vector>

#include "platform/MtdDevice.h"
#include "platform/TempBoxRoot.h"

using namespace platform;

namespace {
constexpr uint32_t kBlock = kMtdEraseSize;

// Reads the backing file directly, so the contents can be checked without going through the
// device's own read.
std::vector<unsigned char> hostBytes(const std::string& host) {
  std::ifstream in(host, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}
}  // namespace

TEST(MtdDevice, DescribesANandPartitionOfTheFilesSize) {
  TempBoxRoot root;
  ASSERT_TRUE(createMtdDevice("/dev/mtd2", 8 * kBlock, 0));
  auto dev = MtdDevice::open("/dev/mtd2");
  ASSERT_TRUE(dev);
  MtdInfo info;
  ASSERT_EQ(dev->getInfo(&info), 0);
  EXPECT_EQ(info.type, MtdType::kNand);
  EXPECT_EQ(info.size, 8 * kBlock);
  EXPECT_EQ(info.eraseSize, 128u * 1024);
  EXPECT_EQ(info.pageSize, 2048u);
  EXPECT_EQ(info.spareSize, 64u);
  MtdSpareLayout layout;
  ASSERT_EQ(dev->getSpareLayout(&layout), 0);
  // The ECC bytes and the free area share the spare bytes of one page, so together they must fit
  // into 64.
  EXPECT_LE(layout.eccBytes + layout.freeOffset + layout.freeLength, 64u);

  // Cleared first, so that an old ENOENT cannot satisfy the check.
  errno = 0;
  EXPECT_FALSE(MtdDevice::open("/dev/mtd3"));
  EXPECT_EQ(errno, ENOENT);
}

TEST(MtdDevice, EraseFillsOnesAndWritesOnlyClearBits) {
  TempBoxRoot root;
  ASSERT_TRUE(createMtdDevice("/dev/mtd2", 2 * kBlock, 0x00));
  auto dev = MtdDevice::open("/dev/mtd2");
  ASSERT_TRUE(dev);
  ASSERT_EQ(dev->erase(kBlock, kBlock), 0);
  std::vector<unsigned char> page(2048, 0xF0), back(2048);
  ASSERT_EQ(dev->write(kBlock, page.data(), page.size()), 2048);
  // Without an erase the new data is ANDed with the old: 0xF0 & 0x3C = 0x30.
  std::fill(page.begin(), page.end(), 0x3C);
  ASSERT_EQ(dev->write(kBlock, page.data(), page.size()), 2048);  // no erase between
  ASSERT_EQ(dev->read(kBlock, back.data(), back.size()), 2048);
  EXPECT_EQ(back, std::vector<unsigned char>(2048, 0x30));
  // The next page of the erased block must still be all ones, so a write touches only its own
  // page.
  ASSERT_EQ(dev->read(kBlock + 2048, back.data(), back.size()), 2048);
  EXPECT_EQ(back, std::vector<unsigned char>(2048, 0xFF));
  std::vector<unsigned char> all = hostBytes(root.host("/dev/mtd2"));
  EXPECT_EQ(all[0], 0x00);  // the first block was not erased
  // Reads end at the partition's end.
  EXPECT_EQ(dev->read(2 * kBlock - 100, back.data(), back.size()), 100);
}

TEST(MtdDevice, RefusesMisalignedRequests) {
  TempBoxRoot root;
  ASSERT_TRUE(createMtdDevice("/dev/mtd2", 2 * kBlock));
  auto dev = MtdDevice::open("/dev/mtd2");
  std::vector<unsigned char> buf(4096, 0);
  // Each row breaks one rule. The last write, for instance, is aligned and two whole pages long,
  // but only one page is left before the end.
  struct {
    const char* what;
    int result;
  } cases[] = {
      {"erase not on a block", dev->erase(2048, kBlock)},
      {"erase past the end", dev->erase(kBlock, 2 * kBlock)},
      {"write not on a page", static_cast<int>(dev->write(100, buf.data(), 2048))},
      {"write of part of a page", static_cast<int>(dev->write(0, buf.data(), 100))},
      {"write past the end", static_cast<int>(dev->write(2 * kBlock - 2048, buf.data(), 4096))},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result, -1) << c.what;
}

TEST(MtdDevice, SidecarFilesSetBadBlocksAndFaults) {
  TempBoxRoot root;
  ASSERT_TRUE(createMtdDevice("/dev/mtd2", 4 * kBlock));
  // Bad blocks are listed by block number but queried by byte offset, so an offset in the middle
  // of block 1 must report it too.
  ASSERT_TRUE(setMtdBadBlocks("/dev/mtd2", {1, 3}));
  std::vector<unsigned char> page(2048, 0);
  {
    auto dev = MtdDevice::open("/dev/mtd2");
    EXPECT_EQ(dev->isBadBlock(0), 0);
    EXPECT_EQ(dev->isBadBlock(kBlock + 4096), 1);
    EXPECT_EQ(dev->isBadBlock(3 * kBlock), 1);
    EXPECT_EQ(dev->erase(kBlock, kBlock), -1);
    EXPECT_EQ(dev->write(kBlock, page.data(), page.size()), -1);
  }
  struct {
    const char* faults;
    // Expected results for each fault, in the order the calls are made below. The first two rows
    // both fail the bad-block query and differ only in errno: not supported against an I/O error.
    int query, queryErrno, erase, write, read, info, spare;
  } cases[] = {
      {"noquery", -1, EOPNOTSUPP, 0, 2048, 2048, 0, 0},
      {"failquery", -1, EIO, 0, 2048, 2048, 0, 0},
      {"failerase", 0, 0, -1, 2048, 2048, 0, 0},
      {"failwrite failread", 0, 0, 0, -1, -1, 0, 0},
      {"noinfo nospare", 0, 0, 0, 2048, 2048, -1, -1},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(setMtdFaults("/dev/mtd2", c.faults));
    // Opened after the faults are written, so that this handle works with the ones of its own row.
    auto dev = MtdDevice::open("/dev/mtd2");
    ASSERT_TRUE(dev);
    errno = 0;
    EXPECT_EQ(dev->isBadBlock(0), c.query) << c.faults;
    if (c.query < 0) {
      EXPECT_EQ(errno, c.queryErrno) << c.faults;
    }
    EXPECT_EQ(dev->erase(0, kBlock), c.erase) << c.faults;
    EXPECT_EQ(dev->write(0, page.data(), page.size()), c.write) << c.faults;
    EXPECT_EQ(dev->read(0, page.data(), page.size()), c.read) << c.faults;
    MtdInfo info;
    MtdSpareLayout layout;
    EXPECT_EQ(dev->getInfo(&info), c.info) << c.faults;
    EXPECT_EQ(dev->getSpareLayout(&layout), c.spare) << c.faults;
  }
  // A lost write reports success and programs nothing.
  ASSERT_TRUE(setMtdFaults("/dev/mtd2", "lostwrite"));
  {
    auto dev = MtdDevice::open("/dev/mtd2");
    ASSERT_EQ(dev->erase(0, kBlock), 0);
    EXPECT_EQ(dev->write(0, page.data(), page.size()), 2048);
    // Starts as zeros, the same as the data written, so the ones found below can only come from
    // the erased flash.
    std::vector<unsigned char> back(2048, 0);
    ASSERT_EQ(dev->read(0, back.data(), back.size()), 2048);
    EXPECT_EQ(back, std::vector<unsigned char>(2048, 0xFF));
  }
  ASSERT_TRUE(setMtdFaults("/dev/mtd2", ""));
  // The three words are page size, spare size and type, as the checks below show.
  ASSERT_TRUE(setMtdGeometry("/dev/mtd2", "512 16 nor"));
  MtdInfo info;
  ASSERT_EQ(MtdDevice::open("/dev/mtd2")->getInfo(&info), 0);
  EXPECT_EQ(info.type, MtdType::kNor);
  EXPECT_EQ(info.pageSize, 512u);
  EXPECT_EQ(info.spareSize, 16u);
  // A fresh device forgets every fault.
  ASSERT_TRUE(createMtdDevice("/dev/mtd2", 4 * kBlock));
  auto dev = MtdDevice::open("/dev/mtd2");
  // Block 1 was marked bad earlier; recreating the device forgets that and the NOR geometry as
  // well.
  EXPECT_EQ(dev->isBadBlock(kBlock), 0);
  ASSERT_EQ(dev->getInfo(&info), 0);
  EXPECT_EQ(info.type, MtdType::kNand);
}
