#include "layout/image/ImgLogo.h"

#include "toolkit/draw/Bitmap.h"

namespace {

// One hexadecimal palette index per pixel: 0 black, 3 red, 5 green,
// 7 dark grey, 8 grey, E sky, F white.
constexpr const char* kArt[kImgLogoHeight] = {
    "FF00000000000000FFFFFFFF",
    "FF0FFFFFFFFFFFF00FFFFFFF",
    "FF0FFFFFFFFFFFF080FFFFFF",
    "FF0FFFFFFFFFFFF0880FFFFF",
    "FF0FFFFFFFFFFFF08880FFFF",
    "FF0FFFFFFFFFFFF088880FFF",
    "FF0FFFFFFFFFFFF0000000FF",
    "FF0FFFFFFFFFFFFFFFFFF0FF",
    "FF0FFFFFFFFFFFFFFFFFF0FF",
    "FF0FF77777777777777FF0FF",
    "FF0FF7EEEEEEEEE3EE7FF0FF",
    "FF0FF7EEEEEEEE333E7FF0FF",
    "FF0FF7EEEEEEE333337FF0FF",
    "FF0FF7EEE5EEEE333E7FF0FF",
    "FF0FF7EE555EEEE3EE7FF0FF",
    "FF0FF7E55555EEEEEE7FF0FF",
    "FF0FF75555555EEEEE7FF0FF",
    "FF0FF755555555EEEE7FF0FF",
    "FF0FF7555555555EEE7FF0FF",
    "FF0FF75555555555EE7FF0FF",
    "FF0FF77777777777777FF0FF",
    "FF0FFFFFFFFFFFFFFFFFF0FF",
    "FF0FFFFFFFFFFFFFFFFFF0FF",
    "FF00000000000000000000FF",
};

constexpr int kRowBytes = 4 * ((kImgLogoWidth + 7) / 8);

struct Packed {
  unsigned char bytes[kRowBytes * kImgLogoHeight];
};

constexpr int nibble(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

// Plane 0 of a group carries the index's highest bit.
constexpr Packed pack() {
  Packed p{};
  for (int y = 0; y < kImgLogoHeight; ++y)
    for (int x = 0; x < kImgLogoWidth; ++x) {
      const int index = nibble(kArt[y][x]);
      const int group = y * kRowBytes + (x / 8) * 4;
      for (int plane = 0; plane < 4; ++plane)
        if ((index >> (3 - plane)) & 1) p.bytes[group + plane] |= static_cast<unsigned char>(1 << (7 - x % 8));
    }
  return p;
}

constexpr Packed kPixels = pack();

}  // namespace

const unsigned char* imgLogoPixels() { return kPixels.bytes; }

Bitmap* createImgLogoBitmap() {
  // The toolkit converts the rows into a bitmap of its own; it never writes
  // through the pointer.
  return zelBitmap_Create(kImgLogoWidth, kImgLogoHeight, kImgLogoColours, const_cast<unsigned char*>(kPixels.bytes),
                          nullptr);
}
