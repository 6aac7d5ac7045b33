// "StreamMonitor": the bit rate of an open stream for the OSD, and the end
// of a stream that stays silent for a whole window.
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/DebugPrint.h"
#include "player/core/OsdCalls.h"
#include "player/net/Stream.h"
#include "player/state/AppControlInfo.h"
#include "player/state/PlayerServices.h"

namespace {
// The 2000 ms tick is slept in 100 ms steps, so stream_stopMonitor waits for about one step rather
// than a whole tick.
constexpr int kTickMs = 2000;
constexpr int kStepMs = 100;

bool endsWithReportedEnd(int type) {
  return type == 2 || type == 3 || type == 6 || type == 7 || type == 9 || type == 10 || type == 11;
}

// Sleeps one tick in short steps; false once the monitor is told to stop.
bool sleepTick(Stream* s) {
  for (int ms = 0; ms < kTickMs; ms += kStepMs) {
    if (!s->monitor_running.load()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
  }
  return s->monitor_running.load();
}

// Compares the byte counter with its value at the previous evaluation; `window` counts ticks, so 3
// means 6 seconds and 5 means 10.
void evaluate(Stream* s, int window, int64_t& last) {
  if (s->data_sd <= 0 || s->paused.load() == 1) return;
  const int64_t now = s->bytes_received.load();
  if (now != last) {
    // With 3,000,000 new bytes in a window of 3 ticks, the time is 3 * 2000 / 1000 = 6 s and the
    // rate 24,000,000 / 6 >> 10 = 3906.
    _zel_set_bitrate(stream_bitrateKbit(now - last, window * kTickMs / 1000));
  } else if (appControlInfo.endOfStreamReported || appControlInfo.ipInfo.read_endOfFile == 0) {
    // Type 7 is left open through silence; other types lose connection_active, which the datagram
    // readers check.
    if (appControlInfo.streamType == 7) {
      printf("stream->monitor timeout continue\n");
    } else {
      s->connection_timeout = 1;
      s->connection_active = 0;
      printf("stream->monitor timeout @@@@@@@@@@@@@@@@@@@@@@\n");
    }
  } else {
    printf("wait player end ...read_endOfFile=%d\n", appControlInfo.ipInfo.read_endOfFile.load());
  }
  last = now;
}

void monitorLoop(Stream* s) {
  tvHostApp_threadRename("StreamMonitor");
  tmDbg_Print(tvHostApp_DbgUnit_stream, 0x10, "Stream Monitor opened\n");
  const int type = appControlInfo.streamType;
  const int window = type == 6 || type == 7 ? 5 : 3;
  int64_t last = s->bytes_received.load();
  int ticks = 0;
  while (sleepTick(s)) {
    // The stream type is read again on each tick, whereas the window length stays as chosen at the
    // start.
    if (endsWithReportedEnd(appControlInfo.streamType) && appControlInfo.endOfStreamReported) {
      printf("stream->monitor :: appControlInfo.endOfStreamReported \n");
      s->connection_active = 0;
      s->monitor_running = 0;
      break;
    }
    if (++ticks % window == 0) evaluate(s, window, last);
  }
  tmDbg_Print(tvHostApp_DbgUnit_stream, 0x20, "Stream Monitor closed\n");
}
}  // namespace

// The product is computed in 64 bits, and the shift divides by 1024, not 1000.
int stream_bitrateKbit(int64_t bytes, int seconds) {
  if (seconds <= 0) return 0;
  return static_cast<int>((bytes * 8 / seconds) >> 10);
}

void stream_startMonitor(Stream* s) {
  // Must be set before the thread exists, or its first check in sleepTick could end the loop at
  // once. An earlier monitor must already be joined, because assigning to a joinable std::thread
  // terminates the program.
  s->monitor_running = 1;
  s->monitor = std::thread(monitorLoop, s);
}

void stream_stopMonitor(Stream* s) {
  s->monitor_running = 0;
  // A second stop finds nothing joinable and returns. The monitor thread must not call this, as it
  // would join itself.
  if (s->monitor.joinable()) s->monitor.join();
}
