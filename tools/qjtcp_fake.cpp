// The QJTCP test server as a program, for system tests that play a title
// through the real box: serves one title on 127.0.0.1 at free ports.
// Usage: qjtcp_fake VIDEONAME FILE SECONDS
// Prints "ports CONTROL DATA", then each control text and each data
// connection's greeting as it arrives ("control TEXT", "data TEXT"); ends at
// SIGTERM or SIGINT.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "player/tests/support/QjtcpFakeServer.h"

namespace {
volatile sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: %s VIDEONAME FILE SECONDS\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(in)), {});
  const long seconds = strtol(argv[3], nullptr, 10);
  if (data.empty() || seconds <= 0) {
    fprintf(stderr, "%s: no title\n", argv[0]);
    return 2;
  }
  signal(SIGTERM, onSignal);
  signal(SIGINT, onSignal);
  // The server seeks in whole packets.
  const size_t perSecond = data.size() / static_cast<size_t>(seconds) / 188 * 188;
  const std::string reply = "tcp_port={port} sec=" + std::to_string(seconds) + " x user_point=10 movie_point=5";
  qjtcptest::QjtcpFakeServer server({{argv[1], qjtcptest::Title{reply, data, perSecond}}});
  printf("ports %d %d\n", server.controlPort(), server.dataPort());
  fflush(stdout);
  size_t texts = 0, greetings = 0;
  while (!g_stop) {
    const auto control = server.controlTexts();
    for (; texts < control.size(); ++texts) printf("control %s\n", control[texts].c_str());
    const auto data = server.dataGreetings();
    for (; greetings < data.size(); ++greetings) printf("data %s\n", data[greetings].c_str());
    fflush(stdout);
    usleep(20 * 1000);
  }
  return 0;
}
