// Pictures on the screen: 1-bit and grey-scale patterns, bitmaps of every
// colour count and nearest-neighbour scaling.
#include <algorithm>
#include <cstring>
#include <vector>

#include "toolkit/draw/Bitmap.h"
#include "toolkit/draw/Display.h"
#include "toolkit/draw/FrameBuffer.h"
#include "toolkit/draw/RasterGeometry.h"
#include "toolkit/draw/VectorClones.h"

namespace {

bool noColor(int c) { return zelIsNoColor(static_cast<uint32_t>(c)); }

// Signed, so that blend can subtract a larger ink channel from a smaller base channel.
int channel(uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xff); }

// ink + (base - ink) * k / 256 per channel, the shift taking the floor;
// the result is opaque.
uint32_t blend(uint32_t ink, uint32_t base, int k) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int i = channel(ink, shift);
    // With k = 128, ink 255 over base 0 gives 255 + (-32640 >> 8) = 255 - 128 = 127; k = 0 would
    // give the ink itself and k = 256 the base.
    const int v = i + (((channel(base, shift) - i) * k) >> 8);
    out |= static_cast<uint32_t>(v & 0xff) << shift;
  }
  return out;
}

// Red comes from the top five bits and lands in the low byte, as colour values want it. Each
// channel is scaled by 8, and blue gets 3 more: 0x7FFF becomes 0xFBF8F8.
uint32_t color555(uint32_t v) {
  return (((v >> 10) & 31) * 8) | ((((v >> 5) & 31) * 8) << 8) | (((v & 31) * 8 + 3) << 16);
}
// Green has six bits here; the shift by 6 drops its lowest one, so the channel scales like the
// other two and 0xFFFF also becomes 0xFBF8F8.
uint32_t color565(uint32_t v) {
  return (((v >> 11) & 31) * 8) | ((((v >> 6) & 31) * 8) << 8) | (((v & 31) * 8 + 3) << 16);
}
uint32_t color16(const Bitmap& bmp, const unsigned char* p) {
  // Put together from bytes, low byte first, so the pixel's address needs no alignment.
  const uint32_t v = p[0] | (p[1] << 8);
  return bmp.Colors() == 32768 ? color555(v) : color565(v);
}

// Colour values to screen words, a row at a time. Eight at once in vector
// lanes (with AVX2 where the processor has it): at -O2 the compiler leaves a
// plain loop of unknown length scalar, and a running text redraws its whole
// window at every step.
uint32_t screenWord(uint32_t c) {
  // Swaps red and blue, keeps green and inverts the top byte: 0x00112233 becomes 0xFF332211.
  // Applied twice it gives the first value back, so the same step turns a screen word into a
  // colour value.
  return ((c ^ 0xFF000000u) & 0xFF00FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu);
}
// The two rows must not overlap, as __restrict promises the compiler. For n = 19 two rounds of
// eight are done in lanes and the last three pixels singly.
QJN_VECTOR_CLONES void convertRow(uint32_t* __restrict dst,
                                                                  const uint32_t* __restrict src, int n) {
  typedef uint32_t Lanes __attribute__((vector_size(32)));
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    Lanes c;
    // Copied through memcpy because a row may start at any pixel, not just on a 32-byte boundary.
    std::memcpy(&c, src + i, sizeof c);
    const Lanes d = ((c ^ 0xFF000000u) & 0xFF00FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu);
    std::memcpy(dst + i, &d, sizeof d);
  }
  for (; i < n; ++i) dst[i] = screenWord(src[i]);
}

// The gate in front of the drawing calls below. It tests the rectangle the part covers on the
// screen, not the part's place in the bitmap, which the caller must have cut to fit.
bool partFits(int x, int y, const Bitmap* bitmap, const zelRect* part) {
  return g_fZelDrvDisplayActive && bitmap && part && bitmap->Data() && part->valid() &&
         Display::OnScreen(x, y, x + part->getWidth() - 1, y + part->getHeight() - 1);
}

