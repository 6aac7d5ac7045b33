// Stand-ins for the player's IP engine and for the applications' OSD, until
// those exist: nothing streams over IP yet, so the IP engine starts nothing
// and says so; every OSD call is recorded in $QJNBOX_ROOT/var/log/osd.log so
// that tests and people can see what the player asked of it.
#include <arpa/inet.h>

#include <cstdio>
#include <string>

#include "platform/LogWriter.h"
#include "player/MediaLayerCalls.h"
#include "player/core/IpEngineCalls.h"
#include "player/core/OsdCalls.h"

namespace {
void osd(const std::string& line) { platform::appendLogLine("/var/log/osd.log", line); }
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

void _zel_osd_drawSymbol(unsigned kind) { osd("drawSymbol " + std::to_string(kind)); }
void _zel_osd_drawMute(unsigned on) { osd("drawMute " + std::to_string(on)); }
void _zel_osd_add_volumebar(int level) { osd("add_volumebar " + std::to_string(level)); }
void _zel_osd_sub_volumebar(int level) { osd("sub_volumebar " + std::to_string(level)); }
void _zel_osd_clearall() { osd("clearall"); }
void _zel_osd_clearnMessage() { osd("clearnMessage"); }
int _zel_draw_buffering_osd() {
  osd("draw_buffering_osd");
  return 0;
}
int _zel_clearn_buffering_osd() {
  osd("clearn_buffering_osd");
  return 0;
}
int _zel_set_bitrate(int rate) {
  osd("set_bitrate " + std::to_string(rate));
  return 0;
}
