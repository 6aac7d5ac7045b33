/*
 * Opens, awaits, writes to and closes one IPv4 TCP descriptor, reporting status codes along the
 * way. The descriptor is held in an atomic, so shutdown() on another thread can wake a wait on it
 * while the working thread remains the one that closes it. A listening object needs bind() and
 * then listen(); a second object takes the connection from it in accept(). A failing step returns
 * 0 through setErrorCode(), which keeps the code and reports it as a status too.
 */
#include "signage/sync/FtpSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "toolkit/device/Socket.h"

namespace {
// With kWaitMs this bounds accept(): 20 polls of 2000 ms end after about 40 s when nothing
// connects.
constexpr int kAcceptWaits = 20;
constexpr int kWaitMs = 2000;
constexpr int kConnectTimeoutMs = 5000;
}  // namespace

_FTPTCPSocket::_FTPTCPSocket(bool quiet) : m_quiet(quiet) {}

_FTPTCPSocket::~_FTPTCPSocket() { closeDescriptor(); }

// The code is stored even when nothing is reported; the result only tells whether the callback
// ran.
int _FTPTCPSocket::setStatus(long code) {
  m_status.code = code;
  if (m_quiet || !m_callback) return 0;
  m_callback(m_user, &m_status);
  return 1;
}

int _FTPTCPSocket::setErrorCode(long code) {
  m_lastError = code;
  setStatus(code);
  return 0;
}

void _FTPTCPSocket::convertIP(char* dst, const unsigned char* src) {
  snprintf(dst, 16, "%u.%u.%u.%u", src[0], src[1], src[2], src[3]);
}

void _FTPTCPSocket::closeDescriptor() {
  // The exchange hands the descriptor to one caller only, so a repeated call finds -1 and cannot
  // close a number the system has since given to something else.
  int fd = m_fd.exchange(-1);
  if (fd >= 0) {
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
  }
}

int _FTPTCPSocket::connect(const char* host, const char* port) {
  setStatus(7000);
  unsigned char address[4] = {};
  bool resolved = false;
  for (int i = 0; i < 5 && !resolved; ++i) resolved = zelName2ip(address, host) == 1;
  if (!resolved) return setErrorCode(6000);
  char ip[16];
  convertIP(ip, address);
  // Without a port the one already in m_port is used. At most 10 characters are copied, so the
  // last zero of `digits` still ends the text.
  if (port && *port) {
    char digits[11] = {};
    strncpy(digits, port, 10);
    m_port = atol(digits);
  }
  return connect_ip(ip, static_cast<int>(m_port));
}

int _FTPTCPSocket::connect_ip(const char* ip, int port) {
  closeDescriptor();
  m_port = port;
  setStatus(7001);
  int fd = zelTCP_openWithin(ip, port, kConnectTimeoutMs, &m_abort);
  if (fd < 0) return setErrorCode(6001);
  m_fd = fd;
  setStatus(7002);
  return 1;
}

// Only records the port; the system's bind happens in listen().
int _FTPTCPSocket::bind(long port) {
  m_port = port;
  return 1;
}

int _FTPTCPSocket::listen() {
  closeDescriptor();
  setStatus(7003);
  // Data ports come round again within a minute on a busy sync, so the
  // listener takes its port back from connections still in TIME_WAIT.
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int on = 1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  a.sin_port = htons(static_cast<uint16_t>(m_port));
  // The order matters: the test of `fd` comes first, so the calls after it never run on a failed
  // socket.
  if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
      ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 5) != 0) {
    if (fd >= 0) ::close(fd);
    return setErrorCode(6002);
  }
  m_fd = fd;
  setStatus(7004);
  return 1;
}

int _FTPTCPSocket::accept(_FTPTCPSocket& listener, uint32_t expectedPeer) {
  int lfd = listener.descriptor();
  if (lfd < 0) return setErrorCode(6005);
  closeDescriptor();
  setStatus(7005);
  for (int wait = 0; wait < kAcceptWaits; ++wait) {
    // Looked at before each poll, so a break on either socket is noticed after at most one wait of
    // 2 s.
    if (m_abort || listener.aborted()) break;
    pollfd p{lfd, POLLIN, 0};
    int ready = poll(&p, 1, kWaitMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    if (ready == 0) continue;
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    int fd = ::accept(lfd, reinterpret_cast<sockaddr*>(&peer), &len);
    if (fd < 0) break;
    // A refused connection uses up one of the 20 waits, so strangers cannot prolong the loop
    // without end.
    if (expectedPeer != 0 && peer.sin_addr.s_addr != expectedPeer) {
      ::close(fd);
      continue;
    }
    m_fd = fd;
    setStatus(7006);
    return 1;
  }
  return setErrorCode(6003);
}

int _FTPTCPSocket::send(const char* data, long length) {
  int fd = m_fd;
  if (fd < 0) return setErrorCode(6006);
  setStatus(7009);
  int sent = zelTCP_write(fd, data, static_cast<int>(length));
  if (sent < 0) return setErrorCode(6007);
  if (sent < length) return setErrorCode(6008);
  setStatus(7010);
  return 1;
}

int _FTPTCPSocket::close() {
  if (m_fd >= 0) {
    setStatus(7007);
    closeDescriptor();
    setStatus(7008);
  }
  // After shutdown() the descriptor is still closed, but the result is 0 with 6999.
  return m_abort ? setErrorCode(6999) : 1;
}

int _FTPTCPSocket::shutdown() {
  if (m_abort) return 1;
  // Called from another thread: the steps are recorded, never reported, as
  // the callback belongs to the working thread.
  m_quiet = true;
  m_status.code = 7998;
  m_abort = 1;
  // Wakes a wait of the working thread; the descriptor is closed by close().
  int fd = m_fd;
  if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
  m_status.code = 7999;
  return 1;
}
