// The IP playback engine's start and stop, its PID and provider set-up and
// its demultiplexer filters.
#include "player/engine/IpEngine.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <linux/dvb/dmx.h>
#include <strings.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/DebugPrint.h"
#include "platform/MediaDecoder.h"
#include "player/MediaLayerCalls.h"
#include "player/core/IpEngineCalls.h"
#include "player/core/OsdCalls.h"
#include "player/provider/DemuxFilter.h"
#include "player/provider/GfxVideo.h"
#include "player/state/AppControlInfo.h"

uint32_t tvHostApp_DbgUnit_iprtp = 0;
std::atomic<int32_t> g_nCommand{0};
int g_nxpIpFile_type = 0;
IpEngine ip;

namespace {

constexpr int kSpeedNormal = 5;
constexpr int kSpeedPaused = 13;

void sleepMs(int ms) { usleep(static_cast<useconds_t>(ms) * 1000); }

// The format must take two ints, seconds and the remaining milliseconds: 2345 ms is passed as 2
// and 345, which "%d.%03d" prints as 2.345.
void printSince(const char* format, int64_t startMs) {
  const int64_t ms = ip_nowMs() - startMs;
  printf(format, static_cast<int>(ms / 1000), static_cast<int>(ms % 1000));
}

bool containsNoCase(const char* text, const char* part) { return strcasestr(text, part) != nullptr; }

// Type 5 is ASF whatever its name; types 4 and 7 are judged by name, and other types are not ASF.
// The extensions match anywhere in the name and the second list wins: "a.wmv" is ASF, "a.wmv.mpg"
// is not.
bool isAsf(int type, const char* name) {
  if (type == 5) return true;
  if (type != 4 && type != 7) return false;
  const bool asfName = containsNoCase(name, ".wma") || containsNoCase(name, ".wmv") || containsNoCase(name, ".asf");
  const bool other = containsNoCase(name, ".mpv") || containsNoCase(name, ".mpg") || containsNoCase(name, ".mp3") ||
                     containsNoCase(name, ".h264");
  return asfName && !other;
}

// Fills in the engine's name, address, port and devices from the application's settings. It reads
// streamType, so a list's override must already have been applied. An unlisted type leaves the
// name, address and port of the last start in place.
void chooseStream() {
  AppControlInfo& a = appControlInfo;
  IpInfo& info = a.ipInfo;
  const int type = a.streamType;
  auto setPort = [&](int fallback) {
    // The fallback is stored back into the settings as well, so a later start finds the port
    // already set.
    if (info.port == 0) info.port = fallback;
    ip.port = info.port;
  };
  switch (type) {
    case 2: case 3: case 6: case 9: case 10:
      ip.streamName = "Multicast Stream";
      setPort(9001);
      ip.address = info.multicastUrl[0] ? info.multicastUrl : "224.1.1.3";
      break;
    case 4: case 7:
      ip.streamName = a.filename;
      setPort(2000);
      ip.address = info.multicastUrl;
      break;
    case 5:
      ip.streamName = a.filename;
      ip.port = 1755;
      ip.address = info.multicastUrl;
      break;
    case 8:
      ip.streamName = a.filename;
      setPort(80);
      ip.address = info.multicastUrl;
      break;
    case 11:
      ip.streamName = a.filename;
      setPort(554);
      ip.address = info.multicastUrl;
      break;
    default:
      break;
  }
  // ASF data goes straight to one device that is both fed and played from. A transport stream is
  // written to the DVR device and reaches the provider through the demultiplexer.
  if (isAsf(type, a.filename)) {
    g_nxpIpFile_type = 2;
    ip.feedDevice = ip.providerSource = platform::kAsfDevice;
  } else {
    g_nxpIpFile_type = 0;
    ip.feedDevice = platform::kDvrDevice;
    ip.providerSource = platform::kDemuxDevice;
  }
}

// Joins the reader and the feeder; `where` names the caller in the logs.
void stopThreads(const char* where, const char* feederPrint) {
  // A reader waiting for a free chunk only leaves its loop on a command.
  g_nCommand = COMMAND_STOP;
  {
    // The reader destroys the stream under this mutex, so the lock keeps the stream from vanishing
    // while it is being stopped.
    std::lock_guard<std::mutex> lock(ip.streamMutex);
    stream_stop(ip.stream);
  }
  // A paused decoder holds the feeder's write: let it go so that the threads end.
  if (appControlInfo.mediaInfo.paused) {
    gfx_videoSetupTrickMode(0, 1, kSpeedNormal, 0);
    appControlInfo.mediaInfo.paused = 0;
  }
  IPLOG("ip.network_reader_thread is %d in %s (networkThreadAlive=%d)\n", ip.readerThread.joinable() ? 1 : 0, where,
        ip.networkThreadAlive ? 1 : 0);
  if (ip.readerThread.joinable()) {
    IPLOG("Joining ip.network_reader_thread in %s\n", where);
    ip.keepFeeding = false;
    ip.readerThread.join();
  }
  // The feeder is joined after the reader because the reader can start a new feeder after a seek;
  // joining in the other order could leave that one running. The flag is cleared here too for the
  // case where no reader was joinable.
  ip.keepFeeding = false;
  ip_joinFeeder(feederPrint);
}

// The reader has ended or left its read loop: no more chunks will fill.
bool readerEnded() { return appControlInfo.ipInfo.endOfFile || ip.readerDone; }

// Polls chunk 0 every stepMs until it holds data. False means that the end of the stream was
// reported, when the caller asked for that check, or that the reader ended without filling the
// chunk.
bool waitFirstChunk(int stepMs, bool failOnReported) {
  IpChunk& first = ip.inputBuffer[0];
  while (!ip_chunkFilled(first)) {
    if (failOnReported && appControlInfo.endOfStreamReported) return false;
    if (readerEnded()) {
      printf("ip_setupVideoProvider:: appControlInfo.ipInfo.endOfFile= %d\n", appControlInfo.ipInfo.endOfFile.load());
      // Looks at the chunk once more, as the reader may have filled it and ended between the
      // loop's test and the test above.
      return ip_chunkFilled(first);
    }
    sleepMs(stepMs);
  }
  return true;
}

std::atomic<int> g_pidSearchMs{1000};

// Searches the ring from chunk 0 for the PAT and PMT. A fast stream can fill
// the whole ring between two of its tables (2.5 MiB pass in 65 ms at
// 320 Mbit/s, tables come every 100 ms or so), so the search reads on for
// about a second rather than one ring: once every chunk of the ring is
// searched, the oldest is dropped to make room for the reader, and the
// feeder later starts from the oldest chunk kept. The search ends when the
// reader ends or after the ring's first round and the time, whichever is
// later, so a stream without tables cannot hold the start.
bool searchPids() {
  phStbSwSection_Init();
  IPLOG("Extracting PID information.....\n");
  printf("Extracting PID information.....\n");
  const int count = ip.ringCount;
  const int64_t until = ip_nowMs() + g_pidSearchMs.load();
  int oldest = 0;  // the oldest chunk kept
  int kept = 0;    // chunks searched and kept, from `oldest` on
  int searched = 0;
  ip.firstChunk = 0;
  while (!appControlInfo.ipInfo.endOfFile && (searched < count || ip_nowMs() < until)) {
    // With 8 chunks searched and kept from slot 0, slot 0 is dropped, oldest becomes 1 and kept 7,
    // so the next index is (1 + 7) % 8 = 0: the slot just freed, which the reader fills next.
    if (kept == count) {
      IpChunk& drop = ip.inputBuffer[oldest];
      // The length is reset before the flag is cleared, because clearing the flag hands the slot
      // back to the reader.
      drop.length = 0;
      ip_setChunkFilled(drop, 0);
      oldest = (oldest + 1) % count;
      --kept;
    }
    const int index = (oldest + kept) % count;
    IpChunk& chunk = ip.inputBuffer[index];
    if (!ip_chunkFilled(chunk)) {
      if (ip_chunkFilled(chunk) || !readerEnded()) {
        sleepMs(1);
        continue;
      }
      break;
    }
    IPLOG("PID searching buffer %d\n", index);
    ++kept;
    ++searched;
    if (phStbSwSection_Search(chunk.data, chunk.length)) {
      // The chunks from here up to the one with the tables stay filled, so the feeder can play
      // them too and not just what follows the tables.
      ip.firstChunk = oldest;
      if (searched > count) IPLOG("PID search dropped %d chunks\n", searched - kept);
      return true;
    }
  }
  printf("Error parsing %s for pids, Video Provider not started\n", ip.streamName.c_str());
  return false;
}

// Names the encoding for the provider from the stream type found in the PMT. An unlisted type
// falls back to MPEG2, as audioEncoding falls back to MPEG, also when there is no audio PID and
// the type passed is 0.
const char* videoEncoding(int type) { return type == 27 ? "H264" : type == 16 ? "MPEG4" : "MPEG2"; }

const char* audioEncoding(int type) {
  switch (type) {
    case 15: return "AACADTS";
    case 17: return "AACLATM";
    case 129: return "AC3";
    default: return "MPEG";
  }
}

int openDemux(const char* failure) {
  const int fd = platform::mediaDeviceOpen(platform::kDemuxDevice, O_RDWR);
  if (fd < 0) printf("%s\n", failure);
  return fd;
}

bool setFilter(int fd, uint16_t pid, dmx_pes_type_t type, const char* name) {
  return demux_startPesFilter(fd, pid, type, name);
}

// Each failing step ends the set-up; playback goes on with what was set.
void startFilters() {
  const IpPidInfo& p = ip.pids;
  // A PID of 0 stands for none: its device is not opened, the descriptor stays -1 and the filter
  // step below passes over it.
  const uint16_t audio = p.audioCount ? p.audioPids[0] : 0;
  if (p.videoPid) {
    ip.demux[0] = openDemux("open video failed");
    if (ip.demux[0] < 0) return;
    const int tsType = 0;
    if (platform::mediaDeviceIoctl(ip.demux[0], platform::DMX_SET_TS_TYPE, &tsType) != 0) {
      printf("ioctl DMX_SET_TS_TYPE fdv failed\n");
      return;
    }
  }
  if (audio) {
    ip.demux[1] = openDemux("open audio failed");
    if (ip.demux[1] < 0) return;
  }
  if (appControlInfo.pcrEnabled && p.pcrPid) {
    ip.demux[2] = openDemux("open PCR failed");
    if (ip.demux[2] < 0) return;
  }
  // Filters start after the needed devices have been opened, so a failed open leaves none of them
  // running. The enable switches for video and audio are tested here and not at the open, so a
  // disabled one still has its device.
  if (appControlInfo.videoEnabled && ip.demux[0] >= 0 && !setFilter(ip.demux[0], p.videoPid, DMX_PES_VIDEO0, "fdv"))
    return;
  if (appControlInfo.audioEnabled && ip.demux[1] >= 0 && !setFilter(ip.demux[1], audio, DMX_PES_AUDIO0, "fda"))
    return;
  if (appControlInfo.pcrEnabled && ip.demux[2] >= 0) setFilter(ip.demux[2], p.pcrPid, DMX_PES_PCR0, "fdp");
}

// ASF needs no PID search or demultiplexer filters, so the provider starts with fixed encodings.
// The result of the wait is not used: the provider is started even when no chunk came, and the
// set-up reports success.
bool setupAsf() {
  MediaInfo& m = appControlInfo.mediaInfo;
  m.videoEnded = m.audioEnded = 0;
  appControlInfo.endOfStreamReported = 0;
  waitFirstChunk(1, true);
  printf("gfx_videoStartVideoProvider.....\n");
  gfx_videoStartVideoProvider(platform::kAsfDevice, 0, true, "WMV", "WMA", 0);
  if (m.preRoll) ip_prerollArm();
  printf("ip_setupVideoProvider quit \n");
  return true;
}

// The order matters: the PIDs and stream types must be known before the provider starts, since its
// encodings come from them, and the filters are started once the provider runs.
bool setupTs() {
  IPLOG("Setting up PID extraction from '%s'\n", ip.streamName.c_str());
  const int64_t start = ip_nowMs();
  printSince("start the Video Provider took: %d.%03d sec\n", ip.channelChangeMs);
  if (!waitFirstChunk(2, true)) return false;
  if (!searchPids()) return false;
  phStbSwSection_GetPIDs(&ip.pids);
  ip.audioIndex = 0;
  const IpPidInfo& p = ip.pids;
  if (p.audioCount) IPLOG("%d audio pid(s) detected\n", p.audioCount);
  const char* video = videoEncoding(p.videoType);
  const char* audio = audioEncoding(p.audioCount ? p.audioTypes[0] : 0);
  printSince("Pid Detection took: %d.%03d sec\n", start);
  if (appControlInfo.ipInfo.endOfFile) {
    printf("Error parsing %s for pids, Video Provider not started\n", ip.streamName.c_str());
    return false;
  }
  printf("IP Stream Playback '%s'\n\t->Video Pid 0x%04X (%s)\n\t->Audio Pid 0x%04X (%s)\n\t->PCR Pid 0x%04X\n",
         ip.streamName.c_str(), p.videoPid, video, p.audioCount ? p.audioPids[0] : 0, audio, p.pcrPid);
  const int64_t providerStart = ip_nowMs();
  gfx_videoStartVideoProvider(platform::kDemuxDevice, 0, false, video, audio, 0);
  printSince("Starting the Video provider took: %d.%03d sec\n", providerStart);
  startFilters();
  if (appControlInfo.mediaInfo.preRoll) ip_prerollArm();
  printf("ip_setupVideoProvider quit \n");
  return true;
}

bool ip_setupVideoProvider() {
  IPLOG("Is this '%s' an ES or not?\n", ip.streamName.c_str());
  return g_nxpIpFile_type == 2 ? setupAsf() : setupTs();
}

// The ring is allocated once and kept for later starts, so a changed chunkCount has no effect
// afterwards. At least 8 chunks are made: a count of 3 gives 8, a count of 20 gives 20.
bool allocateRing() {
  if (ip.inputBuffer) return true;
  const int count = appControlInfo.ipInfo.chunkCount > 8 ? appControlInfo.ipInfo.chunkCount : 8;
  const size_t bytes = static_cast<size_t>(count) * sizeof(IpChunk);
  ip.inputBuffer.reset(new (std::nothrow) IpChunk[static_cast<size_t>(count)]);
  if (!ip.inputBuffer) {
    printf("Allocating %d bytes for IP Input buffer failed\n", static_cast<int>(bytes));
    return false;
  }
  ip.ringCount = count;
  printf("Allocated %d bytes (%d KB) for IP input buffer\n", static_cast<int>(bytes), static_cast<int>(bytes / 1024));
  return true;
}

}  // namespace

