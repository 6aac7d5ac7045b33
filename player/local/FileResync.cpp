/*
 * Finds a packet-aligned restart point by reading windows backwards with pread and scanning each
 * from its end; the descriptor's own offset moves once, after the search.
 */
#include "player/local/FileResync.h"

#include <unistd.h>

#include <vector>

namespace {
constexpr int64_t kPacket = 188;
constexpr int64_t kWindow = 98136;

bool isPat(const uint8_t* p) { return p[0] == 0x47 && (p[1] & 0x1F) == 0 && p[2] == 0; }
}  // namespace

int64_t media_resyncOnPat(int fd, int64_t position) {
  const int64_t rounded = position / kPacket * kPacket;
  std::vector<uint8_t> window(kWindow);
  int64_t end = rounded;
  int64_t found = -1;
  while (found < 0 && end > 0) {
    int64_t start = end - kWindow;
    const bool last = start <= 0;
    if (start < 0) start = 0;  // the last window is read whole from the start
    const ssize_t got = pread(fd, window.data(), kWindow, start);
    if (got <= 0) break;
    // An incomplete last packet is left out: 400 bytes give 400 / 188 - 1 = 1, so the scan starts
    // at 188. Below 188 bytes it does not run.
    for (int64_t at = (got / kPacket - 1) * kPacket; at >= 0; at -= kPacket) {
      if (isPat(&window[at])) {
        found = start + at;
        break;
      }
    }
    if (last) break;
    end = start;
  }
  const int64_t offset = found >= 0 ? found : rounded;
  lseek(fd, offset, SEEK_SET);
  return offset;
}
