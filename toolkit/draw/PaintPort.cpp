/*
 * Draws shapes, text and pictures into a canvas in memory, one 32-bit word a pixel and m_nWidth
 * words a row. The zelPaintPort functions drop a port that BitmapManager does not know and pass
 * the rest to the methods, which clip to m_Bound and write through the DeviceDraw calls. A
 * background fill or the first clearing may be kept in m_pWaiting and carried out row by row, just
 * before a row is touched. Code that reads or writes pixels therefore settles its rows first. The
 * brush and the cursor m_Cur keep their values between calls.
 */
#include "toolkit/draw/PaintPort.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "toolkit/draw/BmpDecoder.h"
#include "toolkit/draw/Font.h"
#include "toolkit/draw/PixelStore.h"
#include "toolkit/draw/RasterGeometry.h"
#include "toolkit/draw/VectorClones.h"

namespace {
using raster::intersect;
// Puts corners given in any order into the left <= right, top <= bottom form: (9, 5, 2, 8) becomes
// (2, 5, 9, 8).
zelRect normalised(int l, int t, int r, int b) {
  return zelRect(std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b));
}
bool noColor(uint32_t c) { return zelIsNoColor(c); }

// Turns a 16-bit pixel, low byte first, into a canvas word with red in the lowest byte and blue in
// bits 16 to 23. Each channel keeps five bits times 8, and blue gets 3 more. 0xffff in the
// 65536-colour layout gives red 248, green 248 and blue 251, that is 0xfbf8f8.
uint32_t color16(int colours, const unsigned char* p) {
  const uint32_t v = p[0] | (p[1] << 8);
  if (colours == 32768)
    return (((v >> 10) & 31) * 8) | ((((v >> 5) & 31) * 8) << 8) | (((v & 31) * 8 + 3) << 16);
  return (((v >> 11) & 31) * 8) | ((((v >> 6) & 31) * 8) << 8) | (((v & 31) * 8 + 3) << 16);
}

// A row of colour values, those equal to the bitmap transparent value left
// out. Eight at a time in vector lanes (with AVX2 where the processor has
// it): a skipped lane gets back what it held, which draws the same pixels
// as a branch per pixel, and the VOD menu copies seven picture canvases per
// arrow key. At -O2 the compiler leaves the plain loop scalar. Pictures are
// mostly opaque: eight lanes without a transparent value are stored as they
// are, without reading what they cover.
QJN_VECTOR_CLONES void copyKeyedRow(uint32_t* __restrict dst,
                                                                    const uint32_t* __restrict src, int n) {
  typedef uint32_t Lanes __attribute__((vector_size(32)));
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    Lanes s;
    std::memcpy(&s, src + i, sizeof s);
    // The comparison leaves all bits set in a lane that holds the transparent value and none in
    // the others, so skip serves directly as a mask.
    const Lanes skip = reinterpret_cast<Lanes>(s == zelBITMAP_TRANSPARENT);
    // Two folds gather eight lanes into lanes 0 and 1: the first ORs the two halves together, the
    // second ORs neighbouring pairs. A transparent value in lane 6 alone shows up in any[2] and
    // from there in folded[0].
    const Lanes any = skip | __builtin_shufflevector(skip, skip, 4, 5, 6, 7, 0, 1, 2, 3);
    const Lanes folded = any | __builtin_shufflevector(any, any, 2, 3, 0, 1, 6, 7, 4, 5);
    if ((folded[0] | folded[1]) == 0) {
      std::memcpy(dst + i, &s, sizeof s);
      continue;
    }
    // Mixed group: the destination is read only here. All eight lanes are written back, the
    // skipped ones with their old values, so nothing else may write to this row meanwhile.
    Lanes d;
    std::memcpy(&d, dst + i, sizeof d);
    const Lanes out = (d & skip) | (s & ~skip);
    std::memcpy(dst + i, &out, sizeof out);
  }
  // The last n % 8 pixels: of 19, two groups take 16 and this loop takes 3.
  for (; i < n; ++i) {
    if (src[i] != zelBITMAP_TRANSPARENT) dst[i] = src[i];
  }
}

// The same pixel by pixel, for rows that share memory (a canvas drawn onto
// itself: each pixel is read after the ones before it were written) and for
// sources that are not word-aligned (a bitmap over someone else's bytes).
void copyKeyedRowInOrder(uint32_t* dst, const unsigned char* src, int n) {
  for (int i = 0; i < n; ++i) {
    uint32_t v;
    std::memcpy(&v, src + 4 * i, 4);
    if (v != zelBITMAP_TRANSPARENT) dst[i] = v;
  }
}

// A run of one colour. Long runs (a page or table fill) go through the
// string store, which the processor carries out without first reading the
// lines it overwrites: about half the memory traffic of a store loop on a
// page much larger than the caches.
constexpr size_t kStringStoreRun = 256;

void fillRun(uint32_t* to, size_t n, uint32_t colour) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  if (n >= kStringStoreRun) {
    // The instruction advances the address and counts n down, so both are in-out operands. The
    // memory clobber tells the compiler that the canvas changed behind its back.
    asm volatile("rep stosl" : "+D"(to), "+c"(n) : "a"(colour) : "memory");
    return;
  }
#endif
  std::fill_n(to, n, colour);
}

