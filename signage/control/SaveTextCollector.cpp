#include "signage/control/SaveTextCollector.h"

#include <errno.h>
#include <poll.h>

#include <algorithm>
#include <cstdint>

#include "platform/Clock.h"
#include "toolkit/device/Socket.h"

namespace control {
namespace {

constexpr int kChunk = 4096;
constexpr uint64_t kStopPollMs = 100;

enum class Wait { kData, kQuiet, kFailed, kStopped };

// Waits until data is there or nothing has come for `pauseMs`.
Wait waitForData(int fd, int pauseMs, const StopAsked& stop) {
  const uint64_t deadline = platform::monotonicMs() + static_cast<uint64_t>(pauseMs);
  for (;;) {
    if (stop && stop()) return Wait::kStopped;
    const uint64_t now = platform::monotonicMs();
    if (now >= deadline) return Wait::kQuiet;
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(std::min(deadline - now, kStopPollMs)));
    if (ready > 0) return Wait::kData;
    if (ready < 0 && errno != EINTR) return Wait::kFailed;
  }
}

}  // namespace

Collected collectSaveText(int fd, std::string* block, int quietMs, size_t maxBytes,
                          const TextEndIn& endOf, size_t* end, const StopAsked& stop) {
  size_t found = std::string::npos;
  if (end) *end = found;
  bool tooLong = block->size() >= maxBytes;
  if (!tooLong && endOf) found = endOf(*block);
  char buf[kChunk];
  while (found == std::string::npos) {
    const Wait wait = waitForData(fd, quietMs, stop);
    if (wait == Wait::kQuiet) break;
    // Stopped, closed or failed before the pause: the rest of the text is lost.
    if (wait != Wait::kData) return Collected::kCut;
    const int got = zelTCP_read(fd, buf, kChunk, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return Collected::kCut;
    if (tooLong) continue;
    block->append(buf, static_cast<size_t>(got));
    if (endOf) found = endOf(*block);
    if (found == std::string::npos && block->size() >= maxBytes) tooLong = true;
  }
  if (end) *end = found;
  if (found != std::string::npos && found >= maxBytes) tooLong = true;
  return tooLong ? Collected::kTooLong : Collected::kWhole;
}

}  // namespace control
