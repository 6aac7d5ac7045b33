// The HTTP stream's answer-head reader and the pack reader over arbitrary
// bytes, in an exact-size copy so that any read past the end is caught.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "player/fuzz/FuzzStubs.h"
#include "player/net/HttpStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<char[]> bytes(new char[size ? size : 1]);
  if (size) memcpy(bytes.get(), data, size);
  const HttpAnswer a = http_parseAnswer(bytes.get(), size);
  if (a.complete && (a.headEnd < 4 || a.headEnd > size)) abort();
  if (a.playable && a.errorNumber != 0) abort();
  const int packSize = size ? 1316 + data[0] % 64 : 1316;
  std::unique_ptr<uint8_t[]> packs(new uint8_t[size ? size : 1]);
  if (size) memcpy(packs.get(), data, size);
  const int kept = http_unpack(packs.get(), static_cast<int>(size), packSize);
  if (kept < 0 || kept > static_cast<int>(size)) abort();
  return 0;
}
