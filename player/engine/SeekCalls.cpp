// The seek and time calls of the applications (seek bar, VOD menu), on their
// own threads: they hand the seek to the player thread through its command
// word and poll the engine's seek state.
#include "player/core/SeekCalls.h"

#include <unistd.h>

#include <cstdio>

#include "player/core/PlayerControl.h"
#include "player/engine/IpControl.h"
#include "player/provider/GfxVideo.h"
#include "player/state/AppControlInfo.h"

namespace {
constexpr useconds_t kPollMicros = 30 * 1000;
constexpr int kSeekPauseCode = 's';
constexpr int kSeekToCode = 'S';
}  // namespace

int tvHostAqp_supportSeek() {
  const IpInfo& info = appControlInfo.ipInfo;
  return info.active && appControlInfo.streamType == 7 && info.read_endOfFile == 0;
}

int tvHostApp_getTotalTime() {
  printf("total length is %ld seconds\n", static_cast<long>(appControlInfo.ipInfo.totalSeconds));
  return appControlInfo.ipInfo.totalSeconds;
}

int tvHostApp_getCurTime() {
  const long position = gfx_videoGetVideoProviderPosition(0);
  printf("position is %ld length = %ld\n", position, static_cast<long>(gfx_videoGetVideoProviderLength(0)));
  return static_cast<int>(position);
}

int tvHostApp_SeekPause_Command() {
  printf("call tvHostApp_SeekPause_Command\n");
  if (!tvHostAqp_supportSeek() || appControlInfo.ipInfo.seekState != 0 || ip_reseekPending()) return 0;
  // A stream the viewer paused is not seeked: the wait would have no end
  // but the stream's.
  if (appControlInfo.mediaInfo.paused) return 0;
  g_ipSeekRefused = false;
  zel_SetCommand(kSeekPauseCode);
  return 1;
}

int tvHostApp_SeekPause_WaitOK() {
  printf("call tvHostApp_SeekPause_WaitOK\n");
  for (;;) {
    if (appControlInfo.ipInfo.seekState == 1) return 1;
    if (g_ipSeekRefused) return 0;
    usleep(kPollMicros);
    if (appControlInfo.endOfStreamReported) return 0;
  }
}

void tvHostApp_SeekTo(int seconds) {
  printf("call tvHostApp_SeekTo %ld\n", static_cast<long>(seconds));
  if (!tvHostAqp_supportSeek() || appControlInfo.ipInfo.seekState != 1) return;
  appControlInfo.ipInfo.lVODSeekToSec = seconds;
  zel_SetCommand(kSeekToCode);
  while (appControlInfo.ipInfo.seekState != 0) {
    usleep(kPollMicros);
    if (appControlInfo.endOfStreamReported) return;
  }
}
