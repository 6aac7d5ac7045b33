/*
 * Plays local files through one shared state, g_media. The file name decides the path: transport
 * streams, ASF and RealMedia are read by a feeder thread and written to a decoder handle, while
 * the video provider opens other files itself. A log thread and a pre-roll thread may run beside
 * it. The threads and the control calls meet in atomics and in appControlInfo.mediaInfo, where
 * feederHold makes the feeder idle during a speed change. Stopping joins the threads before the
 * filters are closed.
 */
#include "player/local/MediaPlayback.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <linux/dvb/dmx.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/BoxRoot.h"
#include "platform/MediaDecoder.h"
#include "player/MediaLayerCalls.h"
#include "player/core/OsdCalls.h"
#include "player/provider/DemuxFilter.h"
#include "player/core/PlayerMain.h"
#include "player/local/FileResync.h"
#include "player/local/IndexFile.h"
#include "player/local/PlayLog.h"
#include "player/local/ResumeRecord.h"
#include "player/local/ServiceSearch.h"
#include "player/provider/GfxVideo.h"
#include "player/state/AppControlInfo.h"
#include "player/state/PlayerServices.h"

namespace {

constexpr size_t kTsBuffer = 98136;   // 522 packets
constexpr size_t kPsBuffer = 102400;  // ASF and RealMedia
// The most one decoder write takes: 64 transport-stream packets.
constexpr size_t kWriteSlice = 64 * 188;
constexpr int kSpeedNormal = 5;
constexpr int kSpeedPaused = 13;

enum FileKind { kOther = 0, kTs = 1, kAsf = 2, kReal = 3 };

struct Module {
  FileKind kind = kOther;
  // The file; the log thread looks at it to know whether the feed still runs.
  std::atomic<int> input{-1};
  int output = -1;  // a decoder handle
  std::vector<uint8_t> buffer;
  // 0 while the feeder should run, 1 when it is asked to end, 2 once it has ended and before any
  // start.
  std::atomic<int> feederState{2};
  // 0 or COMMAND_BACKWORD. The feeder carries the command out and clears it; media_forward and
  // media_play_normal wait for that.
  std::atomic<int> command{0};
  // The offset to resume from. The feeder keeps it behind the data it has written, and the log
  // thread copies it into the resume record.
  std::atomic<int64_t> fileOffsetWrite{0};
  std::atomic<int> indexFd{-1};  // the caller's
  std::string filename;
  int demux[3] = {-1, -1, -1};  // video, audio, PCR
  uint16_t audioPid = 0;        // on the audio filter
  std::thread feeder;
  std::thread logger;
  std::thread startup;
  std::atomic<bool> startupRun{false};
};

Module g_media;
int g_fLog = 0;                     // play log of the current file
std::atomic<bool> g_fLogLoop{false};  // the log thread runs

int64_t nowMillis() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  return static_cast<int64_t>(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
}

// Keeps the stored speed and the provider's speed in step; the direction is left as it is.
void setSpeed(int speed) {
  appControlInfo.mediaInfo.trickModeSpeed = speed;
  gfx_videoSetupTrickMode(0, appControlInfo.mediaInfo.trickDirection, speed, false);
}

bool endsWith(const std::string& name, const char* suffix, bool ignoreCase) {
  const size_t n = strlen(suffix);
  if (name.size() < n) return false;
  const char* tail = name.c_str() + name.size() - n;
  return ignoreCase ? strcasecmp(tail, suffix) == 0 : strcmp(tail, suffix) == 0;
}

FileKind kindOf(const std::string& name) {
  if (endsWith(name, ".ts", true) || endsWith(name, ".spts", true)) return kTs;
  if (endsWith(name, ".wma", true) || endsWith(name, ".wmv", true) || endsWith(name, ".asf", true)) return kAsf;
  // Unlike the suffix tests above, this one is case-sensitive and matches anywhere in the name, so
  // `clip.rmvb` is taken as RealMedia too.
  if (name.find(".rm") != std::string::npos) return kReal;
  return kOther;
}

// Writes the buffer in slices and may return before its end: on a jump back, a stop, a write error
// or a write that takes nothing. The caller is not told which; it reads feederState and the
// command again in its own loop.
void writeAll(const uint8_t* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    // The feeder is about to seek elsewhere, so the rest of this buffer is no longer wanted.
    if (g_media.command == COMMAND_BACKWORD) return;
    // The decoder holds a write while it runs ahead of its play clock, and a
    // whole buffer can be seconds of a slow stream: a stop is looked at
    // between slices, so it ends the feed within a fraction of a second.
    if (g_media.feederState != 0) return;
    // A full transport-stream buffer of 98136 bytes goes out as eight slices of 12032 and a last
    // one of 1880, which is ten whole packets.
    const size_t slice = std::min(size - done, kWriteSlice);
    const ssize_t n = platform::mediaDeviceWrite(g_media.output, data + done, slice);
    if (n < 0) {
      printf("Media Thread - Write error\n");
      // The feeder's loop ends on this value and then closes the handles.
      g_media.feederState = 1;
      return;
    }
    if (n == 0) return;
    done += static_cast<size_t>(n);
  }
}

