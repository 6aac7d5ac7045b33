#include "toolkit/draw/PixelStore.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// The store's blocks are pages mapped for each alone and unmapped when the
// store lets them go, so that what it does not count as kept is back with
// the kernel at once: a block from new[] smaller than the C heap's mmap
// threshold (which glibc raises to the size of the last mapped block freed)
// stays in the heap when freed, free but resident, and a sanitizer's
// allocator holds freed blocks back as well.
class MappedBlock {
 public:
  MappedBlock() = default;
  MappedBlock(unsigned char* data, size_t bytes) : data_(data), bytes_(bytes) {}
  MappedBlock(MappedBlock&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), bytes_(other.bytes_) {}
  MappedBlock& operator=(MappedBlock&& other) noexcept {
    if (this != &other) {
      unmap();
      data_ = std::exchange(other.data_, nullptr);
      bytes_ = other.bytes_;
    }
    return *this;
  }
  MappedBlock(const MappedBlock&) = delete;
  MappedBlock& operator=(const MappedBlock&) = delete;
  ~MappedBlock() { unmap(); }

  // Null when memory runs out.
  static MappedBlock map(size_t bytes) {
    void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return pages == MAP_FAILED ? MappedBlock() : MappedBlock(static_cast<unsigned char*>(pages), bytes);
  }
  unsigned char* get() const { return data_; }
  unsigned char* release() { return std::exchange(data_, nullptr); }

 private:
  void unmap() {
    if (data_) (void)munmap(data_, bytes_);
  }
  unsigned char* data_ = nullptr;
  size_t bytes_ = 0;
};

struct Shelved {
  MappedBlock block;
  size_t bytes;
  // The bytes from the block's start whose pages may still be in place.
  size_t resident;
};

// Freed blocks waiting for a request they fit, oldest first, within a cap
// of bytes, of blocks and of bytes whose pages stay in place.
struct Shelf {
  std::vector<Shelved> blocks;
  size_t bytes = 0;
  size_t resident = 0;
  size_t capBytes;
  size_t capBlocks;
  size_t capResident;
};

// Blocks handed out (by address, with their size), the big blocks kept and
// the shelf of smaller ones (all of whose pages stay, within its bytes).
struct Store {
  std::mutex lock;
  std::unordered_map<unsigned char*, size_t> lent;
  Shelf kept{{}, 0, 0, kPixelKeptBytes, kPixelKeptBlocks, kPixelKeptResident};
  Shelf shelf{{}, 0, 0, kPixelShelfBytes, std::numeric_limits<size_t>::max(), kPixelShelfBytes};
};

// Never destroyed: a picture freed at exit, by an object that outlives
// main (a static view), must still be found among the store's blocks, or
// its mapped pages would go to the C heap's free. Made in place, without
// an allocation: the first call may come from a free in a destructor, where
// a failed allocation would end the box.
Store& store() {
  alignas(Store) static unsigned char room[sizeof(Store)];
  static Store& s = *new (room) Store;
  return s;
}

bool fits(size_t have, size_t asked) { return have >= asked && have - asked <= asked / 4; }

// The whole pages of [block, block + bytes), or false when there are none.
bool wholePages(unsigned char* block, size_t bytes, uintptr_t& from, uintptr_t& to) {
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  from = (reinterpret_cast<uintptr_t>(block) + page - 1) & ~(page - 1);
  to = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(page - 1);
  return to > from;
}

