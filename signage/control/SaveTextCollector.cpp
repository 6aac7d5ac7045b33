/*
 * Gathers a text that arrives in pieces into one block and tells how it ended. `collectSaveText`
 * and `skipTextRest` both run the loop in `readOn` and differ in the condition they hand it: the
 * first keeps everything up to a size limit, the second drops what the scan has finished with.
 * `SocketSource` supplies waits made of short polls, so that a stop is noticed during a long one.
 */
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

using Wait = ByteSource::Wait;

// Appends what arrives to `block` until `ended` (asked first, then after
// every arrival) holds or nothing comes for `quietMs` (both kWhole), the
// peer closes (kClosed), fails or the source stops (kCut).
Collected readOn(ByteSource& source, std::string* block, int quietMs, const std::function<bool()>& ended) {
  char buf[kChunk];
  // Asking before the first wait lets an end already present in `block` return at once, without
  // reading more or waiting `quietMs`.
  while (!ended()) {
    const Wait wait = source.waitForData(quietMs);
    if (wait == Wait::kQuiet) break;
    // Stopped or failed before the pause: the rest of the text is lost.
    if (wait != Wait::kData) return Collected::kCut;
    const int got = source.read(buf, kChunk);
    if (got < 0 && errno == EINTR) continue;
    if (got == 0) return Collected::kClosed;
    if (got < 0) return Collected::kCut;
    block->append(buf, static_cast<size_t>(got));
  }
  return Collected::kWhole;
}

}  // namespace

ByteSource::Wait SocketSource::waitForData(int ms) {
  // Fixed once, so polls that end early or are interrupted do not lengthen the wait.
  const uint64_t deadline = platform::monotonicMs() + static_cast<uint64_t>(ms);
  for (;;) {
    if (stop_ && stop_()) return Wait::kStopped;
    const uint64_t now = platform::monotonicMs();
    if (now >= deadline) return Wait::kQuiet;
    pollfd p{fd_, POLLIN, 0};
    // `now` is below `deadline` here, so the unsigned difference cannot wrap. With 5000 ms left
    // the poll lasts 100 ms, with 40 left it lasts 40.
    const int ready = poll(&p, 1, static_cast<int>(std::min(deadline - now, kStopPollMs)));
    // A hang-up or socket error also makes `poll` return above 0; the read that follows tells them
    // apart from data.
    if (ready > 0) return Wait::kData;
    if (ready < 0 && errno != EINTR) return Wait::kFailed;
  }
}

int SocketSource::read(char* buffer, size_t n) { return zelTCP_read(fd_, buffer, static_cast<int>(n), 0); }

uint64_t SocketSource::nowMs() { return platform::monotonicMs(); }

Collected collectSaveText(ByteSource& source, std::string* block, int quietMs, size_t maxBytes, TextEndScan* scan,
                          size_t* end) {
  size_t found = std::string::npos;
  const Collected collected = readOn(source, block, quietMs, [&] {
    if (scan) found = scan->find(*block);
    return found != std::string::npos || block->size() >= maxBytes;
  });
  if (end) *end = found;
  if (collected != Collected::kWhole) return collected;
  // One read can carry the block past the limit, so an end may be found beyond it. With `maxBytes`
  // 65536, an end at 65535 is whole and one at 65536 is too long; without an end, 65536 bytes are
  // already too many.
  const bool tooLong = found != std::string::npos ? found >= maxBytes : block->size() >= maxBytes;
  return tooLong ? Collected::kTooLong : Collected::kWhole;
}

Collected collectSaveText(int fd, std::string* block, int quietMs, size_t maxBytes, TextEndScan* scan, size_t* end,
                          const StopAsked& stop) {
  SocketSource source(fd, stop);
  return collectSaveText(source, block, quietMs, maxBytes, scan, end);
}

// `scan` and `end` must not be null here, unlike in `collectSaveText`.
Collected skipTextRest(ByteSource& source, std::string* block, int quietMs, TextEndScan* scan, size_t* end) {
  size_t found = std::string::npos;
  const Collected collected = readOn(source, block, quietMs, [&] {
    found = scan->find(*block);
    if (found != std::string::npos) return true;
    // The scan is told exactly the count erased, to keep its positions in step with the shortened
    // block. `*end` therefore counts from the front of what is left, not from the start of the
    // text.
    const size_t done = std::min(scan->keepFrom(), block->size());
    block->erase(0, done);
    scan->dropFront(done);
    return false;
  });
  *end = found;
  return collected;
}

Collected skipTextRest(int fd, std::string* block, int quietMs, TextEndScan* scan, size_t* end,
                       const StopAsked& stop) {
  SocketSource source(fd, stop);
  return skipTextRest(source, block, quietMs, scan, end);
}

}  // namespace control
