// The command loop: runs one playback to its end while it takes the command
// word, and the end-of-stream checks between commands.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "player/MediaLayerCalls.h"
#include "player/core/IpEngineCalls.h"
#include "player/core/OsdCalls.h"
#include "player/core/PlayerControl.h"
#include "player/core/PlayerMain.h"
#include "player/display/GfxOutput.h"
#include "player/display/Sound.h"
#include "player/local/MediaPlayback.h"
#include "player/local/PlayLog.h"
#include "player/provider/GfxVideo.h"
#include "player/state/AppControlInfo.h"
#include "player/state/PlayerServices.h"

namespace {

// The loop reacts only to the command word and to flags of other threads:
// a short sleep between passes keeps it off the processor.
constexpr useconds_t kPassSleepMicros = 10 * 1000;

bool typeIn(int type, std::initializer_list<int> types) {
  for (int t : types)
    if (t == type) return true;
  return false;
}

// True while a local file plays. tvHostApp_readOptions gives stream type 1 to a "-filename" that
// comes without a stream URL.
bool localActive() { return appControlInfo.streamType == 1 && appControlInfo.mediaInfo.active; }

void endLoop() { appControlInfo.commandLoopRunning = 0; }

// Writes one playlist log entry, if the job asked for a log. The callers here pass 0 when a start
// failed, 2 when the file ended, 3 for a stop by command and 4 when a growing recording is
// restarted.
void logFile(int playLog, int status) {
  if (playLog) tvHostApp_log_playlist_file(appControlInfo.filename, status);
}

// Moves the volume one bar and ends a mute first, so a volume key is always heard. The bar stays
// within 0 to 25 and each bar is 4 volume units: from bar 12, a step up gives bar 13 and volume
// 52, and bar 25 gives 100. At either limit the level is still set and drawn again.
void volumeStep(int step) {
  if (appControlInfo.soundInfo.muted) {
    appControlInfo.soundInfo.muted = 0;
    _zel_osd_drawMute(0);
  }
  if (step > 0 && g_nCurrentBar < 25) ++g_nCurrentBar;
  if (step < 0 && g_nCurrentBar > 0) --g_nCurrentBar;
  sound_setVolume(g_nCurrentBar * 4);
  if (step > 0) _zel_osd_add_volumebar(g_nCurrentBar);
  else _zel_osd_sub_volumebar(g_nCurrentBar);
}

void toggleMute() {
  if (appControlInfo.soundInfo.muted) {
    appControlInfo.soundInfo.muted = 0;
    // The level comes back from soundInfo.volume, not from the bar that volumeStep moves.
    sound_setVolume(appControlInfo.soundInfo.volume);
    _zel_osd_drawMute(0);
  } else {
    appControlInfo.soundInfo.muted = 1;
    _zel_osd_drawMute(1);
    sound_setVolume(0);
  }
}

// Handles the pause key according to what is playing. Trick mode is tested before plain pause, so
// during fast play the key first returns to normal speed. The key is ignored while a stream seek
// is under way (seekState not 0), and it ends the loop when a stream type is set but nothing is
// active any more.
void pauseCommand() {
  if (appControlInfo.ipInfo.seekState != 0) return;
  const int type = appControlInfo.streamType;
  if (localActive()) {
    if (appControlInfo.mediaInfo.trickModeActive) {
      printf("media_play_normal\n");
      media_play_normal();
    } else {
      printf("get pause/player\n");
      media_pause();
    }
    return;
  }
  if (type == 0) return;
  if (appControlInfo.mediaInfo.trickModeActive && appControlInfo.ipInfo.active) {
    ip_play_normal();
    printf("Back to Normal Speed\n");
  } else if (appControlInfo.mediaInfo.active) {
    printf("get pause\n");
    media_pause();
  } else if (appControlInfo.ipInfo.active) {
    printf("get pause\n");
    ip_pause();
  } else {
    printf("call powerDown\n");
    endLoop();
  }
}

// Stops whichever playback is active, the local one first, and then ends the loop even if nothing
// was playing. Clearing the flag does not leave the loop at once: tvHostApp_commandLoop finishes
// its pass and then closes the video.
void stopCommand(int playLog) {
  if (appControlInfo.mediaInfo.active) {
    if (appControlInfo.mediaInfo.paused) {
      printf("appControlInfo.mediaInfo.paused \n");
      gfx_outputBlendVideoLayer(false, true, 0, 0);
      media_pause();
    }
    printf("Call media_stopPlayback\n");
    media_stopPlayback();
    logFile(playLog, 3);
  } else if (appControlInfo.ipInfo.active) {
    printf("4 call ip_stopVideo\n");
    ip_stopVideo();
    appControlInfo.ipInfo.seekState = 0;
  }
  endLoop();
}

// Carries out one code written by the zelMPLAY_mono_ functions. Codes without a case of their own
// reach the default branch, where only those with bit 0x8000 do more than print; 'p' and ']'
// therefore change nothing.
void doCommand(unsigned code, int playLog) {
  const int type = appControlInfo.streamType;
  const bool ipActive = appControlInfo.ipInfo.active;
  switch (code) {
    case ' ': pauseCommand(); return;
    case '+':
      printf("==>Get Forward key\n");
      if (localActive()) {
        printf("get fastword\n");
        media_forward();
      }
      return;
    case '[':
      printf("Press Backward key\n");
      if (localActive()) {
        printf("get backword\n");
        media_backward();
      }
      return;
    case 'q': stopCommand(playLog); return;
    case 'V': volumeStep(1); return;
    case 'v': volumeStep(-1); return;
    case '_': toggleMute(); return;
    case 'A':
    case 'a':
      if (!gfx_outputUseScaleParams) tvHostApp_setAspectRatio(code == 'A' ? 0 : 1);
      return;
    case ';':
    case 'k':
      if (appControlInfo.ipInfo.seekState != 0) return;
      if (typeIn(type, {2, 3, 6, 8, 9, 10})) {
        printf(code == ';' ? "get DIKS_CHANNEL_UP\n" : "get DIKS_CHANNEL_DOWN\n");
        if (code == ';') menuApp_channelUp();
        else menuApp_channelDown();
      }
      return;
    case 's':
      // The two seek commands form a pair: 's' is taken only in seekState 0 and 'S' only in
      // seekState 1, so a repeated key does not start the same step twice.
      if (ipActive && type == 7 && appControlInfo.ipInfo.seekState == 0) ip_seek_pause();
      return;
    case 'S':
      if (ipActive && type == 7 && appControlInfo.ipInfo.seekState == 1) ip_seek_play();
      return;
    default:
      if (appControlInfo.ipInfo.seekState != 0) return;
      printf("get command is 0x%x\n", code);
      // zelMPLAY_mono_channel_set marks a channel number with bit 0x8000, which keeps it apart
      // from the key characters. The low 12 bits are the number: channel 12 arrives as 0x800C and
      // is passed on as 12.
      if (ipActive && typeIn(type, {2, 3, 6, 7, 8, 9, 10, 11}) && (code & 0x8000)) {
        printf("new  command is 0x%x\n", code);
        menuApp_channelChange(static_cast<int>(code & 0xFFF));
      }
      return;
  }
}

// Acts once the end of the stream has been reported. If the file size differs from the position
// the feed reached, as with 5000000 bytes on disk and 4000000 fed, a ".ts" recording is restarted
// from its resume offset. Otherwise the playback is stopped, logged and the loop ended.
void checkEndOfLocalStream(int playLog) {
  MediaInfo& m = appControlInfo.mediaInfo;
  if (!appControlInfo.endOfStreamReported) return;
  const int64_t size = tvHostApp_fileSize(m.filename);
  if (m.videoEnded && strcasestr(m.filename, ".ts") && size != m.dataPosition) {
    // The recording is still being written: play on from where the feed was.
    printf("check MediaComplete dataPosition=%lld\n filesize=%lld\n", static_cast<long long>(m.dataPosition),
           static_cast<long long>(size));
    // Read before the stop, because it describes the playback that is about to be ended.
    const int64_t position = media_getResumeOffset();
    media_stopPlayback();
    if (playLog) {
      printf("to log \n");
      logFile(playLog, 4);
    }
    if (!media_startPlayback(appControlInfo.filename, 0, playLog, position)) {
      logFile(playLog, 0);
      endLoop();
    }
    return;
  }
  media_stopPlayback();
  logFile(playLog, 2);
  endLoop();
}

// A playlist plays its HTTP videos one after another in its window, each as
// a single URL: such a video ends at the end of its file, or the items after
// it would never play. Live channels (a channel table) and full-screen
// streams still start again when they end.
bool isPlaylistHttpVideo() {
  return appControlInfo.streamType == 8 && appControlInfo.videoWindow.width > 0 &&
         appControlInfo.ipInfo.channelList == nullptr;
}

void checkEndOfStream(int playLog) {
  if (appControlInfo.mediaInfo.active) {
    checkEndOfLocalStream(playLog);
    return;
  }
  IpInfo& ip = appControlInfo.ipInfo;
  // Neither a local file nor a stream is active, for instance because the stream did not come up
  // again after a restart, so there is nothing left to wait for.
  if (!ip.active) {
    printf("call powerDown\n");
    endLoop();
    return;
  }
  if (!appControlInfo.endOfStreamReported) return;
  if (ip.repeat == 1 && !isPlaylistHttpVideo()) {
    // For the types outside this list (3, 4, 5 and 7) the flag is cleared before the restart, so
    // it does not call for another one at the next end.
    if (!typeIn(appControlInfo.streamType, {2, 6, 8, 9, 10, 11})) ip.repeat = 0;
    printf("\ncheckEndOfIPStream  repeat play\n");
    ip_stopVideo();
    ip_startVideo();
  } else {
    ip_stopVideo();
    printf("\ncheckEndOfIPStream  powerDown\n");
    endLoop();
  }
}

}  // namespace

