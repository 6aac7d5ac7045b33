/*
 * Keeps each video layer's picture in a memory-mapped file and lets another process read it while
 * the box goes on writing. A writer calls open() once, then begin(), fills the returned pixels and
 * calls commit(); each of these two calls moves the header's sequence word on by one.
 * readVideoLayer() copies header and pixels with plain reads and keeps the copy only if the
 * sequence was even and did not move meanwhile. composeScreen() then stacks the pictures read this
 * way under the OSD.
 */
#include "platform/VideoLayerStore.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

#include "platform/BoxRoot.h"

namespace platform {
namespace {

constexpr uint32_t kMagic = 0x4c564a51;  // "QJVL"

// Nine words in use and seven reserved make 16 words of 4 bytes; the pixels start right after
// them, so a change of size here moves the pixels for readers too.
struct Header {
  uint32_t magic;
  uint32_t sequence;  // odd while the writer changes the layer
  int32_t x, y;
  uint32_t width, height;
  uint32_t opacity;
  int32_t level;
  uint32_t capacity;  // pixels the file holds after the header
  uint32_t reserved[7];
};
static_assert(sizeof(Header) == 64, "the layer file's header is 64 bytes");

Header* headerOf(void* base) { return static_cast<Header*>(base); }
uint32_t* pixelsOf(void* base) { return reinterpret_cast<uint32_t*>(static_cast<char*>(base) + sizeof(Header)); }

void bumpSequence(Header* h) {
  __atomic_fetch_add(&h->sequence, 1, __ATOMIC_ACQ_REL);
}

// Reads at a given offset without moving the file position, so each attempt can start again from
// the header. Short reads are continued and interrupted ones repeated; reaching the end of the
// file first counts as failure.
bool readAll(int fd, void* to, size_t bytes, off_t at) {
  auto* p = static_cast<char*>(to);
  while (bytes > 0) {
    const ssize_t n = ::pread(fd, p, bytes, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    bytes -= static_cast<size_t>(n);
    at += n;
  }
  return true;
}

// One attempt at a consistent picture: false when the writer was busy.
bool readOnce(int fd, VideoLayerPicture* out, bool* broken) {
  Header before{};
  // The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass the check
  // against the capacity. A failure here sets `broken`, which tells the caller that trying again
  // is no use.
  if (!readAll(fd, &before, sizeof before, 0) || before.magic != kMagic ||
      static_cast<uint64_t>(before.width) * before.height > before.capacity) {
    *broken = true;
    return false;
  }
  if (before.sequence & 1) return false;
  // The header has no layer number, so out->layer keeps whatever the caller put there;
  // composeScreen() needs it to order layers of equal level.
  out->x = before.x;
  out->y = before.y;
  out->width = before.width;
  out->height = before.height;
  out->opacity = std::min<uint32_t>(before.opacity, 255);
  out->level = before.level;
  out->pixels.resize(static_cast<size_t>(before.width) * before.height);
  if (!out->pixels.empty() &&
      !readAll(fd, out->pixels.data(), out->pixels.size() * 4, static_cast<off_t>(sizeof(Header)))) {
    *broken = true;
    return false;
  }
  // Only the sequence word is read again. If it was 4 before the pixels and is 6 now, a whole
  // rewrite fell in between and the copy may mix two pictures, so it is refused.
  uint32_t after = 0;
  if (!readAll(fd, &after, sizeof after, offsetof(Header, sequence))) {
    *broken = true;
    return false;
  }
  return after == before.sequence;
}

// Adding 127 rounds to the nearest value instead of down. With over 255, under 0 and alpha 128
// this is (32640 + 127) / 255 = 128.
uint32_t blendChannel(uint32_t over, uint32_t under, uint32_t alpha) {
  return (over * alpha + under * (255 - alpha) + 127) / 255;
}

// `over` with its own alpha scaled by `opacity`, over the opaque `under`.
uint32_t blendOver(uint32_t over, uint32_t under, uint32_t opacity) {
  // A pixel alpha of 128 on a layer of opacity 128 gives (16384 + 127) / 255 = 64, about a
  // quarter.
  const uint32_t alpha = ((over >> 24) * opacity + 127) / 255;
  uint32_t out = 0xff000000u;
  for (int shift = 0; shift < 24; shift += 8)
    out |= blendChannel((over >> shift) & 0xff, (under >> shift) & 0xff, alpha) << shift;
  return out;
}

}  // namespace

std::string videoLayerPath(int layer) { return "/dev/video" + std::to_string(layer); }

std::unique_ptr<VideoLayerFile> VideoLayerFile::open(int layer, size_t capacity) {
  const std::string host = resolvePath(videoLayerPath(layer));
  // The upper limit of 2^26 pixels keeps the capacity well within the header's 32-bit field and
  // the file at 256 MiB plus the header.
  if (capacity == 0 || capacity > (size_t{1} << 26) || !makeParentDirs(host)) return nullptr;
  const int fd = ::open(host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  const size_t bytes = sizeof(Header) + capacity * 4;
  void* base = MAP_FAILED;
  // Cutting the file to nothing first drops an earlier run's content, so the header and pixels
  // start as zeros: an even sequence and a 0 x 0 picture.
  if (::ftruncate(fd, 0) == 0 && ::ftruncate(fd, static_cast<off_t>(bytes)) == 0)
    base = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (base == MAP_FAILED) {
    ::close(fd);
    return nullptr;
  }
  Header* h = headerOf(base);
  h->capacity = static_cast<uint32_t>(capacity);
  // The magic goes in last, with release order, so a reader that finds it also finds the capacity
  // set. Until then the file reads as broken.
  __atomic_store_n(&h->magic, kMagic, __ATOMIC_RELEASE);
  return std::unique_ptr<VideoLayerFile>(new VideoLayerFile(host, fd, base, bytes, capacity));
}

VideoLayerFile::VideoLayerFile(std::string hostPath, int fd, void* base, size_t bytes, size_t capacity)
    : hostPath_(std::move(hostPath)), fd_(fd), base_(base), bytes_(bytes), capacity_(capacity) {}

VideoLayerFile::~VideoLayerFile() {
  ::munmap(base_, bytes_);
  ::close(fd_);
}

uint32_t* VideoLayerFile::begin(unsigned width, unsigned height) {
  // A size beyond the capacity is recorded as no picture, so commit() cannot publish a header that
  // readers would reject.
  if (static_cast<uint64_t>(width) * height > capacity_) width = height = 0;
  bumpSequence(headerOf(base_));
  width_ = width;
  height_ = height;
  return pixelsOf(base_);
}

void VideoLayerFile::commit(int x, int y, unsigned opacity, int level) {
  Header* h = headerOf(base_);
  h->x = x;
  h->y = y;
  h->width = width_;
  h->height = height_;
  h->opacity = std::min(opacity, 255u);
  h->level = level;
  // The second step comes after every header field is written. Starting from 8, begin() makes it 9
  // and this makes it 10.
  bumpSequence(h);
}

// Place, opacity and level stay as they were; only the size becomes 0 x 0, which readers take as
// no picture.
void VideoLayerFile::clear() {
  Header* h = headerOf(base_);
  begin(0, 0);
  commit(h->x, h->y, h->opacity, h->level);
}

bool readVideoLayer(const std::string& hostPath, VideoLayerPicture* out) {
  const int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool broken = false;
  bool got = false;
  // A picture is rewritten at most ten times a second, so a busy writer is
  // soon done.
  for (int tries = 0; tries < 200 && !got && !broken; ++tries) {
    got = readOnce(fd, out, &broken);
    if (!got && !broken) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ::close(fd);
  return got;
}

void removeVideoLayerFiles() {
  for (int layer = kFirstVideoLayer; layer <= kLastVideoLayer; ++layer)
    ::unlink(resolvePath(videoLayerPath(layer)).c_str());
}

void composeScreen(uint32_t* screen, unsigned width, unsigned height, int originX, int originY,
                   const std::vector<VideoLayerPicture>& layers) {
  // The size check matters below, where pixels are indexed by width and height alone.
  std::vector<const VideoLayerPicture*> shown;
  for (const VideoLayerPicture& l : layers)
    if (l.opacity > 0 && l.width > 0 && l.height > 0 && l.pixels.size() == size_t{l.width} * l.height)
      shown.push_back(&l);
  // Bottom first: lower levels, then the main video under picture in picture.
  std::stable_sort(shown.begin(), shown.end(), [](const VideoLayerPicture* a, const VideoLayerPicture* b) {
    return a->level != b->level ? a->level < b->level : a->layer > b->layer;
  });
  // The video is built in a row of its own because `screen` still holds the OSD, which has to be
  // blended over the finished row.
  std::vector<uint32_t> row(width);
  for (unsigned y = 0; y < height; ++y) {
    std::fill(row.begin(), row.end(), 0xff000000u);
    const long sy = static_cast<long>(y) + originY;
    for (const VideoLayerPicture* l : shown) {
      // Screen rows become layer rows: with originY 100 and a layer at y 120, row 20 of `screen`
      // is the layer's row 0, and the rows before it are skipped.
      const long ly = sy - l->y;
      if (ly < 0 || ly >= static_cast<long>(l->height)) continue;
      const uint32_t* src = l->pixels.data() + static_cast<size_t>(ly) * l->width;
      for (unsigned x = 0; x < width; ++x) {
        const long lx = static_cast<long>(x) + originX - l->x;
        if (lx >= 0 && lx < static_cast<long>(l->width)) row[x] = blendOver(src[lx], row[x], l->opacity);
      }
    }
    uint32_t* out = screen + static_cast<size_t>(y) * width;
    // Opacity 255 leaves the OSD's own alpha unchanged.
    for (unsigned x = 0; x < width; ++x) out[x] = blendOver(out[x], row[x], 255);
  }
}

}  // namespace platform
