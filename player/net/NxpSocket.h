// The player's small socket functions: IPv4 TCP and UDP sockets for the
// stream clients. Connects are bounded and can be given up from another
// thread.
#pragma once
#include <atomic>
#include <cstdint>

// How long a stream client waits for a TCP connect before giving up.
inline constexpr int kNxpConnectTimeoutMs = 15000;

// `text` is a dotted IPv4 address, optionally ":" and a decimal port, which
// counts only when `port` is 0. A connected TCP socket, or -1 (also when
// `*stop` becomes nonzero while connecting).
int zelTCP_nxp_open(const char* text, int port, const std::atomic<uint8_t>* stop = nullptr);
int zelTCP_nxp_close(int socket);
int zelUDP_nxp_close(int socket);
int zelTCP_nxp_write(int socket, const char* data, int length);
int zelTCP_nxp_read(int socket, char* buffer, int length);
// Mode 1: an unbound UDP socket; mode 0: bound to any address at `port`.
int zelUDP_nxp_open(int mode, int port);
int zelUDP_nxp_write(int socket, const char* data, int length, const void* address16);
int zelUDP_nxp_read(int socket, char* buffer, int length, void* address16);
// 1 with the four address bytes (first octet first), -1 when unknown.
int zel_nxp_Name2ip(unsigned char* address, const char* name);

// Waits until `fd` is readable (or writable): 1 ready, 0 time-out, -1 error.
int nxp_waitReadable(int fd, int timeoutMs);
int nxp_waitWritable(int fd, int timeoutMs);
