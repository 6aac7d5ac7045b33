/*
 * Wraps the BSD socket calls for IPv4 TCP and UDP, with a poll-based wait and a host name look-up.
 * Sockets are plain descriptors that the caller owns and has to close, and no state is kept
 * between calls. Opening a TCP connection takes a dotted address only, so a host name has to be
 * resolved beforehand.
 */
#include "player/net/NxpSocket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "toolkit/device/Socket.h"

namespace {
// A hang-up or socket error also counts as ready (1), so it shows in the read or write that
// follows. A negative timeout waits without limit.
int waitFor(int fd, short events, int timeoutMs) {
  // poll ignores a negative descriptor and would merely time out, so it is reported as an error
  // here.
  if (fd < 0) return -1;
  pollfd p{fd, events, 0};
  for (;;) {
    const int r = poll(&p, 1, timeoutMs);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    return r == 0 ? 0 : 1;
  }
}
}  // namespace

int nxp_waitReadable(int fd, int timeoutMs) { return waitFor(fd, POLLIN, timeoutMs); }
int nxp_waitWritable(int fd, int timeoutMs) { return waitFor(fd, POLLOUT, timeoutMs); }

int zelTCP_nxp_open(const char* text, int port, const std::atomic<uint8_t>* stop) {
  if (!text) return -1;
  const char* colon = strchr(text, ':');
  const size_t addrLen = colon ? static_cast<size_t>(colon - text) : strlen(text);
  if (addrLen == 0 || addrLen > 31) return -1;
  const std::string address(text, addrLen);
  if (port == 0 && colon) port = atoi(colon + 1);
  if (port <= 0 || port > 65535) return -1;
  in_addr probe{};
  if (inet_pton(AF_INET, address.c_str(), &probe) != 1) return -1;  // no name look-up here
  return zelTCP_openWithin(address.c_str(), port, kNxpConnectTimeoutMs, stop);
}

int zelTCP_nxp_close(int socket) {
  // shutdown also wakes a thread blocked in recv on this socket. On an unconnected UDP socket it
  // fails, which is ignored.
  shutdown(socket, SHUT_RDWR);
  close(socket);
  return 1;
}

int zelUDP_nxp_close(int socket) { return zelTCP_nxp_close(socket); }

int zelTCP_nxp_write(int socket, const char* data, int length) { return zelTCP_write(socket, data, length); }

int zelTCP_nxp_read(int socket, char* buffer, int length) {
  // The cast to size_t would turn a negative length into a huge one.
  if (length < 0) return -1;
  const ssize_t got = recv(socket, buffer, static_cast<size_t>(length), 0);
  return got < 0 ? -1 : static_cast<int>(got);
}

int zelUDP_nxp_open(int mode, int port) {
  if (mode != 0 && mode != 1) return -1;
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) {
    printf("[udpip]Server Open socket: Error, description=%d\n", fd);
    return -1;
  }
  if (mode == 1) return fd;
  printf("[udpip]Server Binding: description=%d\n", fd);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<uint16_t>(port));
  sa.sin_addr.s_addr = htonl(INADDR_ANY);
  if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    printf("[udpip]Server Binding: Error, description=%d\n", fd);
    close(fd);
    return -1;
  }
  printf("[udpip]Server Binding: Success, description=%d\n", fd);
  return fd;
}

int zelUDP_nxp_write(int socket, const char* data, int length, const void* address16) {
  return static_cast<int>(sendto(socket, data, static_cast<size_t>(length), 0,
                                 static_cast<const sockaddr*>(address16), 16));
}

// `address16` receives the sender and must have room for the 16 bytes of a sockaddr_in.
int zelUDP_nxp_read(int socket, char* buffer, int length, void* address16) {
  socklen_t len = 16;
  return static_cast<int>(recvfrom(socket, buffer, static_cast<size_t>(length), 0,
                                   static_cast<sockaddr*>(address16), &len));
}

int zel_nxp_Name2ip(unsigned char* address, const char* name) {
  if (!address || !name) return -1;
  printf("[tcpip]name2ip: Host name=%s\n", name);
  in_addr a{};
  if (strcmp(name, "255.255.255.255") != 0 && inet_pton(AF_INET, name, &a) == 1) {
    printf("[tcpip]name2ip: Direct Get ip addr=%s\n", name);
    // s_addr is in network order, so the bytes land first octet first.
    memcpy(address, &a.s_addr, 4);
    return 1;
  }
  for (int attempt = 0; attempt < 3; ++attempt) {
    printf("run gethostbyname \n");
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* res = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &res) == 0 && res) {
      const auto* sin = reinterpret_cast<const sockaddr_in*>(res->ai_addr);
      memcpy(address, &sin->sin_addr.s_addr, 4);
      char text[INET_ADDRSTRLEN];
      inet_ntop(AF_INET, &sin->sin_addr, text, sizeof text);
      // `sin` points into `res`, so the list is freed only after the address has been copied and
      // turned into text.
      freeaddrinfo(res);
      printf("[tcpip]name2ip: Get ip addr=%s\n", text);
      return 1;
    }
    printf("[tcpip]name2ip: Error, %s\n", name);
  }
  return -1;
}