// Rows top..bottom of a fill with holes: the same holes cross each of them,
// so they share the runs [from, to] that are filled.
struct FillBand {
  int top, bottom;
  std::vector<std::pair<int, int>> runs;
};

// The bands of cut (a valid rectangle) around the holes, top to bottom.
std::vector<FillBand> bandsAround(const zelRect& cut, const std::vector<zelRect>& holes) {
  std::vector<zelRect> inside;
  // The closing edge is one past the last row, so the bands cover every row of cut without a gap;
  // fillWaitingRow relies on that when it looks up a row.
  std::vector<int> edges{cut.top(), cut.bottom() + 1};
  for (const zelRect& h : holes) {
    const zelRect c = intersect(normalised(h.left(), h.top(), h.right(), h.bottom()), cut);
    if (!c.valid()) continue;
    inside.push_back(c);
    edges.push_back(c.top());
    edges.push_back(c.bottom() + 1);
  }
  std::sort(inside.begin(), inside.end(), [](const zelRect& a, const zelRect& b) { return a.top() < b.top(); });
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  std::vector<FillBand> bands;
  std::vector<zelRect> across;
  size_t next = 0;
  for (size_t e = 0; e + 1 < edges.size(); ++e) {
    FillBand band{edges[e], edges[e + 1] - 1, {}};
    // Holes that ended above the band leave and those that have begun join. As each hole's top and
    // bottom + 1 are edges, a hole in `across` spans the whole band, never a part of it.
    across.erase(std::remove_if(across.begin(), across.end(), [&](const zelRect& h) { return h.bottom() < band.top; }),
                 across.end());
    while (next < inside.size() && inside[next].top() <= band.top) across.push_back(inside[next++]);
    std::sort(across.begin(), across.end(), [](const zelRect& a, const zelRect& b) { return a.left() < b.left(); });
    int x = cut.left();
    for (const zelRect& h : across) {
      if (h.left() > x) band.runs.emplace_back(x, h.left() - 1);
      // The maximum matters for holes that overlap or nest: after a hole 2..8, a hole 3..5 must
      // leave x at 9 and not pull it back to 6.
      x = std::max(x, h.right() + 1);
    }
    if (x <= cut.right()) band.runs.emplace_back(x, cut.right());
    bands.push_back(std::move(band));
  }
  return bands;
}

// Compares half-open byte ranges of equal length, so ranges that merely touch do not overlap. The
// addresses are compared as integers because ordering pointers into different blocks has no
// dependable result.
bool overlap(const void* a, const void* b, size_t bytes) {
  const auto x = reinterpret_cast<uintptr_t>(a);
  const auto y = reinterpret_cast<uintptr_t>(b);
  return x < y + bytes && y < x + bytes;
}
}  // namespace

// A fill that has been promised but not yet carried out. `waiting` equals the number of set bits
// in `rows`, and the object is dropped when it reaches 0, so a non-null m_pWaiting means that some
// row is still due.
struct PaintPort::WaitingFill {
  uint32_t colour;
  std::vector<FillBand> bands;
  std::vector<uint64_t> rows;  // a set bit per waiting row, 64 rows a word
  size_t waiting;
  // Rows of a canvas cleared later that were not cleared yet: outside the
  // runs they get zeros. Empty when there are none.
  std::vector<uint64_t> uncleared;
  // This is the clearing of a canvas cleared later itself.
  bool clearing = false;
};

namespace {

// A set bit for each of the rows.
std::vector<uint64_t> allRows(size_t rows) {
  std::vector<uint64_t> bits((rows + 63) / 64, ~uint64_t{0});
  // The bits past the last row stay clear, to match the row count: 70 rows take two words, the
  // second with its low 6 bits set.
  if (rows % 64) bits.back() = (uint64_t{1} << (rows % 64)) - 1;
  return bits;
}

// An empty vector counts as no row set, which is how a fill without uncleared rows is stored.
bool rowSet(const std::vector<uint64_t>& bits, int y) {
  return !bits.empty() && (bits[static_cast<size_t>(y) / 64] >> (y % 64) & 1) != 0;
}

// Walks the part (in picture coordinates) of the bitmap stretched to w x h,
// its top left at (x, y) of a canvas of `stride` words a row:
// pixel(source row, sx, sy, destination word) for each of its pixels.
template <class Pixel>
void stretchPart(uint32_t* base, size_t stride, int x, int y, int w, int h, const Bitmap& bitmap,
                 const zelRect& part, Pixel pixel) {
  const long BW = bitmap.Width();
  const long BH = bitmap.Height();
  const size_t bpr = bitmap.BytePerRow();
  const int cols = part.getWidth();
  // The column mapping is the same for each row, so it is worked out once. Its first entry belongs
  // to scaled column part.left(), which lands on canvas column x. The caller must have cut the
  // part to the canvas already, as nothing is tested here.
  std::vector<int> columnMap(static_cast<size_t>(cols));
  for (int i = 0; i < cols; ++i) columnMap[i] = static_cast<int>(raster::sourceColumn(part.left() + i, BW, w));
  for (int Y = part.top(); Y <= part.bottom(); ++Y) {
    const long sy = raster::sourceRow(Y, BH, h);
    const unsigned char* src = bitmap.Data() + static_cast<size_t>(sy) * bpr;
    uint32_t* dst = base + static_cast<size_t>(y + Y - part.top()) * stride + x;
    for (int i = 0; i < cols; ++i) pixel(src, columnMap[i], sy, dst[i]);
  }
}

}  // namespace

