// The start on a free port that every test server shares: a port taken
// between freePort() and the server's bind (by another server listening
// there, or as the source port of a connection) costs a try on another, and
// the test then talks to its own server, not to whatever held the port.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "LocalServers.h"
#include "NetTestKit.h"

namespace {

using namespace nettest;

int loopbackSocket() { return socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }

sockaddr_in loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  return a;
}

int boundPort(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  return ntohs(a.sin_port);
}

// Holds a loopback port: listening, or as the source port of a connection
// to a listener of its own.
struct HeldPort {
  explicit HeldPort(bool listening) {
    const int listener = loopbackSocket();
    sockaddr_in any = loopback(0);
    bind(listener, reinterpret_cast<sockaddr*>(&any), sizeof any);
    listen(listener, 4);
    fds.push_back(listener);
    if (listening) {
      port = boundPort(listener);
      return;
    }
    const int client = loopbackSocket();
    bind(client, reinterpret_cast<sockaddr*>(&any), sizeof any);
    sockaddr_in to = loopback(boundPort(listener));
    connect(client, reinterpret_cast<sockaddr*>(&to), sizeof to);
    fds.push_back(client);
    port = boundPort(client);
  }
  ~HeldPort() {
    for (int fd : fds) close(fd);
  }
  int port = 0;
  std::vector<int> fds;
};

// nginx serving `dir`/www on `port`.
pid_t spawnNginx(const std::string& dir, int port) {
  std::ofstream(dir + "/nginx.conf") << "daemon off;\nmaster_process off;\npid " << dir << "/nginx.pid;\nerror_log "
                                     << dir << "/error.log;\nevents {}\nhttp {\n  access_log off;\n"
                                     << "  client_body_temp_path " << dir << "/body;\n  proxy_temp_path " << dir
                                     << "/proxy;\n  fastcgi_temp_path " << dir << "/fcgi;\n  uwsgi_temp_path "
                                     << dir << "/uwsgi;\n  scgi_temp_path " << dir << "/scgi;\n"
                                     << "  server { listen 127.0.0.1:" << port << "; root " << dir << "/www; }\n}\n";
  const std::string conf = dir + "/nginx.conf";
  const char* argv[] = {"/usr/sbin/nginx", "-p", dir.c_str(), "-c", conf.c_str(), nullptr};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &fa, nullptr, const_cast<char**>(argv), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

std::string fetch(int port, const std::string& path) {
  const int fd = loopbackSocket();
  sockaddr_in to = loopback(port);
  std::string got;
  if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
    writeAll(fd, "GET " + path + " HTTP/1.0\r\n\r\n");
    char buf[4096];
    for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;) got.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return got;
}

TEST(LocalServers, APortTakenBeforeTheServerBindsItCostsATryOnAnother) {
  char tmpl[] = "/tmp/qjn-localservers-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  std::filesystem::create_directories(dir + "/www");
  std::ofstream(dir + "/www/a.txt") << "ours";
  for (const bool listening : {true, false}) {
    SCOPED_TRACE(listening ? "held by a listener" : "held as a connection's source port");
    HeldPort held(listening);
    pid_t pid = -1;
    const int port = startOnFreePort([&](int p) { return spawnNginx(dir, p); }, pid, held.port);
    ASSERT_NE(port, 0) << std::ifstream(dir + "/error.log").rdbuf();
    EXPECT_NE(port, held.port);
    EXPECT_TRUE(listensAt(pid, port));
    const std::string answer = fetch(port, "/a.txt");
    EXPECT_EQ(answer.substr(answer.size() - std::min<size_t>(answer.size(), 4)), "ours") << answer;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
