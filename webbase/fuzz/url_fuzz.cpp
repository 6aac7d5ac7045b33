// Address parsing and resolution over arbitrary bytes. The input is split at
// its first 0x01 byte into a base and a target; each is also parsed alone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "webbase/url/URL.h"

// The settings store the URL code reads pulls in the toolkit's start-up,
// which calls up into the player and the applications; this program links
// neither, so it answers those calls itself.

namespace {

void checkParsed(const _URL& url) {
  const _SchemePart* part = url.getPart();
  if (!part) return;
  // No field of a parsed address ever holds a line break.
  for (const char* field : {part->complete(), part->host(), part->path()})
    if (field && strpbrk(field, "\r\n")) abort();
  _URL copy(url);
  if (copy.getType() != url.getType()) abort();
  if ((copy.getPart() == nullptr) != (part == nullptr)) abort();
  (void)(copy == url);
  // Every port an address keeps is one a connection can use.
  if (const _HTTPSchemePart* http = url.getHTTPPart())
    if (http->portNumber() < 1 || http->portNumber() > 65535) abort();
  if (const _FILESchemePart* file = url.getFILEPart()) {
    (void)file->getPath();
    // A file address names a path from the box root, never a cut one.
    std::string path;
    if (file->getFileSystemPath(path) && (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos))
      abort();
  }
}

// A page's picture keeps its HTTP address as resolved, and its load takes
// that instead of parsing the complete text again: both must be the same
// address, field by field.
void checkReparsed(const _URL& url) {
  const _HTTPSchemePart* http = url.getType() == URL_TYPE_HTTP ? url.getHTTPPart() : nullptr;
  if (!http) return;
  const _URL again(url.getHref());
  const _HTTPSchemePart* other = again.getHTTPPart();
  if (again.getType() != URL_TYPE_HTTP || !other) abort();
  auto same = [](const char* a, const char* b) { return a && b ? strcmp(a, b) == 0 : a == b; };
  if (!same(http->complete(), other->complete()) || !same(http->host(), other->host()) ||
      !same(http->port(), other->port()) || !same(http->path(), other->path()) ||
      !same(http->query(), other->query()) || !same(http->fragment(), other->fragment()))
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  long n = static_cast<long>(size);
  const void* cut = memchr(text, 0x01, size);
  long split = cut ? static_cast<const char*>(cut) - text : n;

  String whole(text, 0, n);
  String base(text, 0, split);
  String target(text, split + 1 < n ? split + 1 : n, n);

  _URL plain(whole);
  checkParsed(plain);
  checkReparsed(plain);
  _URL resolved(base, target);
  checkParsed(resolved);
  checkReparsed(resolved);
  resolved = target;
  checkParsed(resolved);
  _URL fromSettings;
  fromSettings.setHrefFromSettings(whole);
  checkParsed(fromSettings);
  return 0;
}
