#include "platform/VideoDecodeTap.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/BoxRoot.h"
#include "platform/DisplayScreen.h"
#include "platform/FbDevice.h"
#include "platform/LogWriter.h"
#include "platform/VideoLayerStore.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// About eight seconds of a 2 Mbit/s stream; a decoder further behind drops.
constexpr size_t kMaxQueued = 2 * 1024 * 1024;
constexpr size_t kReadBuffer = 64 * 1024;
// The transport-stream header scan at a stream's start reads this much; the
// streams it misses are found as they come.
constexpr int64_t kProbeBytes = 64 * 1024;
constexpr auto kGeometryPoll = std::chrono::milliseconds(40);
constexpr auto kPictureEvery = std::chrono::milliseconds(100);
constexpr int kMainVideoLayer = 3;
constexpr int kNice = 19;
constexpr int kLayerCount = kLastVideoLayer - kFirstVideoLayer + 1;

// Where and how a layer shows on the screen.
struct Placement {
  int x = 0, y = 0, w = 0, h = 0;
  int opacity = 0;
  int level = 0;
  bool operator==(const Placement& o) const {
    return x == o.x && y == o.y && w == o.w && h == o.h && opacity == o.opacity && level == o.level;
  }
};

// The layer's screen rectangle, the whole screen when none is set, moved
// from the output's grid to the frame buffer's (the mixer scales the OSD to
// the output) and kept on the screen.
Placement placementOf(int layer, unsigned screenW, unsigned screenH) {
  DFBRectangle r = lastScreenRectangle(layer);
  const DFBDimension out = outputSize();
  const int sw = static_cast<int>(screenW), sh = static_cast<int>(screenH);
  Placement p;
  if (r.w <= 0 || r.h <= 0 || out.w <= 0 || out.h <= 0) {
    p.w = sw;
    p.h = sh;
  } else {
    const auto across = [&](int v) { return static_cast<int>(static_cast<int64_t>(v) * sw / out.w); };
    const auto down = [&](int v) { return static_cast<int>(static_cast<int64_t>(v) * sh / out.h); };
    r = DFBRectangle{across(r.x), down(r.y), across(r.x + r.w) - across(r.x), down(r.y + r.h) - down(r.y)};
    p.x = std::clamp(r.x, 0, sw - 1);
    p.y = std::clamp(r.y, 0, sh - 1);
    p.w = std::clamp(r.w, 1, sw - p.x);
    p.h = std::clamp(r.h, 1, sh - p.y);
  }
  p.opacity = std::clamp(lastOpacity(layer), 0, 255);
  p.level = lastLevel(layer);
  return p;
}

// Set on the tap's own thread: what the decoding library says there
// concerns the pictures for onlookers alone (a damaged packet, errors it
// concealed after an interrupted play), not the box's terminal.
thread_local bool t_onTapThread = false;
// The library's message in progress on this thread: it may come in parts.
thread_local std::string t_libraryLine;

void libraryMessage(void* context, int level, const char* format, va_list args) {
  if (!t_onTapThread) {
    av_log_default_callback(context, level, format, args);
    return;
  }
  if (level > av_log_get_level()) return;
  char text[1024];
  int printPrefix = t_libraryLine.empty() ? 1 : 0;
  av_log_format_line2(context, level, format, args, text, sizeof text, &printPrefix);
  t_libraryLine += text;
  const size_t end = t_libraryLine.find_last_not_of("\r\n");
  // A message is written once its line ends (or grows past any real one).
  if (end + 1 == t_libraryLine.size() && t_libraryLine.size() < sizeof text) return;
  if (end != std::string::npos) appendLogLine(kDecoderLog, t_libraryLine.substr(0, end + 1));
  t_libraryLine.clear();
}

struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct CodecFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct ScaleFree {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct InputFree {
  void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct IoFree {
  void operator()(AVIOContext* io) const {
    if (io) av_freep(&io->buffer);
    avio_context_free(&io);
  }
};

class Tap {
 public:
  ~Tap() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
  }

  void feed(const void* data, size_t size) {
    unsigned w, h;
    if (size == 0 || !fbScreenShown(&w, &h)) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!worker_.joinable()) {
        static std::once_flag routed;
        std::call_once(routed, [] { av_log_set_callback(libraryMessage); });
        worker_ = std::thread([this] { run(); });
        pthread_setname_np(worker_.native_handle(), "video decode");
      }
      if (queued_ + size > kMaxQueued) return;
      const auto* bytes = static_cast<const uint8_t*>(data);
      queue_.emplace_back(bytes, bytes + size);
      queued_ += size;
    }
    changed_.notify_all();
  }

  void newStream() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++generation_;
      queue_.clear();
      queued_ = 0;
      frontTaken_ = 0;
    }
    // The last stream's picture goes now, not when the worker (at a low
    // priority) comes to the new stream: nothing of it may pass for the new
    // one's. The worker publishes nothing more until it starts the new one.
    {
      std::lock_guard<std::mutex> hold(filesLock_);
      for (auto& file : files_)
        if (file) file->clear();
    }
    changed_.notify_all();
  }

  void showOn(int layer) {
    std::lock_guard<std::mutex> lock(mutex_);
    layer_ = layer;
  }

 private:
  // ---- the worker ----

  void run() {
    // The pictures are for people and tests looking on: the box's own
    // threads come first.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kNice);
    t_onTapThread = true;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!changed_.wait_for(lock, kGeometryPoll, [this] { return stopping_ || !queue_.empty(); })) {
          lock.unlock();
          service();
          continue;
        }
        if (stopping_) return;
        session_ = generation_;
      }
      forgetPictures();
      decodeSession();
    }
  }

  // Demultiplexes and decodes one stream until a new one begins.
  void decodeSession() {
    auto* buffer = static_cast<unsigned char*>(av_malloc(kReadBuffer));
    if (!buffer) return;
    std::unique_ptr<AVIOContext, IoFree> io(
        avio_alloc_context(buffer, kReadBuffer, 0, this, &Tap::readPacketData, nullptr, nullptr));
    if (!io) {
      av_free(buffer);
      return;
    }
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) return;
    raw->pb = io.get();
    raw->probesize = kProbeBytes;
    if (avformat_open_input(&raw, nullptr, av_find_input_format("mpegts"), nullptr) < 0) return;
    std::unique_ptr<AVFormatContext, InputFree> input(raw);
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    if (!packet) return;
    int videoStream = -1;
    while (av_read_frame(input.get(), packet.get()) >= 0) {
      if (videoStream < 0) videoStream = openDecoder(input.get(), packet->stream_index);
      if (packet->stream_index == videoStream) decode(packet.get());
      av_packet_unref(packet.get());
      service();
    }
    codec_.reset();
  }

  // The stream's index when it is video this build can decode, else -1.
  int openDecoder(AVFormatContext* input, int index) {
    const AVCodecParameters* par = input->streams[index]->codecpar;
    if (par->codec_type != AVMEDIA_TYPE_VIDEO) return -1;
    const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
    if (!decoder) return -1;
    std::unique_ptr<AVCodecContext, CodecFree> codec(avcodec_alloc_context3(decoder));
    if (!codec || avcodec_parameters_to_context(codec.get(), par) < 0) return -1;
    // Only the newest picture is shown: one thread, and pictures no other
    // refers to are skipped.
    codec->thread_count = 1;
    codec->skip_frame = AVDISCARD_NONREF;
    if (avcodec_open2(codec.get(), decoder, nullptr) < 0) return -1;
    codec_ = std::move(codec);
    return index;
  }

  void decode(const AVPacket* packet) {
    if (avcodec_send_packet(codec_.get(), packet) < 0) return;
    if (!frame_) frame_.reset(av_frame_alloc());
    if (!latest_) latest_.reset(av_frame_alloc());
    if (!frame_ || !latest_) return;
    while (avcodec_receive_frame(codec_.get(), frame_.get()) >= 0) {
      av_frame_unref(latest_.get());
      av_frame_move_ref(latest_.get(), frame_.get());
      fresh_ = true;
    }
  }

  // The demultiplexer's reads: queued bytes, waiting for them; the end of
  // the stream when a new one begins. Pictures are kept up while it waits.
  static int readPacketData(void* opaque, uint8_t* to, int size) { return static_cast<Tap*>(opaque)->read(to, size); }

  int read(uint8_t* to, int size) {
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, kGeometryPoll,
                          [this] { return stopping_ || generation_ != session_ || !queue_.empty(); });
        if (stopping_ || generation_ != session_) return AVERROR_EOF;
        if (!queue_.empty()) return take(to, static_cast<size_t>(size));
      }
      service();
    }
  }

  // Called with the lock held and something queued.
  int take(uint8_t* to, size_t size) {
    size_t done = 0;
    while (done < size && !queue_.empty()) {
      const std::vector<uint8_t>& front = queue_.front();
      const size_t n = std::min(size - done, front.size() - frontTaken_);
      std::memcpy(to + done, front.data() + frontTaken_, n);
      done += n;
      frontTaken_ += n;
      queued_ -= n;
      if (frontTaken_ == front.size()) {
        queue_.pop_front();
        frontTaken_ = 0;
      }
    }
    return static_cast<int>(done);
  }

  // ---- the pictures ----

  void forgetPictures() {
    if (latest_) av_frame_unref(latest_.get());
    fresh_ = false;
    std::lock_guard<std::mutex> hold(filesLock_);
    for (int i = 0; i < kLayerCount; ++i) {
      if (files_[i]) files_[i]->clear();
      shown_[i] = Placement{};
      hasPicture_[i] = false;
    }
  }

  // Rewrites the layer's picture when its place changed or a newer picture
  // is due.
  void service() {
    const Clock::time_point now = Clock::now();
    if (now < nextService_) return;
    nextService_ = now + kGeometryPoll;
    unsigned screenW, screenH;
    if (!fbScreenShown(&screenW, &screenH)) return;
    std::lock_guard<std::mutex> hold(filesLock_);
    int layer;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // A new stream has begun: this one's pictures are done with.
      if (generation_ != session_) return;
      layer = layer_;
    }
    const int slot = layer - kFirstVideoLayer;
    if (slot < 0 || slot >= kLayerCount) return;
    if (slot != lastSlot_) {
      if (lastSlot_ >= 0 && files_[lastSlot_]) files_[lastSlot_]->clear();
      if (lastSlot_ >= 0) hasPicture_[lastSlot_] = false;
      lastSlot_ = slot;
    }
    const size_t capacity = size_t{screenW} * screenH;
    // A new mode, or (in tests) a new box root, needs a new file.
    if (!files_[slot] || files_[slot]->capacity() != capacity ||
        files_[slot]->hostPath() != resolvePath(videoLayerPath(layer))) {
      files_[slot] = VideoLayerFile::open(layer, capacity);
      shown_[slot] = Placement{};
      hasPicture_[slot] = false;
      if (!files_[slot]) return;
    }
    const Placement place = placementOf(layer, screenW, screenH);
    // A hidden layer's picture is made when it shows again.
    const bool pictureDue = fresh_ && now >= nextPicture_ && place.opacity > 0;
    const bool picture = latest_ && latest_->width > 0 && place.opacity > 0;
    if (place == shown_[slot] && !pictureDue && (hasPicture_[slot] || !picture)) return;
    publish(*files_[slot], place, picture);
    shown_[slot] = place;
    hasPicture_[slot] = picture;
    if (pictureDue) {
      fresh_ = false;
      nextPicture_ = now + kPictureEvery;
    }
  }

  void publish(VideoLayerFile& file, const Placement& place, bool picture) {
    const unsigned w = picture ? static_cast<unsigned>(place.w) : 0;
    const unsigned h = picture ? static_cast<unsigned>(place.h) : 0;
    uint32_t* pixels = file.begin(w, h);
    if (picture && !scale(pixels, place.w, place.h)) file.begin(0, 0);
    file.commit(place.x, place.y, static_cast<unsigned>(place.opacity), place.level);
  }

  bool scale(uint32_t* to, int w, int h) {
    const AVFrame& f = *latest_;
    scaler_.reset(sws_getCachedContext(scaler_.release(), f.width, f.height, static_cast<AVPixelFormat>(f.format),
                                       w, h, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaler_) return false;
    uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(to), nullptr, nullptr, nullptr};
    const int strides[4] = {w * 4, 0, 0, 0};
    return sws_scale(scaler_.get(), f.data, f.linesize, 0, f.height, planes, strides) == h;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<uint8_t>> queue_;
  size_t queued_ = 0;
  size_t frontTaken_ = 0;
  unsigned generation_ = 0;
  int layer_ = kMainVideoLayer;
  bool stopping_ = false;
  std::thread worker_;

  // The worker's own.
  unsigned session_ = 0;
  std::unique_ptr<AVCodecContext, CodecFree> codec_;
  std::unique_ptr<AVFrame, FrameFree> frame_;
  std::unique_ptr<AVFrame, FrameFree> latest_;
  bool fresh_ = false;
  std::unique_ptr<SwsContext, ScaleFree> scaler_;
  // Held while a layer file is written: by the worker, and by a new
  // stream's clearing on the decoder's thread.
  std::mutex filesLock_;
  std::array<std::unique_ptr<VideoLayerFile>, kLayerCount> files_;
  std::array<Placement, kLayerCount> shown_{};
  std::array<bool, kLayerCount> hasPicture_{};
  int lastSlot_ = -1;
  Clock::time_point nextService_{};
  Clock::time_point nextPicture_{};
};

Tap& tap() {
  static Tap t;
  return t;
}

}  // namespace

void videoTapFeed(const void* data, size_t size) { tap().feed(data, size); }

void videoTapNewStream() { tap().newStream(); }

void videoTapShowOn(const IDirectFBSurface* surface) {
  const int layer = displayLayerOfSurface(surface);
  tap().showOn(layer >= kFirstVideoLayer && layer <= kLastVideoLayer ? layer : kMainVideoLayer);
}

}  // namespace platform
