#include "toolkit/draw/PixelStore.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

struct Shelved {
  std::unique_ptr<unsigned char[]> block;
  size_t bytes;
};

// Freed blocks waiting for a request they fit, oldest first, within a cap
// of bytes and of blocks.
struct Shelf {
  std::vector<Shelved> blocks;
  size_t bytes = 0;
  size_t capBytes;
  size_t capBlocks;
};

// Blocks handed out (by address, with their size), the big blocks kept and
// the shelf of smaller ones.
struct Store {
  std::mutex lock;
  std::unordered_map<unsigned char*, size_t> lent;
  Shelf kept{{}, 0, kPixelKeptBytes, kPixelKeptBlocks};
  Shelf shelf{{}, 0, kPixelShelfBytes, std::numeric_limits<size_t>::max()};
};

Store& store() {
  static Store s;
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

// A kept block's pages go back to the kernel lazily: it takes them only
// when it runs short of memory, and until then a page written again is
// used as it stands, with no fault and no clearing. What a page held is
// lost either way; the store never promises it. Where lazy freeing is
// missing the pages go back at once.
void freeLazily(unsigned char* block, size_t bytes) {
  uintptr_t from = 0, to = 0;
  if (!wholePages(block, bytes, from, to)) return;
#ifdef MADV_FREE
  if (madvise(reinterpret_cast<void*>(from), to - from, MADV_FREE) == 0) return;
#endif
  (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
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

// Lends a shelved block `takes` accepts, or null (the lock held): the
// newest that `prefers` too, whose pages are the likeliest to be in place
// and in the cache, or else the smallest, so a short canvas leaves a long
// one's block to the long page beside it.
template <typename Takes, typename Prefers>
unsigned char* lendShelved(Store& s, Shelf& shelf, Takes takes, Prefers prefers) {
  auto best = shelf.blocks.end();
  for (auto it = shelf.blocks.end(); it != shelf.blocks.begin();) {
    --it;
    if (!takes(it->bytes)) continue;
    if (prefers(it->bytes)) {
      best = it;
      break;
    }
    if (best == shelf.blocks.end() || it->bytes < best->bytes) best = it;
  }
  if (best == shelf.blocks.end()) return nullptr;
  unsigned char* block = best->block.release();
  s.lent[block] = best->bytes;
  shelf.bytes -= best->bytes;
  shelf.blocks.erase(best);
  return block;
}

// A block of at least `bytes` from `shelf` (as lendShelved), else a fresh
// one; its size goes to `have`.
template <typename Takes, typename Prefers>
unsigned char* shelfOrFresh(Store& s, Shelf& shelf, size_t bytes, bool hugePages, size_t& have, Takes takes,
                            Prefers prefers) {
  {
    std::lock_guard<std::mutex> hold(s.lock);
    if (unsigned char* block = lendShelved(s, shelf, takes, prefers)) {
      have = s.lent[block];
      return block;
    }
  }
  have = bytes;
  return lendFresh(s, bytes, hugePages);
}

// Puts a freed block on a shelf (the lock held); the oldest blocks that
// must make room go to `dropped`, to be freed outside the lock.
void shelve(Shelf& shelf, std::unique_ptr<unsigned char[]> block, size_t bytes, std::vector<Shelved>& dropped) {
  shelf.blocks.push_back(Shelved{std::move(block), bytes});
  shelf.bytes += bytes;
  size_t over = 0;
  while ((shelf.bytes > shelf.capBytes || shelf.blocks.size() - over > shelf.capBlocks) &&
         over < shelf.blocks.size()) {
    shelf.bytes -= shelf.blocks[over].bytes;
    dropped.push_back(std::move(shelf.blocks[over]));
    ++over;
  }
  shelf.blocks.erase(shelf.blocks.begin(), shelf.blocks.begin() + static_cast<std::ptrdiff_t>(over));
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
  size_t have = 0;
  const auto takes = [bytes](size_t size) { return fits(size, bytes); };
  const auto newest = [](size_t) { return true; };
  if (bytes < kPixelStoreFrom) return shelfOrFresh(s, s.shelf, bytes, false, have, takes, newest);
  return shelfOrFresh(s, s.kept, bytes, true, have, takes, newest);
}

unsigned char* zelPixels_NewCanvas(size_t bytes) {
  if (bytes < kPixelStoreFrom) return zelPixels_New(bytes);
  Store& s = store();
  size_t have = 0;
  unsigned char* block = shelfOrFresh(
      s, s.kept, bytes, true, have, [bytes](size_t size) { return size >= bytes; },
      [bytes](size_t size) { return size - bytes <= kCanvasSlack; });
  if (block && have > bytes + kCanvasSlack) freeLazily(block + bytes + kCanvasSlack, have - bytes - kCanvasSlack);
  return block;
}

void zelPixels_Free(unsigned char* block) {
  if (!block) return;
  Store& s = store();
  std::unique_ptr<unsigned char[]> freed(block);
  std::vector<Shelved> leaving;  // freed after the lock
  std::lock_guard<std::mutex> hold(s.lock);
  auto it = s.lent.find(block);
  if (it == s.lent.end()) return;
  const size_t bytes = it->second;
  s.lent.erase(it);
  if (bytes < kPixelStoreFrom) {
    shelve(s.shelf, std::move(freed), bytes, leaving);
    return;
  }
  // The newest kept block stays in place: a page drawn again, or the next
  // picture of a slide show, takes it at once. The one before it goes
  // lazily now, while no one may write it.
  if (!s.kept.blocks.empty()) freeLazily(s.kept.blocks.back().block.get(), s.kept.blocks.back().bytes);
  shelve(s.kept, std::move(freed), bytes, leaving);
}

size_t zelPixels_Kept() { return shelfBytes(&Store::kept); }

size_t zelPixels_Shelved() { return shelfBytes(&Store::shelf); }

void zelPixels_Release() {
  Store& s = store();
  std::vector<Shelved> leaving;  // freed after the lock
  std::lock_guard<std::mutex> hold(s.lock);
  for (Shelf* shelf : {&s.kept, &s.shelf}) {
    for (Shelved& b : shelf->blocks) leaving.push_back(std::move(b));
    shelf->blocks.clear();
    shelf->bytes = 0;
  }
}
