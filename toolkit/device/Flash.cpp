/*
 * Reads, erases and writes NAND partitions while stepping over bad blocks, either from the start
 * or as numbered copies laid one after another. Writing goes through prepareWrite, which checks
 * device and room, and then writePages; reading goes through openPartition and readPages.
 * copyStart finds a copy by counting good blocks, so reading, erasing and writing a copy need the
 * same n. Writing does not erase, so the blocks must be erased beforehand. Failures are negative
 * codes, and progress goes to one callback shared by the whole process.
 */
#include "toolkit/device/Flash.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "platform/BoxRoot.h"
#include "platform/MtdDevice.h"

using platform::MtdDevice;
using platform::MtdInfo;

namespace {

void (*g_progress)(int) = nullptr;

void reportProgress(int percent) {
  if (g_progress) g_progress(percent);
}

// Page and spare size must match as a pair: 2048 with 64 passes, 2048 with 16 does not.
bool isNormalNand(const MtdInfo& info) {
  if (info.type != platform::MtdType::kNand) return false;
  return (info.pageSize == 512 && info.spareSize == 16) ||
         (info.pageSize == 256 && info.spareSize == 8) ||
         (info.pageSize == 2048 && info.spareSize == 64);
}

// Bad-block state of the erase block at `offset`: 1 bad, 0 good (also when
// the device cannot tell), -1 the query failed.
int badBlockState(const MtdDevice& dev, uint64_t offset, bool* unsupported) {
  // The flag belongs to the caller's loop: after the first "not supported" answer the device is
  // not asked again and the remaining blocks count as good.
  if (*unsupported) return 0;
  int r = dev.isBadBlock(offset);
  if (r >= 0) return r;
  if (errno == EOPNOTSUPP) {
    *unsupported = true;
    return 0;
  }
  return -1;
}

// Reading and erasing start alike: -1 when the partition does not open, -2
// when it tells nothing of itself.
int openPartition(const char* device, std::unique_ptr<MtdDevice>& dev, MtdInfo& info) {
  dev = MtdDevice::open(device);
  if (!dev) {
    std::printf("open partition %s failed\n", device);
    return -1;
  }
  if (dev->getInfo(&info) != 0) {
    std::puts("can't get flash information");
    return -2;
  }
  return 0;
}

// An opened partition with its geometry. prepareWrite fills both, and must have returned 0 before
// writePages uses them.
struct Writer {
  std::unique_ptr<MtdDevice> dev;
  MtdInfo info{};
};

// Flash is written in whole pages, so the room test needs the padded size: 5000 bytes in pages of
// 2048 take 3 pages, 6144 bytes.
uint64_t roundUpToPages(uint64_t n, uint32_t page) { return (n + page - 1) / page * page; }

// The checks flash_write_buffer makes before it writes anything; `goodBlocks`
// gets the number of good erase blocks.
int prepareWrite(const char* device, uint64_t n, Writer* w, uint64_t* goodBlocks = nullptr) {
  w->dev = MtdDevice::open(device);
  if (!w->dev) {
    std::printf("can't open partition %s\n", device);
    return -1;
  }
  if (w->dev->getInfo(&w->info) != 0) {
    std::puts("can't get flash information");
    return -2;
  }
  if (!isNormalNand(w->info)) {
    std::puts("unknown flash (not normal NAND)");
    return -2;
  }
  platform::MtdSpareLayout layout;
  if (w->dev->getSpareLayout(&layout) != 0) {
    std::puts("read OOB information failed");
    return -2;
  }
  // Good blocks only: the data must fit before anything is erased or written.
  uint64_t room = 0;
  bool unsupported = false;
  // A tail shorter than an erase block is not counted; copyStart stops at the same limit, so both
  // number the blocks alike.
  for (uint64_t at = 0; at + w->info.eraseSize <= w->info.size; at += w->info.eraseSize) {
    int bad = badBlockState(*w->dev, at, &unsupported);
    if (bad < 0) {
      std::puts("get badblock failed");
      return -4;
    }
    if (!bad) room += w->info.eraseSize;
  }
  if (goodBlocks) *goodBlocks = room / w->info.eraseSize;
  if (roundUpToPages(n, w->info.pageSize) > room) {
    std::printf("sizes: Image %d, NAND page %d, OOB %u, device %u\n", static_cast<int>(n),
                static_cast<int>(w->info.pageSize), w->info.spareSize, w->info.size);
    return -2;
  }
  return 0;
}

// Writes n bytes page by page from `fill` (which fills one page and returns
// false when its source fails) from the erase block at `offset` on, skipping
// bad blocks.
int writePages(Writer& w, uint64_t offset, uint64_t n,
               const std::function<bool(unsigned char*, uint64_t)>& fill) {
  const uint32_t page = w.info.pageSize;
  std::vector<unsigned char> buf(page);
  bool unsupported = false;
  uint64_t written = 0;
  // `written` counts data and `offset` counts flash; a bad block moves only `offset`. With n = 0
  // the body never runs, which also keeps the percentage below from dividing by zero.
  while (written < n) {
    // Skipped blocks push the offset on, so the end is tested again before every page.
    if (offset + page > w.info.size) {
      std::puts("write to flash failed");
      return -4;
    }
    // The state is queried at block starts only, so the offset passed in must be a multiple of the
    // erase size; otherwise the rest of the first block would go unchecked.
    if (offset % w.info.eraseSize == 0) {
      int bad = badBlockState(*w.dev, offset, &unsupported);
      if (bad < 0) {
        std::puts("get badblock failed");
        return -4;
      }
      if (bad) {
        std::printf("bad block at %x, skip %u block(s) from %x\n", static_cast<unsigned>(offset), 1u,
                    static_cast<unsigned>(offset));
        offset += w.info.eraseSize;
        continue;
      }
    }
    uint64_t chunk = n - written < page ? n - written : page;
    // Erased NAND reads as 0xFF, so this padding leaves the unused end of the last page as it is
    // after an erase.
    std::memset(buf.data(), 0xFF, page);
    if (!fill(buf.data(), chunk)) return -5;
    if (w.dev->write(offset, buf.data(), page) != static_cast<ssize_t>(page)) {
      std::puts("write to flash failed");
      return -4;
    }
    written += chunk;
    offset += page;
    // For n = 5000 and pages of 2048 the reports are 41, 82 and 100.
    reportProgress(static_cast<int>(100 - (n - written) * 100 / n));
  }
  return 0;
}

// Zeroes n bytes of `out`, then reads from the erase block at `offset` on.
// Bad blocks hold nothing of ours: read on past them until n good bytes have
// arrived, as the writer placed them.
int readPages(const MtdDevice& dev, const MtdInfo& info, uint64_t offset, unsigned char* out,
              uint64_t n) {
  std::memset(out, 0, static_cast<size_t>(n));
  std::vector<unsigned char> page(info.pageSize);
  bool unsupported = false;
  uint64_t got = 0;
  // When the partition ends before n bytes have arrived, the rest of `out` stays zero and the
  // result is still 0.
  while (got < n && offset + info.pageSize <= info.size) {
    if (offset % info.eraseSize == 0) {
      int bad = badBlockState(dev, offset, &unsupported);
      if (bad < 0) {
        std::puts("get bad block error");
        return -4;
      }
      if (bad) {
        offset += info.eraseSize;
        continue;
      }
    }
    if (dev.read(offset, page.data(), page.size()) != static_cast<ssize_t>(page.size())) {
      std::perror("read");
      std::printf("read data error\n");
      return -5;
    }
    // Whole pages are read into the buffer and only the part still wanted is copied, so `out` is
    // not overrun when n is no multiple of the page size.
    uint64_t take = n - got < page.size() ? n - got : page.size();
    std::memcpy(out + got, page.data(), take);
    got += take;
    offset += info.pageSize;
  }
  return 0;
}

// Erase blocks one copy of n bytes takes.
uint64_t blocksPerCopy(uint64_t n, uint32_t eraseSize) {
  // An empty copy still takes one block, so copies have distinct starts and flash_copy_room never
  // divides by zero.
  return n == 0 ? 1 : (n + eraseSize - 1) / eraseSize;
}

// The offset of the erase block where copy `copy` of n bytes starts: after
// the good blocks of the copies before it. 0 found; 1 the partition has no
// such copy; -1 a bad-block query failed.
int copyStart(const MtdDevice& dev, const MtdInfo& info, int copy, uint64_t n, uint64_t* offset) {
  // With blocks of 131072 bytes and n = 200000 a copy takes 2 blocks, so copy 1 skips 2 good ones.
  // If block 1 is bad, the good blocks are 0, 2, 3 and so on, and copy 1 starts at block 3, offset
  // 393216.
  const uint64_t skip = static_cast<uint64_t>(copy) * blocksPerCopy(n, info.eraseSize);
  bool unsupported = false;
  uint64_t good = 0;
  for (uint64_t at = 0; at + info.eraseSize <= info.size; at += info.eraseSize) {
    int bad = badBlockState(dev, at, &unsupported);
    if (bad < 0) return -1;
    if (bad) continue;
    // Compares before counting: `good` is the number of good blocks ahead of this one.
    if (good++ == skip) {
      *offset = at;
      return 0;
    }
  }
  return 1;
}

}  // namespace

