// Heap bytes in use and their peak for a benchmark program's memory
// figures: every operator new and delete of the program counts here (and any
// C allocator a benchmark routes through heap::allocate / heap::add), and so
// does the sum of every block handed out, freed or not (what a step copies).
// The
// replacement operators are defined here, so one source file per program
// includes this header. Under ThreadSanitizer the program keeps the
// runtime's operators (QJN_THREAD_SANITIZER) and counts nothing.
#pragma once

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "toolkit/tests/support/ThreadSanitizer.h"

namespace heap {
inline std::atomic<long long> inUse{0};
inline std::atomic<long long> peak{0};
inline std::atomic<long long> handedOut{0};
inline void add(void* p) {
  if (!p) return;
  const auto size = static_cast<long long>(malloc_usable_size(p));
  handedOut += size;
  const long long now = inUse += size;
  long long seen = peak.load();
  while (now > seen && !peak.compare_exchange_weak(seen, now)) {
  }
}
inline void remove(void* p) {
  if (p) inUse -= static_cast<long long>(malloc_usable_size(p));
}
inline void* allocate(size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  add(p);
  return p;
}
inline void release(void* p) {
  remove(p);
  std::free(p);
}
}  // namespace heap

#ifndef QJN_THREAD_SANITIZER
void* operator new(size_t n) { return heap::allocate(n); }
void* operator new[](size_t n) { return heap::allocate(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  try {
    return heap::allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
  try {
    return heap::allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { heap::release(p); }
void operator delete[](void* p) noexcept { heap::release(p); }
void operator delete(void* p, size_t) noexcept { heap::release(p); }
void operator delete[](void* p, size_t) noexcept { heap::release(p); }
#endif  // QJN_THREAD_SANITIZER
