// nginx and tinyproxy started by a test on 127.0.0.1 at free ports, each in
// a temporary folder of its own, stopped (by the pid the test started) at
// the end.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "NetTestKit.h"

extern char** environ;

namespace nettest {

class SpawnedServer {
 public:
  SpawnedServer() {
    char tmpl[] = "/tmp/qjnsrv-XXXXXX";
    m_dir = mkdtemp(tmpl);
    m_port = freePort();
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
  int port() const { return m_port; }
  const std::string& dir() const { return m_dir; }
  std::string readFile(const std::string& name) const {
    std::ifstream in(m_dir + "/" + name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 protected:
  void start(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    const std::string log = m_dir + "/stdout.log";
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    if (posix_spawn(&m_pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    if (m_pid <= 0) return;
    // Ready once the port takes connections (bounded wait).
    for (int i = 0; i < 250 && !m_ready; ++i) {
      const int fd = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in sa{};
      sa.sin_family = AF_INET;
      sa.sin_port = htons(static_cast<uint16_t>(m_port));
      sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      m_ready = connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
      close(fd);
      if (!m_ready) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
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
         << "  server {\n    listen 127.0.0.1:" << m_port << ";\n    root " << m_dir << "/www;\n"
         << serverLines << "  }\n}\n";
    conf.close();
    start({"/usr/sbin/nginx", "-p", m_dir, "-c", m_dir + "/nginx.conf"});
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
    std::ofstream(m_dir + "/tinyproxy.conf")
        << "Port " << m_port << "\nListen 127.0.0.1\nTimeout 30\nLogFile \"" << m_dir
        << "/tinyproxy.log\"\nLogLevel Info\nMaxClients 20\nAllow 127.0.0.1\n";
    start({"/usr/bin/tinyproxy", "-d", "-c", m_dir + "/tinyproxy.conf"});
  }
};

}  // namespace nettest
