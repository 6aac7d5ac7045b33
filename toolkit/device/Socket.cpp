/*
 * Opens, uses and closes IPv4 sockets as plain descriptors, which the caller owns until it passes
 * them to a close call. A client connect runs on a non-blocking socket polled in short slices, so
 * a time limit or a stop flag can end it, and the socket is blocking again before the caller gets
 * it. Address text is parsed without a resolver; a host name goes through zelName2ip first, and
 * zelIP2str turns the resulting bytes into text the open and send calls accept. The only state
 * kept between calls is the atomic look-up retry count.
 */
#include "toolkit/device/Socket.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/Clock.h"

namespace {

std::atomic<int> g_name2ipRetryCount{1};

// The stop flag is looked at this often while a connect is pending.
constexpr int kConnectPollSliceMs = 100;

// The address text up to its first ":" as a network-order IPv4 address
// (INADDR_NONE when it is not one).
in_addr_t addressOf(const char* text) {
  std::string host(text);
  const auto colon = host.find(':');
  if (colon != std::string::npos) host.resize(colon);
  return inet_addr(host.c_str());
}

// `addr` must already be in network order, while `port` is in host order and converted here. Only
// the low 16 bits of the port survive, so 65616 becomes 80.
sockaddr_in socketAddress(in_addr_t addr, int port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<uint16_t>(port));
  sa.sin_addr.s_addr = addr;
  return sa;
}

// A null flag means the connect cannot be stopped, only time out.
bool stopped(const std::atomic<uint8_t>* stop) {
  return stop && stop->load() != 0;
}

// Connects a socket made non-blocking without letting an unanswered SYN
// block the caller forever; the socket is blocking again once connected.
// Returns 0 when connected, -1 on failure or time-out, -2 when stopped.
int connectWithin(int fd, const sockaddr_in& sa, int timeoutMs,
                  const std::atomic<uint8_t>* stop) {
  int rc = connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
  // EINTR does not cancel a connect: it goes on in the background like EINPROGRESS, so both are
  // waited for below.
  if (rc != 0 && errno != EINPROGRESS && errno != EINTR) return -1;
  if (rc != 0) {
    const uint64_t deadline = platform::monotonicMs() + static_cast<uint64_t>(timeoutMs);
    for (;;) {
      // Looked at before the deadline, so a stop that coincides with the time-out still counts as
      // a stop and stays quiet.
      if (stopped(stop)) return -2;
      const uint64_t now = platform::monotonicMs();
      if (now >= deadline) return -1;
      // The last slice shrinks to the time left: with 40 ms to go the poll waits 40 ms, not 100.
      const int slice = static_cast<int>(std::min<uint64_t>(deadline - now, kConnectPollSliceMs));
      pollfd p{fd, POLLOUT, 0};
      const int ready = poll(&p, 1, slice);
      if (ready < 0 && errno != EINTR) return -1;
      if (ready > 0) break;
    }
    // POLLOUT also reports a connect that failed, for example a refused one; SO_ERROR tells the
    // two apart, being 0 only on success.
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) return -1;
  }
  // Catches a stop set during the last poll, or before a connect that succeeded at once and
  // skipped the loop.
  if (stopped(stop)) return -2;
  // The socket's only status flag is the one made with it.
  return fcntl(fd, F_SETFL, 0) == 0 ? 0 : -1;
}

// With the option off, bind refuses a port that earlier connections still hold in TIME_WAIT.
bool clearReuseAddr(int fd) {
  int off = 0;
  return setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &off, sizeof off) == 0;
}

int openServer(int port, int backlog) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) {
    printf("[tcpip]Server Open socket: Error, description=%d\n", fd);
    return -1;
  }
  if (!clearReuseAddr(fd)) {
    printf("[tcpip]setsockopt socket: Error, description=%d\n", fd);
    close(fd);
    return -1;
  }
  const sockaddr_in sa = socketAddress(htonl(INADDR_ANY), port);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
    printf("[tcpip]Server Binding: Error, description=%d\n", fd);
    close(fd);
    return -1;
  }
  if (listen(fd, backlog) != 0) {
    printf("[tcpip]Server Listen: Error, description=%d\n", fd);
    close(fd);
    return -1;
  }
  return fd;
}

