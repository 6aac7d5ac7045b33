// The network reader thread "IPRead": opens the stream, fills the ring, and
// runs the commands of the play controls, among them the seek of a QJTCP
// title and the change of link.
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/DebugPrint.h"
#include "player/core/OsdCalls.h"
#include "player/engine/IpEngine.h"
#include "player/net/QjtcpVod.h"
#include "player/provider/GfxVideo.h"
#include "player/state/AppControlInfo.h"
#include "player/state/PlayerServices.h"

namespace {

constexpr int kSpeedPaused = 13;
// Also 336 x 188, so a full read holds whole transport packets.
constexpr int kTsReadSize = 63168;  // 48 x 1,316
constexpr int kAsfReadSize = 64000;

enum class Step { Continue, Leave };

// Gives an empty string for a stream type without a scheme. The MMS form carries no port, and a
// URL longer than 511 characters is cut.
std::string buildUrl() {
  const int type = appControlInfo.streamType;
  const char* scheme = nullptr;
  bool withPort = true;
  switch (type) {
    case 2: case 3: case 4: case 9: case 10: scheme = "udp"; break;
    case 5: scheme = "mms"; withPort = false; break;
    case 6: case 7: scheme = "tcp"; break;
    case 8: scheme = "http"; break;
    case 11: scheme = "rtsp"; break;
    default: return std::string();
  }
  char url[512];
  if (withPort)
    snprintf(url, sizeof url, "%s://%s:%d/%s", scheme, ip.address.c_str(), ip.port, ip.streamName.c_str());
  else
    snprintf(url, sizeof url, "%s://%s/%s", scheme, ip.address.c_str(), ip.streamName.c_str());
  return url;
}

int readSizeFor(int type) {
  if (type == 5) {
    // Rounds down to whole packets: if the chunk held 64,000 bytes, packets of 1,500 would give 42
    // x 1,500 = 63,000. The fixed size serves when the packet size is not known.
    const int packet = getMMSPacketSize();
    const int size = packet > 0 ? packet * (kChunkDataSize / packet) : kAsfReadSize;
    printf("readSize is %d\n", size);
    return size;
  }
  if (type == 11) return kChunkDataSize;
  if (type == 8) return appControlInfo.ipInfo.packSize * 40;
  if (g_nxpIpFile_type == 2) return kAsfReadSize;
  return kTsReadSize;
}

void publishStream(Stream* s) {
  std::lock_guard<std::mutex> lock(ip.streamMutex);
  ip.stream = s;
}

// Detaches the pointer under the lock before destroying the stream, so the feeder's checks find
// either a live stream or null.
void destroyStream() {
  Stream* s = nullptr;
  {
    std::lock_guard<std::mutex> lock(ip.streamMutex);
    s = ip.stream;
    ip.stream = nullptr;
  }
  stream_destroy(s);
}

void clearBufferingNotice() {
  if (appControlInfo.osdMessageShown == 1) {
    _zel_clearn_buffering_osd();
    appControlInfo.osdMessageShown = 0;
  }
}

// Both flags are set before the thread starts, because ip_feed reads them straight away: with
// keepFeeding still false it would leave without feeding.
void startNewFeeder() {
  printf("pthread_create feederThread\n");
  ip.reSeek = true;
  ip.keepFeeding = true;
  ip_startFeeder();
}

// Waits for the target of a seek; Leave when the seek failed (the stream
// ends), Continue otherwise (also for a stop, which the loop then takes).
Step seekTitle(Stream* s) {
  IpInfo& info = appControlInfo.ipInfo;
  // seekState is 3 while the old position is being shut down, 1 when a target can be given and 0
  // when the seek is over or has failed. The application calls poll for these values.
  info.seekState = 3;
  printf("quit feederThread\n");
  // Must fall before the join, which would otherwise wait on a feeder that keeps running. With the
  // feeder gone, the ring can be cleared below without a second user.
  ip.keepFeeding = false;
  ip_joinFeeder("Joining ip.feederThread.....");
  printf("Joining ip.feederThread.....ok \n");
  gfx_videoSetupTrickMode(0, 1, kSpeedPaused, 0);
  stream_set_pause(s, 1);
  // 11 is the length of the text without its terminating NUL, as strlen gives for SEEKTO below.
  const int sent = net_write_command_rdp(s, "BEFORE_SEEK", 11, 1);
  printf("net_write_command_rdp return %d n\n", sent);
  stream_close_datasock(s);
  printf("QUIT stream_read return %d\n", sent);
  ip_clearRing();
  info.seekState = 1;
  g_nCommand = COMMAND_NONE;
  for (;;) {
    const int32_t command = g_nCommand.load();
    // The stop is only looked at, not taken, so readLoop finds it in its next round and ends.
    if (command == COMMAND_STOP) {
      info.seekState = 0;
      return Step::Continue;
    }
    if (command == COMMAND_SEEKTO_PLAY && info.seekState == 1) break;
    if (command == COMMAND_SEEKTO_PLAY) g_nCommand = COMMAND_NONE;
    usleep(30 * 1000);
  }
  printf("process g_nCommand COMMAND_SEEKTO_PLAY\n");
  char text[64];
  snprintf(text, sizeof text, "SEEKTO %ld", static_cast<long>(info.lVODSeekToSec));
  printf("%s\n", text);
  if (net_write_command_rdp(s, text, static_cast<int>(strlen(text)), 1) < 0) {
    printf("SEEKTO error\n");
    info.seekState = 0;
    return Step::Leave;
  }
  // The old data socket was closed before the ring was cleared; data for the new position comes
  // over this new one.
  if (stream_open_new_datasock(s) != 0) {
    info.seekState = 0;
    return Step::Leave;
  }
  if (appControlInfo.bufferingOsdEnabled == 1) {
    _zel_draw_buffering_osd();
    appControlInfo.osdMessageShown = 1;
  }
  // The end marks of the old position are cleared before the new feeder starts; tvHostApp_SeekTo,
  // still polling, would take a leftover endOfStreamReported for the end of the stream.
  appControlInfo.endOfStreamReported = 0;
  appControlInfo.mediaInfo.videoEnded = appControlInfo.mediaInfo.audioEnded = 0;
  if (GfxVideoProvider* p = gfx_videoGetVideoProvider(0)) p->counters = GfxVideoEventCounters{};
  startNewFeeder();
  stream_set_pause(s, 0);
  info.seekState = 0;
  // The seek command was read without being taken; left in place, it would be passed on to
  // stream_process_command.
  g_nCommand = COMMAND_NONE;
  return Step::Continue;
}

// Reopens the stream from the player state's current address.
Step changeLink(Stream*& s, int& readSize) {
  printf("get g_nCommand == COMMAND_CHANGELINK\n");
  printf("pause player\n");
  printf("quit feederThread\n");
  ip.keepFeeding = false;
  ip_joinFeeder("Joining ip.feederThread.....");
  gfx_videoStopVideoProvider(0, false, false);
  printf("stream_destroy\n");
  destroyStream();
  s = nullptr;
  ip.streamName = appControlInfo.filename;
  ip.port = appControlInfo.ipInfo.port;
  ip.address = appControlInfo.ipInfo.multicastUrl;
  char url[512];
  // The new link is opened over HTTP whatever the stream type; buildUrl is not used here.
  snprintf(url, sizeof url, "http://%s:%d/%s", ip.address.c_str(), ip.port, ip.streamName.c_str());
  clearBufferingNotice();
  // Refers to readLoop's own variable, so the reads after the change use the new size.
  readSize = appControlInfo.streamType == 8 ? appControlInfo.ipInfo.packSize * 40 : kTsReadSize;
  printf("stream_create\n");
  if (stream_create(url, &s) != 0) {
    printf("link new url error\n");
    return Step::Leave;
  }
  // Published before the feeder starts, since that thread looks at ip.stream to choose the framing
  // and would end its pre-buffering on a null.
  publishStream(s);
  ip_clearRing();
  startNewFeeder();
  return Step::Continue;
}

// Sleeps up to a second while the stream is paused, ending early on a command.
void pausedWait() {
  // The command is only peeked at, so readLoop still takes it.
  for (int i = 0; i < 100 && g_nCommand.load() == COMMAND_NONE; ++i) usleep(10 * 1000);
}

bool repeatsAtEnd(int type) {
  return type == 2 || type == 3 || type == 6 || type == 8 || type == 9 || type == 10 || type == 11;
}

void readLoop(Stream*& s, int readSize) {
  IpInfo& info = appControlInfo.ipInfo;
  for (;;) {
    // Reading and clearing in one atomic step means a command set by another thread at this moment
    // is neither lost nor run twice.
    const int32_t command = g_nCommand.exchange(COMMAND_NONE);
    if (command == COMMAND_STOP) {
      // Lets the feeder leave its loop, so that the join in ip_networkReader can return.
      ip.keepFeeding = false;
      info.read_endOfFile = 1;
      return;
    }
    if (command == COMMAND_SEEK_PAUSE) {
      // Only a running feeder can be stopped for a seek; else dropped.
      bool feeding;
      {
        std::lock_guard<std::mutex> lock(ip.feederMutex);
        feeding = ip.feederThread.joinable();
      }
      if (feeding && info.seekState == 0 && seekTitle(s) == Step::Leave) return;
      continue;
    }
    if (command == COMMAND_CHANGELINK) {
      if (changeLink(s, readSize) == Step::Leave) return;
      continue;
    }
    if (command != COMMAND_NONE) stream_process_command(s, command);
    if (stream_pause(s)) {
      pausedWait();
      continue;
    }
    IpChunk& chunk = ip.inputBuffer[ip.readIndex];
    // The ring is full: the reader waits for the feeder to empty this chunk and overwrites
    // nothing.
    if (ip_chunkFilled(chunk)) {
      usleep(300);
      continue;
    }
    const int got = stream_read(s, &chunk, readSize);
    if (got < 0) {
      info.read_endOfFile = 1;
      printf("quit program,  right now!!\n");
      return;
    }
    // Comes before the end is handled, so data that arrives together with the end still reaches
    // the feeder.
    if (chunk.length > 0) ip_setChunkFilled(chunk, 1);
    if (info.read_endOfFile || got == 0) {
      printf("read_endOfFile==%d, timeout ret == %d\n", info.read_endOfFile.load(), got);
      if (repeatsAtEnd(appControlInfo.streamType)) info.repeat = 1;
      printf("222. read_endOfFile=[%d]\n", info.read_endOfFile.load());
      // A value already set during the read is kept; only zero becomes 1, the value on which the
      // feeder flushes.
      if (info.read_endOfFile == 0) info.read_endOfFile = 1;
      return;
    }
    ip.readIndex = (ip.readIndex + 1) % ip.ringCount;
  }
}

}  // namespace