void flash_set_progress_callback(void (*callback)(int percent)) { g_progress = callback; }

int flash_read(const char* device, void* buf, int n) {
  std::unique_ptr<MtdDevice> dev;
  MtdInfo info;
  if (int r = openPartition(device, dev, info)) return r;
  // The same refusal is -2 in prepareWrite; a code has to be read together with the function that
  // gave it.
  if (!isNormalNand(info)) {
    std::puts("unknown flash (not normal NAND)");
    return -3;
  }
  // Comes after the checks, so a call with no length still reports a partition that does not open
  // or does not fit.
  if (n <= 0) return 0;
  return readPages(*dev, info, 0, static_cast<unsigned char*>(buf), static_cast<uint64_t>(n));
}

int flash_erase(const char* device) {
  std::unique_ptr<MtdDevice> dev;
  MtdInfo info;
  if (int r = openPartition(device, dev, info)) return r;
  bool unsupported = false;
  for (uint64_t at = 0; at + info.eraseSize <= info.size; at += info.eraseSize) {
    if (!unsupported) {
      int r = dev->isBadBlock(at);
      if (r < 0 && errno == EOPNOTSUPP) {
        std::puts("device not support back block detect");
        unsupported = true;
      } else if (r < 0) {
        std::puts("get bad block failed");
      } else if (r > 0) {
        std::printf("Skipping bad block at 0x%08x\n", static_cast<unsigned>(at));
        continue;
      }
    }
    // The product is taken in 64 bits: at 64 MiB it is already 6710886400, more than 32 bits hold.
    reportProgress(static_cast<int>(at * 100 / info.size));
    if (dev->erase(at, info.eraseSize) != 0) {
      std::printf("partition %s erase error\n", device);
      return -3;
    }
  }
  return 0;
}