// Starts the playback that the options describe and stays here until it ends. False means that
// nothing started: an unknown stream type, a file that would not open or a stream that did not
// become active.
bool tvHostApp_commandLoop(int playLog, int64_t startPos) {
  appControlInfo.commandLoopRunning = 1;
  appControlInfo.ipInfo.seekState = 0;
  appControlInfo.ipInfo.totalSeconds = 0;
  appControlInfo.mediaInfo.trickModeActive = 0;
  appControlInfo.mediaInfo.paused = 0;
  tvHostApp_set_errorno(0);

  const int type = appControlInfo.streamType;
  if (type == 1) {
    // A ".spts" file is a transport stream too and gets its own PID search.
    if (strcasestr(appControlInfo.filename, ".ts") || strcasestr(appControlInfo.filename, ".spts"))
      media_findServices(appControlInfo.filename, 1);
    if (!media_startPlayback(appControlInfo.filename, 0, playLog, startPos)) {
      logFile(playLog, 0);
      return false;
    }
  } else if (type >= 2 && type <= 11) {
    ip_startStopIP(startPos);
    // ip_startStopIP returns nothing, so the active flag is the only sign that the stream started.
    if (!appControlInfo.ipInfo.active) return false;
  } else {
    return false;
  }
  fflush(stdout);
  while (appControlInfo.commandLoopRunning) {
    // Reading the word also clears it, so each code runs once. There is no queue: a second key
    // written before this read replaces the first.
    const unsigned code = zel_CheckCommand();
    if (code) doCommand(code, playLog);
    // A stop command has already ended the playback and cleared the flag. Without this test the
    // end check would run on a playback that is gone.
    if (appControlInfo.commandLoopRunning) checkEndOfStream(playLog);
    fflush(stdout);
    usleep(kPassSleepMicros);
  }
  gfx_videoCloseVideo();
  return true;
}

// Stops both kinds of playback, but only for `which` 0; other values do nothing. The result is
// that of the local stop, and 0 when no local file was playing.
int menuApp_stopAllVideo(int which) {
  if (which) return 0;
  int result = 0;
  if (appControlInfo.ipInfo.active) ip_stopVideo();
  if (appControlInfo.mediaInfo.active) result = media_stopPlayback();
  return result;
}
