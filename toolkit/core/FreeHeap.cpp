#include "toolkit/core/FreeHeap.h"

#include <malloc.h>

#include <mutex>

namespace {

// The bytes in use at the last note. The heap's free bytes say nothing of
// its pages: blocks given back stay free without pages, and a page that
// takes them again and frees them leaves the same free bytes with pages.
struct Noted {
  std::mutex lock;
  size_t inUse = 0;
};

Noted& noted() {
  static Noted n;
  return n;
}

size_t heapInUse() { return mallinfo2().uordblks; }

}  // namespace

void noteHeapInUse() {
  Noted& n = noted();
  std::lock_guard<std::mutex> hold(n.lock);
  n.inUse = heapInUse();
}

bool giveBackFreedHeap() {
  Noted& n = noted();
  std::lock_guard<std::mutex> hold(n.lock);
  const size_t now = heapInUse();
  const bool freed = n.inUse > now && n.inUse - now > kHeapFreeKept;
  n.inUse = now;
  if (freed) malloc_trim(0);
  return freed;
}
