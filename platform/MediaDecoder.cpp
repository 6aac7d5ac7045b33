#include "platform/MediaDecoder.h"

#include <sys/ioctl.h>

#include <fcntl.h>
#include <linux/dvb/dmx.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "platform/BoxRoot.h"
#include "platform/CaptureStore.h"
#include "platform/LogWriter.h"
#include "platform/VideoDecodeTap.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kPacket = 188;
constexpr uint8_t kSync = 0x47;
constexpr double kPcrHz = 27000000.0;
constexpr int64_t kPcrWrap = (int64_t{1} << 33) * 300;
// A PCR step beyond this (or backwards) starts a new time base.
constexpr double kMaxPcrStep = 5.0;

enum class Kind { Demux, Dvr, Asf, Real };

struct Handle {
  Kind kind;
  std::string name;
  int capture = -1;
  uint64_t bytes = 0;
  // Transport-stream state of a dvr sink.
  uint8_t carry[kPacket];
  size_t carried = 0;
  bool inSync = true;
  // PES filter of a demux handle.
  int pesType = -1;
  Handle() = default;
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    closeCaptureFile(capture);
  }
};

struct Checkpoint {
  double streamTime;
  uint64_t bytes;
};

struct Decoder {
  std::mutex mutex;
  std::condition_variable changed;
  std::map<int, std::shared_ptr<Handle>> handles;
  int nextHandle = 1;
  bool pacing = getenv("QJNBOX_PACING") == nullptr || std::strcmp(getenv("QJNBOX_PACING"), "0") != 0;
  // Play clock.
  bool paused = false;
  bool clockRunning = false;
  Clock::time_point clockStart;
  Clock::time_point pauseStart;
  double streamOffset = 0;
  int64_t pcrBase = -1;
  int64_t lastPcr = -1;
  double lastStreamTime = 0;
  std::deque<Checkpoint> checkpoints;
  uint64_t consumed = 0;
  uint64_t bytesWritten = 0;
  bool hadData = false;
  unsigned syncErrors = 0;
};

Decoder& decoder() {
  static Decoder d;
  return d;
}

void logLine(const std::string& line) { appendLogLine(kDemuxLog, line); }

// Seconds the play clock has run (stopped while paused).
double playClock(const Decoder& d, Clock::time_point now) {
  if (!d.clockRunning) return 0;
  const Clock::time_point end = d.paused ? d.pauseStart : now;
  return std::chrono::duration<double>(end - d.clockStart).count();
}

void advanceConsumed(Decoder& d, double clock) {
  while (!d.checkpoints.empty() && d.checkpoints.front().streamTime <= clock) {
    d.consumed = d.checkpoints.front().bytes;
    d.checkpoints.pop_front();
  }
  // Past the last PCR everything written has been played.
  if (d.checkpoints.empty() && d.clockRunning && clock >= d.lastStreamTime) d.consumed = d.bytesWritten;
}

// A new time base begins at `pcr`, right after what was written before. Each
// stream is paced from its own start: a play clock that ran on past the last
// data while nothing came (a picture shown between two clips) is taken back
// to it, else that idle time would let the new stream in at once.
void startTimeBase(Decoder& d, int64_t pcr) {
  d.pcrBase = pcr;
  d.streamOffset = d.lastStreamTime;
  if (!d.clockRunning) return;
  const double idle = playClock(d, Clock::now()) - d.lastStreamTime;
  if (idle > 0) d.clockStart += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(idle));
}

void notePcr(Decoder& d, int64_t pcr, uint64_t bytesSoFar) {
  if (d.pcrBase < 0) {
    startTimeBase(d, pcr);
  } else {
    int64_t step = pcr - d.lastPcr;
    if (step < 0 && -step > kPcrWrap / 2) step += kPcrWrap;
    if (step < 0 || step / kPcrHz > kMaxPcrStep) startTimeBase(d, pcr);
  }
  int64_t delta = pcr - d.pcrBase;
  if (delta < 0) delta += kPcrWrap;
  d.lastPcr = pcr;
  d.lastStreamTime = d.streamOffset + static_cast<double>(delta) / kPcrHz;
  if (!d.clockRunning) {
    d.clockRunning = true;
    d.clockStart = Clock::now() - std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(d.lastStreamTime));
    if (d.paused) d.pauseStart = Clock::now();
  }
  if (d.pacing) d.checkpoints.push_back({d.lastStreamTime, bytesSoFar});
}

// Blocks while the data up to the last PCR runs too far ahead of the play
// clock, or while the consumer is paused.
void pace(Decoder& d, std::unique_lock<std::mutex>& lock) {
  for (;;) {
    if (!d.pacing || !d.clockRunning) return;
    const Clock::time_point now = Clock::now();
    const double clock = playClock(d, now);
    advanceConsumed(d, clock);
    const double ahead = d.lastStreamTime - clock - kLeadSeconds;
    if (ahead <= 0 && !d.paused) return;
    const double wait = d.paused ? 0.1 : std::min(ahead, 0.1);
    d.changed.wait_for(lock, std::chrono::duration<double>(wait));
  }
}

