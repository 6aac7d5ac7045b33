/*
 * Serves video providers as tables of functions, backed either by the simulated decoder or, for a
 * plain file, by a clock that only counts playing time. createVideoProvider() makes one, PlayTo
 * starts its worker thread, and the worker polls the progress and turns it into events. post()
 * passes an event to the queues behind the client's event buffers if its type is enabled. The
 * worker and the client's calls share the provider's mutex: post() and atEnd() take it themselves,
 * and stopWorker() waits for a thread that takes it, so none of them may be called with it held.
 */
#include "platform/VideoProvider.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/BoxRoot.h"
#include "platform/LogWriter.h"
#include "platform/MediaDecoder.h"
#include "platform/VideoDecodeTap.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrameRate = 25.0;
// 90000 / 25 = 3600.
constexpr int kPtsStep = 3600;  // 90 kHz units per frame at 25 frames a second
constexpr unsigned kVideoBufferSize = 2 * 1024 * 1024;
constexpr unsigned kAudioBufferSize = 256 * 1024;
// A file named directly is played at this byte rate when its own is unknown.
constexpr double kFileByteRate = 500000.0;

void logLine(const std::string& line) { appendLogLine(kProviderLog, line); }

// ---- event buffers ----

struct EventQueue {
  std::mutex mutex;
  std::condition_variable arrived;
  std::deque<DFBVideoProviderEvent> events;
  void post(const DFBVideoProviderEvent& e) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      events.push_back(e);
    }
    arrived.notify_all();
  }
};

// `iface` must stay the first member: the client holds a pointer to it, and the functions below
// cast that pointer back to the whole object. The queue is shared with the provider, so buffer and
// provider can be released in either order.
struct BufferImpl {
  VideoEventBuffer iface;
  std::shared_ptr<EventQueue> queue;
};

EventQueue& queueOf(VideoEventBuffer* b) { return *reinterpret_cast<BufferImpl*>(b)->queue; }

DFBResult bufferRelease(VideoEventBuffer* b) {
  delete reinterpret_cast<BufferImpl*>(b);
  return DFB_OK;
}

// Returns at once when an event is already queued, and leaves it there for bufferGetEvent() to
// take.
DFBResult bufferWait(VideoEventBuffer* b, unsigned seconds, unsigned ms) {
  EventQueue& q = queueOf(b);
  std::unique_lock<std::mutex> lock(q.mutex);
  const bool got = q.arrived.wait_for(lock, std::chrono::seconds(seconds) + std::chrono::milliseconds(ms),
                                      [&] { return !q.events.empty(); });
  return got ? DFB_OK : DFB_TIMEOUT;
}

DFBResult bufferHasEvent(VideoEventBuffer* b) {
  EventQueue& q = queueOf(b);
  std::lock_guard<std::mutex> lock(q.mutex);
  return q.events.empty() ? DFB_BUFFEREMPTY : DFB_OK;
}

DFBResult bufferGetEvent(VideoEventBuffer* b, DFBEvent* event) {
  if (!event) return DFB_INVARG;
  EventQueue& q = queueOf(b);
  std::lock_guard<std::mutex> lock(q.mutex);
  if (q.events.empty()) return DFB_BUFFEREMPTY;
  // Cleared first because a DFBEvent has room for other kinds of event too, and the copy may fill
  // only part of it.
  std::memset(event, 0, sizeof *event);
  event->videoprovider = q.events.front();
  q.events.pop_front();
  return DFB_OK;
}

// ---- providers ----

enum class Source { Decoder, File };

// As with BufferImpl, `iface` has to come first for impl() to work. Position is `seekBase` plus
// the seconds played since; `decoderBase` serves the decoder source, while `clockPlayed` and
// `runStart` serve files.
struct ProviderImpl {
  VideoProvider iface;
  std::string name;
  Source source = Source::Decoder;
  double fileLength = 0;
  std::mutex mutex;
  std::vector<std::shared_ptr<EventQueue>> queues;
  unsigned enabled = 0;
  VideoProviderAttributes attributes{};
  VideoStreamAttributes streamAttributes{};
  DFBVideoProviderAudioUnits audioUnits = DVAUDIOUNIT_ALL;
  DFBBufferThresholds thresholds{};
  int audioDelay = 0;
  double speed = 1.0;
  double seekBase = 0;       // position at the start of the current clock run
  double decoderBase = 0;    // the decoder's stream time at the last SeekTo
  double clockPlayed = 0;    // a file's played seconds before the current run
  Clock::time_point runStart;
  bool playing = false;
  bool finished = false;
  std::thread worker;
  std::atomic<bool> stopWorker{false};
};

