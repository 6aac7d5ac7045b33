// The play controls of a running IP stream, called by the player's command
// loop: pause and resume, normal speed, the two halves of a seek, and the
// channel change.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/DebugPrint.h"
#include "player/core/ChannelTable.h"
#include "player/core/IpEngineCalls.h"
#include "player/core/OsdCalls.h"
#include "player/engine/IpControl.h"
#include "player/engine/IpEngine.h"
#include "player/net/MmsClient.h"
#include "player/provider/GfxVideo.h"
#include "player/state/AppControlInfo.h"

namespace {
constexpr int kSpeedNormal = 5;
constexpr int kSpeedPaused = 13;
}  // namespace

std::atomic<bool> g_ipSeekRefused{false};

void ip_pause() {
  MediaInfo& m = appControlInfo.mediaInfo;
  if (m.paused) {
    g_nCommand = COMMAND_RESUME;
    if (appControlInfo.streamType == 5) zelMMS_Streaming_Resume();
    printf("Unpausing\n");
    gfx_videoSetupTrickMode(0, 1, kSpeedNormal, 0);
    m.paused = 0;
    _zel_osd_drawSymbol(0);
  } else {
    // Paused before the reader sends the server its PAUSE: a seek asked for
    // once the server has it is refused, even while the trick mode below
    // still waits for a start event being handled.
    m.paused = 1;
    g_nCommand = COMMAND_PAUSE;
    printf("Pausing\n");
    gfx_videoSetupTrickMode(0, 1, kSpeedPaused, 0);
    _zel_osd_drawSymbol(1);
  }
}

int ip_play_normal() {
  MediaInfo& m = appControlInfo.mediaInfo;
  if (!m.trickModeActive) return 0;
  g_nCommand = COMMAND_NORMAL;
  printf("Playing\n");
  gfx_videoSetupTrickMode(0, 1, kSpeedNormal, 1);
  m.trickModeActive = 0;
  _zel_osd_drawSymbol(0);
  m.trickDirection = 1;
  return 1;
}

void ip_seek_pause() {
  MediaInfo& m = appControlInfo.mediaInfo;
  if (m.paused) {
    // The viewer paused the stream: the seek is refused, and the caller
    // waiting for the seek's pause is told so at once.
    g_ipSeekRefused = true;
    return;
  }
  printf("call ip_seek_pause\n");
  g_nCommand = COMMAND_SEEK_PAUSE;
  m.paused = 1;
}

void ip_seek_play() {
  MediaInfo& m = appControlInfo.mediaInfo;
  if (!m.paused) return;
  printf("call ip_seek_play\n");
  m.paused = 0;
  g_nCommand = COMMAND_SEEKTO_PLAY;
}

void ip_multicastChannelChange(int number) {
  IpInfo& info = appControlInfo.ipInfo;
  info.channelNumber = number;
  const int type = appControlInfo.streamType;
  if (type == 2) change_multicasting_ip(info.multicastUrl, number - info.baseChannel);
  else if (type >= 7 && type <= 11) ip_getHTTPChannelList_Item(number);
  ip.channelChangeMs = ip_nowMs();
  IPLOG("Calling ip_startVideo for new stream\n");
  ip_startVideo();
}

bool ip_reseekPending() { return ip.reSeek.load(); }

int ip_isMulticastType() {
  switch (appControlInfo.streamType) {
    case 2: case 3: case 6: case 9: case 10: return 1;
    default: return 0;
  }
}

void ip_setChannelNumber(int number) {
  IpInfo& info = appControlInfo.ipInfo;
  const auto n = static_cast<uint32_t>(number);
  info.selectedChannel = n > info.channelLimit ? 0 : n;
}

void ip_saveStreamInfo() {
  IpStreamInfo& s = appControlInfo.ipInfo.streamInfo;
  snprintf(s.address, sizeof s.address, "%s", ip.address.c_str());
  snprintf(s.name, sizeof s.name, "%s", ip.streamName.c_str());
  // Through a buffer wide enough for any int, so that a port above 9999 is
  // cut to the field's four characters rather than written past it.
  char port[16];
  const int written = snprintf(port, sizeof port, "%4d", ip.port);
  const size_t kept = std::min(static_cast<size_t>(written > 0 ? written : 0), sizeof s.port - 1);
  memcpy(s.port, port, kept);
  s.port[kept] = '\0';
}

void ip_reserved() {}