// Runs on the feeder thread between two reads, so nothing else reads the file while its offset
// moves. The feed is held and the provider paused and flushed before the seek, so that data from
// the old place is not played after the jump.
void backwardJump() {
  MediaInfo& m = appControlInfo.mediaInfo;
  printf("process g_nCommand is COMMAND_BACKWORD\n");
  _zel_osd_drawSymbol(2);
  m.feederHold = 1;
  setSpeed(kSpeedPaused);
  gfx_videoSetVideoProviderPosition(0, 0);
  gfx_videoFlushVideoProvider(0);
  // Thirty seconds back at the last measured rate: from 60,000,000 at 1,000,000 bytes a second the
  // target is 30,000,000. The 30LL makes the product 64 bits wide. Before the first measurement
  // the rate is 0 and the target is the present position.
  const int64_t target = m.dataPosition - 30LL * m.byteRate;
  if (target > 0 && g_media.input >= 0) {
    const int64_t rounded = target / 188 * 188;
    const int64_t offset = media_resyncOnPat(g_media.input, target);
    g_media.fileOffsetWrite = offset;
    m.dataPosition = offset;
    printf("start pos=%lld  seekto %lld\n", static_cast<long long>(rounded), static_cast<long long>(offset));
  }
  _zel_osd_drawSymbol(0);
  m.feederHold = 0;
  setSpeed(kSpeedNormal);
  // Cleared last: a waiting media_forward or media_play_normal goes on from here, and an earlier
  // release would let setSpeed above overwrite the speed it chose.
  g_media.command = 0;
}

