/*
 * Hands out a real descriptor for the device file but answers the request in user space, by
 * checking it and appending a log line.
 */
#include "platform/RcProtocolDevice.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/BoxRoot.h"
#include "platform/LogWriter.h"

namespace platform {

int rcProtocolOpen() { return open(resolvePath(kRcProtocolDevice).c_str(), O_RDWR | O_CLOEXEC); }

int rcProtocolIoctl(int fd, unsigned long request, const uint32_t* arg) {
  // F_GETFD only tells whether the descriptor is open.
  if (fd < 0 || fcntl(fd, F_GETFD) < 0) {
    errno = EBADF;
    return -1;
  }
  if (request != kRcSelectProtocol || !arg) {
    errno = ENOTTY;
    return -1;
  }
  // The text takes 22 characters and a terminator.
  char line[32];
  snprintf(line, sizeof line, "rc-protocol 0x%08x", static_cast<unsigned>(*arg));
  if (!appendLogLine(kDeviceLog, line)) {
    errno = EIO;
    return -1;
  }
  return 0;
}

void rcProtocolClose(int fd) {
  if (fd >= 0) close(fd);
}

}  // namespace platform
