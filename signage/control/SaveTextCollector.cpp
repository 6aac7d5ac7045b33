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

// Appends what arrives to `block` until `ended` (asked first, then after
// every arrival) holds or nothing comes for `quietMs` (both kWhole), the
// peer closes (kClosed), fails or `stop` holds (kCut).
Collected readOn(int fd, std::string* block, int quietMs, const StopAsked& stop,
                 const std::function<bool()>& ended) {
  char buf[kChunk];
  while (!ended()) {
    const Wait wait = waitForData(fd, quietMs, stop);
    if (wait == Wait::kQuiet) break;
    // Stopped or failed before the pause: the rest of the text is lost.
    if (wait != Wait::kData) return Collected::kCut;
    const int got = zelTCP_read(fd, buf, kChunk, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got == 0) return Collected::kClosed;
    if (got < 0) return Collected::kCut;
    block->append(buf, static_cast<size_t>(got));
  }
  return Collected::kWhole;
}

}  // namespace

Collected collectSaveText(int fd, std::string* block, int quietMs, size_t maxBytes,
                          TextEndScan* scan, size_t* end, const StopAsked& stop) {
  size_t found = std::string::npos;
  const Collected collected = readOn(fd, block, quietMs, stop, [&] {
    if (scan) found = scan->find(*block);
    return found != std::string::npos || block->size() >= maxBytes;
  });
  if (end) *end = found;
  if (collected != Collected::kWhole) return collected;
  const bool tooLong = found != std::string::npos ? found >= maxBytes : block->size() >= maxBytes;
  return tooLong ? Collected::kTooLong : Collected::kWhole;
}

Collected skipTextRest(int fd, std::string* block, int quietMs, TextEndScan* scan, size_t* end,
                       const StopAsked& stop) {
  size_t found = std::string::npos;
  const Collected collected = readOn(fd, block, quietMs, stop, [&] {
    found = scan->find(*block);
    if (found != std::string::npos) return true;
    const size_t done = std::min(scan->keepFrom(), block->size());
    block->erase(0, done);
    scan->dropFront(done);
    return false;
  });
  *end = found;
  return collected;
}

}  // namespace control