// Walks the rows and columns of a pattern part as the italic rule places
// them; pixel(value-source column, row pointer) draws one pixel at the
// position and the position then advances.
template <class Pixel>
void walkPattern(int x, int y, const Bitmap* bitmap, const zelRect* part, int slant, Pixel pixel) {
  // A slant above zero both turns the italic rule on and gives the number of columns drawn per
  // row; zero or less draws the part upright and in full width.
  const int rows = part->getHeight();
  const int last = part->right() - part->left();
  const size_t bpr = bitmap->BytePerRow();
  for (int i = 0; i < rows; ++i) {
    // Rows lean right by half a pixel for each row above the bitmap's last: with height 16 the top
    // row moves 7 and the bottom row 0. Counting from the bitmap's height and not the part's keeps
    // the lean the same when the top is cut off.
    const int s = slant > 0 ? (bitmap->Height() - part->top() - 1 - i) / 2 : 0;
    const unsigned char* row = bitmap->Data() + static_cast<size_t>(part->top() + i) * bpr;
    CP::move(x + s, y + i);
    // j counts from the part's unshifted left edge, so stopping at last keeps a shifted row inside
    // the rectangle that partFits checked.
    for (int j = s; j <= last && (slant <= 0 || j < s + slant); ++j) {
      const int column = part->left() + j - s;
      // A row shifted past a cut left edge must not read beyond its bytes.
      if (column >= bitmap->Width()) break;
      pixel(column, row);
      CP::step();
    }
  }
}

}  // namespace

void Display::DrawPattern(int x, int y, const Bitmap* bitmap, const zelRect* part, int ink, int background,
                          int slant) {
  if (!partFits(x, y, bitmap, part)) return;
  const bool drawInk = !noColor(ink);
  const bool drawBack = !noColor(background);
  walkPattern(x, y, bitmap, part, slant, [&](int column, const unsigned char* row) {
    // The leftmost pixel is the high bit of its byte: column 10 is bit 5 of byte 1.
    const bool set = (row[column / 8] >> (7 - column % 8)) & 1;
    if (set ? drawInk : drawBack) CP::pixel(static_cast<uint32_t>(set ? ink : background));
  });
}

void Display::DrawGrayScalePattern(int x, int y, const Bitmap* bitmap, const zelRect* part, int ink,
                                   int background, int slant) {
  if (!partFits(x, y, bitmap, part)) return;
  const uint32_t i = static_cast<uint32_t>(ink);
  const uint32_t b = static_cast<uint32_t>(background);
  walkPattern(x, y, bitmap, part, slant, [&](int column, const unsigned char* row) {
    const int v = row[column];
    // Without an ink a partly covered pixel takes the plain background, while a fully covered one
    // is left as it is.
    if (v == 0 || (v != 255 && noColor(ink))) {
      if (!noColor(background)) CP::pixel(b);
    } else if (v == 255) {
      if (!noColor(ink)) CP::pixel(i);
    } else {
      // Without a background the edge is mixed with what the screen holds at this very pixel,
      // which works because walkPattern steps on only after the pixel is drawn.
      const uint32_t base = noColor(background) ? CP::readColor() : b;
      // The coverage turns into the weight of the base: v = 64 gives 192, so three quarters of the
      // base remain.
      CP::pixel(blend(i, base, 256 - v));
    }
  });
}

void Display::DrawBiGrayScalePattern(int x, int y, const Bitmap* bitmap, const zelRect* part, int c1, int c2,
                                     int c3, int slant) {
  if (!partFits(x, y, bitmap, part)) return;
  const uint32_t u1 = static_cast<uint32_t>(c1);
  const uint32_t u2 = static_cast<uint32_t>(c2);
  const uint32_t u3 = static_cast<uint32_t>(c3);
  walkPattern(x, y, bitmap, part, slant, [&](int column, const unsigned char* row) {
    // The values form two ramps, c3 up to c2 at the middle and c2 up to c1 at 255, and 127 and 128
    // both count as the middle. A missing upper colour makes its ramp draw the lower one plain; a
    // missing lower colour is replaced by what the screen holds.
    const int v = row[column];
    if (v == 255) {
      if (!noColor(c1)) CP::pixel(u1);
    } else if (v == 127 || v == 128) {
      if (!noColor(c2)) CP::pixel(u2);
    } else if (v == 0) {
      if (!noColor(c3)) CP::pixel(u3);
    } else if (v > 128) {
      if (noColor(c1)) {
        if (c1 != c2 && !noColor(c2)) CP::pixel(u2);
      } else {
        const uint32_t base = noColor(c2) ? CP::readColor() : u2;
        // For v = 192, 2 * v % 256 is 128, an even mix of c1 and c2; v = 129 gives a weight of 254
        // and is almost pure c2.
        CP::pixel(blend(u1, base, 256 - ((2 * v) % 256)));
      }
    } else {
      if (noColor(c2)) {
        if (c2 != c3 && !noColor(c3)) CP::pixel(u3);
      } else {
        const uint32_t base = noColor(c3) ? CP::readColor() : u3;
        CP::pixel(blend(u2, base, 256 - 2 * v));
      }
    }
  });
}

