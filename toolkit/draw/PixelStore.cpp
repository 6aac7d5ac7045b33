#include "toolkit/draw/PixelStore.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Blocks handed out (by address, with their size) and the one kept. A kept
// block goes only to a picture within a quarter of its size, so a big one
// is not held for small pictures: a request it does not fit frees it.
struct Shelved {
  std::unique_ptr<unsigned char[]> block;
  size_t bytes;
};

struct Store {
  std::mutex lock;
  std::unordered_map<unsigned char*, size_t> lent;
  std::unique_ptr<unsigned char[]> kept;
  size_t keptBytes = 0;
  std::vector<Shelved> shelf;  // oldest first
  size_t shelfBytes = 0;
};

Store& store() {
  static Store s;
  return s;
}

bool fits(size_t have, size_t asked) { return have >= asked && have - asked <= asked / 4; }

// The kernel is asked for huge pages in a fresh block: every first touch of
// a small page is a fault. Only advice: without it nothing else changes.
void preferHugePages(unsigned char* block, size_t bytes) {
#ifdef MADV_HUGEPAGE
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t from = (reinterpret_cast<uintptr_t>(block) + page - 1) & ~(page - 1);
  const uintptr_t to = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(page - 1);
  if (to > from) (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
  (void)block;
  (void)bytes;
#endif
}

}  // namespace

namespace {

// The pages of a block past its first `used` bytes back to the kernel: they
// read as zeros and cost nothing until touched again.
void releaseTail(unsigned char* block, size_t used, size_t bytes) {
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t from = (reinterpret_cast<uintptr_t>(block) + used + page - 1) & ~(page - 1);
  const uintptr_t to = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(page - 1);
  if (to > from) (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

// A fresh block of `bytes`, recorded as lent; null when memory runs out.
unsigned char* lendFresh(Store& s, size_t bytes, bool hugePages) {
  unsigned char* block = new (std::nothrow) unsigned char[bytes];
  if (!block) return nullptr;
  if (hugePages) preferHugePages(block, bytes);
  std::lock_guard<std::mutex> hold(s.lock);
  s.lent[block] = bytes;
  return block;
}

// A block of at least `bytes` from the store: the kept one when `takes`
// accepts its size, else a fresh one (the kept one freed).
template <typename Takes>
unsigned char* newBlock(size_t bytes, Takes takes) {
  if (bytes < kPixelStoreFrom) return new (std::nothrow) unsigned char[bytes > 0 ? bytes : 1];
  Store& s = store();
  std::unique_ptr<unsigned char[]> unfit;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.kept && takes(s.keptBytes)) {
      unsigned char* block = s.kept.release();
      s.lent[block] = s.keptBytes;
      s.keptBytes = 0;
      return block;
    }
    unfit = std::move(s.kept);
    s.keptBytes = 0;
  }
  unfit.reset();
  return lendFresh(s, bytes, true);
}

// A shelved block that fits `bytes` (as a kept one must), or else a fresh
// one.
unsigned char* shelfBlock(size_t bytes) {
  Store& s = store();
  {
    std::lock_guard<std::mutex> hold(s.lock);
    // Newest first: its pages are the likeliest to be in the cache.
    for (auto it = s.shelf.end(); it != s.shelf.begin();) {
      --it;
      if (!fits(it->bytes, bytes)) continue;
      unsigned char* block = it->block.release();
      s.lent[block] = it->bytes;
      s.shelfBytes -= it->bytes;
      s.shelf.erase(it);
      return block;
    }
  }
  return lendFresh(s, bytes, false);
}

// Puts a freed block on the shelf (the lock held); what the oldest blocks
// must make room for goes to `dropped`, to be freed outside the lock.
void shelve(Store& s, std::unique_ptr<unsigned char[]> block, size_t bytes, std::vector<Shelved>& dropped) {
  s.shelf.push_back(Shelved{std::move(block), bytes});
  s.shelfBytes += bytes;
  size_t over = 0;
  while (s.shelfBytes > kPixelShelfBytes && over < s.shelf.size()) {
    s.shelfBytes -= s.shelf[over].bytes;
    dropped.push_back(std::move(s.shelf[over]));
    ++over;
  }
  s.shelf.erase(s.shelf.begin(), s.shelf.begin() + static_cast<std::ptrdiff_t>(over));
}

}  // namespace

unsigned char* zelPixels_New(size_t bytes) {
  if (bytes >= kPixelShelfFrom && bytes < kPixelStoreFrom) return shelfBlock(bytes);
  return newBlock(bytes, [bytes](size_t have) { return fits(have, bytes); });
}

unsigned char* zelPixels_NewCanvas(size_t bytes) {
  size_t taken = 0;
  unsigned char* block = newBlock(bytes, [bytes, &taken](size_t have) {
    taken = have;
    return have >= bytes;
  });
  if (block && taken > bytes + kCanvasSlack) releaseTail(block, bytes + kCanvasSlack, taken);
  return block;
}

void zelPixels_Free(unsigned char* block) {
  if (!block) return;
  Store& s = store();
  std::vector<Shelved> leaving;  // freed after the lock
  std::unique_ptr<unsigned char[]> dropped(block);
  std::lock_guard<std::mutex> hold(s.lock);
  auto it = s.lent.find(block);
  if (it == s.lent.end()) return;
  const size_t bytes = it->second;
  s.lent.erase(it);
  if (bytes < kPixelStoreFrom) {
    shelve(s, std::move(dropped), bytes, leaving);
    return;
  }
  // Of two blocks the bigger one is kept: it fits more pictures.
  if (s.kept && s.keptBytes >= bytes) return;
  s.kept.swap(dropped);
  s.keptBytes = bytes;
}

size_t zelPixels_Kept() {
  Store& s = store();
  std::lock_guard<std::mutex> hold(s.lock);
  return s.keptBytes;
}

size_t zelPixels_Shelved() {
  Store& s = store();
  std::lock_guard<std::mutex> hold(s.lock);
  return s.shelfBytes;
}
