// Debian's vsftpd on 127.0.0.1 for the media sync's tests: a generated
// configuration in a temporary folder, a free port, a real local user with a
// password of this run, and the protocol log.
#pragma once
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <signal.h>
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

class Vsftpd {
 public:
  static constexpr const char* kUser = "qjnftp";

  // `extra` is appended to the configuration (e.g. "port_enable=NO\n").
  explicit Vsftpd(const std::string& extra = "") {
    char tmpl[] = "/tmp/qjn-vsftpd-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
    dir_ = tmpl;
    chmod(dir_.c_str(), 0755);  // the FTP user reads the served tree
    tree_ = dir_ + "/srv";
    mkdir(tree_.c_str(), 0755);
    mkdir((dir_ + "/empty").c_str(), 0755);
    password_ = "pw-" + std::to_string(std::random_device{}());
    ensureUser();
    port_ = freePort();
    int pasv = freePort();
    std::ofstream conf(dir_ + "/vsftpd.conf");
    conf << "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=" << port_
         << "\nbackground=NO\nlocal_enable=YES\nanonymous_enable=NO\nwrite_enable=NO\n"
         << "chroot_local_user=YES\nlocal_root=" << tree_ << "\nsecure_chroot_dir=" << dir_ << "/empty\n"
         << "pasv_min_port=" << pasv << "\npasv_max_port=" << pasv + 20 << "\n"
         << "connect_from_port_20=NO\nseccomp_sandbox=NO\npam_service_name=vsftpd\n"
         << "log_ftp_protocol=YES\nxferlog_enable=YES\nxferlog_std_format=NO\n"
         << "vsftpd_log_file=" << dir_ << "/vsftpd.log\n"
         << extra;
  }
  ~Vsftpd() {
    stop();
    std::string cmd = "rm -rf '" + dir_ + "'";
    if (system(cmd.c_str()) != 0) {
    }
  }

  void start() {
    pid_ = fork();
    if (pid_ == 0) {
      std::string conf = dir_ + "/vsftpd.conf";
      execl("/usr/sbin/vsftpd", "vsftpd", conf.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 100; ++i) {
      if (canConnect()) return;
      usleep(50 * 1000);
    }
    throw std::runtime_error("vsftpd did not start");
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
  static int freePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
  }
  bool canConnect() const {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port_));
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
  }
  void ensureUser() {
    std::string user = kUser;
    if (system(("id -u " + user + " >/dev/null 2>&1").c_str()) != 0 &&
        system(("useradd -M -d / -s /bin/bash " + user).c_str()) != 0)
      throw std::runtime_error("cannot create the FTP user");
    if (system(("echo '" + user + ":" + password_ + "' | chpasswd").c_str()) != 0)
      throw std::runtime_error("cannot set the FTP user's password");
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

  std::string dir_, tree_, password_;
  int port_ = 0;
  int pid_ = -1;
};
