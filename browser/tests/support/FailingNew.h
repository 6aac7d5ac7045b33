// The global new and delete of a test program whose allocations fail on
// demand. Included by the one file of the program that defines
// failThisAllocation, which says for each allocation through new (not the
// no-throw forms) whether it fails with std::bad_alloc. Under
// ThreadSanitizer the program keeps the runtime's (QJN_THREAD_SANITIZER):
// its tests of failures skip.
#pragma once

#include <cstdlib>
#include <new>

#include "toolkit/tests/support/ThreadSanitizer.h"

bool failThisAllocation(size_t n);

// The first statement of a test that needs allocations to fail.
#ifdef QJN_THREAD_SANITIZER
#define QJN_NEEDS_FAILING_NEW() GTEST_SKIP() << "allocations cannot be made to fail under ThreadSanitizer"
#else
#define QJN_NEEDS_FAILING_NEW() (void)0
#endif

#ifndef QJN_THREAD_SANITIZER

namespace failing_new {

inline void* allocate(size_t n) { return std::malloc(n ? n : 1); }

inline void* allocateOrThrow(size_t n) {
  if (failThisAllocation(n)) throw std::bad_alloc();
  return allocate(n);
}

}  // namespace failing_new

void* operator new(size_t n) { return failing_new::allocateOrThrow(n); }
void* operator new[](size_t n) { return failing_new::allocateOrThrow(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return failing_new::allocate(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return failing_new::allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

#endif  // QJN_THREAD_SANITIZER