PaintPort::PaintPort(int width, int height) : PaintPort(width, height, false) {}

// The port is registered before its memory is obtained, so one that got no pixels is still known
// to IsPaintPort and can be destroyed. Its size becomes 0 x 0 and its bound (0, 0, -1, -1), which
// leaves no room to draw.
PaintPort::PaintPort(int width, int height, bool clearLater) : Bitmap(width, height, 0x1000000, nullptr, nullptr) {
  if (WinObj::BitmapManager) WinObj::BitmapManager->add(this);
  // The product is formed in 64 bits: as 32-bit values, 65536 x 65536 would wrap to 0 and pass the
  // limit.
  const bool usable = width > 0 && height > 0 &&
                      static_cast<uint64_t>(width) * static_cast<uint64_t>(height) <= _BmpDecoder::kMaxPixels;
  if (usable) {
    // A page-sized canvas comes and goes with every page: from the picture
    // store it takes huge pages, and the block of the last page when it is
    // about the same size.
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * sizeof(uint32_t);
    m_pData = zelPixels_New(bytes);
    if (m_pData && !clearLater) std::memset(m_pData, 0, bytes);
  }
  if (!m_pData) {
    m_nWidth = 0;
    m_nHeight = 0;
  }
  m_Bound = zelRect(0, 0, m_nWidth - 1, m_nHeight - 1);
  if (m_pData && clearLater) {
    const auto rows = static_cast<size_t>(m_nHeight);
    // The clearing is a waiting fill of colour 0 with one band over the whole canvas. Until a row
    // is settled its memory holds whatever the block held before. The last flag lets
    // FillBackgroundLater take these rows over instead of writing them twice.
    m_pWaiting.reset(new WaitingFill{0, {FillBand{0, m_nHeight - 1, {{0, m_nWidth - 1}}}}, allRows(rows), rows, {}, true});
  }
}

// The pixels go back through the picture store they came from. Rows that still wait are simply
// dropped with m_pWaiting.
PaintPort::~PaintPort() {
  zelPixels_Free(m_pData);
  delete[] m_pPalette;
  if (WinObj::BitmapManager) WinObj::BitmapManager->remove(this);
}

// The pointer is looked up, not followed, in this function. Without a BitmapManager no port is
// accepted.
bool PaintPort::IsPaintPort(PaintPort* p) { return p && WinObj::BitmapManager && WinObj::BitmapManager->has(p); }

// Tests the bounds itself, because Pixel and DrawEllipse hand it points as they come.
void PaintPort::DeviceDrawPixel(int x, int y, uint32_t colour) {
  if (!isXValid(x) || !isYValid(y)) return;
  // The row's waiting fill must be carried out before the write; done later, it would cover the
  // new pixel.
  SettleRows(y, y);
  raw()[static_cast<size_t>(y) * m_nWidth + x] = colour;
}

// Expects a run already cut to the canvas. The order test keeps x2 - x1 from turning into a huge
// count when it is converted to size_t.
void PaintPort::DeviceDrawHLine(int x1, int x2, int y, uint32_t colour) {
  if (x2 < x1) return;
  SettleRows(y, y);
  fillRun(raw() + static_cast<size_t>(y) * m_nWidth + x1, static_cast<size_t>(x2 - x1) + 1, colour);
}

// Settles the whole range once ahead of the loop. The caller must have cut x and both ends to the
// canvas.
void PaintPort::DeviceDrawVLine(int x, int y1, int y2, uint32_t colour) {
  SettleRows(y1, y2);
  for (int y = y1; y <= y2; ++y) raw()[static_cast<size_t>(y) * m_nWidth + x] = colour;
}

void PaintPort::clippedHLine(int x1, int x2, int y, uint32_t colour) {
  if (x1 > x2) std::swap(x1, x2);
  if (y < m_Bound.top() || y > m_Bound.bottom()) return;
  x1 = std::max<int>(x1, m_Bound.left());
  x2 = std::min<int>(x2, m_Bound.right());
  if (x1 <= x2) DeviceDrawHLine(x1, x2, y, colour);
}

void PaintPort::clippedVLine(int x, int y1, int y2, uint32_t colour) {
  if (y1 > y2) std::swap(y1, y2);
  if (x < m_Bound.left() || x > m_Bound.right()) return;
  y1 = std::max<int>(y1, m_Bound.top());
  y2 = std::min<int>(y2, m_Bound.bottom());
  if (y1 <= y2) DeviceDrawVLine(x, y1, y2, colour);
}

void PaintPort::DeviceDrawLine(int x1, int y1, int x2, int y2, uint32_t colour) {
  if (!m_pData) return;
  if (y1 == y2) {
    clippedHLine(x1, x2, y1, colour);
    return;
  }
  if (x1 == x2) {
    clippedVLine(x1, y1, y2, colour);
    return;
  }
  // Cutting first keeps the walk short for a line that runs far outside; DeviceDrawPixel still
  // tests each point.
  if (!raster::clipLine(m_Bound, x1, y1, x2, y2)) return;
  raster::bresenham(x1, y1, x2, y2, [&](int x, int y) { DeviceDrawPixel(x, y, colour); });
}

void PaintPort::Pixel() { DeviceDrawPixel(m_Cur.x, m_Cur.y, m_Brush.fore()); }