ProviderImpl* impl(VideoProvider* p) { return reinterpret_cast<ProviderImpl*>(p); }

// Guards g_live, the providers that injectVideoProviderEvent() reaches. It is taken before a
// provider's own mutex, so code holding a provider's mutex must not take this one.
std::mutex g_liveMutex;
std::set<ProviderImpl*> g_live;


// Events of a type not enabled are dropped, not kept for later. The queue list is copied under the
// lock and filled after it is let go, so no queue's mutex is taken while the provider's is held. A
// null `data` sends four zeros.
void post(ProviderImpl* p, unsigned type, int dataType, const unsigned data[4]) {
  std::vector<std::shared_ptr<EventQueue>> queues;
  {
    std::lock_guard<std::mutex> lock(p->mutex);
    if (!(p->enabled & type)) return;
    queues = p->queues;
  }
  DFBVideoProviderEvent e{};
  e.clazz = DFEC_VIDEOPROVIDER;
  setVideoEventType(e, type);
  e.data_type = static_cast<DFBVideoProviderEventDataSubType>(dataType);
  for (int i = 0; i < 4; ++i) e.data[i] = data ? static_cast<int>(data[i]) : 0;
  for (auto& q : queues) q->post(e);
}

void postBoth(ProviderImpl* p, unsigned type, int caps) {
  if (caps & DVSCAPS_VIDEO) post(p, type, DVPEDST_VIDEO, nullptr);
  if (caps & DVSCAPS_AUDIO) post(p, type, DVPEDST_AUDIO, nullptr);
}

// With neither filter set the decoder cannot tell the streams apart, so both are reported, as for
// a file.
int streamCaps(ProviderImpl* p) {
  if (p->source == Source::File) return DVSCAPS_VIDEO | DVSCAPS_AUDIO;
  const DecoderStatus s = decoderStatus();
  if (!s.videoFilter && !s.audioFilter) return DVSCAPS_VIDEO | DVSCAPS_AUDIO;
  return (s.videoFilter ? DVSCAPS_VIDEO : 0) | (s.audioFilter ? DVSCAPS_AUDIO : 0);
}

// Stream seconds played (without the seek base).
double played(ProviderImpl* p) {
  if (p->source == Source::Decoder) return decoderStatus().streamSeconds - p->decoderBase;
  double run = 0;
  if (p->playing && p->speed > 0) run = std::chrono::duration<double>(Clock::now() - p->runStart).count() * p->speed;
  return p->clockPlayed + run;
}

double position(ProviderImpl* p) { return p->seekBase + played(p); }

// Takes the inject file whole (renamed first, so one provider gets it) and
// raises its events.
void takeInjectFile(ProviderImpl* p) {
  const std::string path = resolvePath(kProviderInjectFile);
  const std::string taken = path + ".taken";
  // Fails when there is no inject file, which is the usual case on a poll.
  if (::rename(path.c_str(), taken.c_str()) != 0) return;
  std::ifstream in(taken);
  for (std::string line; std::getline(in, line);) {
    unsigned type = 0;
    int dataType = 0;
    if (parseInjectLine(line, &type, &dataType)) {
      logLine(p->name + " injected " + line);
      post(p, type, dataType, nullptr);
    }
  }
  ::unlink(taken.c_str());
}

bool atEnd(ProviderImpl* p) {
  std::lock_guard<std::mutex> lock(p->mutex);
  return position(p) >= p->fileLength;
}

