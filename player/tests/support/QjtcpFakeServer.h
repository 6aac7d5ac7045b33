// A QJTCP video-on-demand server for tests, on 127.0.0.1 at free ports: a
// control listener that answers the handshake per VIDEONAME from a table and
// every later command at once with "OK", and a data listener that takes the
// viewer's confirmation and then sends the title from the position of the
// last "SEEKTO". Everything received is recorded.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sys/time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "toolkit/tests/support/LoadWait.h"

namespace qjtcptest {

struct Title {
  // The handshake reply; "{port}" stands for the data port; empty: no reply.
  std::string reply;
  std::string data;       // the title's bytes
  size_t bytesPerSecond = 188 * 100;
};

class QjtcpFakeServer {
 public:
  explicit QjtcpFakeServer(std::map<std::string, Title> titles) : m_titles(std::move(titles)) {
    m_control = listenOn(m_controlPort);
    m_data = listenOn(m_dataPort);
    m_threads.emplace_back([this] { controlLoop(); });
    m_threads.emplace_back([this] { dataLoop(); });
  }
  ~QjtcpFakeServer() {
    m_stop = true;
    for (auto& t : m_threads) t.join();
    close(m_control);
    close(m_data);
  }
  QjtcpFakeServer(const QjtcpFakeServer&) = delete;
  QjtcpFakeServer& operator=(const QjtcpFakeServer&) = delete;

  int controlPort() const { return m_controlPort; }
  int dataPort() const { return m_dataPort; }
  // Handshakes and commands in arrival order, as received.
  std::vector<std::string> controlTexts() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_controlTexts;
  }
  // What each data connection sent first ("user_confirmation" ...).
  std::vector<std::string> dataGreetings() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dataGreetings;
  }
  // Waits until `n` control texts have arrived, within `timeoutMs` (as many
  // times longer as the machine is busy).
  bool waitControlTexts(size_t n, int timeoutMs = 5000) const {
    return loadwait::eventually([&] { return controlTexts().size() >= n; }, std::chrono::milliseconds(timeoutMs));
  }

 private:
  static int listenOn(int& port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    port = ntohs(sa.sin_port);
    listen(fd, 8);
    return fd;
  }
  // One receive with a bounded wait; empty on silence, "\0" marks a close.
  std::string receive(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) != 1) return std::string();
    char buf[512];
    const ssize_t r = recv(fd, buf, sizeof buf, 0);
    return r <= 0 ? std::string(1, '\0') : std::string(buf, static_cast<size_t>(r));
  }
  int acceptWithin(int listener) {
    pollfd p{listener, POLLIN, 0};
    return poll(&p, 1, 50) == 1 ? accept(listener, nullptr, nullptr) : -1;
  }
  void record(std::vector<std::string>& list, const std::string& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    list.push_back(text);
  }
  static std::string videoName(const std::string& hello) {
    const size_t at = hello.find("VIDEONAME=");
    return at == std::string::npos ? std::string() : hello.substr(at + 10);
  }
  void controlLoop() {
    while (!m_stop) {
      const int fd = acceptWithin(m_control);
      if (fd < 0) continue;
      std::string hello;
      while (!m_stop && hello.empty()) hello = receive(fd, 50);
      if (hello.empty() || hello[0] == '\0') {
        close(fd);
        continue;
      }
      record(m_controlTexts, hello);
      const auto title = m_titles.find(videoName(hello));
      if (title != m_titles.end()) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_current = title->second;
      }
      std::string reply = title == m_titles.end() ? "qjtcp_error=-6" : title->second.reply;
      const size_t mark = reply.find("{port}");
      if (mark != std::string::npos) reply.replace(mark, 6, std::to_string(m_dataPort));
      if (!reply.empty()) send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
      while (!m_stop) {
        const std::string command = receive(fd, 50);
        if (command.empty()) continue;
        if (command[0] == '\0') break;
        record(m_controlTexts, command);
        long seconds = 0;
        if (sscanf(command.c_str(), "SEEKTO %ld", &seconds) == 1) {
          std::lock_guard<std::mutex> lock(m_mutex);
          m_offset = static_cast<size_t>(seconds) * m_current.bytesPerSecond;
        }
        send(fd, "OK", 2, MSG_NOSIGNAL);
      }
      close(fd);
    }
  }
  void dataLoop() {
    while (!m_stop) {
      const int fd = acceptWithin(m_data);
      if (fd < 0) continue;
      std::string greeting;
      while (!m_stop && greeting.size() < 17) {
        const std::string part = receive(fd, 50);
        if (!part.empty() && part[0] == '\0') break;
        greeting += part;
      }
      record(m_dataGreetings, greeting);
      if (greeting == "user_confirmation") {
        std::string data;
        size_t at = 0;
        {
          std::lock_guard<std::mutex> lock(m_mutex);
          data = m_current.data;
          at = m_offset < data.size() ? m_offset : data.size();
        }
        // Sends give up in short steps so that the fixture can always stop.
        timeval step{0, 100000};
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &step, sizeof step);
        while (!m_stop && at < data.size()) {
          const ssize_t r = send(fd, data.data() + at, std::min<size_t>(16384, data.size() - at), MSG_NOSIGNAL);
          if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
          if (r <= 0) break;
          at += static_cast<size_t>(r);
        }
      }
      close(fd);
    }
  }

  std::map<std::string, Title> m_titles;
  Title m_current;
  size_t m_offset = 0;
  int m_control = -1, m_data = -1;
  int m_controlPort = 0, m_dataPort = 0;
  std::atomic<bool> m_stop{false};
  mutable std::mutex m_mutex;
  std::vector<std::string> m_controlTexts, m_dataGreetings;
  std::vector<std::thread> m_threads;
};

}  // namespace qjtcptest
