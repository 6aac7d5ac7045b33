// Debian's pyftpdlib (signage/tests/support/pyftpd.py) on 127.0.0.1 for the
// media sync's tests and bench: a served tree in a temporary folder, a free
// port, the commands it took, PORT commands it answers with its own 425, and
// a download it breaks off with its own 426.
#pragma once
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "toolkit/tests/support/LoadWait.h"

class Pyftpd {
 public:
  static constexpr const char* kUser = "qjn";
  static constexpr const char* kPassword = "qjn-pw";

  Pyftpd() {
    char tmpl[] = "/tmp/qjn-pyftpd-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
    dir_ = tmpl;
    tree_ = dir_ + "/srv";
    if (mkdir(tree_.c_str(), 0755) != 0) throw std::runtime_error("mkdir");
  }
  ~Pyftpd() {
    stop();
    std::string cmd = "rm -rf '" + dir_ + "'";
    if (system(cmd.c_str()) != 0) {
    }
  }
  Pyftpd(const Pyftpd&) = delete;
  Pyftpd& operator=(const Pyftpd&) = delete;

  // `refuse`: the numbers of the PORT commands answered with 425 ("2,3");
  // `cut`: "NAME:BYTES", the first download of NAME broken off after BYTES
  // bytes with the server's 426; `replace`: "NAME:PATH", NAME replaced at
  // that cut by the bytes of PATH with its time kept; `end`: "NAME:BYTES",
  // the first download of NAME after a REST ended after BYTES bytes with the
  // server's 226.
  void start(const std::string& refuse = "", int lifetimeSeconds = 600, const std::string& cut = "",
             const std::string& replace = "", const std::string& end = "") {
    const std::string script = std::string(QJN_SOURCE_DIR) + "/signage/tests/support/pyftpd.py";
    const std::string portFile = dir_ + "/port";
    const std::string lifetime = std::to_string(lifetimeSeconds);
    pid_ = fork();
    if (pid_ == 0) {
      execl("/usr/bin/python3", "python3", script.c_str(), "--root", tree_.c_str(), "--port-file",
            portFile.c_str(), "--log", (dir_ + "/commands.log").c_str(), "--refuse", refuse.c_str(),
            "--lifetime", lifetime.c_str(), "--cut", cut.c_str(), "--replace", replace.c_str(), "--end",
            end.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    loadwait::eventually([&] {
      std::ifstream(portFile) >> port_;
      return port_ != 0;
    }, std::chrono::seconds(15), std::chrono::milliseconds(50));
    if (port_ == 0) throw std::runtime_error("pyftpdlib did not start");
  }
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    if (loadwait::eventually([this] { return waitpid(pid_, nullptr, WNOHANG) == pid_; }, std::chrono::seconds(5),
                             std::chrono::milliseconds(50))) {
      pid_ = -1;
      return;
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  int port() const { return port_; }
  const std::string& tree() const { return tree_; }
  // The commands the server took, in order ("PORT 127,0,0,1,8,1").
  std::vector<std::string> commands() const {
    std::vector<std::string> out;
    std::ifstream in(dir_ + "/commands.log");
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
  }

 private:
  std::string dir_;
  std::string tree_;
  int port_ = 0;
  pid_t pid_ = -1;
};
