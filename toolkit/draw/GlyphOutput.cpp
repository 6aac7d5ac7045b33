// Where rendered glyphs and text-cell backgrounds go: the screen (through a
// Graphic), a memory canvas, or a callback.
#include <algorithm>
#include <cstring>

#include "toolkit/draw/Bitmap.h"
#include "toolkit/draw/Font.h"
#include "toolkit/draw/Graphic.h"
#include "toolkit/draw/PaintPort.h"
#include "toolkit/draw/VectorClones.h"

namespace {
bool noColor(intptr_t c) { return zelIsNoColor(static_cast<uint32_t>(c)); }

void storePixel(unsigned char* p, int bytes, uint32_t colour) {
  switch (bytes) {
    case 1: *p = static_cast<unsigned char>(colour); break;
    case 2: {
      const uint16_t v = static_cast<uint16_t>(colour);
      std::memcpy(p, &v, 2);
      break;
    }
    case 4: std::memcpy(p, &colour, 4); break;
    default: break;
  }
}

int channel(uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xff); }
uint32_t blend(uint32_t ink, uint32_t base, int k) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int i = channel(ink, shift);
    out |= static_cast<uint32_t>((i + (((channel(base, shift) - i) * k) >> 8)) & 0xff) << shift;
  }
  return out;
}

// Eight 32-bit pixels at out for the bits of a glyph byte (the highest
// first): ink where a bit is set, what was there elsewhere. Lanes with no
// branch per bit, which a walk of the bits takes.
inline void inkByte(unsigned char* out, unsigned set, uint32_t ink) {
  typedef uint32_t Lanes __attribute__((vector_size(32)));
  const Lanes bitOf = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
  const Lanes inked = reinterpret_cast<Lanes>((bitOf & set) != 0);
  Lanes lanes;
  std::memcpy(&lanes, out, sizeof lanes);
  lanes = (inked & ink) | (~inked & lanes);
  std::memcpy(out, &lanes, sizeof lanes);
}

// One row of a 1-bit glyph: `count` pixels from bit `first`, set bits in
// ink and clear ones in the back colour, either left alone when it is no
// colour. Text is mostly drawn on a transparent back, so whole clear bytes
// are stepped over at once, and 32-bit ports take plain word stores.
// On 32-bit ports, lead and room are the pixels of the canvas row left of
// out and from out to the row's end.
inline void monoRow(const unsigned char* row, int first, int count, unsigned char* out, int bytes, uint32_t ink,
                    uint32_t back, int lead, int room) {
  const bool drawInk = !noColor(ink);
  const bool drawBack = !noColor(back);
  if (!drawInk && !drawBack) return;
  if (bytes != 4) {
    for (int n = 0; n < count; ++n) {
      const int gx = first + n;
      const uint32_t colour = ((row[gx / 8] >> (7 - gx % 8)) & 1) ? ink : back;
      if (!noColor(colour)) storePixel(out + static_cast<size_t>(n) * bytes, bytes, colour);
    }
    return;
  }
  auto* pixel = reinterpret_cast<uint32_t*>(out);
  const unsigned end = static_cast<unsigned>(first + count);
  for (unsigned byte = static_cast<unsigned>(first) / 8; byte * 8 < end; ++byte) {
    const unsigned bits = row[byte];
    if (bits == 0 && !drawBack) continue;
    const unsigned from = std::max(byte * 8, static_cast<unsigned>(first));
    const unsigned to = std::min(byte * 8 + 8, end);
    if (!drawBack) {
      const unsigned set = bits & (0xffu >> (from - byte * 8)) & (0xffu << (byte * 8 + 8 - to));
      const int lane0 = static_cast<int>(byte * 8) - first;  // where the byte's first bit lands
      if (lane0 >= -lead && lane0 + 8 <= room) {
        inkByte(reinterpret_cast<unsigned char*>(pixel + lane0), set, ink);
        continue;
      }
      // Only the set bits land: walk them, leftmost (highest) first.
      for (unsigned left = set; left;) {
        const unsigned high = 31u - static_cast<unsigned>(__builtin_clz(left));
        pixel[byte * 8 + 7 - high - static_cast<unsigned>(first)] = ink;
        left &= ~(1u << high);
      }
      continue;
    }
    for (unsigned gx = from; gx < to; ++gx) {
      const bool set = (bits >> (7 - (gx & 7))) & 1;
      if (set ? drawInk : drawBack) pixel[gx - static_cast<unsigned>(first)] = set ? ink : back;
    }
  }
}
}  // namespace