// One look-up through the reentrant resolver, so threads need no lock.
bool lookUp(const char* name, unsigned char out[4]) {
  // Asking for AF_INET is what makes the sockaddr_in cast below valid. Only the first result is
  // used, and its bytes are in network order, so out[0] is the first octet.
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &res) != 0 || !res) return false;
  const auto* sa = reinterpret_cast<const sockaddr_in*>(res->ai_addr);
  memcpy(out, &sa->sin_addr.s_addr, 4);
  freeaddrinfo(res);
  return true;
}

}  // namespace

int zelTCP_openWithin(const char* address, int port, int timeoutMs,
                      const std::atomic<uint8_t>* stop) {
  // Made non-blocking for the connect's time limit (one call fewer per
  // connection than setting the flag afterwards).
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    printf("[tcpip]Open socket: Error, description=%d\n", fd);
    return -1;
  }
  const sockaddr_in sa = socketAddress(addressOf(address), port);
  if (!clearReuseAddr(fd)) {
    printf("[tcpip]setsockopt socket: Error, description=%d\n", fd);
    close(fd);
    return -1;
  }
  const int rc = connectWithin(fd, sa, timeoutMs, stop);
  if (rc != 0) {
    // A stop (-2) prints nothing, but the caller gets -1 either way.
    if (rc == -1) printf("[tcpip]Connecting: Error, description=%d\n", fd);
    close(fd);
    return -1;
  }
  return fd;
}

int zelTCP_open(int /*unused*/, const char* address, int port, int backlog) {
  if (!address) return openServer(port, backlog);
  return zelTCP_openWithin(address, port, kTcpConnectTimeoutMs, nullptr);
}

// 0 means the peer closed the connection in order. A negative `n` is refused because it would turn
// into a huge size_t.
int zelTCP_read(int fd, char* buffer, int n, int flags) {
  if (n < 0) return -1;
  const ssize_t got = recv(fd, buffer, static_cast<size_t>(n), flags);
  return got < 0 ? -1 : static_cast<int>(got);
}

int zelTCP_write(int fd, const char* data, int n) {
  if (n < 0) return -1;
  int sent = 0;
  // If 600 of 1000 bytes go out, the next send starts at offset 600 with 400 left. An error midway
  // returns -1, so the caller does not learn how much was sent.
  while (sent < n) {
    // A peer that has gone away is an error result, not a process-ending signal.
    const ssize_t r = send(fd, data + sent, static_cast<size_t>(n - sent), MSG_NOSIGNAL);
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    sent += static_cast<int>(r);
  }
  return sent;
}

int zelTCP_close(int fd) {
  // Shutdown ends the connection itself, even if another descriptor still refers to it; close then
  // frees this one.
  shutdown(fd, SHUT_RDWR);
  close(fd);
  return 1;
}

int zelTCP_listen(int fd, int backlog) {
  return listen(fd, backlog);
}

int zelTCP_accept(int fd, int /*unused*/, void* address) {
  sockaddr_in peer{};
  socklen_t len = sizeof peer;
  const int conn = accept(fd, reinterpret_cast<sockaddr*>(&peer), &len);
  if (conn >= 0 && address) memcpy(address, &peer, sizeof peer);
  return conn < 0 ? -1 : conn;
}

// Reads byte by byte so that data after the line stays in the socket for the next call. "GET\r\n"
// with n = 16 stores all five bytes and returns 3.
int zelTCP_readline(int fd, char* buffer, int n) {
  int i = 0;
  char scratch;
  while (i < n) {
    const ssize_t r = recv(fd, &buffer[i], 1, 0);
    if (r <= 0) {
      recv(fd, &scratch, 1, 0);
      break;
    }
    if (buffer[i] == '\r') {
      // The line feed behind the CR is consumed; it is kept only when the
      // buffer has room for it.
      if (i + 1 < n) {
        recv(fd, &buffer[i + 1], 1, 0);
      } else {
        // With n = 4, the CR of "GET\r\n" fills the last place; the line feed is dropped here so
        // the next line does not start with it.
        recv(fd, &scratch, 1, 0);
      }
      break;
    }
    ++i;
  }
  return i;
}