// Runs from PlayTo until stopWorker() or, for a file, until its end. It polls every 20 ms and
// posts STREAMCHANGE and STARTED once, before any frame event; a decoder source waits for its
// first data before that.
void workerLoop(ProviderImpl* p) {
  bool started = false;
  bool exhausted = false;
  double lastFrameTime = 0;
  unsigned pts = 0;
  while (!p->stopWorker) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    double now;
    bool paused;
    {
      // Time and pause state are read under one lock, so that a SetSpeed cannot fall between them.
      std::lock_guard<std::mutex> lock(p->mutex);
      now = played(p);
      paused = p->speed == 0;
    }
    const DecoderStatus s = p->source == Source::Decoder ? decoderStatus() : DecoderStatus{};
    const bool hasData = p->source == Source::File || s.hadData;
    // The player may set its audio filter after the provider started: the
    // streams are the ones the decoder has now.
    const int caps = streamCaps(p);
    if (!started && hasData) {
      started = true;
      post(p, DVPET_STREAMCHANGE, DVPEDST_VIDEO, nullptr);
      postBoth(p, DVPET_STARTED, caps);
    }
    // While paused nothing is posted and an inject file stays where it is until play goes on.
    if (!started || paused) continue;
    takeInjectFile(p);
    // One event for each frame time passed, so a late poll catches up. If 0.1 s have been played
    // at the first look, two frames are posted, with pts 3600 and 7200, and the remaining 0.02 s
    // count towards the next.
    while (now - lastFrameTime >= 1.0 / kFrameRate) {
      lastFrameTime += 1.0 / kFrameRate;
      pts += kPtsStep;
      const unsigned data[4] = {0, pts, 0, 4};
      if (caps & DVSCAPS_VIDEO) post(p, DVPET_FRAMEDISPLAYED, DVPEDST_VIDEO, data);
    }
    if (p->source == Source::Decoder) {
      // Dry means that the sink is closed and nothing is left in the buffer; an empty buffer with
      // the sink open is only a wait for data. `exhausted` limits the event to one for each dry
      // spell and is reset when data or an open sink returns.
      const bool dry = !s.sinkOpen && s.bytesBuffered == 0;
      if (dry && !exhausted) {
        exhausted = true;
        postBoth(p, DVPET_DATAEXHAUSTED, caps);
      } else if (!dry) {
        exhausted = false;
      }
    } else if (atEnd(p)) {
      bool first;
      {
        // The lock ends before postBoth(), which takes the same mutex.
        std::lock_guard<std::mutex> lock(p->mutex);
        first = !p->finished;
        p->finished = true;
      }
      if (first) {
        logLine(p->name + " end of stream");
        postBoth(p, DVPET_STOPPED, caps);
      }
      // The thread ends by itself here but still has to be joined, which the next stopWorker()
      // does.
      return;
    }
  }
}

// Does nothing to the thread when none was started. The flag is lowered again after the join so
// that the next PlayTo's worker does not stop at once.
void stopWorker(ProviderImpl* p) {
  p->stopWorker = true;
  if (p->worker.joinable()) p->worker.join();
  p->stopWorker = false;
}

DFBResult pRelease(VideoProvider* thiz) {
  ProviderImpl* p = impl(thiz);
  logLine(p->name + " Release");
  // The order matters: the worker uses `p` until it is joined, and injectVideoProviderEvent() can
  // reach `p` until it leaves g_live. Only then may it be deleted.
  stopWorker(p);
  {
    std::lock_guard<std::mutex> lock(g_liveMutex);
    g_live.erase(p);
  }
  delete p;
  return DFB_OK;
}

DFBResult pGetCapabilities(VideoProvider*, DFBVideoProviderCapabilities* caps) {
  if (!caps) return DFB_INVARG;
  *caps = static_cast<DFBVideoProviderCapabilities>(DVCAPS_BASIC | DVCAPS_SEEK | DVCAPS_SPEED);
  return DFB_OK;
}

// A fixed answer: a 720 x 576 picture, whatever the source holds.
DFBResult pGetSurfaceDescription(VideoProvider*, DFBSurfaceDescription* desc) {
  if (!desc) return DFB_INVARG;
  *desc = DFBSurfaceDescription{};
  desc->flags = static_cast<DFBSurfaceDescriptionFlags>(DSDESC_WIDTH | DSDESC_HEIGHT | DSDESC_PIXELFORMAT);
  desc->width = 720;
  desc->height = 576;
  desc->pixelformat = DSPF_UYVY;
  return DFB_OK;
}