// Reads the file and writes it to the decoder until feederState leaves 0, the file ends or errors
// pile up. It also owns the cleanup: both handles and the buffer are released here on every way
// out, even when the loop was never entered because an open failed.
void feederThread() {
  tvHostApp_threadRename("Media");
  MediaInfo& m = appControlInfo.mediaInfo;
  m.dataPosition = g_media.fileOffsetWrite;
  printf("g_fileOffset_write is %lld\n", static_cast<long long>(g_media.fileOffsetWrite.load()));
  if (g_fLog) tvHostApp_log_playlist_file(appControlInfo.filename, 1);
  g_media.command = 0;
  m.byteRate = 0;
  int64_t lastMeasure = nowMillis();
  int64_t secondBytes = 0;
  int readErrors = 0;
  MediaIndexReader index(g_media.indexFd);
  if (g_media.input >= 0 && g_media.output >= 0 && !g_media.buffer.empty()) {
    while (g_media.feederState == 0) {
      if (g_media.command == COMMAND_BACKWORD) backwardJump();
      // A held feeder naps and goes round again, so it still notices a stop or a jump back.
      if (m.feederHold) {
        usleep(15 * 1000);
        continue;
      }
      int64_t position = m.dataPosition;
      // Must come before the read, because a record may move the file offset. Without an active
      // index the position comes back unchanged.
      index.step(g_media.input, position);
      m.dataPosition = position;
      const ssize_t got = read(g_media.input, g_media.buffer.data(), g_media.buffer.size());
      if (got < 0) {
        printf("read video file error %d\n", errno);
        usleep(300);
        // Only failures in a row count, since a successful read sets the counter back to 0.
        if (++readErrors >= 100) g_media.feederState = 1;
        continue;
      }
      readErrors = 0;
      // Reaching the present end finishes the feed, even if the file would grow later.
      if (got == 0) {
        g_media.feederState = 1;
        break;
      }
      writeAll(g_media.buffer.data(), static_cast<size_t>(got));
      m.dataPosition += got;
      secondBytes += got;
      const int64_t now = nowMillis();
      if (now - lastMeasure >= 1000) {
        // Stays eight measuring intervals behind: at 10,000,000 with 500,000 bytes in the last
        // interval, 6,000,000 is stored. Until that difference is positive the earlier offset
        // stands.
        if (m.dataPosition - 8 * secondBytes > 0) g_media.fileOffsetWrite = m.dataPosition - 8 * secondBytes;
        m.byteRate = static_cast<int32_t>(secondBytes);
        secondBytes = 0;
        lastMeasure = now;
      }
    }
  }
  // Stored on every exit, whether the loop ended by itself or on request.
  g_media.feederState = 2;
  g_media.command = 0;
  m.byteRate = 0;
  if (g_media.output >= 0) platform::mediaDeviceClose(g_media.output);
  if (g_media.input >= 0) close(g_media.input);
  // The log thread takes an input of -1 to mean that the feed is over.
  g_media.output = g_media.input = -1;
  g_media.buffer.clear();
  g_media.buffer.shrink_to_fit();
}

// Asks the open descriptor first; the path serves when the provider reads the file itself or the
// feeder has already closed it.
int64_t inputSize() {
  struct stat st {};
  if (g_media.input >= 0 && fstat(g_media.input, &st) == 0) return st.st_size;
  return tvHostApp_fileSize(g_media.filename.c_str());
}

// Records the file name with the starting offset at once, then looks for a changed offset about
// every fifteen seconds while the feed has its file open.
void logThread() {
  if (g_media.filename.empty()) return;
  printf("run media_logThread!!!!\n");
  const int64_t size = inputSize();
  int64_t recorded = g_media.fileOffsetWrite;
  tvHostApp_media_log_filename(g_media.filename.c_str(), recorded);
  while (g_fLogLoop) {
    if (g_media.input >= 0 && g_media.fileOffsetWrite != recorded) {
      recorded = g_media.fileOffsetWrite;
      tvHostApp_media_log_position(recorded);
    }
    // Fifteen seconds are cut into 300 naps of 50 ms, so a cleared flag is noticed quickly and the
    // join in media_stopPlayback is not held up.
    for (int i = 0; i < 300 && g_fLogLoop; ++i) usleep(50 * 1000);
  }
  if (g_media.input < 0 || recorded != size) tvHostApp_media_log_position(size);
}

// Polls the fill levels every 100 ms and releases the paused provider once enough is buffered. It
// ends without doing so when startupRun is cleared from outside.
void startupThread() {
  while (g_media.startupRun) {
    unsigned vSize = 0, vFill = 0, aSize = 0, aFill = 0;
    gfx_videoGetVideoProviderBufferOccupancy(0, &vSize, &vFill, &aSize, &aFill);
    // A buffer of size 0 counts as 0 percent, which also avoids a division by zero.
    const unsigned v = vSize ? vFill * 100 / vSize : 0;
    const unsigned a = aSize ? aFill * 100 / aSize : 0;
    printf("Buffers at V %u%% (%d/%d bytes), A %u%% (%d/%d bytes)\n", v, vFill, vSize, a, aFill, aSize);
    // One buffer at 96 percent is enough, even with the other empty, as a file may have only one
    // kind of stream. Otherwise both must pass 50: 55 and 51 start playback, 55 and 50 do not, and
    // preRollStrict rules this case out.
    if (v >= 96 || a >= 96 || (v > 50 && a > 50 && !appControlInfo.mediaInfo.preRollStrict)) {
      g_media.startupRun = false;
      media_playAfterPreRoll();
      return;
    }
    usleep(100 * 1000);
  }
}

