// Arbitrary bytes into the simulated decoder's transport-stream sink (the
// sync check and the PCR reader), split into writes at the sizes the first
// bytes give, pacing off.
#include <fcntl.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/BoxRoot.h"
#include "platform/MediaDecoder.h"

namespace {
bool setUp() {
  char tmpl[] = "/dev/shm/qjnbox-fuzz-XXXXXX";
  const char* root = mkdtemp(tmpl);
  if (!root) abort();
  platform::setBoxRootForTest(root);
  platform::setDecoderPacing(false);
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = setUp();
  (void)ready;
  if (size < 1) return 0;
  const size_t step = 1 + data[0] % 200;
  platform::decoderReset();
  const int h = platform::mediaDeviceOpen(platform::kDvrDevice, O_WRONLY);
  if (h < 0) abort();
  for (size_t at = 1; at < size; at += step) {
    const size_t n = size - at < step ? size - at : step;
    if (platform::mediaDeviceWrite(h, data + at, n) != static_cast<ssize_t>(n)) abort();
  }
  platform::mediaDeviceClose(h);
  // Each run's capture file is removed, so the folder stays small.
  std::error_code ec;
  std::filesystem::remove_all(platform::resolvePath(platform::kCaptureDir), ec);
  return 0;
}
