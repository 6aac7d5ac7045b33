// fbshot: writes what the box's screen shows, or a rectangle of it, as a PNG.
//
//   fbshot [--osd] [-s WIDTHxHEIGHT] [-r X,Y,W,H] [-f FILE] OUT.png
//
// The frame buffer (the OSD) is $QJNBOX_ROOT/dev/fb0 (or FILE), its size the
// mode the box set (or -s). Pixels are 32-bit words 0xAARRGGBB. The PNG is
// what a viewer sees, opaque everywhere: the OSD over the video layers'
// pictures ($QJNBOX_ROOT/dev/video2 and video3) over black, as the box's
// mixer puts them together. --osd (and -f) write the frame buffer alone, the
// alpha byte as it is (255 = opaque, 0 = the video layers show through).
// When no box is running on the box root the picture is still written (the
// last frame the box drew), but fbshot says so and exits with status 3.
// The OSD's rows are those of one moment, read again until two reads agree.
#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/BoxRoot.h"
#include "platform/FbDevice.h"
#include "platform/RunMark.h"
#include "platform/VideoLayerStore.h"

namespace {

// The exit status when the picture was written but the box has stopped.
constexpr int kBoxStopped = 3;

void usage() {
  std::fprintf(stderr, "usage: fbshot [--osd] [-s WIDTHxHEIGHT] [-r X,Y,W,H] [-f FILE] OUT.png\n");
}

bool writePng(const char* path, const std::vector<unsigned char>& rgba, unsigned w, unsigned h) {
  FILE* out = std::fopen(path, "wb");
  if (!out) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
    return false;
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (unsigned y = 0; y < h; ++y) png_write_row(png, const_cast<png_bytep>(rgba.data() + static_cast<size_t>(y) * w * 4));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fclose(out) == 0;
}

enum class Moment { kOne, kChanging, kShort };

// The rows ry..ry+rh-1 of the frame buffer (xres pixels wide) in one read,
// from the first pixel of the rectangle to its last.
bool readSpan(int fd, unsigned xres, long rx, long ry, long rw, long rh, std::vector<uint32_t>& span) {
  const size_t first = static_cast<size_t>(ry) * xres + static_cast<size_t>(rx);
  span.resize(static_cast<size_t>(rh - 1) * xres + static_cast<size_t>(rw));
  const size_t bytes = span.size() * sizeof(uint32_t);
  auto* to = reinterpret_cast<char*>(span.data());
  for (size_t done = 0; done < bytes;) {
    const ssize_t n = pread(fd, to + done, bytes - done, static_cast<off_t>(first * sizeof(uint32_t) + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The rectangle as the screen held it at one moment. The box redraws while
// it is read (a running text moves every few milliseconds): rows read across
// one of its redraws would show it at two places, its letters slanted. The
// rows are read in one go, and again until two reads agree.
Moment readOneMoment(int fd, unsigned xres, long rx, long ry, long rw, long rh, std::vector<uint32_t>& words) {
  constexpr int kReads = 50;
  std::vector<uint32_t> last, now;
  if (!readSpan(fd, xres, rx, ry, rw, rh, last)) return Moment::kShort;
  bool agreed = false;
  for (int i = 1; i < kReads && !agreed; ++i) {
    if (!readSpan(fd, xres, rx, ry, rw, rh, now)) return Moment::kShort;
    agreed = now == last;
    last.swap(now);
  }
  words.resize(static_cast<size_t>(rw) * rh);
  for (long y = 0; y < rh; ++y)
    std::copy_n(last.begin() + y * static_cast<long>(xres), rw, words.begin() + y * rw);
  return agreed ? Moment::kOne : Moment::kChanging;
}

// The video layers' pictures the box keeps now.
std::vector<platform::VideoLayerPicture> videoLayers() {
  std::vector<platform::VideoLayerPicture> layers;
  for (int layer = platform::kFirstVideoLayer; layer <= platform::kLastVideoLayer; ++layer) {
    platform::VideoLayerPicture picture;
    picture.layer = layer;
    if (platform::readVideoLayer(platform::resolvePath(platform::videoLayerPath(layer)), &picture))
      layers.push_back(std::move(picture));
  }
  return layers;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned xres = 0, yres = 0;
  long rx = 0, ry = 0, rw = -1, rh = -1;
  std::string file = platform::resolvePath(platform::kFbDevice);
  const char* outPath = nullptr;
  bool osdOnly = false;
  bool fileGiven = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--osd")) {
      osdOnly = true;
    } else if (!std::strcmp(argv[i], "-s") && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%ux%u", &xres, &yres) != 2) return usage(), 2;
    } else if (!std::strcmp(argv[i], "-r") && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%ld,%ld,%ld,%ld", &rx, &ry, &rw, &rh) != 4) return usage(), 2;
    } else if (!std::strcmp(argv[i], "-f") && i + 1 < argc) {
      file = argv[++i];
      osdOnly = true;
      fileGiven = true;
    } else if (argv[i][0] != '-' && !outPath) {
      outPath = argv[i];
    } else {
      return usage(), 2;
    }
  }
  if (!outPath) return usage(), 2;
  if (!xres && !platform::readFbMode(platform::resolvePath(platform::kFbModeFile), &xres, &yres)) {
    std::fprintf(stderr, "fbshot: no screen size recorded; give -s WIDTHxHEIGHT\n");
    return 1;
  }
  if (rw < 0) {
    rw = xres;
    rh = yres;
  }
  if (rx < 0 || ry < 0 || rw <= 0 || rh <= 0 || rx + rw > static_cast<long>(xres) || ry + rh > static_cast<long>(yres)) {
    std::fprintf(stderr, "fbshot: the rectangle is not on the %ux%u screen\n", xres, yres);
    return 1;
  }
  const int in = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    std::perror(file.c_str());
    return 1;
  }
  std::vector<uint32_t> words;
  const Moment got = readOneMoment(in, xres, rx, ry, rw, rh, words);
  close(in);
  if (got == Moment::kShort) {
    std::fprintf(stderr, "fbshot: %s is shorter than a %ux%u screen\n", file.c_str(), xres, yres);
    return 1;
  }
  if (got == Moment::kChanging)
    std::fprintf(stderr, "fbshot: the screen kept changing while it was read; rows may be of two moments\n");
  if (!osdOnly)
    platform::composeScreen(words.data(), static_cast<unsigned>(rw), static_cast<unsigned>(rh), static_cast<int>(rx),
                            static_cast<int>(ry), videoLayers());
  std::vector<unsigned char> rgba(words.size() * 4);
  for (size_t i = 0; i < words.size(); ++i) {
    const uint32_t w = words[i];
    rgba[4 * i] = static_cast<unsigned char>(w >> 16);
    rgba[4 * i + 1] = static_cast<unsigned char>(w >> 8);
    rgba[4 * i + 2] = static_cast<unsigned char>(w);
    rgba[4 * i + 3] = static_cast<unsigned char>(w >> 24);
  }
  if (!writePng(outPath, rgba, static_cast<unsigned>(rw), static_cast<unsigned>(rh))) {
    std::fprintf(stderr, "fbshot: cannot write %s\n", outPath);
    return 1;
  }
  // A stopped box leaves its last frame behind: never pass it off as what
  // the screen shows now.
  if (!fileGiven && !platform::boxIsRunning()) {
    std::fprintf(stderr, "fbshot: the box is not running; %s holds the last frame it drew\n", outPath);
    return kBoxStopped;
  }
  return 0;
}
