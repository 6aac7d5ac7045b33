// The FTP server's LIST text over arbitrary bytes: every entry the parser
// keeps must be safe to join to a local folder. The same bytes, split at
// their first blank, as a kept version's values: a version is taken only
// from digits (and a fraction's point), unchanged, or "-" for none.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "signage/sync/FileVersion.h"
#include "signage/sync/SyncTree.h"

namespace {

void checkVersion(const std::string& bytes) {
  const size_t blank = bytes.find(' ');
  const std::string size = bytes.substr(0, blank);
  const std::string modified = blank == std::string::npos ? "" : bytes.substr(blank + 1);
  const auto version = fileVersionOf(size, modified);
  if (!version) return;
  // "-" names nothing; any other value is kept only as given.
  if (version->size.has_value() == (size == "-")) abort();
  if (version->size && (*version->size < 0 || std::to_string(*version->size).size() > size.size())) abort();
  if (version->modified.empty() != (modified == "-")) abort();
  if (!version->modified.empty() &&
      (version->modified != modified || modified.find_first_not_of("0123456789.") != std::string::npos))
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SyncList list = parseListing(reinterpret_cast<const char*>(data), size);
  for (const auto& e : list) {
    if (!isSafeSyncName(e->name)) abort();
    if (e->kind != 'd' && e->kind != 'f') abort();
    if (e->size < 0 || e->month < 1 || e->month > 12) abort();
  }
  checkVersion(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