int64_t readPcr(const uint8_t* p) {
  if (!(p[3] & 0x20) || p[4] < 7 || !(p[5] & 0x10)) return -1;
  const int64_t base = (int64_t{p[6]} << 25) | (int64_t{p[7]} << 17) | (int64_t{p[8]} << 9) |
                       (int64_t{p[9]} << 1) | (p[10] >> 7);
  const int64_t ext = ((p[10] & 1) << 8) | p[11];
  return base * 300 + ext;
}

// Checks and times whole packets; a byte that should start a packet but is
// not 0x47 loses sync, and the search for the next 0x47 begins there.
void takeTransportStream(Decoder& d, Handle& h, const uint8_t* data, size_t size,
                         std::unique_lock<std::mutex>& lock) {
  size_t i = 0;
  auto packet = [&](const uint8_t* p) {
    const int64_t pcr = readPcr(p);
    if (pcr >= 0) {
      notePcr(d, pcr, d.bytesWritten + i);
      pace(d, lock);
    }
  };
  while (i < size) {
    if (h.carried > 0) {
      const size_t take = std::min(kPacket - h.carried, size - i);
      std::memcpy(h.carry + h.carried, data + i, take);
      h.carried += take;
      i += take;
      if (h.carried == kPacket) {
        h.carried = 0;
        packet(h.carry);
      }
      continue;
    }
    if (data[i] != kSync) {
      if (h.inSync) {
        h.inSync = false;
        ++d.syncErrors;
        logLine(baseName(h.name) + " sync lost at byte " + std::to_string(h.bytes + i));
      }
      ++i;
      continue;
    }
    if (!h.inSync) {
      h.inSync = true;
      logLine(baseName(h.name) + " sync found at byte " + std::to_string(h.bytes + i));
    }
    if (size - i < kPacket) {
      std::memcpy(h.carry, data + i, size - i);
      h.carried = size - i;
      i = size;
      break;
    }
    packet(data + i);
    i += kPacket;
  }
}

bool isSink(Kind k) { return k != Kind::Demux; }

const char* pesName(int type) {
  switch (type) {
    case DMX_PES_VIDEO0: return "video";
    case DMX_PES_AUDIO0: return "audio";
    case DMX_PES_PCR0: return "pcr";
    default: return "other";
  }
}

}  // namespace

int mediaDeviceOpen(const std::string& boxPath, int flags) {
  Kind kind;
  if (boxPath == kDemuxDevice) kind = Kind::Demux;
  else if (boxPath == kDvrDevice) kind = Kind::Dvr;
  else if (boxPath == kAsfDevice) kind = Kind::Asf;
  else if (boxPath == kRealDevice) kind = Kind::Real;
  else {
    errno = ENOENT;
    return -1;
  }
  Decoder& d = decoder();
  std::lock_guard<std::mutex> lock(d.mutex);
  auto h = std::make_shared<Handle>();
  h->kind = kind;
  h->name = boxPath;
  if (isSink(kind)) {
    h->capture = openCaptureFile(boxPath);
    if (h->capture < 0) return -1;
  }
  // A new input: its first PCR starts a time base of its own.
  if (kind == Kind::Dvr) d.pcrBase = -1;
  const int id = d.nextHandle++;
  d.handles.emplace(id, h);
  logLine(baseName(boxPath) + " open " + std::to_string(id) + " flags " + std::to_string(flags));
  return id;
}

int mediaDeviceIoctl(int id, unsigned long request, const void* arg) {
  Decoder& d = decoder();
  std::lock_guard<std::mutex> lock(d.mutex);
  auto it = d.handles.find(id);
  if (it == d.handles.end()) {
    errno = EBADF;
    return -1;
  }
  Handle& h = *it->second;
  const std::string name = baseName(h.name);
  if (request == DMX_SET_PES_FILTER && h.kind == Kind::Demux && arg) {
    const auto* p = static_cast<const dmx_pes_filter_params*>(arg);
    h.pesType = p->pes_type;
    logLine(name + " DMX_SET_PES_FILTER pid " + std::to_string(p->pid) + " input " + std::to_string(p->input) +
            " output " + std::to_string(p->output) + " " + pesName(p->pes_type) + " flags " +
            std::to_string(p->flags));
    return 0;
  }
  if (request == DMX_START || request == DMX_STOP) {
    logLine(name + (request == DMX_START ? " DMX_START" : " DMX_STOP"));
    return 0;
  }
  if (request == DMX_SET_TS_TYPE && arg) {
    logLine(name + " DMX_SET_TS_TYPE " + std::to_string(*static_cast<const int*>(arg)));
    return 0;
  }
  errno = EINVAL;
  return -1;
}

