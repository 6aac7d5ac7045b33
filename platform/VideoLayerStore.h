// The pictures of the video layers, where tools can see them. Each video
// layer N (2 picture in picture, 3 main video) has a file
// $QJNBOX_ROOT/dev/videoN, mapped shared by the box and rewritten in place:
// a header (where the picture sits on the screen, its size, the layer's
// opacity and level) followed by the picture as 32-bit words 0xAARRGGBB,
// little-endian, already scaled to its place. A sequence word that is odd
// while the box writes lets a reader take a whole picture.
//
// What a viewer sees is composed as the box's mixer does: the video layers
// in their levels over the mixer's black background, the frame buffer (the
// OSD) over them wherever it is not opaque.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

inline constexpr int kFirstVideoLayer = 2;
inline constexpr int kLastVideoLayer = 3;

// The box path of a video layer's file ("/dev/video3").
std::string videoLayerPath(int layer);

// A layer as the screen shows it.
struct VideoLayerPicture {
  int layer = 0;
  int x = 0, y = 0;                  // top-left corner on the screen
  unsigned width = 0, height = 0;    // 0: no picture yet
  unsigned opacity = 0;              // 0..255
  int level = 0;
  std::vector<uint32_t> pixels;      // width x height words
};

// The writer's side: one open, mapped layer file.
class VideoLayerFile {
 public:
  // Opens (or makes) the layer's file under the box root for pictures of up
  // to `capacity` pixels; null when the file cannot be made.
  static std::unique_ptr<VideoLayerFile> open(int layer, size_t capacity);
  ~VideoLayerFile();
  VideoLayerFile(const VideoLayerFile&) = delete;
  VideoLayerFile& operator=(const VideoLayerFile&) = delete;

  size_t capacity() const { return capacity_; }
  const std::string& hostPath() const { return hostPath_; }
  // Starts a change: the returned buffer takes width x height words (at most
  // the capacity). End it with commit().
  uint32_t* begin(unsigned width, unsigned height);
  void commit(int x, int y, unsigned opacity, int level);
  // Forgets the picture (a new stream has none yet).
  void clear();

 private:
  VideoLayerFile(std::string hostPath, int fd, void* base, size_t bytes, size_t capacity);
  std::string hostPath_;
  int fd_;
  void* base_;
  size_t bytes_;
  size_t capacity_;
  unsigned width_ = 0, height_ = 0;
};

// Reads a layer file whole; false when there is none or it is not readable.
bool readVideoLayer(const std::string& hostPath, VideoLayerPicture* out);

// Removes the layer files a previous run left.
void removeVideoLayerFiles();

// Composes what a viewer sees into `screen` (width x height words, the OSD
// on entry): the layers that show a picture in their levels (the main video
// under picture in picture at the same level) over the mixer's black, the
// OSD over them by its alpha. The result is opaque everywhere, as a screen
// is: black where neither the OSD nor a layer gives colour. `originX`,
// `originY`: where `screen` starts on the screen.
void composeScreen(uint32_t* screen, unsigned width, unsigned height, int originX, int originY,
                   const std::vector<VideoLayerPicture>& layers);

}  // namespace platform