void Display::DrawBitmap(int x, int y, const Bitmap* bitmap, const zelRect* part, int key) {
  if (!partFits(x, y, bitmap, part)) return;
  const Bitmap& bmp = *bitmap;
  const int w = part->getWidth();
  const int h = part->getHeight();
  const size_t bpr = bmp.BytePerRow();
  switch (bmp.Colors()) {
    case 2:
      DrawPattern(x, y, bitmap, part, static_cast<int>(zelWHITE), static_cast<int>(zelBLACK), 0);
      return;
    case 256: {
      if (!bmp.Palette()) return;
      // The key is state that CP keeps between calls, so it is set only after the palette test has
      // passed and goes back to -1 below; otherwise later drawing would inherit it.
      CP::trans(key);
      for (int row = 0; row < h; ++row) {
        CP::move(x, y + row);
        CP::copyHLineIndex(w, bmp.Data() + static_cast<size_t>(part->top() + row) * bpr + part->left(),
                           bmp.Palette());
      }
      CP::trans(-1);
      return;
    }
    case 32768:
    case 65536:
      for (int row = 0; row < h; ++row) {
        CP::move(x, y + row);
        const unsigned char* src = bmp.Data() + static_cast<size_t>(part->top() + row) * bpr + 2 * part->left();
        for (int i = 0; i < w; ++i) CP::pixelAndStep(color16(bmp, src + 2 * i));
      }
      return;
    case 0x1000000:
      // Converted on the way out: the source bitmap is only read.
      for (int row = 0; row < h; ++row) {
        CP::move(x, y + row);
        const uint32_t* __restrict src =
            reinterpret_cast<const uint32_t*>(bmp.Data() + static_cast<size_t>(part->top() + row) * bpr) +
            part->left();
        // Rows go straight into the frame buffer without CP::pixel. That is within bounds because
        // partFits has checked the whole target rectangle.
        uint32_t* __restrict dst = CP::base + CP::position;
        convertRow(dst, src, w);
      }
      return;
    default:
      return;
  }
}

namespace {

// Draws the part of the w x h picture; colourAt(sx, sy, under, &colour)
// answers whether the source pixel is drawn over the screen word under.
template <class ColourAt>
void stretch(int x, int y, int w, int h, const Bitmap& bitmap, const zelRect* part, ColourAt colourAt) {
  // The part is given in pixels of the scaled picture, and its first pixel lands at (x, y).
  // colourAt must set the colour whenever it answers true.
  const long BW = bitmap.Width();
  const long BH = bitmap.Height();
  if (BW <= 0 || BH <= 0 || w <= 0 || h <= 0 || !bitmap.Data()) return;
  const int cols = part->getWidth();
  std::vector<int> columnMap(static_cast<size_t>(cols));
  // The source column depends only on the target column, so it is worked out once and reused for
  // every row.
  for (int i = 0; i < cols; ++i) columnMap[i] = static_cast<int>(raster::sourceColumn(part->left() + i, BW, w));
  const bool copy = CP::getMode() == 0;
  for (int Y = part->top(); Y <= part->bottom(); ++Y) {
    const long sy = raster::sourceRow(Y, BH, h);
    CP::move(x, y + (Y - part->top()));
    uint32_t* dst = CP::base + CP::position;
    for (int i = 0; i < cols; ++i) {
      uint32_t colour;
      // dst[i] is read before anything is written there, so a blend sees the old screen word.
      if (!colourAt(columnMap[i], static_cast<int>(sy), dst[i], &colour)) continue;
      if (copy) {
        dst[i] = zelColorToPixel(colour);
      } else {
        // In any mode but 0 the pixel must go through CP::pixel, which draws at CP::position, so
        // the position is set for each pixel; skipped pixels would otherwise put it out of step.
        CP::position = (dst - CP::base) + i;
        CP::pixel(colour);
      }
    }
  }
}

}  // namespace

