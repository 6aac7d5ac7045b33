// nginx and tinyproxy started by a test on 127.0.0.1 at free ports, each in
// a temporary folder of its own, stopped (by the pid the test started) at
// the end; and the start on a free port that every test server shares.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "NetTestKit.h"

extern char** environ;

namespace nettest {

// Whether the process `pid` holds the socket listening at `port` of
// 127.0.0.1 (in its network namespace).
inline bool listensAt(pid_t pid, int port) {
  const std::string proc = "/proc/" + std::to_string(pid);
  char local[32];
  std::snprintf(local, sizeof local, "0100007F:%04X", port);
  std::set<std::string> sockets;
  std::ifstream table(proc + "/net/tcp");
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    std::istringstream row(line);
    std::string slot, address, remote, state, field;
    row >> slot >> address >> remote >> state;
    for (int i = 0; i < 6; ++i) row >> field;  // up to the inode
    if (address == local && state == "0A") sockets.insert("socket:[" + field + "]");
  }
  if (sockets.empty()) return false;
  std::error_code ec;
  for (const auto& fd : std::filesystem::directory_iterator(proc + "/fd", ec)) {
    std::error_code linkError;
    if (sockets.count(std::filesystem::read_symlink(fd.path(), linkError).string())) return true;
  }
  return false;
}

// Starts a server on a free port: launch(port) starts it there and returns
// its pid (or -1). freePort() only says that a port was free a moment ago:
// a connection made meanwhile may take it as its source port, or another
// test's server may bind it, and the server then ends (nginx's log:
// "bind() to 127.0.0.1:PORT failed (98: Address already in use)"). Such a
// port costs a try on another, `firstPort` being the first when given. The
// server is up once its own process holds the port's listening socket: a
// connection alone could reach another test's server there. Returns the
// port, its pid in `pid`; or 0 (pid -1) when no try started it.
inline int startOnFreePort(const std::function<pid_t(int)>& launch, pid_t& pid, int firstPort = 0, int tries = 5,
                           int timeoutMs = 30000) {
  for (int t = 0; t < tries; ++t) {
    const int port = t == 0 && firstPort ? firstPort : freePort();
    pid = launch(port);
    if (pid <= 0) continue;
    int status = 0;
    bool ended = false;
    // The bound holds on an idle machine; a busy one gets longer.
    bool up = false;
    loadwait::eventually(
        [&] {
          ended = waitpid(pid, &status, WNOHANG) == pid;
          up = !ended && listensAt(pid, port);
          return ended || up;
        },
        std::chrono::milliseconds(timeoutMs), std::chrono::milliseconds(20));
    if (up) return port;
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
  }
  pid = -1;
  return 0;
}

