// Debian's vsftpd on 127.0.0.1 for the media sync's tests: a generated
// configuration in a temporary folder, a free port (nettest's start on one),
// a real local user, and the protocol log.
#pragma once
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "webbase/tests/LocalServers.h"

class Vsftpd {
 public:
  static constexpr const char* kUser = "qjnftp";
  static constexpr const char* kLockFile = "/tmp/qjnftp.lock";
  static constexpr const char* kPasswordFile = "/tmp/qjnftp.password";

  // `extra` is appended to the configuration (e.g. "port_enable=NO\n").
  explicit Vsftpd(const std::string& extra = "") {
    char tmpl[] = "/tmp/qjn-vsftpd-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
    dir_ = tmpl;
    chmod(dir_.c_str(), 0755);  // the FTP user reads the served tree
    tree_ = dir_ + "/srv";
    mkdir(tree_.c_str(), 0755);
    mkdir((dir_ + "/empty").c_str(), 0755);
    password_ = ensureUser();
    extra_ = extra;
  }
  ~Vsftpd() {
    stop();
    std::string cmd = "rm -rf '" + dir_ + "'";
    if (system(cmd.c_str()) != 0) {
    }
  }

  // On a free port (the one it had when started again, if still free).
  void start() {
    port_ = nettest::startOnFreePort(
        [this](int port) {
          writeConfiguration(port);
          const pid_t pid = fork();
          if (pid == 0) {
            std::string conf = dir_ + "/vsftpd.conf";
            execl("/usr/sbin/vsftpd", "vsftpd", conf.c_str(), static_cast<char*>(nullptr));
            _exit(127);
          }
          return pid;
        },
        pid_, port_);
    if (port_ == 0) throw std::runtime_error("vsftpd did not start: " + log());
  }
  void stop() {
    if (pid_ <= 0) return;
    killSessions();
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  // Ends every session process (a broken connection), keeping the listener.
  void killSessions() {
    for (int pid : descendants(pid_)) kill(pid, SIGKILL);
  }

  int port() const { return port_; }
  const std::string& tree() const { return tree_; }
  const std::string& password() const { return password_; }
  std::string log() const {
    std::ifstream in(dir_ + "/vsftpd.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The FTP commands of the log, in order ("RETR /videos/a").
  std::vector<std::string> commands() const {
    std::vector<std::string> out;
    std::istringstream in(log());
    std::string line;
    const std::string mark = "FTP command: Client \"127.0.0.1\", \"";
    while (std::getline(in, line)) {
      size_t at = line.find(mark);
      if (at == std::string::npos) continue;
      std::string cmd = line.substr(at + mark.size());
      if (!cmd.empty() && cmd.back() == '"') cmd.pop_back();
      out.push_back(cmd);
    }
    return out;
  }

 private:
  void writeConfiguration(int port) const {
    const int pasv = nettest::freePort();
    std::ofstream conf(dir_ + "/vsftpd.conf");
    conf << "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=" << port
         << "\nbackground=NO\nlocal_enable=YES\nanonymous_enable=NO\nwrite_enable=NO\n"
         << "chroot_local_user=YES\nlocal_root=" << tree_ << "\nsecure_chroot_dir=" << dir_ << "/empty\n"
         << "pasv_min_port=" << pasv << "\npasv_max_port=" << pasv + 20 << "\n"
         << "connect_from_port_20=NO\nseccomp_sandbox=NO\npam_service_name=vsftpd\n"
         << "log_ftp_protocol=YES\nxferlog_enable=YES\nxferlog_std_format=NO\n"
         << "vsftpd_log_file=" << dir_ << "/vsftpd.log\n"
         << extra_;
  }
  // The user and its password are shared by every test that runs at the
  // same time (unit and system tests run side by side): whoever comes first
  // makes them, under a lock, and the others use the password it kept. A
  // new password under a running server would fail the other's log-in.
  static std::string ensureUser() {
    const std::string user = kUser;
    int lock = open(kLockFile, O_RDWR | O_CREAT, 0600);
    if (lock < 0 || flock(lock, LOCK_EX) != 0) throw std::runtime_error("cannot lock the FTP user");
    std::string password;
    std::ifstream(kPasswordFile) >> password;
    const bool exists = system(("id -u " + user + " >/dev/null 2>&1").c_str()) == 0;
    if (!exists && system(("useradd -M -d / -s /bin/bash " + user).c_str()) != 0) {
      close(lock);
      throw std::runtime_error("cannot create the FTP user");
    }
    // Set every time, to the same kept value: heals a password that
    // something else changed.
    const bool fresh = password.empty();
    if (fresh) password = "pw-" + std::to_string(std::random_device{}());
    if (system(("echo '" + user + ":" + password + "' | chpasswd").c_str()) != 0) {
      close(lock);
      throw std::runtime_error("cannot set the FTP user's password");
    }
    if (fresh) {
      int fd = open(kPasswordFile, O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd >= 0) {
        if (write(fd, password.data(), password.size()) < 0) {
        }
        close(fd);
      }
    }
    close(lock);
    return password;
  }
  static std::vector<int> descendants(int root) {
    std::vector<int> out;
    std::vector<int> parents{root};
    while (!parents.empty()) {
      int parent = parents.back();
      parents.pop_back();
      DIR* d = opendir("/proc");
      if (!d) break;
      while (dirent* e = readdir(d)) {
        int pid = atoi(e->d_name);
        if (pid <= 0) continue;
        std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
        std::string all;
        std::getline(stat, all);
        size_t close = all.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(all.substr(close + 2));
        char state;
        int ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent) {
          out.push_back(pid);
          parents.push_back(pid);
        }
      }
      closedir(d);
    }
    return out;
  }

  std::string dir_, tree_, password_, extra_;
  int port_ = 0;
  pid_t pid_ = -1;
};
