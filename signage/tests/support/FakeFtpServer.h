// A small scripted FTP server on 127.0.0.1 for the FTP client's tests: one
// session at a time, default answers for the commands the box sends, and
// per-verb replies a test can replace (raw text, sent as given). Like some
// real servers it reads a LIST argument as a pattern: "LIST /a/x[1]" lists
// the folder "/a/x1", not "/a/x[1]"; a bare LIST lists the working folder.
#pragma once
#include <arpa/inet.h>
#include <fnmatch.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "toolkit/tests/support/LoadWait.h"

class FakeFtpServer {
 public:
  // Sent piece by piece, 30 ms apart, when a session opens.
  std::vector<std::string> greeting{"220 fake ready\r\n"};
  // Verb -> replies, used in turn (the last one repeats). For LIST and RETR
  // an empty reply stands for the usual transfer.
  std::map<std::string, std::vector<std::string>> replies;
  // Folder -> LIST text; "" is the log-in folder `home`, which PWD names.
  std::map<std::string, std::string> listings;
  std::string home = "/";
  // Sent instead of a session's greeting when not 0: that many bytes of a
  // multi-line reply that never ends.
  size_t endlessGreetingBytes = 0;
  // The session closes after the greeting.
  bool closeAfterGreeting = false;
  // A LIST of this folder sends this many bytes of listing lines.
  std::string hugeListingFolder;
  size_t hugeListingBytes = 0;
  std::map<std::string, std::string> files;     // RETR argument -> bytes
  // RETR argument -> bytes after which its first download is cut: the data
  // connection closes there and `cutReply` follows, as from a server whose
  // transfer broke off.
  std::map<std::string, size_t> cutAfter;
  std::string cutReply = "426 Connection closed; transfer aborted.\r\n";
  // Every download is cut, not only the first.
  bool cutEveryDownload = false;
  // When not 0, the first download after a REST ends after this many bytes
  // with `resumedEndReply` (every such download with `endEveryResume`).
  size_t resumedEndAfter = 0;
  std::string resumedEndReply = "226 done\r\n";
  bool endEveryResume = false;
  // Called on the server's thread after each cut download (it may replace
  // files, their times and listings: the test waits meanwhile).
  std::function<void(FakeFtpServer&)> afterCut;
  // RETR argument -> MDTM's time; files not named here have kModified.
  std::map<std::string, std::string> modified;
  static constexpr const char* kModified = "20261213075500";
  // SIZE and MDTM are answered 502, as by servers that have neither.
  bool noVersions = false;
  // REST is answered 350 and then ignored: RETR sends from the start.
  bool ignoreRest = false;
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
  bool sendAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
      ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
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
      int fd = readable(pasvListener_, loadwait::scaledMs(5000)) ? accept(pasvListener_, nullptr, nullptr) : -1;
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
  // Sends `line` again and again until about `total` bytes went or the peer
  // closed.
  bool repeat(int fd, const std::string& line, size_t total) {
    std::string block;
    while (block.size() < 65536) block += line;
    for (size_t sent = 0; sent < total; sent += block.size())
      if (!sendAll(fd, block)) return false;
    return true;
  }
  // Sends `bytes`, or `bytes` repeated up to `total` bytes when that is set,
  // then `done` on the control connection.
  void transfer(int control, const std::string& bytes, size_t total = 0,
                const std::string& done = "226 done\r\n") {
    sendAll(control, "150 here it comes\r\n");
    int fd = openData();
    if (dataDelayMs) usleep(dataDelayMs * 1000);
    if (fd >= 0) {
      if (total) repeat(fd, bytes, total);
      else sendAll(fd, bytes);
      shutdown(fd, SHUT_RDWR);
      close(fd);
    }
    sendAll(control, done);
  }
  std::string folderText(const std::string& folder) {
    auto it = listings.find(folder);
    return it == listings.end() ? "" : it->second;
  }
  // The first folder the LIST argument matches as a pattern.
  std::string matchedFolder(const std::string& pattern) {
    for (const auto& entry : listings)
      if (fnmatch(pattern.c_str(), entry.first.c_str(), 0) == 0) return entry.first;
    return "\n";  // matches nothing: an empty listing
  }
  void session(int fd) {
    if (endlessGreetingBytes) {
      if (sendAll(fd, "220-welcome\r\n")) repeat(fd, "220-" + std::string(1000, 'w') + "\r\n", endlessGreetingBytes);
      return;
    }
    for (const std::string& piece : greeting) {
      sendAll(fd, piece);
      usleep(30 * 1000);
    }
    if (closeAfterGreeting) return;
    std::string buffer;
    std::string cwd;  // "" is home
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
      else if (verb == "PWD") sendAll(fd, reply(verb, "257 \"" + home + "\" is here\r\n"));
      else if (verb == "CWD") {
        std::string folder = arg == home ? "" : arg;
        std::string r = reply(verb, listings.count(folder) ? "250 changed\r\n" : "550 no such folder\r\n");
        if (r.compare(0, 3, "250") == 0) cwd = folder;
        sendAll(fd, r);
      }
      else if ((verb == "SIZE" || verb == "MDTM") && !noVersions) {
        auto it = files.find(arg);
        std::string value = verb == "SIZE" ? (it == files.end() ? "" : std::to_string(it->second.size()))
                                           : (modified.count(arg) ? modified[arg] : kModified);
        sendAll(fd, reply(verb, it == files.end() ? "550 no such file\r\n" : "213 " + value + "\r\n"));
      } else if (verb == "REST") {
        offset = ignoreRest ? 0 : strtoul(arg.c_str(), nullptr, 10);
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
        std::string folder = arg.empty() ? cwd : matchedFolder(arg);
        if (!r.empty()) sendAll(fd, r);
        else if (hugeListingBytes && folder == hugeListingFolder)
          transfer(fd, "-rw-r--r-- 1 u g 3 Dec 13 07:55 " + std::string(60, 'n') + "\r\n", hugeListingBytes);
        else transfer(fd, folderText(folder));
      } else if (verb == "RETR") {
        auto it = files.find(arg);
        std::string r = reply(verb, "");
        if (!r.empty()) sendAll(fd, r);
        else if (it == files.end()) sendAll(fd, "550 no such file\r\n");
        else if (resumedEndAfter && offset > 0 && (!resumesEnded_++ || endEveryResume))
          transfer(fd, it->second.substr(std::min(offset, it->second.size()), resumedEndAfter), 0, resumedEndReply);
        else if (cutAfter.count(arg) && (!cut_[arg]++ || cutEveryDownload)) {
          transfer(fd, it->second.substr(std::min(offset, it->second.size()), cutAfter[arg]), 0, cutReply);
          if (afterCut) afterCut(*this);
        }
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
  std::map<std::string, int> cut_;  // downloads cut so far, per file
  int resumesEnded_ = 0;
};