class SpawnedServer {
 public:
  SpawnedServer() {
    char tmpl[] = "/tmp/qjnsrv-XXXXXX";
    m_dir = mkdtemp(tmpl);
  }
  virtual ~SpawnedServer() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      int status;
      for (int i = 0; i < 100 && waitpid(m_pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (waitpid(m_pid, &status, WNOHANG) == 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &status, 0);
      }
    }
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
  }
  SpawnedServer(const SpawnedServer&) = delete;
  SpawnedServer& operator=(const SpawnedServer&) = delete;

  bool ok() const { return m_ready; }
  // The last line the server logged (nginx's error log, else its output):
  // why it did not start.
  std::string lastLogLine() const {
    for (const char* name : {"error.log", "stdout.log"}) {
      std::istringstream in(readFile(name));
      std::string line, last;
      while (std::getline(in, line))
        if (!line.empty()) last = line;
      if (!last.empty()) return last;
    }
    return "nothing logged";
  }
  int port() const { return m_port; }
  const std::string& dir() const { return m_dir; }
  std::string readFile(const std::string& name) const {
    std::ifstream in(m_dir + "/" + name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 protected:
  // Starts the server with the command argsFor(port) gives (writing its
  // configuration for that port) on a free port.
  void start(const std::function<std::vector<std::string>(int)>& argsFor) {
    m_port = startOnFreePort(
        [&](int port) {
          const std::vector<std::string> args = argsFor(port);
          std::vector<char*> argv;
          for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
          argv.push_back(nullptr);
          posix_spawn_file_actions_t fa;
          posix_spawn_file_actions_init(&fa);
          const std::string log = m_dir + "/stdout.log";
          posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
          posix_spawn_file_actions_adddup2(&fa, 1, 2);
          pid_t pid = -1;
          if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid = -1;
          posix_spawn_file_actions_destroy(&fa);
          return pid;
        },
        m_pid);
    m_ready = m_port != 0;
  }

  std::string m_dir;
  int m_port = 0;
  pid_t m_pid = -1;
  bool m_ready = false;
};

// nginx serving <dir>/www on 127.0.0.1, with the access log the tests read.
class NginxServer : public SpawnedServer {
 public:
  void put(const std::string& name, const std::string& content) const {
    std::ofstream(m_dir + "/www/" + name, std::ios::binary) << content;
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
  std::string host() const { return "127.0.0.1:" + std::to_string(m_port); }
  // The access log's lines whose request holds exactly this path.
  std::vector<std::string> requests(const std::string& path) const {
    std::vector<std::string> out;
    std::istringstream in(readFile("access.log"));
    for (std::string line; std::getline(in, line);)
      if (line.find(" " + path + " ") != std::string::npos) out.push_back(line);
    return out;
  }

 protected:
  // Writes <dir>/nginx.conf for one server on 127.0.0.1 serving <dir>/www,
  // with the given log format (empty: nginx's own), "types" entries and
  // server lines, and starts nginx on it.
  void startNginx(const std::string& logFormat, const std::string& types, const std::string& serverLines) {
    start([&](int port) { return nginxCommand(port, logFormat, types, serverLines); });
  }

 private:
  std::vector<std::string> nginxCommand(int port, const std::string& logFormat, const std::string& types,
                                        const std::string& serverLines) const {
    std::ofstream conf(m_dir + "/nginx.conf");
    conf << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
         << "pid " << m_dir << "/nginx.pid;\nerror_log " << m_dir << "/error.log;\n"
         << "events { worker_connections 256; }\n"
         << "http {\n";
    if (!logFormat.empty()) conf << "  log_format box '" << logFormat << "';\n";
    conf << "  access_log " << m_dir << "/access.log" << (logFormat.empty() ? "" : " box") << ";\n"
         << "  client_body_temp_path " << m_dir << "/body;\n  proxy_temp_path " << m_dir << "/proxy;\n"
         << "  fastcgi_temp_path " << m_dir << "/fcgi;\n  uwsgi_temp_path " << m_dir << "/uwsgi;\n"
         << "  scgi_temp_path " << m_dir << "/scgi;\n"
         << "  types { " << types << " }\n"
         << "  default_type application/octet-stream;\n"
         << "  server {\n    listen 127.0.0.1:" << port << ";\n    root " << m_dir << "/www;\n"
         << serverLines << "  }\n}\n";
    return {"/usr/sbin/nginx", "-p", m_dir, "-c", m_dir + "/nginx.conf"};
  }
};

// nginx serving <dir>/www; "/slow/" is sent at 100 KB/s; "/nolen/" goes
// through a filter that changes no byte but drops the Content-Length (an
// HTTP/1.0 answer then ends with the close).
class Nginx : public NginxServer {
 public:
  Nginx() {
    std::filesystem::create_directories(m_dir + "/www/slow");
    std::filesystem::create_directories(m_dir + "/www/nolen");
    startNginx("", "video/mp4 mp4; audio/mpeg mp3; text/html html;",
               "    location /slow/ { limit_rate 100k; }\n"
               "    location /nolen/ { sub_filter_types *; sub_filter '@' '@'; }\n");
  }
};

class TinyProxy : public SpawnedServer {
 public:
  TinyProxy() {
    start([this](int port) -> std::vector<std::string> {
      std::ofstream(m_dir + "/tinyproxy.conf")
          << "Port " << port << "\nListen 127.0.0.1\nTimeout 30\nLogFile \"" << m_dir
          << "/tinyproxy.log\"\nLogLevel Info\nMaxClients 20\nAllow 127.0.0.1\n";
      return {"/usr/bin/tinyproxy", "-d", "-c", m_dir + "/tinyproxy.conf"};
    });
  }
};

}  // namespace nettest