// Taken from the steady clock, so setting the system time cannot disturb the measured intervals or
// the PID search's deadline.
int64_t ip_nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void ip_setPidSearchMs(int ms) { g_pidSearchMs = ms; }

// Call it while neither the reader nor the feeder runs, since it resets the indexes and slots they
// work on. Before the ring is allocated ringCount is 0 and the loop does nothing.
void ip_clearRing() {
  ip.readIndex = ip.feedIndex = ip.firstChunk = 0;
  for (int i = 0; i < ip.ringCount; ++i) {
    ip.inputBuffer[i].length = 0;
    ip_setChunkFilled(ip.inputBuffer[i], 0);
  }
}

// Stops what is playing, chooses the stream, starts the reader, sets up the provider from the
// first data and at last starts the feeder. It blocks until the reader reports that it has started
// and the set-up has finished or failed. The result is seen in info.active.
void ip_startVideo() {
  AppControlInfo& a = appControlInfo;
  IpInfo& info = a.ipInfo;
  g_nCommand = COMMAND_NONE;
  if (!allocateRing()) return;
  const bool wasActive = info.active;
  if (wasActive) {
    IPLOG("Stopping already playing IP playback\n");
    stopThreads("ip_startVideo", "ip_stopVideo:: Joining ip.feederThread");
    IPLOG("Network reader thread cancelled in ip_startVideo\n");
    if (a.osdMessageShown == 1) {
      _zel_clearn_buffering_osd();
      a.osdMessageShown = 0;
    }
    IPLOG("Calling ip_closeFilePointers() in ip_startVideo\n");
    ip_closeFilePointers();
  }
  // A reader left from a start whose set-up failed is joined before a new one starts.
  if (!wasActive && ip.readerThread.joinable()) stopThreads("ip_startVideo", "ip_stopVideo:: Joining ip.feederThread");
  // stopThreads leaves COMMAND_STOP behind, which the new reader would otherwise take as its own
  // command.
  g_nCommand = COMMAND_NONE;
  ip_clearRing();
  info.endOfFile = 0;
  info.read_endOfFile = 0;
  if (wasActive) {
    gfx_videoStopVideoProvider(0, false, false);
    info.active = 0;
  }
  // The stream type chosen from a list is used for one start: it replaces streamType and is
  // cleared, and this must come before chooseStream reads the type.
  if (a.listStreamType) {
    a.streamType = a.listStreamType;
    a.listStreamType = 0;
  }
  chooseStream();
  IPLOG("Starting to receive the data from the network.......\n");
  printf("Starting to receive the data from the network.......\n");
  // This flag and startPending are set before the reader starts. Set later, they could overwrite
  // the reader's own report or let a short stream end before its data are fed.
  ip.readerStarted = false;
  a.mediaInfo.videoEnded = a.mediaInfo.audioEnded = 0;
  a.endOfStreamReported = 0;
  ip.startPending = true;
  ip_startReader();
  IPLOG("Calling menuApp_stopAllVideo this makes sure that Media/DVB-T playback has stopped\n");
  menuApp_stopAllVideo(0);
  while (!ip.readerStarted) sleepMs(100);
  // The reader found no data to deliver, so no provider or feeder is started.
  if (info.endOfFile) {
    info.active = 0;
    ip.startPending = false;
    return;
  }
  info.active = 1;
  IPLOG("Calling ip_setupVideoProvider '%s'\n", ip.streamName.c_str());
  if (!ip_setupVideoProvider()) {
    info.active = 0;
    IPLOG("Failed to setup video provider.\n");
    ip.startPending = false;
    return;
  }
  IPLOG("Setting keepFeeding to 1 so that we can read data into demux\n");
  // The last stop left this false, so it is set before the feeder starts.
  ip.keepFeeding = true;
  ip_startFeeder();
  ip.startPending = false;
}