// Throws on a failing filter, so the filters after it stay unset.
void setFilter(int fd, uint16_t pid, dmx_pes_type_t type, const char* name) {
  if (!demux_startPesFilter(fd, pid, type, name)) throw 0;
}

// Opens the three filters and starts them in the order video, audio, PCR; a
// failing filter leaves the ones after it unset.
void startTsFilters(const MediaPids& pids) {
  const uint16_t want[3] = {pids.video, pids.audio, appControlInfo.pcrEnabled ? pids.pcr : uint16_t(0)};
  g_media.audioPid = pids.audio;
  const char* failed[3] = {"open video failed", "open audio failed", "open PCR failed"};
  for (int i = 0; i < 3; ++i) {
    // A PID of 0 means there is no such stream; its handle stays -1 and the start below passes
    // over it.
    if (!want[i]) continue;
    g_media.demux[i] = platform::mediaDeviceOpen(platform::kDemuxDevice, O_RDWR);
    if (g_media.demux[i] < 0) printf("%s\n", failed[i]);
  }
  // The exception only breaks off the sequence. Handles already opened stay in g_media.demux,
  // where media_stopPlayback closes them.
  try {
    if (appControlInfo.videoEnabled && g_media.demux[0] >= 0) setFilter(g_media.demux[0], pids.video, DMX_PES_VIDEO0, "fdv");
    if (appControlInfo.audioEnabled && g_media.demux[1] >= 0) setFilter(g_media.demux[1], pids.audio, DMX_PES_AUDIO0, "fda");
    if (appControlInfo.pcrEnabled && g_media.demux[2] >= 0) setFilter(g_media.demux[2], pids.pcr, DMX_PES_PCR0, "fdp");
  } catch (int) {
  }
}

// Opens the file and the device that suits its kind, and sets the starting offset. It must finish
// before the feeder starts, which takes the handles, the buffer and fileOffsetWrite from here.
void startFilePointers(const std::string& file, int64_t position) {
  printf("media_startFilePointers position is %lld\n", static_cast<long long>(position));
  g_media.input = open(platform::resolvePath(file).c_str(), O_RDONLY);
  size_t bufferSize = 0;
  if (g_media.input >= 0) {
    const char* device = nullptr;
    switch (g_media.kind) {
      case kAsf: device = platform::kAsfDevice; bufferSize = kPsBuffer; break;
      case kReal: device = platform::kRealDevice; bufferSize = kPsBuffer; break;
      case kTs: device = platform::kDvrDevice; bufferSize = kTsBuffer; break;
      default: printf("Unknown FILE TYPE !!!\n"); break;
    }
    if (device) g_media.output = platform::mediaDeviceOpen(device, O_WRONLY);
  }
  g_media.fileOffsetWrite = 0;
  if (position != 0 && g_media.input >= 0) {
    const int64_t rounded = position / 188 * 188;
    const int64_t offset = media_resyncOnPat(g_media.input, position);
    g_media.fileOffsetWrite = offset;
    printf("start pos=%lld  seekto %lld\n", static_cast<long long>(rounded), static_cast<long long>(offset));
  }
  // The size is still 0 when the file did not open or its kind has no device, and an empty buffer
  // keeps the feeder out of its loop.
  g_media.buffer.assign(bufferSize, 0);
}

}  // namespace

int media_getNumberMediaTypes() { return 15; }

int64_t media_getResumeOffset() { return g_media.fileOffsetWrite; }

int media_getAudioDemux() { return g_media.demux[1]; }

uint16_t media_getAudioPid() { return g_media.audioPid; }

void media_setAudioPid(uint16_t pid) { g_media.audioPid = pid; }

void media_setIndexFile(int fd) { g_media.indexFd = fd; }