DFBResult pGetStreamDescription(VideoProvider* thiz, DFBStreamDescription* desc) {
  if (!desc) return DFB_INVARG;
  ProviderImpl* p = impl(thiz);
  *desc = DFBStreamDescription{};
  // Only the capabilities and the title depend on the provider; the encodings, sizes and rates are
  // fixed values, not read from the stream.
  desc->caps = static_cast<DFBStreamCapabilities>(streamCaps(p));
  std::snprintf(desc->video.encoding, sizeof desc->video.encoding, "%s", "MPEG2");
  desc->video.framerate = kFrameRate;
  desc->video.aspect = 16.0 / 9.0;
  desc->video.width = 720;
  desc->video.height = 576;
  std::snprintf(desc->audio.encoding, sizeof desc->audio.encoding, "%s", "MPEG1");
  desc->audio.samplerate = 48000;
  desc->audio.channels = 2;
  desc->audio.bitrate = 192000;
  std::snprintf(desc->title, sizeof desc->title, "%s", p->name.c_str());
  return DFB_OK;
}

DFBResult pGetAttributes(VideoProvider* thiz, VideoProviderAttributes* attr) {
  if (!attr) return DFB_INVARG;
  ProviderImpl* p = impl(thiz);
  std::lock_guard<std::mutex> lock(p->mutex);
  *attr = p->attributes;
  return DFB_OK;
}

// The rectangle is only logged and the frame callback is not called. For a decoder source the
// surface decides which video layer shows the picture.
DFBResult pPlayTo(VideoProvider* thiz, IDirectFBSurface* dest, const DFBRectangle* rect, DVFrameCallback, void*) {
  ProviderImpl* p = impl(thiz);
  if (p->source == Source::Decoder) videoTapShowOn(dest);
  logLine(p->name + " PlayTo" + (rect ? " " + std::to_string(rect->w) + "x" + std::to_string(rect->h) : ""));
  // An earlier worker must be joined before `worker` is assigned below: assigning to a std::thread
  // that is still joinable ends the program.
  stopWorker(p);
  {
    std::lock_guard<std::mutex> lock(p->mutex);
    p->playing = true;
    p->finished = false;
    p->runStart = Clock::now();
  }
  if (p->source == Source::Decoder) {
    decoderBeginPlay();
    // A speed of 0 set before PlayTo holds from the start.
    decoderSetPaused(p->speed == 0);
  }
  p->worker = std::thread(workerLoop, p);
  return DFB_OK;
}

DFBResult pStop(VideoProvider* thiz) {
  ProviderImpl* p = impl(thiz);
  logLine(p->name + " Stop");
  stopWorker(p);
  std::lock_guard<std::mutex> lock(p->mutex);
  // The run is added up while `playing` is still true, because played() ignores the current run
  // once it is false. A second Stop therefore changes nothing.
  if (p->playing) p->clockPlayed = played(p);
  p->playing = false;
  // A pause does not outlast the play; PlayTo sets it again from the speed.
  if (p->source == Source::Decoder) decoderSetPaused(false);
  return DFB_OK;
}

DFBResult pFlush(VideoProvider* thiz, int mode) {
  logLine(impl(thiz)->name + " Flush " + std::to_string(mode));
  return DFB_OK;
}

DFBResult pGetStatus(VideoProvider* thiz, DFBVideoProviderStatus* status) {
  if (!status) return DFB_INVARG;
  ProviderImpl* p = impl(thiz);
  std::lock_guard<std::mutex> lock(p->mutex);
  *status = p->finished ? DVSTATE_FINISHED : (p->playing ? DVSTATE_PLAY : DVSTATE_STOP);
  return DFB_OK;
}

DFBResult pSeekTo(VideoProvider* thiz, double seconds) {
  ProviderImpl* p = impl(thiz);
  logLine(p->name + " SeekTo " + std::to_string(static_cast<long>(seconds)));
  if (seconds < 0) return DFB_INVARG;
  std::lock_guard<std::mutex> lock(p->mutex);
  // Only the bases move here, the decoder itself is not told. After SeekTo 60 at stream time 12,
  // `seekBase` is 60 and `decoderBase` 12, so at stream time 15 the position is 60 + 3 = 63.
  p->seekBase = seconds;
  p->clockPlayed = 0;
  p->runStart = Clock::now();
  if (p->source == Source::Decoder) p->decoderBase = decoderStatus().streamSeconds;
  return DFB_OK;
}