// Runs the checks of a write and stops there; 0 means that n bytes fit into the good blocks.
int flash_check_room(const char* device, int n) {
  Writer w;
  return prepareWrite(device, n > 0 ? static_cast<uint64_t>(n) : 0, &w);
}

int flash_write_buffer(const char* device, const void* data, int n) {
  Writer w;
  uint64_t size = n > 0 ? static_cast<uint64_t>(n) : 0;
  int r = prepareWrite(device, size, &w);
  if (r != 0) return r;
  const auto* in = static_cast<const unsigned char*>(data);
  uint64_t pos = 0;
  // writePages asks for data only once it has a good block, in order, so `pos` advances without
  // gaps across bad blocks.
  return writePages(w, 0, size, [&](unsigned char* page, uint64_t chunk) {
    std::memcpy(page, in + pos, chunk);
    pos += chunk;
    return true;
  });
}

int flash_write_image(const char* device, const char* imagePath) {
  std::unique_ptr<FILE, int (*)(FILE*)> image(
      std::fopen(platform::resolvePath(imagePath).c_str(), "rb"), &std::fclose);
  if (!image || std::fseek(image.get(), 0, SEEK_END) != 0) {
    std::printf("open image %s failed\n", imagePath);
    return -1;
  }
  long length = std::ftell(image.get());
  std::rewind(image.get());
  // ftell gives -1 on failure. The upper limit keeps the length within the int that prepareWrite
  // prints.
  if (length < 0 || length > 0x7FFFFFFFL) {
    std::printf("read from image %s failed\n", imagePath);
    return -5;
  }
  Writer w;
  int r = prepareWrite(device, static_cast<uint64_t>(length), &w);
  if (r != 0) return r;
  return writePages(w, 0, static_cast<uint64_t>(length), [&](unsigned char* page, uint64_t chunk) {
    // The image is read as the pages are written, so a short read ends with -5 after earlier pages
    // have reached the flash.
    if (std::fread(page, 1, chunk, image.get()) == chunk) return true;
    std::printf("read from image %s failed\n", imagePath);
    return false;
  });
}