// The cursor moves to (x, y) even when the line lies off the canvas, so a chain of LineTo calls
// stays connected.
void PaintPort::LineTo(int x, int y) {
  DeviceDrawLine(m_Cur.x, m_Cur.y, x, y, m_Brush.fore());
  MoveTo(x, y);
}

void PaintPort::DrawRectangle(const zelRect& r) {
  if (!m_pData) return;
  // Fill before frame, so that the frame stays visible. The sides further down skip the corner
  // rows, and a rectangle one row high gets a single line.
  if (!noColor(m_Brush.fill())) FillRectangle(r.left(), r.top(), r.right(), r.bottom(), static_cast<int>(m_Brush.fill()));
  if (noColor(m_Brush.fore())) return;
  const uint32_t c = m_Brush.fore();
  clippedHLine(r.left(), r.right(), r.top(), c);
  if (r.bottom() != r.top()) clippedHLine(r.left(), r.right(), r.bottom(), c);
  if (r.bottom() - r.top() > 1) {
    clippedVLine(r.left(), r.top() + 1, r.bottom() - 1, c);
    clippedVLine(r.right(), r.top() + 1, r.bottom() - 1, c);
  }
}

void PaintPort::Rectangle(int l, int t, int r, int b) { DrawRectangle(normalised(l, t, r, b)); }

void PaintPort::DrawEllipse(const zelRect& r) {
  if (!m_pData) return;
  const uint32_t fore = m_Brush.fore();
  auto column = [&](int x, int y1, int y2) { clippedVLine(x, y1, y2, fore); };
  auto row = [&](int x1, int x2, int y) { clippedHLine(x1, x2, y, fore); };
  // The fill pass joins each pair of mirrored points with a run, and the outline pass then sets
  // the points themselves on top. The y2 != y1 tests keep the middle row from being drawn twice.
  if (!noColor(m_Brush.fill())) {
    const uint32_t fill = m_Brush.fill();
    raster::ellipseWalk(
        r,
        [&](int x1, int y1, int x2, int y2) {
          clippedHLine(x1, x2, y1, fill);
          if (y2 != y1) clippedHLine(x1, x2, y2, fill);
        },
        column, row);
  }
  if (!noColor(fore)) {
    raster::ellipseWalk(
        r,
        [&](int x1, int y1, int x2, int y2) {
          DeviceDrawPixel(x1, y1, fore);
          if (x2 != x1) DeviceDrawPixel(x2, y1, fore);
          if (y2 != y1) {
            DeviceDrawPixel(x1, y2, fore);
            if (x2 != x1) DeviceDrawPixel(x2, y2, fore);
          }
        },
        column, row);
  }
}

void PaintPort::Ellipse(int l, int t, int r, int b) { DrawEllipse(normalised(l, t, r, b)); }

void PaintPort::FillRectangle(int l, int t, int r, int b, int colour) {
  if (!m_pData || noColor(static_cast<uint32_t>(colour))) return;
  zelRect cut = intersect(zelRect(l, t, r, b), m_Bound);
  if (!cut.valid()) return;
  for (int y = cut.top(); y <= cut.bottom(); ++y) DeviceDrawHLine(cut.left(), cut.right(), y, static_cast<uint32_t>(colour));
}

// Borrows DrawRectangle with the brush changed for the moment: a transparent fore colour
// suppresses the frame, and both colours are put back afterwards so the caller's brush survives.
void PaintPort::FillBackground(int colour) {
  const uint32_t fore = m_Brush.fore();
  const uint32_t fill = m_Brush.fill();
  m_Brush.ForeColor(static_cast<int>(zelTRANSPARENT));
  m_Brush.FillColor(colour);
  DrawRectangle(zelRect(0, 0, m_nWidth - 1, m_nHeight - 1));
  m_Brush.ForeColor(static_cast<int>(fore));
  m_Brush.FillColor(static_cast<int>(fill));
}

// The holes keep what they held. Corners of the area and of the holes may come in any order, and
// holes may overlap or reach outside.
void PaintPort::FillRectangleAround(int l, int t, int r, int b, int colour, const std::vector<zelRect>& holes) {
  if (!m_pData || noColor(static_cast<uint32_t>(colour))) return;
  const zelRect cut = intersect(normalised(l, t, r, b), m_Bound);
  if (!cut.valid()) return;
  for (const FillBand& band : bandsAround(cut, holes))
    for (const auto& [from, to] : band.runs) FillRectangle(from, band.top, to, band.bottom, colour);
}

void PaintPort::FillBackgroundLater(int colour, const std::vector<zelRect>& holes) {
  const bool fills = m_pData && !noColor(static_cast<uint32_t>(colour));
  // The rows the clearing of a canvas cleared later has not reached are
  // cleared with the fill, in its holes.
  std::vector<uint64_t> uncleared;
  // A clearing that still waits is merged: its remaining rows become the uncleared rows of the new
  // fill, and it is dropped so that SettleBackground does not write them first. If row 5 was drawn
  // on already, its bit is gone and the holes in row 5 keep that drawing, while untouched rows get
  // zeros there.
  if (fills && m_pWaiting && m_pWaiting->clearing) {
    uncleared.swap(m_pWaiting->rows);
    m_pWaiting.reset();
  }
  // An earlier coloured fill has to be finished, since it shows through the holes of the new one.
  // This also completes the clearing when the new colour fills nothing.
  SettleBackground();
  if (!fills) return;
  const auto rows = static_cast<size_t>(m_nHeight);
  m_pWaiting.reset(new WaitingFill{static_cast<uint32_t>(colour), bandsAround(m_Bound, holes), allRows(rows), rows,
                                    std::move(uncleared), false});
}