DFBResult pGetPos(VideoProvider* thiz, double* seconds) {
  if (!seconds) return DFB_INVARG;
  ProviderImpl* p = impl(thiz);
  std::lock_guard<std::mutex> lock(p->mutex);
  *seconds = position(p);
  // A file's clock runs on past its end, so the answer is held at the length.
  if (p->source == Source::File) *seconds = std::min(*seconds, p->fileLength);
  return DFB_OK;
}

DFBResult pGetLength(VideoProvider* thiz, double* seconds) {
  if (!seconds) return DFB_INVARG;
  ProviderImpl* p = impl(thiz);
  std::lock_guard<std::mutex> lock(p->mutex);
  // A file's length is fixed at creation, a decoder's grows with the data. With `seekBase` 60,
  // `decoderBase` 12 and 20 s written it is 68; the lower bound of 0 keeps it from falling below
  // the seek position.
  if (p->source == Source::File) {
    *seconds = p->fileLength;
  } else {
    // What the decoder has received so far.
    *seconds = p->seekBase + std::max(0.0, decoderStatus().writtenSeconds - p->decoderBase);
  }
  return DFB_OK;
}

// Fills the table's places that have no behaviour here, so a client calling one gets an error code
// rather than a jump through null.
DFBResult pUnused(VideoProvider*) { return DFB_UNIMPLEMENTED; }

DFBResult pSendEvent(VideoProvider* thiz, const DFBEvent* event) {
  if (!event) return DFB_INVARG;
  const DFBVideoProviderEvent& e = event->videoprovider;
  const unsigned data[4] = {static_cast<unsigned>(e.data[0]), static_cast<unsigned>(e.data[1]),
                            static_cast<unsigned>(e.data[2]), static_cast<unsigned>(e.data[3])};
  // Goes through the same filter as the worker's events, so the call returns DFB_OK even when the
  // type is not enabled and nothing is queued.
  post(impl(thiz), videoEventType(e), e.data_type, data);
  return DFB_OK;
}

DFBResult pSetSpeed(VideoProvider* thiz, double speed) {
  ProviderImpl* p = impl(thiz);
  logLine(p->name + " SetSpeed " + std::to_string(speed));
  if (speed < 0) return DFB_INVARG;
  std::lock_guard<std::mutex> lock(p->mutex);
  // The time played so far is counted at the old speed before the new one applies. After 3 s at
  // speed 2, `clockPlayed` becomes 6 and the new run starts from there; without this the 3 s would
  // be counted again at the new speed.
  if (p->playing) {
    p->clockPlayed = played(p);
    p->runStart = Clock::now();
  }
  p->speed = speed;
  // The decoder learns only whether it is paused; speeds above 0 are all the same to it.
  if (p->source == Source::Decoder) decoderSetPaused(speed == 0);
  return DFB_OK;
}

DFBResult pSetAttributes(VideoProvider* thiz, VideoProviderAttributes attr) {
  ProviderImpl* p = impl(thiz);
  logLine(p->name + " SetAttributes flags " + std::to_string(attr.words[6]));
  std::lock_guard<std::mutex> lock(p->mutex);
  p->attributes = attr;
  return DFB_OK;
}

DFBResult pSetStreamAttributes(VideoProvider* thiz, VideoStreamAttributes attr) {
  ProviderImpl* p = impl(thiz);
  // The strings come from the client and may fill their arrays, so they are ended here before the
  // log line reads them.
  attr.videoEncoding[sizeof attr.videoEncoding - 1] = '\0';
  attr.audioEncoding[sizeof attr.audioEncoding - 1] = '\0';
  logLine(p->name + " SetStreamAttributes " + std::to_string(attr.selection) + " " + attr.videoEncoding + " " +
          attr.audioEncoding + " " + std::to_string(attr.aacFormat));
  std::lock_guard<std::mutex> lock(p->mutex);
  p->streamAttributes = attr;
  return DFB_OK;
}