int zelGUI_DrawFont(zelTYPE_DISPLAYINFOR* info, int x, int y, zelTYPE_FONTBITMAP* glyph, unsigned long style) {
  if (!glyph || !glyph->data || !info || !info->word[10]) return 0;
  Bitmap bitmap(glyph->width, glyph->height, glyph->colors, glyph->data, glyph->palette);
  const bool italic = (style & zelFONT_ITALIC) != 0;
  switch (info->word[9]) {
    case zelTYPE_DISPLAYINFOR::kScreen: {
      auto* g = reinterpret_cast<Graphic*>(info->word[10]);
      if (glyph->colors == 256) g->DrawGrayScalePattern(x, y, bitmap, italic);
      else if (glyph->colors == 2) g->DrawPattern(x, y, bitmap, italic);
      break;
    }
    case zelTYPE_DISPLAYINFOR::kMemory:
      // The glyph's rows are written directly: their waiting fill goes first.
      reinterpret_cast<PaintPort*>(info->word[10])->SettleRows(y, y + glyph->height - 1);
      zelDrawFont(x, y, info, glyph, style);
      break;
    case zelTYPE_DISPLAYINFOR::kCallback:
      reinterpret_cast<zelGlyphCallback>(info->word[10])(x, y, info, glyph, style);
      break;
    default: break;
  }
  return 0;
}

namespace {
// Ink rows of an upright glyph at most 16 pixels wide on a transparent
// back, all of whose bytes' lanes lie inside the canvas row: the common
// letter. Set bits inside the glyph's width land in ink; the rest of each
// lane keeps what it held.
inline void inkNarrowRows(const zelTYPE_FONTBITMAP* glyph, int firstRow, int rows, unsigned char* out,
                          intptr_t rowBytes, uint32_t ink) {
  const int w = glyph->width;
  const unsigned widths[2] = {w >= 8 ? 0xffu : (0xffu << (8 - w)) & 0xffu,
                              w >= 16 ? 0xffu : w > 8 ? (0xffu << (16 - w)) & 0xffu : 0u};
  const int bytes = glyph->bytesPerRow;
  for (int i = 0; i < rows; ++i, out += rowBytes) {
    const unsigned char* row = glyph->data + static_cast<size_t>(firstRow + i) * bytes;
    for (int b = 0; b < bytes; ++b) {
      const unsigned set = row[b] & widths[b];
      if (set) inkByte(out + 32 * b, set, ink);
    }
  }
}

// One pixel of a grey glyph on a transparent back: full coverage takes the
// ink, none leaves the pixel, the rest blends the ink into it.
inline void inkGrey(int coverage, uint32_t& pixel, uint32_t ink) {
  if (coverage == 255) pixel = ink;
  else if (coverage != 0) pixel = blend(ink, pixel, 256 - coverage);
}

// A row of a grey glyph on a transparent back, the common text: most groups
// of eight pixels are wholly inked or wholly empty (the inside and the gaps
// of letters) and take one vector store or none.
inline void inkGreyRow(const unsigned char* coverage, uint32_t* out, int count, uint32_t ink) {
  typedef uint32_t Lanes __attribute__((vector_size(32)));
  const Lanes inks = Lanes{} + ink;
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t group;
    std::memcpy(&group, coverage + i, sizeof group);
    if (group == 0) continue;
    if (group == ~uint64_t{0}) {
      std::memcpy(out + i, &inks, sizeof inks);
      continue;
    }
    for (int k = i; k < i + 8; ++k) inkGrey(coverage[k], out[k], ink);
  }
  for (; i < count; ++i) inkGrey(coverage[i], out[i], ink);
}

