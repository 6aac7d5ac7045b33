/*
 * Asks whichever allocator serves malloc in this build for its bytes in use: the address
 * sanitizer's or glibc's.
 */
#include "toolkit/core/AllocatorUse.h"

#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
#define QJN_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QJN_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef QJN_ADDRESS_SANITIZER
#include <sanitizer/allocator_interface.h>
#endif

size_t allocatorBytesInUse() {
#ifdef QJN_ADDRESS_SANITIZER
  // The sanitizer's allocator serves malloc: glibc's counts stay empty.
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  // Blocks mmapped on their own count only in hblkhd.
  return info.uordblks + info.hblkhd;
#endif
}
