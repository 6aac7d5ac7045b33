// Simulated MTD flash partitions. A partition "/dev/mtdN" is the regular file
// $QJNBOX_ROOT/dev/mtdN; its length is the partition size. It behaves as NAND:
// 2048-byte pages with 64-byte spare areas, 128 KiB erase blocks, erasing
// fills a block with 0xFF and a page write can only clear bits.
//
// Faults are set by small files next to the device, so tests in this process
// and tests driving the box from outside set them the same way (read when the
// device is opened):
//   mtdN.bad       erase-block numbers that are bad (decimal, blank-separated)
//   mtdN.faults    words, blank-separated:
//                    noquery    bad-block query not supported (EOPNOTSUPP)
//                    failquery  bad-block query fails (EIO)
//                    noinfo     device information request fails
//                    nospare    spare-area layout request fails
//                    failerase  every erase fails
//                    failread   every read fails
//                    failwrite  every page write fails
//                    lostwrite  every page write reports success but leaves
//                               the cells as they were (a worn block)
//   mtdN.geometry  "PAGE SPARE [nor]": another page and spare size, or a
//                  device that is not NAND
// A missing mtdN file is a missing device.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace platform {

enum class MtdType : uint8_t { kNor = 3, kNand = 4 };

struct MtdInfo {
  MtdType type;
  uint32_t size;       // partition size in bytes
  uint32_t eraseSize;  // erase-block size
  uint32_t pageSize;   // write unit
  uint32_t spareSize;  // spare (out-of-band) bytes per page
};

struct MtdSpareLayout {
  uint32_t eccBytes;    // ECC bytes per page
  uint32_t freeOffset;  // first spare byte free for the user
  uint32_t freeLength;
};

inline constexpr uint32_t kMtdEraseSize = 128 * 1024;
inline constexpr uint32_t kMtdPageSize = 2048;
inline constexpr uint32_t kMtdSpareSize = 64;

class MtdDevice {
 public:
  // Null with errno set (ENOENT for a missing device).
  static std::unique_ptr<MtdDevice> open(const std::string& boxPath);
  ~MtdDevice();
  MtdDevice(const MtdDevice&) = delete;
  MtdDevice& operator=(const MtdDevice&) = delete;

  // As the device requests: 0, or -1 with errno set.
  int getInfo(MtdInfo* info) const;
  int getSpareLayout(MtdSpareLayout* layout) const;
  // 1 bad, 0 good, -1 with errno (EOPNOTSUPP when the query is not supported).
  int isBadBlock(uint64_t offset) const;
  // Whole erase blocks only.
  int erase(uint64_t offset, uint64_t length);
  // Bytes read (fewer at the end of the partition), or -1 with errno.
  ssize_t read(uint64_t offset, void* buf, size_t n) const;
  // Whole pages only; bits already cleared stay cleared. Bytes written or -1.
  ssize_t write(uint64_t offset, const void* buf, size_t n);

 private:
  MtdDevice() = default;
  bool hasFault(const char* word) const { return faults_.count(word) != 0; }
  bool blockIsBad(uint64_t offset) const;

  int fd_ = -1;
  MtdInfo info_{};
  std::set<std::string> faults_;
  std::set<uint32_t> badBlocks_;
};

// Set-up for tests and tools (box paths, e.g. "/dev/mtd2").
// Creates or replaces the device with `size` bytes of `fill` and clears its
// fault files.
bool createMtdDevice(const std::string& boxPath, uint32_t size, uint8_t fill = 0xFF);
bool setMtdBadBlocks(const std::string& boxPath, const std::vector<uint32_t>& blocks);
bool setMtdFaults(const std::string& boxPath, const std::string& words);
bool setMtdGeometry(const std::string& boxPath, const std::string& text);

}  // namespace platform