void _stretch_bitmap256(int x, int y, int w, int h, const Bitmap& bitmap, const zelRect* part, int key) {
  if (!bitmap.Palette()) return;
  const size_t bpr = bitmap.BytePerRow();
  stretch(x, y, w, h, bitmap, part, [&](int sx, int sy, uint32_t, uint32_t* c) {
    const unsigned char index = bitmap.Data()[static_cast<size_t>(sy) * bpr + sx];
    // The key is a palette index, not a colour; a negative key equals no byte, so every pixel is
    // drawn.
    if (index == key) return false;
    *c = bitmap.Palette()[index];
    return true;
  });
}

void _stretch_bitmap32768(int x, int y, int w, int h, const Bitmap& bitmap, const zelRect* part) {
  const size_t bpr = bitmap.BytePerRow();
  stretch(x, y, w, h, bitmap, part, [&](int sx, int sy, uint32_t, uint32_t* c) {
    *c = color16(bitmap, bitmap.Data() + static_cast<size_t>(sy) * bpr + 2 * sx);
    return true;
  });
}

void _stretch_bitmapTRUECOLOR(int x, int y, int w, int h, const Bitmap& bitmap, const zelRect* part) {
  const size_t bpr = bitmap.BytePerRow();
  stretch(x, y, w, h, bitmap, part, [&](int sx, int sy, uint32_t, uint32_t* c) {
    // Taken as a colour value; stretch does the conversion to a screen word.
    std::memcpy(c, bitmap.Data() + static_cast<size_t>(sy) * bpr + 4 * sx, 4);
    return true;
  });
}

void Display::BlendBitmap(int x, int y, int w, int h, const Bitmap* bitmap, const zelRect* part,
                          const unsigned char* alpha, uint32_t back) {
  if (!partFits(x, y, bitmap, part) || !alpha || bitmap->Colors() != 0x1000000) return;
  const size_t bpr = bitmap->BytePerRow();
  const size_t bw = static_cast<size_t>(bitmap->Width());
  stretch(x, y, w, h, *bitmap, part, [&](int sx, int sy, uint32_t under, uint32_t* c) {
    // The alpha rows are packed at one byte per source pixel, so they are indexed by the bitmap's
    // width and not by its bytes per row.
    const unsigned a = alpha[static_cast<size_t>(sy) * bw + sx];
    // Fully transparent pixels leave the screen untouched, and 255 copies the bitmap's colour
    // without a blend.
    if (a == 0) return false;
    std::memcpy(c, bitmap->Data() + static_cast<size_t>(sy) * bpr + 4 * sx, 4);
    // A screen word read back is a colour by the same conversion.
    if (a != 255) *c = zelBlendOver(*c, a, back, zelColorToPixel(under));
    return true;
  });
}

void Display::StretchBitmap(int x, int y, int w, int h, const Bitmap* bitmap, const zelRect* part, int key) {
  if (!partFits(x, y, bitmap, part)) return;
  // At its own size the scaled picture's coordinates are the bitmap's, so the part can be passed
  // on unchanged and the column map is saved.
  if (w == bitmap->Width() && h == bitmap->Height()) {
    DrawBitmap(x, y, bitmap, part, key);
    return;
  }
  switch (bitmap->Colors()) {
    case 256: _stretch_bitmap256(x, y, w, h, *bitmap, part, key); return;
    case 32768:
    case 65536: _stretch_bitmap32768(x, y, w, h, *bitmap, part); return;
    case 0x1000000: _stretch_bitmapTRUECOLOR(x, y, w, h, *bitmap, part); return;
    default: return;
  }
}
