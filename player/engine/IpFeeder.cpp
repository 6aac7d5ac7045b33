// The feeder thread "IPFeed": takes the ring's filled chunks in order,
// strips the RTSP framing, checks transport-stream sync and writes the data
// into the decoder's input device.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/DebugPrint.h"
#include "platform/MediaDecoder.h"
#include "player/MediaLayerCalls.h"
#include "player/core/OsdCalls.h"
#include "player/engine/IpEngine.h"
#include "player/engine/IpFeedParser.h"
#include "player/net/RtspClient.h"
#include "player/provider/GfxVideo.h"
#include "player/state/AppControlInfo.h"
#include "player/state/PlayerServices.h"

namespace {

constexpr int kSpeedNormal = 5;

// Runs on the new feeder's own thread before it opens the device, so old data is flushed and the
// position set before anything new is written. The network reader can fill the ring during the two
// half-second waits. The flag is cleared last, which keeps a later feeder from repositioning
// again.
void reposition() {
  usleep(500 * 1000);
  printf("(re-seek) run gfx_videoFlushVideoProvider\n");
  gfx_videoFlushVideoProvider(0);
  gfx_videoSetVideoProviderPosition(0, appControlInfo.ipInfo.lVODSeekToSec);
  printf("appControlInfo.ipInfo.lVODSeekToSec is %d\n", appControlInfo.ipInfo.lVODSeekToSec.load());
  usleep(500 * 1000);
  gfx_videoSetupTrickMode(0, 1, kSpeedNormal, 0);
  ip.reSeek = false;
}

// The mutex is the one under which the reader detaches ip.stream before destroying it, so the
// stream cannot vanish during the tests. No stream at all counts as gone, unlike in
// streamTimedOut.
bool streamGone() {
  std::lock_guard<std::mutex> lock(ip.streamMutex);
  return !ip.stream || stream_timeout(ip.stream) || !stream_connect(ip.stream);
}

bool streamTimedOut() {
  std::lock_guard<std::mutex> lock(ip.streamMutex);
  return ip.stream && stream_timeout(ip.stream);
}

bool interleaved() {
  std::lock_guard<std::mutex> lock(ip.streamMutex);
  return appControlInfo.streamType == 11 && ip.stream && ip.stream->read == rtsp_readTcp;
}

// Waits until the first eighth of the ring is filled, or the data end.
void preBuffer() {
  // With 64 chunks the mark is chunk 8; with fewer than eight it is chunk 0.
  const IpChunk& mark = ip.inputBuffer[ip.ringCount / 8];
  while (ip.keepFeeding && !ip_chunkFilled(mark)) {
    if (ip.readerDone) {
      // What the ring holds is all there is: it is fed before the end is reported.
      printf("1 read buffer is empty and end of file\n");
      return;
    }
    // Only the wait ends here: the caller goes on to feed whatever chunks are filled.
    if (streamGone()) {
      printf("ip_feed - stream_timeout or disconnect,read_endOfFile =%d\n", appControlInfo.ipInfo.read_endOfFile.load());
      return;
    }
    usleep(30);
  }
}

void releasePreRollWhenFull() {
  MediaInfo& m = appControlInfo.mediaInfo;
  if (!m.preRoll || m.preRollReached) return;
  unsigned vSize = 0, vFill = 0, aSize = 0, aFill = 0;
  gfx_videoGetVideoProviderBufferOccupancy(0, &vSize, &vFill, &aSize, &aFill);
  // The division truncates, so 959 of 1,000 bytes gives 95 and does not pass the 95 threshold. A
  // size of zero counts as empty. With preRollStrict only that upper threshold can release the
  // pre-roll.
  const unsigned v = vSize ? vFill * 100 / vSize : 0;
  const unsigned a = aSize ? aFill * 100 / aSize : 0;
  IPLOG("Buffers at V %u%% (%d/%d bytes), A %u%% (%d/%d bytes)\n", v, vFill,
              vSize, a, aFill, aSize);
  if (v > 95 || a > 95) {
    IPLOG("%s buffer at threshold 2 so starting\n", v > 95 ? "Video" : "Audio");
    ip_prerollRelease();
  } else if (!m.preRollStrict && v > 50 && a > 50) {
    IPLOG("Both buffers at threshold 1 so starting\n");
    ip_prerollRelease();
  }
}

// read_endOfFile goes from 1 (the reader has ended) through 2 (input flushed and closed) to 3
// (reported). At 3 neither end branch of step() runs again, though the thread keeps looping until
// keepFeeding falls.
void reportEnd() {
  appControlInfo.endOfStreamReported = 1;
  appControlInfo.ipInfo.read_endOfFile = 3;
}

// Owns the device descriptor and the parser. The parser's writer captures this object's address,
// so a Feeder must stay where it was constructed.
class Feeder {
 public:
  Feeder() : m_parser([this](const uint8_t* d, size_t n) { return write(d, n); }) {
    m_parser.onOutput = [] {
      if (appControlInfo.osdMessageShown == 1) {
        _zel_clearn_buffering_osd();
        appControlInfo.osdMessageShown = 0;
      }
    };
  }
  ~Feeder() { closeDevice(); }