// Checks the file, stops what is playing, resets the per-playback fields, starts the provider and
// then the threads. Earlier threads must have been joined by then: assigning to a std::thread that
// is still joinable ends the program, even if its function has returned.
int media_startPlayback(const char* file, int keepInactive, int playLog, int64_t position) {
  MediaInfo& m = appControlInfo.mediaInfo;
  printf("###########run media_startPlayback fLog = %d\n", playLog);
  g_fLog = playLog;
  if (m.preRoll) printf("*** PreRoll Enabled ***\n");
  // Refused before the running video is stopped, so a missing file does not interrupt it.
  if (!file || !tvHostApp_fileExists(file)) return 0;
  menuApp_stopAllVideo(0);

  m.trickModeSpeed = kSpeedNormal;
  m.trickDirection = 1;
  appControlInfo.endOfStreamReported = 0;
  m.videoEnded = m.audioEnded = 0;
  m.trickModeActive = 0;
  m.audioStarted = m.videoStarted = 0;
  m.dataPosition = 0;
  g_media.filename = file;
  printf("Start Media playback of %s\n", file);

  const std::string name(file);
  g_media.kind = kindOf(name);
  bool feed = true;
  if (g_media.kind == kTs) {
    // These are the results of the last search, so media_findServices has to have run for this
    // very file beforehand.
    const MediaPids pids = media_getPids();
    if (pids.video == 0 && pids.audio == 0) {
      printf("Media TS Playback : UNABLE TO DETERMINE PIDs\n");
      snprintf(m.filename, sizeof m.filename, "%s", file);
      // Without any PID the attempt is presented as a stream that has already ended, and neither
      // filters nor threads are started.
      appControlInfo.endOfStreamReported = 1;
      if (!keepInactive) m.active = 1;
      m.paused = 0;
      return 0;
    }
    printf("Media TS Playback : Video Pid 0x%04X (%s) Audio Pid 0x%04X (%s) PCR Pid 0x%04X\n", pids.video,
           pids.videoType, pids.audio, pids.audioType, pids.pcr);
    gfx_videoStartVideoProvider(platform::kDemuxDevice, 0, false, pids.videoType, pids.audioType, 0);
    startTsFilters(pids);
  } else if (g_media.kind == kAsf) {
    printf("Start ASF media\n");
    gfx_videoStartVideoProvider(platform::kAsfDevice, 0, false, endsWith(name, ".wma", true) ? "NONE" : "WMV", "WMA", 0);
  } else if (g_media.kind == kReal) {
    printf("Start RM media\n");
    gfx_videoStartVideoProvider(platform::kRealDevice, 0, false, nullptr, nullptr, 0);
  } else {
    const char* audio = endsWith(name, ".aac", true) ? media_aacAudioName(file) : nullptr;
    gfx_videoStartVideoProvider(file, 0, false, nullptr, audio, 0);
    if (playLog) {
      g_fLogLoop = true;
      g_media.logger = std::thread(logThread);
    }
    // The provider reads the file by itself, so no handles are opened here and `position` plays no
    // part.
    feed = false;
  }
  if (feed) {
    startFilePointers(name, position);
    // Must be 0 before the thread exists, because the feeder leaves its loop on any other value.
    g_media.feederState = 0;
    g_media.feeder = std::thread(feederThread);
    if (g_fLog) {
      g_fLogLoop = true;
      g_media.logger = std::thread(logThread);
    }
  }
  if (m.preRoll) {
    setSpeed(kSpeedPaused);
    m.paused = 1;
    // Set before the thread starts, or its loop could end at the first test.
    g_media.startupRun = true;
    g_media.startup = std::thread(startupThread);
  }
  snprintf(m.filename, sizeof m.filename, "%s", file);
  if (!keepInactive) {
    m.active = 1;
    m.paused = 0;
  }
  return 1;
}

// Ends the feeder first, then the log and pre-roll threads, and closes the demultiplexer filters
// once nothing feeds them. With nothing playing the joins and closes are skipped, so a repeated
// call does no harm to the handles.
int media_stopPlayback() {
  MediaInfo& m = appControlInfo.mediaInfo;
  printf("Stop Media playback\n");
  printf("run media_killPlaybackThread !!\n");
  if (g_media.feederState == 0) g_media.feederState = 1;
  // A feeder that reached the end of the file by itself is still joinable and needs this join as
  // well.
  if (g_media.feeder.joinable()) g_media.feeder.join();
  g_fLogLoop = false;
  if (g_media.logger.joinable()) g_media.logger.join();
  media_killStartupThread();
  for (int& fd : g_media.demux) {
    if (fd >= 0) platform::mediaDeviceClose(fd);
    fd = -1;
  }
  m.byteRate = 0;
  appControlInfo.endOfStreamReported = 0;
  m.paused = 0;
  m.videoEnded = m.audioEnded = 0;
  m.audioStarted = m.videoStarted = 0;
  gfx_videoStopVideoProvider(0, false, false);
  printf("Set playback inactive\n");
  m.active = 0;
  printf("build Media output\n");
  return 0;
}