DFBResult pSetAudioOutputs(VideoProvider* thiz, const DFBVideoProviderAudioUnits* units) {
  if (!units) return DFB_INVARG;
  ProviderImpl* p = impl(thiz);
  logLine(p->name + " SetAudioOutputs " + std::to_string(*units));
  std::lock_guard<std::mutex> lock(p->mutex);
  p->audioUnits = *units;
  return DFB_OK;
}

DFBResult pGetAudioOutputs(VideoProvider* thiz, DFBVideoProviderAudioUnits* units) {
  if (!units) return DFB_INVARG;
  ProviderImpl* p = impl(thiz);
  std::lock_guard<std::mutex> lock(p->mutex);
  *units = p->audioUnits;
  return DFB_OK;
}

DFBResult pSetAudioDelay(VideoProvider* thiz, int delay) {
  ProviderImpl* p = impl(thiz);
  logLine(p->name + " SetAudioDelay " + std::to_string(delay));
  std::lock_guard<std::mutex> lock(p->mutex);
  p->audioDelay = delay;
  return DFB_OK;
}

// Every buffer gets a queue of its own, so each client sees all events. Releasing a buffer does
// not tell the provider, whose reference is then the last one; such queues are cleared out when
// the next buffer is made.
DFBResult pCreateEventBuffer(VideoProvider* thiz, VideoEventBuffer** buffer) {
  if (!buffer) return DFB_INVARG;
  ProviderImpl* p = impl(thiz);
  auto* b = new BufferImpl{};
  b->iface = VideoEventBuffer{bufferRelease, bufferWait, bufferHasEvent, bufferGetEvent};
  b->queue = std::make_shared<EventQueue>();
  {
    std::lock_guard<std::mutex> lock(p->mutex);
    // A buffer no one else holds any more is dropped.
    p->queues.erase(std::remove_if(p->queues.begin(), p->queues.end(),
                                   [](const std::shared_ptr<EventQueue>& q) { return q.use_count() == 1; }),
                    p->queues.end());
    p->queues.push_back(b->queue);
  }
  *buffer = &b->iface;
  return DFB_OK;
}

DFBResult pEnableEvents(VideoProvider* thiz, unsigned mask) {
  ProviderImpl* p = impl(thiz);
  logLine(p->name + " EnableEvents " + std::to_string(mask));
  std::lock_guard<std::mutex> lock(p->mutex);
  // Adds to the mask. A new provider starts with 0, so no event is delivered before the first
  // call.
  p->enabled |= mask;
  return DFB_OK;
}

DFBResult pDisableEvents(VideoProvider* thiz, unsigned mask) {
  ProviderImpl* p = impl(thiz);
  logLine(p->name + " DisableEvents " + std::to_string(mask));
  std::lock_guard<std::mutex> lock(p->mutex);
  p->enabled &= ~mask;
  return DFB_OK;
}

DFBResult pGetBufferOccupancy(VideoProvider* thiz, DFBBufferOccupancy* occupancy) {
  if (!occupancy) return DFB_INVARG;
  ProviderImpl* p = impl(thiz);
  *occupancy = DFBBufferOccupancy{};
  occupancy->valid = static_cast<DFBStreamCapabilities>(streamCaps(p));
  occupancy->video.buffer_size = kVideoBufferSize;
  occupancy->audio.buffer_size = kAudioBufferSize;
  // The decoder counts one total, which is split nine to one between video and audio and capped at
  // each buffer's size: 1000000 bytes show as 900000 and 100000. A file reports both levels as 0.
  if (p->source == Source::Decoder) {
    const uint64_t buffered = decoderStatus().bytesBuffered;
    occupancy->video.current_level = static_cast<unsigned>(std::min<uint64_t>(buffered * 9 / 10, kVideoBufferSize));
    occupancy->audio.current_level = static_cast<unsigned>(std::min<uint64_t>(buffered / 10, kAudioBufferSize));
  }
  return DFB_OK;
}

DFBResult pSetBufferThresholds(VideoProvider* thiz, DFBBufferThresholds thresholds) {
  ProviderImpl* p = impl(thiz);
  logLine(p->name + " SetBufferThresholds " + std::to_string(thresholds.video.maximum_time));
  std::lock_guard<std::mutex> lock(p->mutex);
  p->thresholds = thresholds;
  return DFB_OK;
}