  bool open() {
    m_fd = platform::mediaDeviceOpen(ip.feedDevice, O_WRONLY);
    printf("open device\n");
    IPLOG("ip_feed started (keepFeeding=%d) outputFile=%d (%s)\n",
                ip.keepFeeding ? 1 : 0, m_fd, ip.feedDevice.c_str());
    const auto format = g_nxpIpFile_type == 2 ? IpFeedParser::Format::Asf : IpFeedParser::Format::Ts;
    m_parser.reset(format, interleaved());
    if (m_fd < 0) {
      printf("Error opening output file %s\n", ip.feedDevice.c_str());
      return false;
    }
    printf("run ip_feed\n");
    return true;
  }

  void run() {
    while (ip.keepFeeding) {
      preBuffer();
      ip.feedIndex = ip.firstChunk;
      releasePreRollWhenFull();
      while (ip.keepFeeding) step();
    }
  }

 private:
  long write(const uint8_t* d, size_t n) {
    // Zero tells the parser to give up, which covers a device already closed.
    if (m_fd < 0) return 0;
    return static_cast<long>(platform::mediaDeviceWrite(m_fd, d, n));
  }

  void closeDevice() {
    if (m_fd >= 0) platform::mediaDeviceClose(m_fd);
    m_fd = -1;
  }

  void step() {
    IpChunk& chunk = ip.inputBuffer[ip.feedIndex];
    if (ip_chunkFilled(chunk)) {
      // A lost sync only reports the end; the chunk is still released below, as is one whose
      // parsing stopped early because keepFeeding fell.
      if (m_parser.parse(chunk.data, static_cast<size_t>(chunk.length), ip.keepFeeding) == IpFeedParser::Result::SyncLost)
        reportEnd();
      // The length is cleared before the flag: once the chunk is marked empty the reader may fill
      // it and set a new length.
      chunk.length = 0;
      ip_setChunkFilled(chunk, 0);
      ip.feedIndex = (ip.feedIndex + 1) % ip.ringCount;
      return;
    }
    IpInfo& info = appControlInfo.ipInfo;
    // The chunk is tested again because the reader marks its last chunk filled before it sets
    // readerDone. That chunk may have arrived after the first test, and without the second one it
    // would be left unfed.
    if (ip.readerDone && info.read_endOfFile == 1 && !ip_chunkFilled(chunk)) {
      // The end of the data: everything received reaches the decoder, whose
      // input then closes, so that it plays out and reports its end.
      m_parser.flush();
      closeDevice();
      info.read_endOfFile = 2;
      printf("2 read buffer is empty and end of file\n");
      // After a timeout the end is reported at once, without waiting for the decoder to finish.
      if (streamTimedOut()) reportEnd();
    } else if (info.read_endOfFile == 2) {
      DFBVideoProviderStatus status{};
      if (gfx_videoGetVideoProviderStatus(0, &status) == DFB_OK && status == DVSTATE_FINISHED) {
        printf("status is DVSTATE_FINISHED\n");
        reportEnd();
      }
    }
    usleep(300);
  }

  IpFeedParser m_parser;
  int m_fd = -1;
};

}  // namespace

void ip_feed() {
  tvHostApp_threadRename("IPFeed");
  if (ip.reSeek) reposition();
  Feeder feeder;
  if (feeder.open()) feeder.run();
  printf("Leave IP Feeder\n");
}

// An earlier feeder must have been taken out by ip_joinFeeder first: assigning to a std::thread
// that is still joinable terminates the process.
void ip_startFeeder() {
  std::lock_guard<std::mutex> lock(ip.feederMutex);
  ip.feederThread = std::thread(ip_feed);
}

// Moves the thread out under the lock and joins it outside, so the mutex is free during the wait
// and only one caller can join. It does not stop the feeder: unless keepFeeding is or becomes
// false, the join does not return.
bool ip_joinFeeder(const char* message) {
  std::thread feeder;
  {
    std::lock_guard<std::mutex> lock(ip.feederMutex);
    feeder = std::move(ip.feederThread);
  }
  if (!feeder.joinable()) return false;
  IPLOG("Joining ip.feederThread.....\n");
  printf("%s\n", message);
  feeder.join();
  return true;
}
