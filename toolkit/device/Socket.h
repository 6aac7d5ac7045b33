// Socket helpers: thin, blocking IPv4 functions over BSD sockets for the
// applications' own protocols (HTTP, FTP, host look-up). Failures are a -1
// result and a "[tcpip]" / "[udpip]" line on standard output.
#pragma once
#include <atomic>
#include <cstdint>

// How long a client connect of zelTCP_open may take before it is given up.
inline constexpr int kTcpConnectTimeoutMs = 10000;

// Address given (dotted IPv4, anything from a ":" on ignored): a connected
// TCP client socket. Null address: a socket listening on every interface at
// `port` with `backlog`. The first argument is not used.
int zelTCP_open(int unused, const char* address, int port, int backlog);

// The one client connect of the box: like zelTCP_open with an address, but
// waits at most `timeoutMs` and gives up quietly (no line, -1) as soon as
// `*stop` becomes nonzero. A refused connect fails at once.
int zelTCP_openWithin(const char* address, int port, int timeoutMs,
                      const std::atomic<uint8_t>* stop);

int zelTCP_read(int fd, char* buffer, int n, int flags);
// Sends all `n` bytes (looping over short sends); n, or -1 on an error.
int zelTCP_write(int fd, const char* data, int n);
int zelTCP_close(int fd);
int zelTCP_listen(int fd, int backlog);
// `address` (may be null) receives the peer's 16-byte IPv4 socket address.
int zelTCP_accept(int fd, int unused, void* address);
// Reads up to a CR (stored, with the LF behind it when there is room) or
// `n` bytes; no NUL is added. Returns the count before the CR (or n).
int zelTCP_readline(int fd, char* buffer, int n);
int zelTCP_setRecvBuffer(int fd, int size);

// 1 with the address in `address` (first octet first), or -1 when every
// look-up attempt failed (the output is left as it was).
int zelName2ip(unsigned char* address, const char* name);
int zelIP2str(char* text, const unsigned char* address);

void zelNETWORK_Set_Name2IP_RetryCount(int count);
int zelNETWORK_Get_Name2IP_RetryCount();
void zelNETWORK_Set_TCPSYNCount(int count);
void zelNETWORK_Set_RcvSndSec(int seconds);

// Mode 1: a plain UDP socket; mode 0: bound to every interface at `port`.
int zelUDP_open(int unused, int mode, int port);
int zelUDP_send(int fd, const char* data, int n, int unused, const char* address, int port);
int zelUDP_recv(int fd, char* buffer, int n, int flags, const char* address, int port);
int zelUDP_sendto(int fd, const char* data, int n, int flags, void* address, int* length);
int zelUDP_recvfrom(int fd, char* buffer, int n, int flags, void* address, int* length);
int zelUDP_close(int fd);
