// The FTP server's LIST text over arbitrary bytes: every entry the parser
// keeps must be safe to join to a local folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "signage/sync/SyncTree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SyncList list = parseListing(reinterpret_cast<const char*>(data), size);
  for (const auto& e : list) {
    if (!isSafeSyncName(e->name)) abort();
    if (e->kind != 'd' && e->kind != 'f') abort();
    if (e->size < 0 || e->month < 1 || e->month > 12) abort();
  }
  return 0;
}
