// A small scripted FTP server on 127.0.0.1 for the FTP client's tests: one
// session at a time, default answers for the commands the box sends, and
// per-verb replies a test can replace (raw text, sent as given).
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FakeFtpServer {
 public:
  // Sent piece by piece, 30 ms apart, when a session opens.
  std::vector<std::string> greeting{"220 fake ready\r\n"};
  // Verb -> replies, used in turn (the last one repeats).
  std::map<std::string, std::vector<std::string>> replies;
  std::map<std::string, std::string> listings;  // LIST argument -> text
  std::map<std::string, std::string> files;     // RETR argument -> bytes
  // PASV answers with this address text instead of 127,0,0,1.
  std::string pasvAddress = "127,0,0,1";
  // A LIST or RETR waits this long before it sends its data.
  int dataDelayMs = 0;
  // Active mode: first a connection from this other loopback address (which
  // the client must refuse), then the real one.
  std::string intruderAddress;

  FakeFtpServer() {
    listener_ = listenOn(0, &port_);
  }
  ~FakeFtpServer() { stop(); }

  void start() { thread_ = std::thread([this] { serve(); }); }
  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) close(listener_);
    listener_ = -1;
  }
  int port() const { return port_; }
  std::atomic<bool> intruderRefused{false};
  std::vector<std::string> commands() {
    std::lock_guard<std::mutex> lock(mutex_);
    return commands_;
  }

 private:
  static int listenOn(int port, int* bound) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd, 4);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    *bound = ntohs(a.sin_port);
    return fd;
  }
  bool readable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, ms) > 0;
  }
  void sendAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
      ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }
  void serve() {
    while (!stop_) {
      if (!readable(listener_, 100)) continue;
      int fd = accept(listener_, nullptr, nullptr);
      if (fd < 0) continue;
      session(fd);
      close(fd);
    }
  }
  std::string reply(const std::string& verb, const std::string& fallback) {
    auto it = replies.find(verb);
    if (it == replies.end() || it->second.empty()) return fallback;
    size_t& used = used_[verb];
    const std::string& r = it->second[std::min(used, it->second.size() - 1)];
    ++used;
    return r;
  }
  int openData() {
    if (pasvListener_ >= 0) {
      int fd = readable(pasvListener_, 5000) ? accept(pasvListener_, nullptr, nullptr) : -1;
      close(pasvListener_);
      pasvListener_ = -1;
      return fd;
    }
    if (activePort_ <= 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(activePort_));
    activePort_ = 0;
    if (!intruderAddress.empty()) {
      int other = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in from{};
      from.sin_family = AF_INET;
      inet_pton(AF_INET, intruderAddress.c_str(), &from.sin_addr);
      bind(other, reinterpret_cast<sockaddr*>(&from), sizeof from);
      if (connect(other, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        sendAll(other, "intruder");
        char c;
        intruderRefused = recv(other, &c, 1, 0) <= 0;  // closed by the client
      }
      close(other);
    }
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      close(fd);
      return -1;
    }
    return fd;
  }
  void transfer(int control, const std::string& data) {
    sendAll(control, "150 here it comes\r\n");
    int fd = openData();
    if (dataDelayMs) usleep(dataDelayMs * 1000);
    if (fd >= 0) {
      sendAll(fd, data);
      shutdown(fd, SHUT_RDWR);
      close(fd);
    }
    sendAll(control, "226 done\r\n");
  }
  void session(int fd) {
    for (const std::string& piece : greeting) {
      sendAll(fd, piece);
      usleep(30 * 1000);
    }
    std::string buffer;
    size_t offset = 0;
    while (!stop_) {
      size_t eol = buffer.find("\r\n");
      if (eol == std::string::npos) {
        if (!readable(fd, 100)) continue;
        char chunk[1024];
        ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return;
        buffer.append(chunk, static_cast<size_t>(n));
        continue;
      }
      std::string line = buffer.substr(0, eol);
      buffer.erase(0, eol + 2);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        commands_.push_back(line);
      }
      size_t blank = line.find(' ');
      std::string verb = line.substr(0, blank);
      std::string arg = blank == std::string::npos ? "" : line.substr(blank + 1);
      if (verb == "USER") sendAll(fd, reply(verb, "331 password please\r\n"));
      else if (verb == "PASS") sendAll(fd, reply(verb, "230 in\r\n"));
      else if (verb == "TYPE") sendAll(fd, reply(verb, "200 type\r\n"));
      else if (verb == "REST") {
        offset = strtoul(arg.c_str(), nullptr, 10);
        sendAll(fd, reply(verb, "350 restarting\r\n"));
      } else if (verb == "PORT") {
        std::string r = reply(verb, "200 port ok\r\n");
        if (r.compare(0, 3, "200") == 0) {
          int n[6] = {};
          sscanf(arg.c_str(), "%d,%d,%d,%d,%d,%d", &n[0], &n[1], &n[2], &n[3], &n[4], &n[5]);
          activePort_ = n[4] * 256 + n[5];
        }
        sendAll(fd, r);
      } else if (verb == "PASV") {
        std::string r = reply(verb, "");
        if (r.empty()) {
          int p = 0;
          if (pasvListener_ >= 0) close(pasvListener_);
          pasvListener_ = listenOn(0, &p);
          r = "227 Entering Passive Mode (" + pasvAddress + "," + std::to_string(p / 256) + "," +
              std::to_string(p % 256) + ").\r\n";
        }
        sendAll(fd, r);
      } else if (verb == "LIST") {
        std::string r = reply(verb, "");
        if (!r.empty()) sendAll(fd, r);
        else transfer(fd, listings[arg]);
      } else if (verb == "RETR") {
        auto it = files.find(arg);
        if (it == files.end()) sendAll(fd, "550 no such file\r\n");
        else transfer(fd, it->second.substr(std::min(offset, it->second.size())));
        offset = 0;
      } else if (verb == "QUIT") {
        sendAll(fd, reply(verb, "221 bye\r\n"));
        return;
      } else {
        sendAll(fd, reply(verb, "502 not here\r\n"));
      }
    }
  }

  int listener_ = -1;
  int port_ = 0;
  int pasvListener_ = -1;
  int activePort_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> commands_;
  std::map<std::string, size_t> used_;
};