void PaintPort::fillWaitingRow(int y) const {
  const std::vector<FillBand>& bands = m_pWaiting->bands;
  // Finds the first band that starts below y; the one before it holds y. With bands starting at 0,
  // 3 and 7, row 5 finds the band at 7 and uses the one at 3.
  const auto band = std::upper_bound(bands.begin(), bands.end(), y,
                                     [](int row, const FillBand& b) { return row < b.top; });
  uint32_t* row = raw() + static_cast<size_t>(y) * m_nWidth;
  const bool clear = rowSet(m_pWaiting->uncleared, y);
  int x = 0;
  if (band != bands.begin()) {
    for (const auto& [from, to] : std::prev(band)->runs) {
      // For an uncleared row the gaps between runs get zeros. With runs 0..1 and 6..9 on a canvas
      // 10 wide, that is 2..5; a gap after the last run is left to the line below the loop.
      if (clear && from > x) fillRun(row + x, static_cast<size_t>(from - x), 0);
      fillRun(row + from, static_cast<size_t>(to - from) + 1, m_pWaiting->colour);
      x = to + 1;
    }
  }
  if (clear && x < m_nWidth) fillRun(row + x, static_cast<size_t>(m_nWidth - x), 0);
}

void PaintPort::settleFor(const Bitmap& source, int top, int bottom) const {
  // A canvas drawn onto itself reads rows anywhere.
  if (&source == static_cast<const Bitmap*>(this))
    SettleBackground();
  else
    SettleRows(top, bottom);
}

// Carries out the waiting fill for those of the rows that are still due, and does nothing for rows
// settled before. It works a word of 64 rows at a time: 60..70 is handled as 60..63 and then
// 64..70. Rows outside the canvas are cut off first, so callers may pass more.
void PaintPort::SettleRows(int top, int bottom) const {
  if (!m_pWaiting) return;
  top = std::max(top, 0);
  bottom = std::min(bottom, m_nHeight - 1);
  for (int word = top / 64; top <= bottom; ++word) {
    const int last = std::min(bottom, word * 64 + 63);
    // The bits of rows top..last of this word.
    const uint64_t high = last % 64 == 63 ? ~uint64_t{0} : (uint64_t{1} << (last % 64 + 1)) - 1;
    uint64_t& bits = m_pWaiting->rows[static_cast<size_t>(word)];
    // Visits the set bits from the lowest up: the count of trailing zeros gives the row, and due &
    // (due - 1) removes that bit.
    for (uint64_t due = bits & high & (~uint64_t{0} << (top % 64)); due; due &= due - 1) {
      fillWaitingRow(word * 64 + __builtin_ctzll(due));
      --m_pWaiting->waiting;
    }
    bits &= ~(high & (~uint64_t{0} << (top % 64)));
    // The last row is done. `bits` refers into the object being released, so the function must
    // return without touching it again.
    if (m_pWaiting->waiting == 0) {
      m_pWaiting.reset();
      return;
    }
    top = last + 1;
  }
}

// A length of -1 means up to the terminating zero, and a null font means the system font. The cell
// size comes from the caller, and the cursor moves to the x that the font call returns.
void PaintPort::SizeDrawString(const char* text, int length, int glyphW, int glyphH, ZEL_DRVFONT* font) {
  if (!text || !m_pData) return;
  if (length == -1) length = static_cast<int>(std::strlen(text));
  if (!font) font = FNT_SysFont ? FNT_SysFont->GetSysFont() : nullptr;
  if (!font) return;
  zelTYPE_DISPLAYINFOR info{};
  // Describes the canvas to the font code as a drawing surface: address, bytes a row, bits a
  // pixel, width and height, then the three brush colours.
  info.word[0] = reinterpret_cast<intptr_t>(m_pData);
  info.word[1] = 4 * m_nWidth;
  info.word[2] = 32;
  info.word[3] = m_nWidth;
  info.word[4] = m_nHeight;
  info.word[5] = m_Brush.fore();
  info.word[6] = m_Brush.back();
  info.word[7] = m_Brush.outline();
  info.word[9] = zelTYPE_DISPLAYINFOR::kMemory;
  info.word[10] = reinterpret_cast<intptr_t>(this);
  m_Cur.x = VRQ_FontAPI_DrawText(font, &info, m_Cur.x, m_Cur.y, glyphW, glyphH, text, length, m_nStyle);
}

// Takes the cell size from the font and leaves the rest to SizeDrawString.
void PaintPort::DrawString(const char* text, int length, ZEL_DRVFONT* font) {
  if (!FNT_SysFont) return;
  SizeDrawString(text, length, FNT_SysFont->GetWinSysFontW(font), FNT_SysFont->GetWinSysFontH(font), font);
}

bool PaintPort::cutBox(int x, int y, int w, int h, zelRect& cut) const {
  return m_pData && raster::cutBox(x, y, w, h, m_Bound, cut);
}

