/*
 * Changes the trick speed and direction of local playback and moves the audio filter to another
 * PID. Speed changes pass through applySpeed, which stores the code in the shared mediaInfo and
 * hands it to the provider with the stored direction, so a new direction has to be stored first.
 */
#include "player/local/TrickMode.h"

#include <sys/ioctl.h>
#include <linux/dvb/dmx.h>

#include <cstdio>
#include <vector>

#include "platform/MediaDecoder.h"
#include "player/local/MediaPlayback.h"
#include "player/provider/DemuxFilter.h"
#include "player/provider/GfxVideo.h"
#include "player/state/AppControlInfo.h"

namespace {

constexpr int kSpeedNormal = 5;
constexpr int kSpeedFastest = 12;
constexpr int kSlowestForward = 1;
constexpr int kSlowestBackward = 6;
constexpr int kForward = 1;
constexpr int kBackward = 2;

void applySpeed(int speed) {
  MediaInfo& m = appControlInfo.mediaInfo;
  m.trickModeSpeed = speed;
  gfx_videoSetupTrickMode(0, m.trickDirection, speed, false);
}

// Stops and starts the filter on its present PID; a failing ioctl is just printed, and the start
// is tried even if the stop failed.
void restartAudioFilter() {
  const int fd = media_getAudioDemux();
  if (fd < 0) return;
  if (platform::mediaDeviceIoctl(fd, DMX_STOP, nullptr) != 0) printf("ioctl DMX_STOP fda failed\n");
  if (platform::mediaDeviceIoctl(fd, DMX_START, nullptr) != 0) printf("ioctl DMX_START fda failed\n");
}

}  // namespace

void media_setTrickModeActive(int on) {
  MediaInfo& m = appControlInfo.mediaInfo;
  printf("media_setTrickModeActive %d speed currently=%d\n", on, m.trickModeSpeed.load());
  m.trickModeActive = on ? 1 : 0;
  if (!on) {
    m.trickDirection = kForward;
    applySpeed(kSpeedNormal);
    restartAudioFilter();
    return;
  }
  gfx_videoSetMaxSmoothSpeed(0, m.maxSmoothSpeed);
  applySpeed(m.trickModeSpeed);
}

void media_increaseTrickModeSpeed() {
  const int speed = appControlInfo.mediaInfo.trickModeSpeed;
  if (speed < kSpeedFastest) applySpeed(speed + 1);
}

// Backward, code 5 stays at 5 because it is not above 6; once stepped up to 6 it cannot be stepped
// back to 5.
void media_decreaseTrickModeSpeed() {
  const MediaInfo& m = appControlInfo.mediaInfo;
  const int slowest = m.trickDirection == kBackward ? kSlowestBackward : kSlowestForward;
  if (m.trickModeSpeed > slowest) applySpeed(m.trickModeSpeed - 1);
}

void media_setTrickModeSpeed(int speed) { applySpeed(speed); }

void media_setTrickModeDirection(int direction) {
  MediaInfo& m = appControlInfo.mediaInfo;
  if (direction != kForward && direction != kBackward) return;
  m.trickDirection = direction;
  // Backward has no codes below 5, so turning round at forward code 3 applies 5, while code 8 is
  // kept.
  applySpeed(direction == kBackward && m.trickModeSpeed < kSpeedNormal ? kSpeedNormal : m.trickModeSpeed.load());
}

void media_printSeek(int64_t position) { printf("Seeking to %lld\n", static_cast<long long>(position)); }

int media_switchAudioPid(int index) {
  const std::vector<MediaAudioPid> audios = media_getAudioPids();
  if (index < 0 || index >= static_cast<int>(audios.size())) {
    printf("media.c:switchAudioPid no audio PID %d\n", index);
    return -1;
  }
  // Refers into the local copy of the list, which lives until the function returns.
  const MediaAudioPid& to = audios[index];
  printf("media.c:switchAudioPid from %d to %d\n", media_getAudioPid(), to.pid);
  printf("pidIndex %d audiotype %s\n", index, to.type.c_str());
  const int fd = media_getAudioDemux();
  if (!appControlInfo.audioEnabled || fd < 0) return -1;
  // The filter is stopped before the encoding changes and starts again on the new PID afterwards,
  // so it is not delivering the old stream to the new decoder setting. The new PID is recorded
  // once that start has succeeded.
  if (platform::mediaDeviceIoctl(fd, DMX_STOP, nullptr) != 0) printf("ioctl DMX_STOP fda failed\n");
  gfx_videoSwitchAudioEncoding(0, to.type.c_str());
  if (!demux_startPesFilter(fd, to.pid, DMX_PES_AUDIO0, "fda")) return -1;
  media_setAudioPid(to.pid);
  return 0;
}
