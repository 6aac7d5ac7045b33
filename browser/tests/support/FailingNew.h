// The global new and delete of a test program whose allocations fail on
// demand. Included by the one file of the program that defines
// failThisAllocation, which says for each allocation through new (not the
// no-throw forms) whether it fails with std::bad_alloc.
#pragma once

#include <cstdlib>
#include <new>

bool failThisAllocation(size_t n);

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