int zelTCP_setRecvBuffer(int fd, int size) {
  return setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
}

int zelName2ip(unsigned char* address, const char* name) {
  if (!address || !name) return -1;
  const in_addr_t direct = inet_addr(name);
  if (direct != INADDR_NONE) {
    memcpy(address, &direct, 4);
    return 1;
  }
  // Read once, so a change during a look-up takes effect from the next call. A count of 0 or less
  // fails every name, while dotted addresses still work.
  const int tries = g_name2ipRetryCount.load();
  for (int i = 0; i < tries; ++i) {
    unsigned char found[4];
    if (lookUp(name, found)) {
      memcpy(address, found, 4);
      return 1;
    }
    printf("[tcpip]name2ip: Error, %s\n", name);
  }
  return -1;
}

int zelIP2str(char* text, const unsigned char* address) {
  return sprintf(text, "%d.%d.%d.%d", address[0], address[1], address[2], address[3]);
}

void zelNETWORK_Set_Name2IP_RetryCount(int count) {
  g_name2ipRetryCount.store(count);
}

int zelNETWORK_Get_Name2IP_RetryCount() { return g_name2ipRetryCount.load(); }

void zelNETWORK_Set_TCPSYNCount(int /*count*/) {}

void zelNETWORK_Set_RcvSndSec(int /*seconds*/) {}

int zelUDP_open(int /*unused*/, int mode, int port) {
  if (mode == 1) {
    // Left unbound; the system picks a local port at the first send.
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    return fd < 0 ? -1 : fd;
  }
  if (mode != 0) return -1;
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) {
    printf("[udpip]Server Open socket: Error, description=%d\n", fd);
    return -1;
  }
  clearReuseAddr(fd);
  const sockaddr_in sa = socketAddress(htonl(INADDR_ANY), port);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
    printf("[udpip]Server Binding: Error, description=%d\n", fd);
    close(fd);
    return -1;
  }
  return fd;
}

int zelUDP_send(int fd, const char* data, int n, int /*unused*/, const char* address, int port) {
  if (n < 0 || !address) return -1;
  const sockaddr_in sa = socketAddress(addressOf(address), port);
  const ssize_t r = sendto(fd, data, static_cast<size_t>(n), MSG_NOSIGNAL,
                           reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
  return r < 0 ? -1 : static_cast<int>(r);
}

// The sender is not reported; zelUDP_recvfrom does that. A datagram longer than `n` is cut and its
// rest is lost.
int zelUDP_recv(int fd, char* buffer, int n, int flags, const char* /*address*/, int /*port*/) {
  if (n < 0) return -1;
  const ssize_t r = recvfrom(fd, buffer, static_cast<size_t>(n), flags, nullptr, nullptr);
  return r < 0 ? -1 : static_cast<int>(r);
}

// `address` is a binary sockaddr_in, such as zelUDP_recvfrom fills in, not text. `length` is only
// written, so its value on entry has no effect.
int zelUDP_sendto(int fd, const char* data, int n, int flags, void* address, int* length) {
  if (n < 0 || !address) return -1;
  if (length) *length = static_cast<int>(sizeof(sockaddr_in));
  const ssize_t r = sendto(fd, data, static_cast<size_t>(n), flags | MSG_NOSIGNAL,
                           static_cast<const sockaddr*>(address), sizeof(sockaddr_in));
  return r < 0 ? -1 : static_cast<int>(r);
}

int zelUDP_recvfrom(int fd, char* buffer, int n, int flags, void* address, int* length) {
  if (n < 0) return -1;
  if (length) *length = static_cast<int>(sizeof(sockaddr_in));
  socklen_t len = sizeof(sockaddr_in);
  // The kernel gets a length only together with an address buffer; with a null `address` the
  // sender is simply not reported.
  const ssize_t r = recvfrom(fd, buffer, static_cast<size_t>(n), flags,
                             static_cast<sockaddr*>(address), address ? &len : nullptr);
  return r < 0 ? -1 : static_cast<int>(r);
}

int zelUDP_close(int fd) {
  return zelTCP_close(fd);
}
