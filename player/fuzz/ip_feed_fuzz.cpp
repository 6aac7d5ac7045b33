// The feeder's chunk parser over arbitrary network data: RTSP frames with
// RTP headers and plain transport streams, cut into chunks anywhere. Nothing
// it writes may come from outside the input, and only whole packets.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "player/engine/IpFeedParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool interleaved = data[0] & 1;
  const auto format = (data[0] & 2) ? IpFeedParser::Format::Asf : IpFeedParser::Format::Ts;
  const size_t cut = data[1];
  data += 2;
  size -= 2;
  size_t written = 0;
  IpFeedParser parser([&](const uint8_t* d, size_t n) -> long {
    if (format == IpFeedParser::Format::Ts && (n % 188 != 0 || d[0] != 0x47)) abort();
    written += n;
    return static_cast<long>(n);
  });
  parser.reset(format, interleaved);
  std::atomic<bool> keep{true};
  const size_t step = cut ? cut : size;
  for (size_t at = 0; at < size; at += step) parser.parse(data + at, size - at < step ? size - at : step, keep);
  parser.flush();
  if (written > size) abort();
  return 0;
}