ssize_t mediaDeviceWrite(int id, const void* data, size_t size) {
  Decoder& d = decoder();
  std::unique_lock<std::mutex> lock(d.mutex);
  auto it = d.handles.find(id);
  if (it == d.handles.end() || !isSink(it->second->kind) || (!data && size > 0)) {
    errno = it == d.handles.end() ? EBADF : EINVAL;
    return -1;
  }
  // Held here, so a close by another thread while this write waits cannot
  // pull the handle or its capture file away.
  const std::shared_ptr<Handle> h = it->second;
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (h->kind == Kind::Dvr) takeTransportStream(d, *h, bytes, size, lock);
  const int capture = h->capture;
  h->bytes += size;
  d.bytesWritten += size;
  d.hadData = d.hadData || size > 0;
  lock.unlock();
  // The picture side's copy first: once the capture holds the bytes, this
  // write has nothing left to do.
  if (h->kind == Kind::Dvr) videoTapFeed(bytes, size);
  captureWillGrow(size);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(capture, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    done += static_cast<size_t>(n);
  }
  d.changed.notify_all();
  return static_cast<ssize_t>(size);
}

int mediaDeviceClose(int id) {
  Decoder& d = decoder();
  std::lock_guard<std::mutex> lock(d.mutex);
  auto it = d.handles.find(id);
  if (it == d.handles.end()) {
    errno = EBADF;
    return -1;
  }
  const Handle& h = *it->second;
  logLine(baseName(h.name) + " close " + std::to_string(id) + (isSink(h.kind) ? " bytes " + std::to_string(h.bytes) : ""));
  d.handles.erase(it);
  d.changed.notify_all();
  return 0;
}

namespace {

// Brings what was played up to the play clock (the lock held); the clock.
double catchUp(Decoder& d) {
  const double clock = d.pacing ? playClock(d, Clock::now()) : d.lastStreamTime;
  advanceConsumed(d, clock);
  return clock;
}

// Bytes written but not yet played (after catchUp). A stream with no PCR
// (ASF, RealMedia) is played as it arrives.
uint64_t bufferedBytes(const Decoder& d) { return d.pacing && d.clockRunning ? d.bytesWritten - d.consumed : 0; }

bool anySinkOpen(const Decoder& d) {
  return std::any_of(d.handles.begin(), d.handles.end(), [](const auto& entry) { return isSink(entry.second->kind); });
}

}  // namespace

DecoderStatus decoderStatus() {
  Decoder& d = decoder();
  std::lock_guard<std::mutex> lock(d.mutex);
  DecoderStatus s;
  const double clock = catchUp(d);
  s.bytesWritten = d.bytesWritten;
  s.bytesBuffered = bufferedBytes(d);
  s.streamSeconds = std::min(clock, d.lastStreamTime);
  s.writtenSeconds = d.lastStreamTime;
  s.hadData = d.hadData;
  s.syncErrors = d.syncErrors;
  s.sinkOpen = anySinkOpen(d);
  for (const auto& [id, h] : d.handles) {
    if (h->pesType == DMX_PES_VIDEO0) s.videoFilter = true;
    if (h->pesType == DMX_PES_AUDIO0) s.audioFilter = true;
  }
  return s;
}

void decoderSetPaused(bool paused) {
  Decoder& d = decoder();
  {
    std::lock_guard<std::mutex> lock(d.mutex);
    if (paused == d.paused) return;
    const Clock::time_point now = Clock::now();
    if (paused) {
      d.pauseStart = now;
    } else if (d.clockRunning) {
      d.clockStart += now - d.pauseStart;
    }
    d.paused = paused;
  }
  d.changed.notify_all();
}

void decoderReset() {
  Decoder& d = decoder();
  {
    std::lock_guard<std::mutex> lock(d.mutex);
    d.clockRunning = false;
    d.paused = false;
    d.streamOffset = 0;
    d.pcrBase = -1;
    d.lastPcr = -1;
    d.lastStreamTime = 0;
    d.checkpoints.clear();
    d.consumed = 0;
    d.bytesWritten = 0;
    d.hadData = false;
    d.syncErrors = 0;
  }
  videoTapNewStream();
  d.changed.notify_all();
}

void decoderBeginPlay() {
  Decoder& d = decoder();
  std::lock_guard<std::mutex> lock(d.mutex);
  catchUp(d);
  if (!anySinkOpen(d) && bufferedBytes(d) == 0) d.hadData = false;
}

void setDecoderPacing(bool on) {
  Decoder& d = decoder();
  {
    std::lock_guard<std::mutex> lock(d.mutex);
    d.pacing = on;
    if (!on) d.checkpoints.clear();
  }
  d.changed.notify_all();
}

}  // namespace platform