// The glyph's rows built for the processor the program runs on (the ink
// rows take vector lanes).
QJN_VECTOR_CLONES void blitGlyph(int x, int y, const zelTYPE_DISPLAYINFOR* info, const zelTYPE_FONTBITMAP* glyph,
                                 unsigned long style) {
  if (!info || !glyph || !glyph->data || !info->word[0]) return;
  auto* canvas = reinterpret_cast<unsigned char*>(info->word[0]);
  const intptr_t rowBytes = info->word[1];
  const int cw = static_cast<int>(info->word[3]);
  const int ch = static_cast<int>(info->word[4]);
  const uint32_t ink = static_cast<uint32_t>(info->word[5]);
  const uint32_t back = static_cast<uint32_t>(info->word[6]);
  const int left = std::max(x, 0);
  const int top = std::max(y, 0);
  const int right = std::min(x + glyph->width - 1, cw - 1);
  const int bottom = std::min(y + glyph->height - 1, ch - 1);
  if (left > right || top > bottom) return;
  const int cutTop = top - y;
  const int cutLeft = left - x;

  if (glyph->colors == 2) {
    const int bytes = (static_cast<int>(info->word[2]) + 7) / 8;
    const bool italic = (style & zelFONT_ITALIC) != 0;
    if (bytes == 4 && !italic && noColor(back) && !noColor(ink) && glyph->bytesPerRow <= 2 && cutLeft == 0 &&
        x + 8 * glyph->bytesPerRow <= cw) {
      inkNarrowRows(glyph, cutTop, bottom - top + 1, canvas + top * rowBytes + static_cast<size_t>(x) * 4, rowBytes,
                    ink);
      return;
    }
    for (int i = 0; i <= bottom - top; ++i) {
      const unsigned char* row = glyph->data + static_cast<size_t>(cutTop + i) * glyph->bytesPerRow;
      // An italic row starts further right and keeps its whole width: cut
      // at the glyph box, the upper rows lost their right part and the
      // letters their shape.
      const int rowX = x + (italic ? (glyph->height - cutTop - 1 - i) / 2 : 0);
      const int from = std::max(rowX, 0);
      const int first = from - rowX;
      const int count = std::min(rowX + glyph->width - 1, cw - 1) - from + 1;
      unsigned char* out = canvas + (top + i) * rowBytes;
      if (count > 0)
        monoRow(row, first, count, out + static_cast<size_t>(from) * bytes, bytes, ink, back, from, cw - from);
    }
    return;
  }
  if (glyph->colors == 256) {
    auto* pixels = reinterpret_cast<uint32_t*>(canvas);
    const bool inkAlone = noColor(back) && !noColor(ink);
    for (int py = top; py <= bottom; ++py) {
      const unsigned char* row = glyph->data + static_cast<size_t>(py - y) * glyph->bytesPerRow;
      if (inkAlone) {
        inkGreyRow(row + (left - x), &pixels[static_cast<size_t>(py) * cw + left], right - left + 1, ink);
        continue;
      }
      for (int px = left; px <= right; ++px) {
        uint32_t& dst = pixels[static_cast<size_t>(py) * cw + px];
        const int v = row[px - x];
        if (v == 0 || (v != 255 && noColor(ink))) {
          if (!noColor(back)) dst = back;
        } else if (v == 255) {
          dst = ink;
        } else {
          dst = blend(ink, noColor(back) ? dst : back, 256 - v);
        }
      }
    }
  }
}

}  // namespace

void zelDrawFont(int x, int y, zelTYPE_DISPLAYINFOR* info, const zelTYPE_FONTBITMAP* glyph, unsigned long style) {
  blitGlyph(x, y, info, glyph, style);
}

int zelGUI_FillBackRectangle(zelTYPE_DISPLAYINFOR* info, int left, int top, int right, int bottom) {
  if (!info || !info->word[10]) return 2;
  const int colour = static_cast<int>(info->word[6]);
  switch (info->word[9]) {
    case zelTYPE_DISPLAYINFOR::kScreen:
      reinterpret_cast<Graphic*>(info->word[10])->FillRectangle(left, top, right, bottom, colour);
      return 0;
    case zelTYPE_DISPLAYINFOR::kMemory:
      reinterpret_cast<PaintPort*>(info->word[10])->FillRectangle(left, top, right, bottom, colour);
      return 0;
    case zelTYPE_DISPLAYINFOR::kCallback: return 2;
    default: return 1;
  }
}
