/*
 * Asks the kernel to back big blocks with huge pages.
 */
#include "webbase/text/HugePages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

void preferHugePages(void* data, size_t n) {
  if (!data || n < kHugePageWorthy) return;
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t start = reinterpret_cast<uintptr_t>(data);
  // Start rounds up and end rounds down, so pages shared with neighbouring data are left out.
  const uintptr_t from = (start + page - 1) & ~(page - 1);
  const uintptr_t to = (start + n) & ~(page - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}
