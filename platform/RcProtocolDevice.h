// The remote-control protocol device "/dev/input/protocol": a regular file
// under the box root (its absence is the missing driver). The one request
// it answers, selecting the remote's protocol, is recorded in device.log as
// "rc-protocol 0x%08x".
#pragma once
#include <cstdint>

namespace platform {

inline constexpr const char* kRcProtocolDevice = "/dev/input/protocol";
// The request that selects the protocol: write, type 0x1C, number 0, 4 bytes.
inline constexpr unsigned long kRcSelectProtocol = 0x80041C00UL;

// A descriptor of the device opened for reading and writing, or -1.
int rcProtocolOpen();
// Answers `request` on `fd` with the 32-bit value `*arg`: 0, or -1 for an
// unknown request, a bad descriptor or a log that cannot be written.
int rcProtocolIoctl(int fd, unsigned long request, const uint32_t* arg);
void rcProtocolClose(int fd);

}  // namespace platform