// The position and the part must already be cut to canvas and bitmap. What is left out depends on
// the format: the key for 16-bit and 256-colour pictures, zelBITMAP_TRANSPARENT for 32-bit ones,
// where the key is not looked at.
void PaintPort::DeviceDrawBitmap(int x, int y, const Bitmap& bitmap, const zelRect& part, long key) {
  if (!bitmap.Data()) return;
  // Another canvas's waiting rows are read through its bytes: settled first.
  if (const auto* from = dynamic_cast<const PaintPort*>(&bitmap)) from->SettleRows(part.top(), part.bottom());
  settleFor(bitmap, y, y + part.bottom() - part.top());
  const size_t bpr = bitmap.BytePerRow();
  const int w = part.getWidth();
  for (int row = 0; row <= part.bottom() - part.top(); ++row) {
    const unsigned char* src = bitmap.Data() + static_cast<size_t>(part.top() + row) * bpr;
    uint32_t* dst = raw() + static_cast<size_t>(y + row) * m_nWidth + x;
    switch (bitmap.Colors()) {
      case 32768:
      case 65536:
        for (int i = 0; i < w; ++i) {
          const unsigned char* p = src + 2 * (part.left() + i);
          // The key is compared with the raw 16-bit word, before conversion to a canvas colour; -1
          // means no key.
          if (key != -1 && (p[0] | (p[1] << 8)) == (key & 0xffff)) continue;
          dst[i] = color16(bitmap.Colors(), p);
        }
        break;
      case 256:
        if (!bitmap.Palette()) return;
        for (int i = 0; i < w; ++i) {
          const unsigned char index = src[part.left() + i];
          // An index lies in 0..255, so a key of -1 matches none and every pixel is drawn.
          if (index != key) dst[i] = bitmap.Palette()[index];
        }
        break;
      case 0x1000000: {
        const unsigned char* from = src + 4 * static_cast<size_t>(part.left());
        // The vector copy demands memory that is not shared and a word-aligned source; a row that
        // fails either goes pixel by pixel.
        if (overlap(dst, from, 4 * static_cast<size_t>(w)) || reinterpret_cast<uintptr_t>(from) % 4 != 0) {
          copyKeyedRowInOrder(dst, from, w);
        } else {
          copyKeyedRow(dst, reinterpret_cast<const uint32_t*>(from), w);
        }
        break;
      }
      default:
        return;
    }
  }
}

void PaintPort::DrawBitmap(int x, int y, const Bitmap& bitmap, long key) {
  zelRect cut;
  if (!cutBox(x, y, bitmap.Width(), bitmap.Height(), cut)) return;
  DeviceDrawBitmap(cut.left(), cut.top(), bitmap, raster::bitmapPart(cut, x, y), key);
}

void PaintPort::DrawBitmap(int x, int y, int sx, int sy, int w, int h, const Bitmap& bitmap, long key) {
  // Trims the requested part to the bitmap first, so the cut below works on a box the bitmap can
  // fill.
  raster::fitPartToBitmap(x, y, sx, sy, w, h, bitmap.Width(), bitmap.Height());
  zelRect cut;
  if (!cutBox(x, y, w, h, cut)) return;
  DeviceDrawBitmap(cut.left(), cut.top(), bitmap, raster::bitmapPart(cut, x, y, sx, sy), key);
}

void PaintPort::DeviceStretchBitmap(int x, int y, int w, int h, const Bitmap& bitmap, const zelRect& part, long key) {
  const long BW = bitmap.Width();
  const long BH = bitmap.Height();
  const int colours = bitmap.Colors();
  if (BW <= 0 || BH <= 0 || w <= 0 || h <= 0 || !bitmap.Data()) return;
  if (colours != 256 && colours != 32768 && colours != 65536 && colours != 0x1000000) return;
  if (colours == 256 && !bitmap.Palette()) return;
  // Settles the whole source canvas, since the part is in scaled coordinates and does not name
  // source rows.
  if (const auto* from = dynamic_cast<const PaintPort*>(&bitmap)) from->SettleBackground();
  settleFor(bitmap, y, y + part.bottom() - part.top());
  stretchPart(raw(), m_nWidth, x, y, w, h, bitmap, part, [&](const unsigned char* src, int sx, long, uint32_t& dst) {
    if (colours == 256) {
      // The test for -1 has to come first: masked to a byte, -1 would be 255 and hide that palette
      // entry.
      if (key != -1 && src[sx] == (key & 0xff)) return;
      dst = bitmap.Palette()[src[sx]];
    } else if (colours == 0x1000000) {
      std::memcpy(&dst, src + 4 * sx, 4);
    } else {
      dst = color16(colours, src + 2 * sx);
    }
  });
}

// `alpha` holds one byte per bitmap pixel, BW bytes a row, and is read at the same source position
// as the colour. 0 leaves the canvas as it is, 255 copies the colour, and values between are mixed
// by zelBlendOver.
void PaintPort::BlendBitmap(int x, int y, int w, int h, const Bitmap& bitmap, const unsigned char* alpha,
                            uint32_t back, const zelRect& show) {
  const long BW = bitmap.Width();
  const long BH = bitmap.Height();
  if (!alpha || bitmap.Colors() != 0x1000000 || !bitmap.Data() || BW <= 0 || BH <= 0) return;
  zelRect cut;
  if (!cutBox(x, y, w, h, cut)) return;
  // `show` is taken as given, as on the screen: an empty box (right of it
  // left of its left, as a part of width 0 gives) shows nothing.
  cut = intersect(cut, show);
  if (!cut.valid()) return;
  SettleRows(cut.top(), cut.bottom());
  // The part is taken from the box after both cuts, yet relative to the uncut (x, y), so cutting
  // shifts nothing in the picture.
  stretchPart(raw(), m_nWidth, cut.left(), cut.top(), w, h, bitmap, raster::bitmapPart(cut, x, y),
              [&](const unsigned char* src, int sx, long sy, uint32_t& dst) {
                const unsigned a = alpha[static_cast<size_t>(sy) * static_cast<size_t>(BW) + static_cast<size_t>(sx)];
                if (a == 0) return;
                uint32_t c;
                std::memcpy(&c, src + 4 * sx, 4);
                dst = a == 255 ? c : zelBlendOver(c, a, back, dst);
              });
}

