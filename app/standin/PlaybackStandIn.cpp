// Stand-ins for the player's IP engine until it exists: nothing streams over
// IP yet, so the IP engine starts nothing and says so.
#include <arpa/inet.h>

#include <cstdio>
#include <string>

#include "player/MediaLayerCalls.h"
#include "player/core/IpEngineCalls.h"

namespace {
void ip(const std::string& line) {
  printf("ip engine stand-in: %s\n", line.c_str());
  fflush(stdout);
}
}  // namespace

void ip_prerollRelease() {}

void ip_startStopIP(int64_t startPos) { ip("ip_startStopIP " + std::to_string(startPos)); }
void ip_startVideo() { ip("ip_startVideo"); }
void ip_stopVideo() { ip("ip_stopVideo"); }
void ip_pause() { ip("ip_pause"); }
int ip_play_normal() {
  ip("ip_play_normal");
  return 0;
}
void ip_seek_pause() { ip("ip_seek_pause"); }
void ip_seek_play() { ip("ip_seek_play"); }
void ip_multicastChannelChange(int number) { ip("ip_multicastChannelChange " + std::to_string(number)); }
void ip_freeMenu() {}
uint32_t zel_nxp_Name2ip(const char* host) {
  // Only dotted addresses: the stand-in never asks a name server.
  in_addr addr{};
  return host && inet_pton(AF_INET, host, &addr) == 1 ? addr.s_addr : 0;
}