// The kernel is asked for huge pages in a fresh block: every first touch of
// a small page is a fault. Only advice: without it nothing else changes.
void preferHugePages(unsigned char* block, size_t bytes) {
#ifdef MADV_HUGEPAGE
  uintptr_t from = 0, to = 0;
  if (wholePages(block, bytes, from, to)) (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
  (void)block;
  (void)bytes;
#endif
}

// The pages of a kept block from `keep` bytes on go back to the kernel at
// once: that part holds address space only, and a page of it written again
// is cleared by the kernel like a fresh one. What a page held is lost; the
// store never promises it.
void giveBackPages(unsigned char* block, size_t bytes, size_t keep) {
  uintptr_t from = 0, to = 0;
  if (wholePages(block + keep, bytes - keep, from, to))
    (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

// Brings the pages a shelf keeps in place within its cap (the lock held, so
// that no block is lent while its pages go): the oldest blocks give theirs
// back first, each from its end, so the newest block, the likeliest to be
// asked for again, keeps its pages, or as many from its start as the cap
// allows.
void keepPagesWithinCap(Shelf& shelf) {
  for (Shelved& b : shelf.blocks) {
    if (shelf.resident <= shelf.capResident) return;
    const size_t keep = b.resident - std::min(b.resident, shelf.resident - shelf.capResident);
    giveBackPages(b.block.get(), b.bytes, keep);
    shelf.resident -= b.resident - keep;
    b.resident = keep;
  }
}

// A fresh block of `bytes`, recorded as lent; null when memory runs out.
unsigned char* lendFresh(Store& s, size_t bytes, bool hugePages) {
  MappedBlock block = MappedBlock::map(bytes);
  if (!block.get()) return nullptr;
  if (hugePages) preferHugePages(block.get(), bytes);
  std::lock_guard<std::mutex> hold(s.lock);
  s.lent[block.get()] = bytes;
  return block.release();
}

// Lends the newest shelved block that fits `bytes` (the lock held): its
// pages are the likeliest to be in place and in the cache. Null when none
// fits.
unsigned char* lendShelved(Store& s, Shelf& shelf, size_t bytes) {
  for (auto it = shelf.blocks.end(); it != shelf.blocks.begin();) {
    --it;
    if (!fits(it->bytes, bytes)) continue;
    unsigned char* block = it->block.release();
    s.lent[block] = it->bytes;
    shelf.bytes -= it->bytes;
    shelf.resident -= it->resident;
    shelf.blocks.erase(it);
    return block;
  }
  return nullptr;
}

// A shelved block that fits `bytes`, else a fresh one.
unsigned char* shelfOrFresh(Store& s, size_t bytes) {
  {
    std::lock_guard<std::mutex> hold(s.lock);
    if (unsigned char* block = lendShelved(s, s.shelf, bytes)) return block;
  }
  return lendFresh(s, bytes, false);
}

// A kept block that fits `bytes`; else every kept block that holds no pages
// goes back before a fresh one, a little bigger than asked, is taken. Those
// that keep pages stay (within their cap) for the next request of their
// size: pages of two sizes that alternate each keep theirs.
unsigned char* keptOrFresh(Store& s, size_t bytes) {
  std::vector<Shelved> leaving;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    if (unsigned char* block = lendShelved(s, s.kept, bytes)) return block;
    auto& kept = s.kept.blocks;
    const auto empty = std::stable_partition(kept.begin(), kept.end(), [](const Shelved& b) { return b.resident > 0; });
    for (auto it = empty; it != kept.end(); ++it) {
      s.kept.bytes -= it->bytes;
      leaving.push_back(std::move(*it));
    }
    kept.erase(empty, kept.end());
  }
  leaving.clear();
  const size_t room = pixelBlockBytes(bytes);
  return lendFresh(s, room >= bytes ? room : bytes, true);
}

// Puts a freed block on a shelf (the lock held); the oldest blocks that
// must make room go to `dropped`, to be freed outside the lock.
void shelve(Shelf& shelf, MappedBlock block, size_t bytes, std::vector<Shelved>& dropped) {
  shelf.blocks.push_back(Shelved{std::move(block), bytes, bytes});
  shelf.bytes += bytes;
  shelf.resident += bytes;
  size_t over = 0;
  while ((shelf.bytes > shelf.capBytes || shelf.blocks.size() - over > shelf.capBlocks) &&
         over < shelf.blocks.size()) {
    shelf.bytes -= shelf.blocks[over].bytes;
    shelf.resident -= shelf.blocks[over].resident;
    dropped.push_back(std::move(shelf.blocks[over]));
    ++over;
  }
  shelf.blocks.erase(shelf.blocks.begin(), shelf.blocks.begin() + static_cast<std::ptrdiff_t>(over));
  keepPagesWithinCap(shelf);
}

size_t shelfBytes(Shelf Store::*which) {
  Store& s = store();
  std::lock_guard<std::mutex> hold(s.lock);
  return (s.*which).bytes;
}

}  // namespace

unsigned char* zelPixels_New(size_t bytes) {
  if (bytes < kPixelShelfFrom) return new (std::nothrow) unsigned char[bytes > 0 ? bytes : 1];
  Store& s = store();
  return bytes < kPixelStoreFrom ? shelfOrFresh(s, bytes) : keptOrFresh(s, bytes);
}

void zelPixels_Free(unsigned char* block) {
  if (!block) return;
  Store& s = store();
  std::unique_ptr<unsigned char[]> foreign;  // from new[], freed after the lock
  std::vector<Shelved> leaving;              // the same
  std::lock_guard<std::mutex> hold(s.lock);
  auto it = s.lent.find(block);
  if (it == s.lent.end()) {
    foreign.reset(block);
    return;
  }
  const size_t bytes = it->second;
  s.lent.erase(it);
  shelve(bytes < kPixelStoreFrom ? s.shelf : s.kept, MappedBlock(block, bytes), bytes, leaving);
}

size_t zelPixels_Kept() { return shelfBytes(&Store::kept); }

size_t zelPixels_Shelved() { return shelfBytes(&Store::shelf); }

size_t zelPixels_KeptResident() {
  Store& s = store();
  std::lock_guard<std::mutex> hold(s.lock);
  return s.kept.resident;
}

void zelPixels_Release() {
  Store& s = store();
  std::vector<Shelved> leaving;  // freed after the lock
  std::lock_guard<std::mutex> hold(s.lock);
  for (Shelf* shelf : {&s.kept, &s.shelf}) {
    for (Shelved& b : shelf->blocks) leaving.push_back(std::move(b));
    shelf->blocks.clear();
    shelf->bytes = 0;
    shelf->resident = 0;
  }
}