int flash_copy_room(const char* device, int n) {
  Writer w;
  uint64_t size = n > 0 ? static_cast<uint64_t>(n) : 0, good = 0;
  int r = prepareWrite(device, size, &w, &good);
  if (r != 0) return r;
  // With 11 good blocks and copies of 2 blocks this gives 5; the odd block is left over.
  return static_cast<int>(good / blocksPerCopy(size, w.info.eraseSize));
}

int flash_read_copy(const char* device, int copy, void* buf, int n) {
  std::unique_ptr<MtdDevice> dev;
  MtdInfo info;
  if (int r = openPartition(device, dev, info)) return r;
  if (!isNormalNand(info)) {
    std::puts("unknown flash (not normal NAND)");
    return -3;
  }
  if (n <= 0) return 0;
  uint64_t start = 0;
  // A negative number must not reach copyStart, where the conversion to unsigned would wrap; it
  // counts as a copy that does not exist.
  int found = copy < 0 ? 1 : copyStart(*dev, info, copy, static_cast<uint64_t>(n), &start);
  if (found < 0) {
    std::puts("get bad block error");
    return -4;
  }
  if (found > 0) return -6;
  return readPages(*dev, info, start, static_cast<unsigned char*>(buf), static_cast<uint64_t>(n));
}

int flash_erase_copy(const char* device, int copy, int n) {
  std::unique_ptr<MtdDevice> dev;
  MtdInfo info;
  if (int r = openPartition(device, dev, info)) return r;
  const uint64_t size = n > 0 ? static_cast<uint64_t>(n) : 0;
  uint64_t at = 0;
  int found = copy < 0 ? 1 : copyStart(*dev, info, copy, size, &at);
  if (found < 0) {
    std::puts("get bad block failed");
    return -4;
  }
  if (found > 0) return -6;
  const uint64_t blocks = blocksPerCopy(size, info.eraseSize);
  bool unsupported = false;
  // `at` moves on for every block but `erased` only for good ones, so the copy's full number of
  // good blocks is erased, the same ones writePages will use.
  for (uint64_t erased = 0; erased < blocks; at += info.eraseSize) {
    // copyStart has found only the first block; whether the later ones exist shows here.
    if (at + info.eraseSize > info.size) return -6;
    int bad = badBlockState(*dev, at, &unsupported);
    if (bad < 0) {
      std::puts("get bad block failed");
      return -4;
    }
    if (bad) {
      std::printf("Skipping bad block at 0x%08x\n", static_cast<unsigned>(at));
      continue;
    }
    reportProgress(static_cast<int>(erased * 100 / blocks));
    if (dev->erase(at, info.eraseSize) != 0) {
      std::printf("partition %s erase error\n", device);
      return -3;
    }
    ++erased;
  }
  return 0;
}

int flash_write_copy(const char* device, int copy, const void* data, int n) {
  Writer w;
  const uint64_t size = n > 0 ? static_cast<uint64_t>(n) : 0;
  uint64_t good = 0;
  int r = prepareWrite(device, size, &w, &good);
  if (r != 0) return r;
  uint64_t start = 0;
  int found = copy < 0 ? 1 : copyStart(*w.dev, w.info, copy, size, &start);
  if (found < 0) {
    std::puts("get badblock failed");
    return -4;
  }
  // Nothing has been written up to this point, so -6 leaves the flash unchanged.
  if (found > 0) return -6;
  const auto* in = static_cast<const unsigned char*>(data);
  uint64_t pos = 0;
  // Starts at the copy's first good block, a block boundary as writePages requires.
  return writePages(w, start, size, [&](unsigned char* page, uint64_t chunk) {
    std::memcpy(page, in + pos, chunk);
    pos += chunk;
    return true;
  });
}
