// Format detection and every image decoder over arbitrary bytes, then the
// decoded frames drawn and composed on a small paint port. The first byte
// picks the entry point: detection, or one decoder directly.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "toolkit/draw/PaintPort.h"
#include "toolkit/winsys/WinObj.h"
#include "webbase/image/Image.h"

namespace {
// Pictures up to the decoders' cap of 64 Mpixel are valid, and the unit
// tests cover that size; here they would only make each run slow, so
// inputs that declare more than this are left out.
constexpr uint64_t kFuzzPixels = 1u << 20;

bool tooBig(uint64_t w, uint64_t h) { return w * h > kFuzzPixels; }
unsigned le16(const unsigned char* p) { return p[0] | (p[1] << 8); }
unsigned be16(const unsigned char* p) { return (p[0] << 8) | p[1]; }
uint32_t be32(const unsigned char* p) { return uint32_t(be16(p)) << 16 | be16(p + 2); }

// Walks a GIF's blocks as the reader does, looking at the screen and every
// image descriptor.
bool gifTooBig(const unsigned char* d, size_t n) {
  if (n < 13 || std::memcmp(d, "GIF", 3) != 0) return false;
  if (tooBig(le16(d + 6), le16(d + 8))) return true;
  size_t at = 13;
  if (d[10] & 0x80) at += 3u * (2u << (d[10] & 7));
  auto skipSubBlocks = [&] {
    while (at < n && d[at] != 0) at += 1 + d[at];
    ++at;
  };
  while (at < n) {
    const unsigned char kind = d[at++];
    if (kind == '!') {
      ++at;
      skipSubBlocks();
    } else if (kind == ',') {
      if (at + 9 > n) return false;
      if (tooBig(le16(d + at + 4), le16(d + at + 6))) return true;
      const unsigned char packed = d[at + 8];
      at += 9;
      if (packed & 0x80) at += 3u * (2u << (packed & 7));
      ++at;
      skipSubBlocks();
    } else {
      return false;
    }
  }
  return false;
}

bool declaresHugePicture(const unsigned char* d, size_t n) {
  if (gifTooBig(d, n)) return true;
  if (n >= 26 && d[0] == 'B' && d[1] == 'M') {
    int32_t w, h;
    std::memcpy(&w, d + 18, 4);
    std::memcpy(&h, d + 22, 4);
    // The rows are walked even when a picture has no columns.
    const int64_t aw = w < 0 ? -int64_t(w) : w, ah = h < 0 ? -int64_t(h) : h;
    if (tooBig(aw > 0 ? aw : 1, ah > 0 ? ah : 1)) return true;
  }
  for (size_t i = 0; i + 12 <= n; ++i) {
    if (std::memcmp(d + i, "IHDR", 4) == 0 && tooBig(be32(d + i + 4), be32(d + i + 8))) return true;
    // A JPEG frame header: height and width after length and precision.
    if (d[i] == 0xFF && d[i + 1] >= 0xC0 && d[i + 1] <= 0xCF && d[i + 1] != 0xC4 && d[i + 1] != 0xC8 &&
        d[i + 1] != 0xCC && tooBig(be16(d + i + 7), be16(d + i + 5)))
      return true;
  }
  return false;
}

PaintPort* port() {
  static PaintPort* p = [] {
    WinObj::InitialObjMan();
    return zelPaintPort_Create(48, 48);
  }();
  return p;
}

int decode(_Image& image, unsigned mode, const unsigned char* d, size_t n) {
  const long len = static_cast<long>(n);
  switch (mode % 6) {
    case 1:
    case 5:
      return image.createByGif(d, len);
    case 2:
      return image.createByJPG(d, len);
    case 3:
      return image.createByPNG(d, static_cast<int>(n));
    case 4:
      return image.createByBMP(d, len);
    default:
      return image.create(d, len);
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  PaintPort* canvas = port();
  const unsigned mode = data[0];
  const long drawW = data[1] % 64, drawH = data[2] % 64;
  // An exact-size copy, so that a read past the end is caught. Mode 5
  // puts a valid GIF header before the bytes, so that the block structure
  // behind it is reached more often.
  const size_t prefix = mode % 6 == 5 ? 6 : 0;
  const size_t n = size - 3 + prefix;
  std::unique_ptr<unsigned char[]> bytes(new unsigned char[n ? n : 1]);
  std::memcpy(bytes.get(), "GIF89a", prefix);
  if (size > 3) std::memcpy(bytes.get() + prefix, data + 3, size - 3);

  if (declaresHugePicture(bytes.get(), n)) return 0;

  _Image image;
  if (decode(image, mode, bytes.get(), n) == 1) {
    for (int step = 0; step < 5; ++step) {
      image.drawMemDC(canvas, -3, 5, drawW, drawH);
      image.drawMemDC(canvas, 2, 2, image.m_lWidth % 80, image.m_lHeight % 80);
      image.tailordrawMemDC(canvas, 40, 40, drawW, drawH, 20, 20);
      image.nextFrame();
    }
    zelRect from(-5, -5, static_cast<long>(drawW), static_cast<long>(drawH));
    zelRect to(static_cast<long>(drawH) - 20, 3, 60, 60);
    image.saveBackImage(canvas, from, to, drawW, drawH);
  }
  image.remove();
  return 0;
}