// Threads are joined before the demultiplexer descriptors are closed and the provider is stopped,
// so the feeder is not still writing while its outlet is taken down. A list's stream type not yet
// used is dropped.
void ip_stopVideo() {
  IPLOG("Stop video screen Main\n");
  appControlInfo.listStreamType = 0;
  printf("ip_stopVideo:: call stream_stop\n");
  stopThreads("ip_stopVideo", "ip_stopVideo:: Joining ip.feederThread");
  IPLOG("Network reader thread cancelled in ip_stopVideo\n");
  IPLOG("Calling ip_closeFilePointers() in ip_stopVideo\n");
  ip_closeFilePointers();
  IPLOG("Calling gfx_videoStopVideoProvider()\n");
  gfx_videoStopVideoProvider(0, false, false);
  IPLOG("Have now stopped IP playback\n");
  appControlInfo.ipInfo.active = 0;
}

void ip_startStopIP(int64_t) {
  if (appControlInfo.ipInfo.active) {
    IPLOG("ip_startStopIP: calling ip_stopVideo\n");
    ip_stopVideo();
  } else {
    IPLOG("ip_startStopIP: calling ip_startVideo\n");
    ip_startVideo();
  }
}

// Ends the threads but leaves the demultiplexer filters, the provider and the active flag as they
// are.
void ip_freeMenu() {
  stopThreads("ip_freeMenu", "ip_freeMenu:: Joining ip.feederThread");
}