// The cursor moves on by the picture's width even when clipping hid it, so pictures drawn in a row
// keep their places.
void PaintPort::Draw(const Bitmap& bitmap) {
  DrawBitmap(m_Cur.x, m_Cur.y, bitmap, m_nKey);
  m_Cur.x += bitmap.Width();
}

void PaintPort::Draw(const Bitmap& bitmap, int sx, int sy, int w, int h) {
  DrawBitmap(m_Cur.x, m_Cur.y, sx, sy, w, h, bitmap, m_nKey);
  m_Cur.x += bitmap.Width();
}

void PaintPort::StretchBitmap(int w, int h, const Bitmap& bitmap) {
  const int x0 = m_Cur.x;
  const int y0 = m_Cur.y;
  // The cursor advances before the cut can return, so a picture off the canvas still takes up its
  // width; the start is saved above for that reason.
  m_Cur.x += w;
  zelRect cut;
  if (!cutBox(x0, y0, w, h, cut)) return;
  const zelRect part = raster::bitmapPart(cut, x0, y0);
  // At its own size the picture needs no column or row mapping and goes through the plain copy.
  if (w == bitmap.Width() && h == bitmap.Height()) {
    DeviceDrawBitmap(cut.left(), cut.top(), bitmap, part, m_nKey);
    return;
  }
  DeviceStretchBitmap(cut.left(), cut.top(), w, h, bitmap, part, m_nKey);
}

// Returns -1 for a point outside the canvas.
long PaintPort::GetInfo(int x, int y) const {
  if (!m_pData || !isXValid(x) || !isYValid(y)) return -1;
  SettleRows(y, y);
  return static_cast<long>(raw()[static_cast<size_t>(y) * m_nWidth + x]);
}

// Writes a 16-byte header, two zero words followed by w and h, and then 2 bytes a pixel. The
// buffer must hold 16 + 2 * w * h bytes. The header is written even if the box misses the canvas,
// and pixels outside the canvas leave their places in the buffer untouched.
void PaintPort::SaveImage(int x, int y, int w, int h, unsigned char* out) const {
  if (!out) return;
  const uint32_t header[4] = {0, 0, static_cast<uint32_t>(w), static_cast<uint32_t>(h)};
  std::memcpy(out, header, sizeof header);
  zelRect cut;
  if (!cutBox(x, y, w, h, cut)) return;
  unsigned char* image = out + 16;
  SettleRows(cut.top(), cut.bottom());
  for (int py = cut.top(); py <= cut.bottom(); ++py) {
    for (int px = cut.left(); px <= cut.right(); ++px) {
      const uint32_t c = raw()[static_cast<size_t>(py) * m_nWidth + px];
      // 5-6-5, the layout its caller draws back as 65536 colours.
      const uint16_t v = static_cast<uint16_t>(((c & 0xf8) << 8) | ((c >> 5) & 0x7e0) | ((c >> 19) & 0x1f));
      std::memcpy(image + (static_cast<size_t>(py - y) * w + (px - x)) * 2, &v, 2);
    }
  }
}

// The buffer is laid out for the whole part, and a cut part fills only its own places. For columns
// -2..7 a row is 10 pixels, and canvas column 0 lands 8 bytes into it. Formats other than 32-bit
// are ignored.
void PaintPort::Grab(int x, int y, unsigned char* out, const zelRect& part, int colours) const {
  if (!out || !m_pData || colours != 0x1000000) return;
  zelRect cut = intersect(part, m_Bound);
  if (!cut.valid()) return;
  const int w = part.getWidth();
  SettleRows(cut.top(), cut.bottom());
  for (int py = cut.top(); py <= cut.bottom(); ++py) {
    std::memcpy(out + (static_cast<size_t>(py - part.top()) * w + (cut.left() - part.left())) * 4,
                raw() + static_cast<size_t>(py) * m_nWidth + cut.left(), 4 * static_cast<size_t>(cut.getWidth()));
  }
  (void)x;
  (void)y;
}

// Returns null when the object itself cannot be allocated; when only the pixels cannot, the result
// is a port of size 0 x 0.
PaintPort* zelPaintPort_Create(int width, int height) { return new (std::nothrow) PaintPort(width, height); }

PaintPort* zelPaintPort_CreateClearedLater(int width, int height) {
  return new (std::nothrow) PaintPort(width, height, true);
}

// Deleting takes the port off the manager's list, which is what makes the functions here ignore
// its pointer afterwards.
void zelPaintPort_Destroy(PaintPort* p) {
  if (PaintPort::IsPaintPort(p)) delete p;
}

