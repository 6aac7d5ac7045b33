// Recording doubles of the IP engine's entry points and of the applications'
// OSD for the player's unit tests; they record into the media-call list.
#include <arpa/inet.h>

#include <string>

#include "player/core/IpEngineCalls.h"
#include "player/core/OsdCalls.h"
#include "player/tests/support/MediaLayerCallsDouble.h"

using testdouble::recordMediaCall;

void ip_startStopIP(int64_t startPos) { recordMediaCall("ip_startStopIP " + std::to_string(startPos)); }
void ip_startVideo() { recordMediaCall("ip_startVideo"); }
void ip_stopVideo() { recordMediaCall("ip_stopVideo"); }
void ip_pause() { recordMediaCall("ip_pause"); }
int ip_play_normal() {
  recordMediaCall("ip_play_normal");
  return 0;
}
void ip_seek_pause() { recordMediaCall("ip_seek_pause"); }
void ip_seek_play() { recordMediaCall("ip_seek_play"); }
void ip_multicastChannelChange(int number) { recordMediaCall("ip_multicastChannelChange " + std::to_string(number)); }
void ip_freeMenu() { recordMediaCall("ip_freeMenu"); }
uint32_t zel_nxp_Name2ip(const char* host) {
  in_addr addr{};
  return host && inet_pton(AF_INET, host, &addr) == 1 ? addr.s_addr : 0;
}

void _zel_osd_drawSymbol(unsigned kind) { recordMediaCall("drawSymbol " + std::to_string(kind)); }
void _zel_osd_drawMute(unsigned on) { recordMediaCall("drawMute " + std::to_string(on)); }
void _zel_osd_add_volumebar(int level) { recordMediaCall("add_volumebar " + std::to_string(level)); }
void _zel_osd_sub_volumebar(int level) { recordMediaCall("sub_volumebar " + std::to_string(level)); }
void _zel_osd_clearall() { recordMediaCall("clearall"); }
void _zel_osd_clearnMessage() { recordMediaCall("clearnMessage"); }
int _zel_draw_buffering_osd() { return 0; }
int _zel_clearn_buffering_osd() { return 0; }
int _zel_set_bitrate(int) { return 0; }