// Setting each descriptor to -1 makes a second call harmless and tells startFilters and
// switchAudioPid that the device is not open.
void ip_closeFilePointers() {
  for (int& fd : ip.demux) {
    if (fd >= 0) platform::mediaDeviceClose(fd);
    fd = -1;
  }
}

// Holds the decoder at the paused speed while data build up; ip_prerollRelease sets normal speed
// again and marks the pre-roll as reached.
void ip_prerollArm() {
  gfx_videoSetupTrickMode(0, 1, kSpeedPaused, 0);
  appControlInfo.mediaInfo.preRollReached = 0;
}

void ip_prerollRelease() {
  gfx_videoSetupTrickMode(0, 1, kSpeedNormal, 0);
  appControlInfo.mediaInfo.preRollReached = 1;
}

// Returns -1 for an index outside the detected audio PIDs, with audio disabled or without an open
// audio filter. Failing ioctls are only logged: the index is still recorded and 0 returned.
int switchAudioPid(int index) {
  const IpPidInfo& p = ip.pids;
  IPLOG("switchAudioPid from %d to %d", ip.audioIndex, index);
  if (index < 0 || index >= p.audioCount) return -1;
  const char* name = audioEncoding(p.audioTypes[index]);
  tmDbg_Print(tvHostApp_DbgUnit_iprtp, 0x200, "pidIndex %d audiotype %s\n", index, name);
  if (!appControlInfo.audioEnabled || ip.demux[1] < 0) return -1;
  if (platform::mediaDeviceIoctl(ip.demux[1], DMX_STOP, nullptr) != 0)
    tmDbg_Print(tvHostApp_DbgUnit_iprtp, 0x8000, "ioctl DMX_STOP fda failed\n");
  // The decoder's encoding is changed while the filter is stopped, so data of the new PID do not
  // reach a decoder set for the old one.
  gfx_videoSwitchAudioEncoding(0, name);
  dmx_pes_filter_params params{};
  params.pid = p.audioPids[index];
  // Input is the DVR device because the feeder writes the transport stream there. No start flag is
  // given, so the filter needs the DMX_START below.
  params.input = DMX_IN_DVR;
  params.output = DMX_OUT_DECODER;
  params.pes_type = DMX_PES_AUDIO0;
  if (platform::mediaDeviceIoctl(ip.demux[1], DMX_SET_PES_FILTER, &params) != 0)
    tmDbg_Print(tvHostApp_DbgUnit_iprtp, 0x8000, "ioctl DMX_SET_PES_FILTER fda failed\n");
  if (platform::mediaDeviceIoctl(ip.demux[1], DMX_START, nullptr) != 0)
    tmDbg_Print(tvHostApp_DbgUnit_iprtp, 0x8000, "ioctl DMX_START fda failed\n");
  ip.audioIndex = index;
  return 0;
}

// Returns the offset of the first match, or -1 for none, a null pointer or a count of 0 or less:
// 0x47 in {0x10, 0x47} gives 1.
int ip_findByte(const uint8_t* data, int count, uint8_t byte) {
  if (!data || count <= 0) return -1;
  const void* at = memchr(data, byte, static_cast<size_t>(count));
  return at ? static_cast<int>(static_cast<const uint8_t*>(at) - data) : -1;
}
