// Helpers of the network tests: a scripted raw TCP server on 127.0.0.1, a
// recorder of HTTP job events, and a way to run one HTTP job to its end.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "toolkit/tests/support/LoadWait.h"
#include "webbase/net/HTTPJob.h"
#include "webbase/net/HTTPPackage.h"
#include "webbase/net/TCPSocket.h"

namespace nettest {

// A port on 127.0.0.1 that nobody listens on (bound, then closed).
inline int freePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  socklen_t len = sizeof sa;
  getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
  close(fd);
  return ntohs(sa.sin_port);
}

// How busy the machine is (1 to 10 times over its cores) and a bound that
// holds on an idle machine stretched by it: a peer that other work keeps
// from its cores takes that much longer to come.
using loadwait::busy;
using loadwait::scaledMs;

// Reads a request up to its empty line plus `bodyBytes` more (bounded by a
// time-out scaled by the machine's load; the client's close ends it at
// once), so the server sees what the client wrote.
inline std::string readRequest(int fd, size_t bodyBytes = 0, int timeoutMs = 3000) {
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(scaledMs(timeoutMs));
  for (;;) {
    const size_t end = got.find("\r\n\r\n");
    if (end != std::string::npos && got.size() >= end + 4 + bodyBytes) break;
    if (std::chrono::steady_clock::now() > deadline) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[4096];
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

inline void writeAll(int fd, const std::string& data) {
  size_t off = 0;
  while (off < data.size()) {
    const ssize_t n = send(fd, data.data() + off, data.size() - off, MSG_NOSIGNAL);
    if (n <= 0) return;
    off += static_cast<size_t>(n);
  }
}

// Writes one byte at a time, pausing so that each byte is its own segment
// (long enough that a client slowed down by a busy machine still reads them
// one by one).
// `beforeLast`, when given, runs before the last byte goes out: a test that
// needs the client to have taken the rest first waits there for it.
inline void writeByteByByte(int fd, const std::string& data,
                            const std::function<void()>& beforeLast = nullptr) {
  for (size_t i = 0; i < data.size(); ++i) {
    if (beforeLast && i + 1 == data.size()) beforeLast();
    if (send(fd, &data[i], 1, MSG_NOSIGNAL) != 1) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Writes `data` one byte every `gapMs`, as a server that dawdles does, until
// it is all out, the client has gone or `stop` says so.
inline void trickle(int fd, const std::string& data, int gapMs, const std::atomic<bool>& stop) {
  for (size_t i = 0; i < data.size() && !stop.load(); ++i) {
    if (send(fd, &data[i], 1, MSG_NOSIGNAL) != 1) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
  }
}

// Shorter exchange limits for one test, so that late heads and slow bodies
// fail in seconds; the defaults come back after it.
class ShortTimeLimits {
 public:
  explicit ShortTimeLimits(const _XBXTCPSocket::TimeLimits& limits) { _XBXTCPSocket::setTimeLimits(limits); }
  ~ShortTimeLimits() { _XBXTCPSocket::setTimeLimits(_XBXTCPSocket::kDefaultTimeLimits); }
  ShortTimeLimits(const ShortTimeLimits&) = delete;
  ShortTimeLimits& operator=(const ShortTimeLimits&) = delete;
};

// A listener on 127.0.0.1 whose connections are served one after another by
// `serve` on a thread of its own. Records what each request carried.
class RawServer {
 public:
  using Serve = std::function<void(int fd, const std::string& request)>;

  explicit RawServer(Serve serve, size_t bodyBytes = 0) : m_serve(std::move(serve)), m_body(bodyBytes) {
    m_fd = socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    listen(m_fd, 16);
    socklen_t len = sizeof sa;
    getsockname(m_fd, reinterpret_cast<sockaddr*>(&sa), &len);
    m_port = ntohs(sa.sin_port);
    m_thread = std::thread([this] { run(); });
  }
  ~RawServer() {
    m_stop = true;
    m_thread.join();
    close(m_fd);
  }
  RawServer(const RawServer&) = delete;
  RawServer& operator=(const RawServer&) = delete;

  int port() const { return m_port; }
  std::vector<std::string> requests() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
  }
  int connections() const { return m_connections.load(); }
  bool stopping() const { return m_stop.load(); }

 private:
  void run() {
    while (!m_stop) {
      pollfd p{m_fd, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const int c = accept(m_fd, nullptr, nullptr);
      if (c < 0) continue;
      ++m_connections;
      const std::string request = readRequest(c, m_body);
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(request);
      }
      m_serve(c, request);
      close(c);
    }
  }

  Serve m_serve;
  size_t m_body;
  int m_fd = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_connections{0};
  std::mutex m_mutex;
  std::vector<std::string> m_requests;
  std::thread m_thread;
};

// What a job's callback saw.
struct Recording {
  std::mutex mutex;
  std::vector<int> events;
  std::vector<std::chrono::steady_clock::time_point> times;
  std::string version, status, reason;
  std::string body;  // the whole body at 2001
  int32_t contentLength = -1;
  int32_t bodyBuffer = -1;
  int32_t total = -1;
  std::string location, anyHeader;
  std::string headerToAsk = "X-Test";

  std::vector<int> eventsCopy() {
    std::lock_guard<std::mutex> lock(mutex);
    return events;
  }
  // Events with consecutive 2008s folded into one.
  std::vector<int> shape() {
    std::vector<int> out;
    for (int e : eventsCopy()) {
      if (e == HTTP_EVT_DATA && !out.empty() && out.back() == HTTP_EVT_DATA) continue;
      out.push_back(e);
    }
    return out;
  }
};

inline std::string text(const String& s) {
  return s.data() ? std::string(s.data(), static_cast<size_t>(s.length())) : std::string();
}

inline std::string bodyOf(_HTTPPackage* p) {
  if (p->m_nBodyBuffer && p->m_pBody) return std::string(p->m_pBody->m_pData, static_cast<size_t>(p->m_lReceived));
  std::string out;
  for (DListIterator<_Buffer*> it(p->m_BodyPieces.m_List); it.Valid(); ++it)
    out.append((*it)->m_pData, static_cast<size_t>((*it)->m_lSize));
  return out;
}

inline void record(void* user, _HTTPPackage* p) {
  auto* r = static_cast<Recording*>(user);
  std::lock_guard<std::mutex> lock(r->mutex);
  r->events.push_back(p->m_nEvent);
  r->times.push_back(std::chrono::steady_clock::now());
  if (p->m_nEvent == HTTP_EVT_HEADERS) {
    r->version = text(p->m_Version);
    r->status = text(p->m_Status);
    r->reason = text(p->m_Reason);
    r->contentLength = p->m_lContentLength;
    r->bodyBuffer = p->m_nBodyBuffer;
    r->location = text(p->m_Headers.getLocationHeader());
    r->anyHeader = text(p->m_Headers.getAnyHeader(String(r->headerToAsk.c_str())));
  }
  if (p->m_nEvent == HTTP_EVT_DONE) {
    r->body = bodyOf(p);
    r->total = p->m_lTotal;
  }
}

inline std::string url(int port, const std::string& path) {
  return "http://127.0.0.1:" + std::to_string(port) + path;
}

// Runs one HTTP job in this thread as the loader's job thread would.
inline int runJob(const std::string& address, Recording& rec, long kind = 0,
                  _HTTPReqHeader* headers = nullptr, _Buffer* body = nullptr) {
  _HTTPJob job(1, kind, _URL(String(address.c_str())), headers, body, record, &rec);
  job.init();
  const int r = job.job();
  job.final();
  return r;
}

}  // namespace nettest