// Keys 0 to 3 set brush colours and use the value as an int; 6 and 7 take the full long. Other
// keys are ignored.
void zelPaintPort_SetValue(PaintPort* p, int key, long value) {
  if (!PaintPort::IsPaintPort(p)) return;
  const int v = static_cast<int>(value);
  switch (key) {
    case 0: p->ForeColor(v); break;
    case 1: p->BackColor(v); break;
    case 2: p->FillColor(v); break;
    case 3: p->OutlineColor(v); break;
    case 6: p->FontStyle(static_cast<unsigned long>(value)); break;
    case 7: p->Transparent(value); break;
    default: break;
  }
}

void zelPaintPort_MoveTo(PaintPort* p, int x, int y) {
  if (PaintPort::IsPaintPort(p)) p->MoveTo(x, y);
}
void zelPaintPort_LineTo(PaintPort* p, int x, int y) {
  if (PaintPort::IsPaintPort(p)) p->LineTo(x, y);
}
void zelPaintPort_Rectangle(PaintPort* p, int l, int t, int r, int b) {
  if (PaintPort::IsPaintPort(p)) p->Rectangle(l, t, r, b);
}
void zelPaintPort_Ellipse(PaintPort* p, int l, int t, int r, int b) {
  if (PaintPort::IsPaintPort(p)) p->Ellipse(l, t, r, b);
}
void zelPaintPort_FillBackground(PaintPort* p, int colour) {
  if (PaintPort::IsPaintPort(p)) p->FillBackground(colour);
}
void zelPaintPort_FillRectangleAround(PaintPort* p, int l, int t, int r, int b, int colour,
                                      const std::vector<zelRect>& holes) {
  if (PaintPort::IsPaintPort(p)) p->FillRectangleAround(l, t, r, b, colour, holes);
}
void zelPaintPort_SizeText(PaintPort* p, const char* text, int length, int w, int h, ZEL_DRVFONT* font) {
  if (!PaintPort::IsPaintPort(p)) return;
  // A null font passes and means the system font; one that FNT_SysFont does not know draws
  // nothing.
  if (font && !(FNT_SysFont && FNT_SysFont->IsFontObj(font))) return;
  p->SizeDrawString(text, length, w, h, font);
}
void zelPaintPort_Text(PaintPort* p, const char* text, int length, ZEL_DRVFONT* font) {
  if (!PaintPort::IsPaintPort(p)) return;
  if (font && !(FNT_SysFont && FNT_SysFont->IsFontObj(font))) return;
  p->DrawString(text, length, font);
}
void zelPaintPort_Bitmap(PaintPort* p, Bitmap* bitmap) {
  if (PaintPort::IsPaintPort(p) && bitmap) p->Draw(*bitmap);
}
void zelPaintPort_TailorBitmap(PaintPort* p, int sx, int sy, int w, int h, Bitmap* bitmap) {
  if (PaintPort::IsPaintPort(p) && bitmap) p->Draw(*bitmap, sx, sy, w, h);
}
void zelPaintPort_StretchBitmap(PaintPort* p, int w, int h, Bitmap* bitmap) {
  if (PaintPort::IsPaintPort(p) && bitmap) p->StretchBitmap(w, h, *bitmap);
}
void zelPaintPort_BlendBitmap(PaintPort* p, int x, int y, int w, int h, Bitmap* bitmap, const unsigned char* alpha,
                              uint32_t back, const zelRect& show) {
  if (PaintPort::IsPaintPort(p) && bitmap) p->BlendBitmap(x, y, w, h, *bitmap, alpha, back, show);
}
void zelPaintPort_GetImage(PaintPort* p, int x, int y, int w, int h, unsigned char* buffer) {
  if (PaintPort::IsPaintPort(p)) p->SaveImage(x, y, w, h, buffer);
}
void zelPaintPort_Line(PaintPort* p, int x1, int y1, int x2, int y2) {
  if (PaintPort::IsPaintPort(p)) p->Line(x1, y1, x2, y2);
}
void zelPaintPort_Pixel(PaintPort* p, int x, int y) {
  if (PaintPort::IsPaintPort(p)) p->Pixel(x, y);
}
// Writes two ints, x then y, and leaves them alone for an unknown port.
void zelPaintPort_GetCurrentPosition(PaintPort* p, int* xy) {
  if (!PaintPort::IsPaintPort(p) || !xy) return;
  xy[0] = p->CurrentPoint().x;
  xy[1] = p->CurrentPoint().y;
}
// Writes through the returned pointer bypass the row settling, so the waiting rows are filled
// beforehand. After a later FillBackgroundLater, a caller that kept the pointer must settle again
// before using it.
unsigned char* zelPaintPort_GetData(PaintPort* p) {
  if (!PaintPort::IsPaintPort(p)) return nullptr;
  p->SettleBackground();
  return p->Data();
}
void zelPaintPort_FillBackgroundLater(PaintPort* p, int colour, const std::vector<zelRect>& holes) {
  if (PaintPort::IsPaintPort(p)) p->FillBackgroundLater(colour, holes);
}
void zelPaintPort_SettleBackground(PaintPort* p) {
  if (PaintPort::IsPaintPort(p)) p->SettleBackground();
}
// An unknown port gives the same -1 as a point outside the canvas.
long zelPaintPort_GetPixel(PaintPort* p, int x, int y) { return PaintPort::IsPaintPort(p) ? p->GetInfo(x, y) : -1; }
void zelPaintPort_Flush() {}