void ip_networkReader() {
  tvHostApp_threadRename("IPRead");
  IpInfo& info = appControlInfo.ipInfo;
  ip.readIndex = 0;
  info.read_endOfFile = 0;
  g_nCommand = COMMAND_NONE;
  ip.reSeek = false;
  ip.readerDone = false;
  IPLOG("Setting networkThreadAlive (true)\n");
  ip.networkThreadAlive = true;
  const std::string url = buildUrl();
  printf("Streaming from %s\n", stream_printableUrl(url).c_str());
  Stream* s = nullptr;
  if (stream_create(url.c_str(), &s) != 0) {
    ip.networkThreadAlive = false;
    printf("Error creating stream connection %s\n", stream_printableUrl(url).c_str());
  } else {
    publishStream(s);
    printf("stream_create ok\n");
    const int readSize = readSizeFor(appControlInfo.streamType);
    ip.readerStarted = true;
    readLoop(s, readSize);
    // Set before the join: the feeder flushes and closes the device only once it sees this flag.
    ip.readerDone = true;
    while (ip.startPending) usleep(10 * 1000);
    // keepFeeding is not cleared here, so after a natural end this waits while the feeder drains
    // the ring, and on until the flag is cleared elsewhere. The stream is destroyed only
    // afterwards, as the feeder still asks it about a timeout.
    if (ip_joinFeeder("Joining ip.feederThread")) printf("Joining ip.feederThread successfully\n");
    clearBufferingNotice();
    destroyStream();
    info.endOfFile = 1;
    IPLOG("Setting networkThreadAlive (false)\n");
    ip.networkThreadAlive = false;
  }
  ip.readerDone = true;
  IPLOG("End of stream reached !\n");
  info.endOfFile = 1;
  // Set on this path too, so that a failed connection also counts as started for whoever waits on
  // the flag.
  ip.readerStarted = true;
  printf("End of stream reached !\n");
  appControlInfo.endOfStreamReported = 1;
  printf("Leave ip_networkReader\n");
}

// A previous reader must have been joined, because assigning over a joinable std::thread
// terminates the process.
void ip_startReader() {
  ip.readerThread = std::thread(ip_networkReader);
  // Real-time first-in-first-out at 90 so that datagrams are taken in time;
  // where that is not permitted the reader keeps the default scheduling.
  sched_param param{};
  param.sched_priority = 90;
  const int r = pthread_setschedparam(ip.readerThread.native_handle(), SCHED_FIFO, &param);
  if (r != 0) printf("Error during pthread_attr_setschedparam (%d)\n", r);
}
