// The chunked-body decoder over arbitrary bytes: fed whole and in pieces
// whose sizes the first byte picks, in exact-size copies so that any access
// past a piece is caught; both ways must give the same body and verdict.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "player/net/HttpChunked.h"

namespace {
struct Result {
  std::string body;
  bool failed = false;
  bool done = false;
};

Result decode(const uint8_t* data, size_t size, size_t piece) {
  HttpChunkedBody chunks;
  Result r;
  for (size_t at = 0; at < size; at += piece) {
    const size_t n = size - at < piece ? size - at : piece;
    std::unique_ptr<uint8_t[]> copy(new uint8_t[n]);
    memcpy(copy.get(), data + at, n);
    const int body = chunks.decode(copy.get(), static_cast<int>(n));
    if (body < 0) {
      r.failed = true;
      break;
    }
    if (static_cast<size_t>(body) > n) abort();
    r.body.append(reinterpret_cast<const char*>(copy.get()), static_cast<size_t>(body));
  }
  r.done = chunks.done();
  return r;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = 1 + data[0] % 17;
  const Result whole = decode(data + 1, size - 1, size);
  const Result split = decode(data + 1, size - 1, piece);
  if (whole.failed != split.failed || whole.done != split.done) abort();
  if (!whole.failed && whole.body != split.body) abort();
  return 0;
}
