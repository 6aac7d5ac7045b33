#include "toolkit/core/FreeHeap.h"

#include <malloc.h>

#include <algorithm>
#include <mutex>

namespace {

struct Given {
  std::mutex lock;
  // The heap's free bytes after its pages were last given back: they count
  // as free but hold no pages. The lowest seen since, as blocks reuse them.
  size_t freeWithoutPages = 0;
};

Given& given() {
  static Given g;
  return g;
}

size_t heapFree() { return mallinfo2().fordblks; }

}  // namespace

bool giveBackFreeHeap() {
  Given& g = given();
  std::lock_guard<std::mutex> hold(g.lock);
  const size_t free = heapFree();
  g.freeWithoutPages = std::min(g.freeWithoutPages, free);
  if (free - g.freeWithoutPages <= kHeapFreeKept) return false;
  malloc_trim(0);
  g.freeWithoutPages = heapFree();
  return true;
}