DFBResult pGetBufferThresholds(VideoProvider* thiz, DFBBufferThresholds* thresholds) {
  if (!thresholds) return DFB_INVARG;
  ProviderImpl* p = impl(thiz);
  std::lock_guard<std::mutex> lock(p->mutex);
  *thresholds = p->thresholds;
  return DFB_OK;
}

bool isDecoderDevice(const std::string& name) {
  return name == kDemuxDevice || name == kAsfDevice || name == kRealDevice;
}

}  // namespace

// Takes lines such as "FRAMEDROPPED video"; further words are ignored. Unknown names, other
// streams and short lines return false and leave the outputs untouched.
bool parseInjectLine(const std::string& line, unsigned* type, int* dataType) {
  std::istringstream words(line);
  std::string name, stream;
  if (!(words >> name >> stream)) return false;
  static const struct {
    const char* name;
    unsigned type;
  } kTypes[] = {{"FRAMEDROPPED", DVPET_FRAMEDROPPED},
                {"FRAMEREPEATED", DVPET_FRAMEREPEATED},
                {"FATALERROR", DVPET_FATALERROR}};
  for (const auto& t : kTypes) {
    if (name != t.name) continue;
    if (stream != "video" && stream != "audio") return false;
    *type = t.type;
    *dataType = stream == "video" ? DVPEDST_VIDEO : DVPEDST_AUDIO;
    return true;
  }
  return false;
}

DFBResult createVideoProvider(const char* name, VideoProvider** provider) {
  if (!name || !provider) return DFB_INVARG;
  const std::string n = name;
  Source source = Source::Decoder;
  double length = 0;
  if (!isDecoderDevice(n)) {
    struct stat st;
    // Other names must be absolute box paths of existing regular files outside /dev/; anything
    // else is refused as unsupported.
    const bool mediaFile = !n.empty() && n[0] == '/' && n.compare(0, 5, "/dev/") != 0 &&
                           ::stat(resolvePath(n).c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (!mediaFile) {
      logLine(n + " not served");
      return DFB_UNSUPPORTED;
    }
    source = Source::File;
    // A file of 5000000 bytes is taken to last 10 s.
    length = static_cast<double>(st.st_size) / kFileByteRate;
  }
  auto* p = new ProviderImpl{};
  // The functions are matched to the table by position alone, so the order here must follow the
  // declaration of VideoProvider, pUnused places included.
  p->iface = VideoProvider{pRelease,        pGetCapabilities,    pGetSurfaceDescription, pGetStreamDescription,
                           pGetAttributes,  pPlayTo,             pStop,                  pFlush,
                           pGetStatus,      pSeekTo,             pGetPos,                pGetLength,
                           pUnused,         pUnused,             pSendEvent,             pUnused,
                           pSetSpeed,       pUnused,             pUnused,                pUnused,
                           pSetAttributes,  pSetStreamAttributes, pSetAudioOutputs,      pGetAudioOutputs,
                           pSetAudioDelay,  pCreateEventBuffer,  pUnused,                pEnableEvents,
                           pDisableEvents,  pUnused,             pGetBufferOccupancy,    pSetBufferThresholds,
                           pGetBufferThresholds};
  p->name = n;
  p->source = source;
  p->fileLength = length;
  p->attributes.words[8] = 2;  // smooth up to twice the normal speed
  // The decoder is shared by all providers that use it, so making a new one resets it for the
  // others as well.
  if (source == Source::Decoder) decoderReset();
  {
    std::lock_guard<std::mutex> lock(g_liveMutex);
    g_live.insert(p);
  }
  logLine(n + " created");
  *provider = &p->iface;
  return DFB_OK;
}

void injectVideoProviderEvent(unsigned type, int dataType, const unsigned data[4]) {
  // Held for the whole loop so that pRelease() cannot delete a provider while an event is being
  // posted to it.
  std::lock_guard<std::mutex> lock(g_liveMutex);
  for (ProviderImpl* p : g_live) post(p, type, dataType, data);
}

}  // namespace platform
