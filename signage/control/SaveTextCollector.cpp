#include "signage/control/SaveTextCollector.h"

#include <errno.h>
#include <poll.h>

#include "toolkit/device/Socket.h"

namespace control {
namespace {

constexpr int kChunk = 4096;

// 1 data waits, 0 the pause passed, -1 the wait failed.
int waitForData(int fd, int pauseMs) {
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, pauseMs);
    if (ready < 0 && errno == EINTR) continue;
    return ready < 0 ? -1 : (ready > 0 ? 1 : 0);
  }
}

}  // namespace

Collected collectSaveText(int fd, std::string* block, int quietMs, size_t maxBytes,
                          const TextEndIn& endOf, size_t* end) {
  size_t found = std::string::npos;
  if (end) *end = found;
  bool tooLong = block->size() >= maxBytes;
  if (!tooLong && endOf) found = endOf(*block);
  char buf[kChunk];
  while (found == std::string::npos) {
    const int ready = waitForData(fd, quietMs);
    if (ready == 0) break;
    const int got = ready < 0 ? -1 : zelTCP_read(fd, buf, kChunk, 0);
    if (got < 0 && errno == EINTR) continue;
    // Closed or failed before the pause: the rest of the text is lost.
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