// Toggles between pause and normal speed, so leaving a pause does not bring back an earlier fast
// speed. Does nothing while playback is inactive.
void media_pause() {
  MediaInfo& m = appControlInfo.mediaInfo;
  if (!m.active) return;
  if (m.paused) {
    printf("Unpausing\n");
    setSpeed(kSpeedNormal);
    m.paused = 0;
    _zel_osd_drawSymbol(0);
  } else {
    printf("Pausing\n");
    _zel_osd_drawSymbol(1);
    setSpeed(kSpeedPaused);
    m.paused = 1;
  }
}

// Steps the speed from 5 to 6 to 7 and then back to 6, so further calls alternate between 6 and 7;
// other values, such as 13 while paused, are refused. It first waits in half-second steps for a
// pending jump back, which ends by setting normal speed.
void media_forward() {
  MediaInfo& m = appControlInfo.mediaInfo;
  while (g_media.command != 0) usleep(500 * 1000);
  const int speed = m.trickModeSpeed;
  if (speed != 5 && speed != 6 && speed != 7) return;
  m.trickModeActive = 1;
  m.feederHold = 1;
  int next;
  if (speed == 7) {
    next = 6;
    _zel_osd_drawSymbol(5);
  } else {
    next = speed + 1;
    _zel_osd_drawSymbol(speed == 5 ? 5 : 6);
  }
  m.trickModeSpeed = next;
  gfx_videoSetupTrickMode(0, m.trickDirection, next, false);
  m.feederHold = 0;
}

// Only leaves a request for the feeder and returns at once.
int media_backward() {
  int expected = 0;
  // The exchange succeeds only from 0, so further calls during a pending jump do not add up.
  if (g_media.command.compare_exchange_strong(expected, COMMAND_BACKWORD)) printf(" set COMMAND_BACKWORD\n");
  return 0;
}

// Returns to normal speed and forward direction after any pending jump back. The provider is
// called only if media_forward had changed the speed.
void media_play_normal() {
  MediaInfo& m = appControlInfo.mediaInfo;
  printf("call media_play_normal\n");
  while (g_media.command != 0) usleep(500 * 1000);
  m.feederHold = 1;
  m.trickModeSpeed = kSpeedNormal;
  m.trickDirection = 1;
  if (m.trickModeActive) {
    _zel_osd_drawSymbol(0);
    gfx_videoSetupTrickMode(0, 1, kSpeedNormal, false);
    m.trickModeActive = 0;
  }
  m.feederHold = 0;
}

void media_playAfterPreRoll() {
  // Ends the polling loop too when the pre-roll is cut short by another thread.
  g_media.startupRun = false;
  unsigned vSize = 0, vFill = 0, aSize = 0, aFill = 0;
  gfx_videoGetVideoProviderBufferOccupancy(0, &vSize, &vFill, &aSize, &aFill);
  printf("Buffers at V %u%% (%d/%d bytes), A %u%% (%d/%d bytes): Unpausing video provider.\n",
         vSize ? vFill * 100 / vSize : 0, vFill, vSize, aSize ? aFill * 100 / aSize : 0, aFill, aSize);
  setSpeed(kSpeedNormal);
  appControlInfo.mediaInfo.paused = 0;
}

// The flag is cleared before the join, since the polling loop would otherwise run on until the
// buffers fill.
void media_killStartupThread() {
  g_media.startupRun = false;
  // The startup thread itself may end the pre-roll: it is then joined later.
  if (g_media.startup.joinable() && g_media.startup.get_id() != std::this_thread::get_id()) g_media.startup.join();
}
