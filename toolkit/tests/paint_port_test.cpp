// Paint ports: off-screen drawing, bitmap copies with key colours, scaling
// and reading pixels out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "toolkit/draw/Font.h"
#include "toolkit/draw/PaintPort.h"
#include "toolkit/winsys/WinObj.h"

namespace {

// Draws on small off-screen canvases and compares the pixels with a rule worked out in the test or
// with a second canvas drawn another way. Many tests set a canvas whose background fill or
// clearing is put off beside one where it is done at once, run the same calls on both, and expect
// equal reads and equal final pixels. The object manager is set up before each test and released
// after it, so canvases must be gone by the end of the test body.
class PaintPorts : public testing::Test {
 protected:
  void SetUp() override { WinObj::InitialObjMan(); }
  void TearDown() override { WinObj::ReleaseObjMan(); }
};

// The drawing calls take colours as int; the cast keeps the bits of values with the top bit set,
// such as 0xFFFFFFFF.
int c(uint32_t colour) { return static_cast<int>(colour); }

constexpr uint32_t kBefore = 0x00123456, kFill = 0x00FFEEDD;

// Both edges belong to the rectangle and the corners may come in either order: zelRect(20, 15, 10,
// 5) covers x 10 to 20 and y 5 to 15.
bool inside(const zelRect& r, int x, int y) {
  return x >= std::min(r.left(), r.right()) && x <= std::max(r.left(), r.right()) &&
         y >= std::min(r.top(), r.bottom()) && y <= std::max(r.top(), r.bottom());
}

// Copies the canvas as one run of Width * Height pixels, with no padding between rows. The cast
// comes before the multiplication so that the product is not computed in int.
std::vector<uint32_t> pixelsOf(PaintPort& p) {
  return std::vector<uint32_t>(p.pixels(), p.pixels() + static_cast<size_t>(p.Width()) * p.Height());
}

TEST_F(PaintPorts, FillAroundLeavesExactlyTheHolesAsTheyWere) {
  struct Case {
    const char* name;
    zelRect area;
    std::vector<zelRect> holes;
  } cases[] = {
      {"no holes", zelRect(2, 3, 30, 20), {}},
      {"one hole inside", zelRect(2, 3, 30, 20), {zelRect(5, 5, 9, 8)}},
      {"overlapping and touching holes", zelRect(0, 0, 39, 29), {zelRect(5, 5, 20, 10), zelRect(15, 8, 25, 18), zelRect(26, 8, 30, 12)}},
      {"holes reaching past the area and the canvas", zelRect(-5, -5, 50, 12), {zelRect(-9, 2, 3, 40), zelRect(35, -3, 60, 4)}},
      {"a hole over everything", zelRect(4, 4, 10, 10), {zelRect(0, 0, 39, 29)}},
      {"a hole given upside down", zelRect(0, 0, 39, 29), {zelRect(20, 15, 10, 5)}},
      {"an area given upside down", zelRect(30, 20, 2, 3), {zelRect(5, 5, 9, 8)}},
      {"an area off the canvas", zelRect(50, 50, 60, 60), {zelRect(5, 5, 9, 8)}},
      {"holes side by side in rows", zelRect(0, 0, 39, 29),
       {zelRect(1, 1, 10, 9), zelRect(12, 1, 20, 9), zelRect(1, 11, 10, 19), zelRect(12, 11, 20, 29)}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    PaintPort p(40, 30);
    p.FillBackground(c(kBefore));
    zelPaintPort_FillRectangleAround(&p, test.area.left(), test.area.top(), test.area.right(), test.area.bottom(),
                                     c(kFill), test.holes);
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 40; ++x) {
        bool filled = inside(test.area, x, y);
        // A pixel changes only when it is in the area and in none of the holes, so overlapping
        // holes count once. In the case reaching past the canvas, (0, 0) is filled, while (0, 5)
        // is kept by the hole from x -9 to 3 and y 2 to 40.
        for (const zelRect& h : test.holes) filled = filled && !inside(h, x, y);
        ASSERT_EQ(p.GetInfo(x, y), static_cast<long>(filled ? kFill : kBefore)) << x << "," << y;
      }
    }
  }
}

// One drawing or reading call; reads append what they saw.
using PortCall = std::function<void(PaintPort&, std::vector<long>&)>;

// Each case runs the same call on a canvas already filled and on one whose fill still waits. Any
// call that reads or writes pixels without taking the waiting fill into account shows up as a
// difference in what was seen or in the final pixels.
TEST_F(PaintPorts, BackgroundFilledLaterDrawsAndReadsAsIfFilledAtOnce) {
  unsigned char glyphBits[4] = {0xF0, 0x81, 0x42, 0xFF};
  zelTYPE_FONTBITMAP glyph = {8, 4, 2, 1, glyphBits, nullptr};
  // Three by two pixels, with the transparent value at (1, 0) and (2, 1), so that the background
  // must show through in both rows.
  uint32_t tile[6] = {0x0000FF, zelBITMAP_TRANSPARENT, 0x00FF00, 0xFF0000, 0x00FFFF, zelBITMAP_TRANSPARENT};
  Bitmap source(3, 2, 0x1000000, reinterpret_cast<unsigned char*>(tile), nullptr);
  const struct Case {
    const char* name;
    PortCall call;
  } cases[] = {
      {"pixel", [](PaintPort& p, std::vector<long>&) { p.DeviceDrawPixel(7, 9, 0x111111); }},
      {"lines", [](PaintPort& p, std::vector<long>&) {
         p.ForeColor(0x222222);
         p.Line(0, 4, 39, 4);
         p.Line(6, 0, 6, 29);
         p.Line(0, 0, 39, 29);
       }},
      {"filled rectangle", [](PaintPort& p, std::vector<long>&) {
         p.FillColor(0x333333);
         p.ForeColor(0x444444);
         p.Rectangle(3, 12, 20, 16);
       }},
      {"keyed bitmap", [&](PaintPort& p, std::vector<long>&) { p.DrawBitmap(10, 20, source, -1); }},
      {"stretched bitmap", [&](PaintPort& p, std::vector<long>&) {
         p.MoveTo(2, 18);
         p.StretchBitmap(9, 7, source);
       }},
      {"the canvas onto itself", [](PaintPort& p, std::vector<long>&) {
         p.FillColor(0x555555);
         p.Rectangle(0, 0, 4, 4);
         // The copied part, 10 by 6 pixels from the corner, holds both the new rectangle and
         // background around it, so the source needs its fill too. The target rows 22 to 27 run
         // into the hole that starts at row 25.
         p.DrawBitmap(20, 22, 0, 0, 10, 6, p, -1);
       }},
      {"onto another canvas", [](PaintPort& p, std::vector<long>& seen) {
         PaintPort other(12, 12);
         other.FillBackground(0x777777);
         // The part taken starts at (6, 4) and is 12 by 12, so it includes the whole hole at x 8
         // to 14 and y 6 to 10.
         other.DrawBitmap(0, 0, 6, 4, 12, 12, p, -1);
         other.MoveTo(0, 6);
         other.StretchBitmap(12, 6, p);
         // The diagonal samples both copies: rows 0 to 5 come from the unscaled one, rows 6 to 11
         // from the scaled one.
         for (int y = 0; y < 12; ++y) seen.push_back(other.GetInfo(y, y));
       }},
      {"glyph", [&](PaintPort& p, std::vector<long>&) {
         zelTYPE_DISPLAYINFOR info{};
         // The glyph is drawn through the raw pixel address, with 4 * 40 = 160 bytes to a row, and
         // not through a drawing method of the port. The fill must therefore be accounted for when
         // the address is taken or through the port passed in word 10.
         info.word[0] = reinterpret_cast<intptr_t>(p.Data());
         info.word[1] = 4 * p.Width();
         info.word[2] = 32;
         info.word[3] = p.Width();
         info.word[4] = p.Height();
         info.word[5] = 0x666666;
         info.word[6] = zelTRANSPARENT;
         info.word[9] = zelTYPE_DISPLAYINFOR::kMemory;
         info.word[10] = reinterpret_cast<intptr_t>(&p);
         zelGUI_DrawFont(&info, 30, 26, &glyph, 0);
       }},
      {"reads", [](PaintPort& p, std::vector<long>& seen) {
         // (5, 5) lies in the filled part and (11, 7) in a hole, so the two reads must see
         // different colours.
         seen.push_back(p.GetInfo(5, 5));
         seen.push_back(p.GetInfo(11, 7));
         // Room for a 16-byte header and 6 * 6 pixels of two bytes. The square starts at row 4, so
         // it crosses the upper edge of the hole at row 6.
         std::vector<unsigned char> saved(16 + 2 * 6 * 6);
         p.SaveImage(8, 4, 6, 6, saved.data());
         seen.insert(seen.end(), saved.begin(), saved.end());
         // The rectangle includes its edges: columns 0 to 9 and rows 20 to 22 make 10 * 3 pixels
         // of four bytes.
         std::vector<unsigned char> grabbed(4 * 10 * 3);
         p.Grab(0, 0, grabbed.data(), zelRect(0, 20, 9, 22), 0x1000000);
         seen.insert(seen.end(), grabbed.begin(), grabbed.end());
       }},
      {"the bytes handed out", [](PaintPort& p, std::vector<long>& seen) {
         const unsigned char* bytes = zelPaintPort_GetData(&p);
         // Byte 4 * (40 * 29 + 39) = 4796 starts the bottom right pixel. It is outside both holes,
         // so it would still show the old colour if the bytes were handed out unfilled.
         seen.push_back(bytes[4 * (40 * 29 + 39)]);
       }},
  };
  // The second hole reaches past both sides of the canvas, so rows 25 to 27 keep the old colour
  // over their full width.
  const std::vector<zelRect> holes = {zelRect(8, 6, 14, 10), zelRect(-4, 25, 50, 27)};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    PaintPort atOnce(40, 30), later(40, 30);
    std::vector<long> seenAtOnce, seenLater;
    // Both canvases get a known colour first, because the holes must keep whatever was there
    // before the fill.
    for (PaintPort* p : {&atOnce, &later}) p->FillBackground(c(kBefore));
    atOnce.FillRectangleAround(0, 0, 39, 29, c(kFill), holes);
    later.FillBackgroundLater(c(kFill), holes);
    test.call(atOnce, seenAtOnce);
    test.call(later, seenLater);
    EXPECT_EQ(seenLater, seenAtOnce);
    // The reads were made before this call, so they could not lean on it; it only completes what
    // still waits before the final comparison.
    later.SettleBackground();
    EXPECT_EQ(pixelsOf(later), pixelsOf(atOnce));
  }
}

// Rows 0 to 4 must end in the first fill's colour and rows 5 to 9 in the second's. If the second
// call simply replaced the waiting one, rows 0 to 4 would still show kBefore.
TEST_F(PaintPorts, ANewLaterFillSettlesTheOneWaiting) {
  PaintPort atOnce(20, 10), later(20, 10);
  atOnce.FillBackground(c(kBefore));
  atOnce.FillRectangleAround(0, 0, 19, 9, c(kFill), {});
  atOnce.FillRectangleAround(0, 0, 19, 9, 0x010101, {zelRect(0, 0, 19, 4)});
  later.FillBackground(c(kBefore));
  later.FillBackgroundLater(c(kFill), {});
  later.FillBackgroundLater(0x010101, {zelRect(0, 0, 19, 4)});
  // SettleBackground is not called here, so taking the pixels must itself bring in the waiting
  // fill.
  EXPECT_EQ(pixelsOf(later), pixelsOf(atOnce));
  // No colour fills nothing, at once or later.
  later.FillBackgroundLater(c(zelTRANSPARENT), {});
  EXPECT_EQ(pixelsOf(later), pixelsOf(atOnce));
}

TEST_F(PaintPorts, LinesAndShapesAreClippedToTheCanvas) {
  PaintPort* p = zelPaintPort_Create(10, 10);
  zelPaintPort_FillBackground(p, c(zelBLACK));
  zelPaintPort_SetValue(p, 0, zelWHITE);
  // Both ends lie outside the canvas. Clipping must not shift the line: every pixel with x equal
  // to y is set, and no other.
  zelPaintPort_Line(p, -5, -5, 20, 20);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x)
      EXPECT_EQ(zelPaintPort_GetPixel(p, x, y), static_cast<long>(x == y ? zelWHITE : zelBLACK)) << x << "," << y;
  EXPECT_EQ(zelPaintPort_GetPixel(p, 10, 0), -1);

  // Key 5 is no attribute of a paint port; fills skip both no-colour values.
  zelPaintPort_SetValue(p, 5, 3);
  // With no fore colour the rectangle has no outline either, so the white pixel at (3, 3) shows
  // whether the inside was skipped.
  zelPaintPort_SetValue(p, 0, zelTRANSPARENT);
  for (uint32_t none : {zelTRANSPARENT, 0xFFFFFFFFu}) {
    zelPaintPort_SetValue(p, 2, none);
    zelPaintPort_Rectangle(p, 0, 0, 9, 9);
  }
  EXPECT_EQ(zelPaintPort_GetPixel(p, 3, 3), static_cast<long>(zelWHITE));
  // ...while pixels are written with whatever the fore colour is.
  zelPaintPort_Pixel(p, 3, 3);
  EXPECT_EQ(zelPaintPort_GetPixel(p, 3, 3), static_cast<long>(zelTRANSPARENT));
  zelPaintPort_Destroy(p);
  EXPECT_EQ(zelPaintPort_GetPixel(p, 0, 0), -1);  // a dead handle
}

TEST_F(PaintPorts, BitmapCopiesHonourKeysAndTheTransparentValue) {
  PaintPort p(4, 3);
  p.FillBackground(c(zelBLACK));
  unsigned char ones[4] = {0xff, 0xff, 0x00, 0xf8};  // all bits; pure red (5-6-5)
  Bitmap b565(2, 1, 65536, ones, nullptr);
  // Red is in the lowest byte and blue in the third. Five bits of red become 31 * 8 = 248; green
  // also ends at 248, so its sixth bit is lost; blue becomes 248 + 3 = 251.
  const uint32_t white565 = 248 | 248 << 8 | 251 << 16;
  p.DrawBitmap(0, 0, b565, -1);
  EXPECT_EQ(p.GetInfo(0, 0), static_cast<long>(white565));
  EXPECT_EQ(p.GetInfo(1, 0), static_cast<long>(248 | 3 << 16));  // blue always ends in 011
  p.FillBackground(c(zelBLACK));
  // The key is compared with the raw 16-bit source value, not with the converted colour: 0xffff
  // skips the first pixel and leaves the red one drawn.
  p.DrawBitmap(0, 0, b565, 0xffff);
  EXPECT_EQ(p.GetInfo(0, 0), static_cast<long>(zelBLACK));
  EXPECT_EQ(p.GetInfo(1, 0), static_cast<long>(248 | 3 << 16));  // blue always ends in 011

  unsigned char idx[2] = {255, 1};
  uint32_t palette[256] = {0, zelGREEN};
  palette[255] = zelRED;
  Bitmap b256(2, 1, 256, idx, palette);
  // For a palette bitmap the key is an index: 255 skips the first pixel, whatever colour the
  // palette gives it.
  p.DrawBitmap(0, 1, b256, 255);
  EXPECT_EQ(p.GetInfo(0, 1), static_cast<long>(zelBLACK));
  EXPECT_EQ(p.GetInfo(1, 1), static_cast<long>(zelGREEN));
  // -1 means no key and must not be taken for index 255, so the red pixel is drawn now.
  p.DrawBitmap(0, 1, b256, -1);
  EXPECT_EQ(p.GetInfo(0, 1), static_cast<long>(zelRED));

  uint32_t tc[2] = {zelBITMAP_TRANSPARENT, zelBLUE};
  Bitmap btc(2, 1, 0x1000000, reinterpret_cast<unsigned char*>(tc), nullptr);
  p.DrawBitmap(0, 2, btc, -1);
  EXPECT_EQ(p.GetInfo(0, 2), static_cast<long>(zelBLACK));  // skipped at its own size
  p.MoveTo(0, 2);
  // Two pixels stretched to four: column 0 comes from the transparent pixel and column 3 from the
  // blue one. The current point then moves by the drawn width, 4, and not by the bitmap's 2.
  p.StretchBitmap(4, 1, btc);
  EXPECT_EQ(p.GetInfo(0, 2), static_cast<long>(zelBITMAP_TRANSPARENT));  // written when scaled
  EXPECT_EQ(p.GetInfo(3, 2), static_cast<long>(zelBLUE));
  EXPECT_EQ(p.CurrentPoint().x, 4);

  // A part moves the point by the whole bitmap's width.
  p.MoveTo(0, 0);
  p.Draw(btc, 1, 0, 1, 1);
  EXPECT_EQ(p.CurrentPoint().x, 2);
}

// Rows of true-colour pixels go eight at a time with a tail: every length
// around the lane width, transparent values in the first, a middle and the
// last lane, parts starting off a lane boundary, sources that are not
// word-aligned, and a canvas drawn onto itself (each pixel then reads the
// one drawn just before it).
TEST_F(PaintPorts, TrueColourRowsSkipTheTransparentValueInEveryLane) {
  constexpr uint32_t kUnder = 0x00445566;
  constexpr uint32_t T = zelBITMAP_TRANSPARENT;
  struct Case {
    int width;
    int sx;
    std::vector<int> transparent;  // source columns
    bool unaligned;
  };
  const Case cases[] = {
      {1, 0, {}, false},          {1, 0, {0}, false},           {7, 0, {6}, false},
      {8, 0, {0, 7}, false},      {9, 0, {8}, false},           {16, 0, {3, 8, 15}, false},
      {17, 1, {1, 9, 16}, false}, {23, 3, {3, 4, 11, 22}, false}, {40, 0, {}, false},
      {19, 2, {2, 10, 18}, true},
  };
  for (const Case& k : cases) {
    // The row ends where the drawn part ends, so reading too far would leave the bitmap. With
    // width 17 and sx 1 it has 18 pixels: two groups of eight from columns 1 and 9, then column 17
    // as the tail.
    const int bw = k.sx + k.width;
    std::vector<uint32_t> colours(static_cast<size_t>(bw));
    // Each column gets its own colour, so a pixel taken from a neighbouring column is noticed.
    for (int i = 0; i < bw; ++i) colours[i] = 0x00010203u * static_cast<uint32_t>(i + 1);
    for (int i : k.transparent) colours[i] = T;
    // The spare byte lets the pixels start one byte further on, which makes their address
    // unaligned; memcpy then stores them without an aligned write.
    std::vector<unsigned char> bytes(4 * colours.size() + 1);
    unsigned char* data = bytes.data() + (k.unaligned ? 1 : 0);
    std::memcpy(data, colours.data(), 4 * colours.size());
    Bitmap row(bw, 1, 0x1000000, data, nullptr);

    // Two columns more than the row leave at least one untouched on each side of the drawn part,
    // which catches writes before or after it.
    PaintPort p(bw + 2, 1);
    p.FillBackground(c(kUnder));
    p.DrawBitmap(1, 0, k.sx, 0, k.width, 1, row, -1);
    for (int x = 0; x < bw + 2; ++x) {
      const int i = x - 1 + k.sx;
      // The range tests must come before the lookup: at x 0 with sx 0 the index i is -1.
      const bool drawn = x >= 1 && x <= k.width && colours[i] != T;
      EXPECT_EQ(p.GetInfo(x, 0), static_cast<long>(drawn ? colours[i] : kUnder))
          << "width " << k.width << " sx " << k.sx << " x " << x;
    }
  }

  PaintPort self(20, 1);
  for (int x = 0; x < 20; ++x) self.DeviceDrawPixel(x, 0, x == 5 ? T : 0x00000100u * static_cast<uint32_t>(x + 1));
  // Reading eight pixels before writing any would put 0x200 in column 2. Going one by one, column
  // 2 reads the 0x100 just written to column 1, and so on to the end.
  self.DrawBitmap(1, 0, 0, 0, 19, 1, self, -1);
  // One pixel to the right: column 0 runs along the whole row, the
  // transparent value being drawn over before it is read.
  for (int x = 0; x < 20; ++x) EXPECT_EQ(self.GetInfo(x, 0), 0x00000100L) << x;
}

TEST_F(PaintPorts, GetImageWritesHeaderAndFiveSixFivePixels) {
  PaintPort* p = zelPaintPort_Create(20, 20);
  zelPaintPort_FillBackground(p, c(zelRED));
  std::vector<unsigned char> out(16 + 2 * 10 * 10, 0xAB);
  // The part starts five columns left of the canvas. The header still gives the full 10 by 10
  // asked for, and the bytes of the five missing columns keep their 0xAB.
  zelPaintPort_GetImage(p, -5, 0, 10, 10, out.data());
  uint32_t header[4];
  std::memcpy(header, out.data(), 16);
  EXPECT_EQ(header[0], 0u);
  EXPECT_EQ(header[1], 0u);
  EXPECT_EQ(header[2], 10u);
  EXPECT_EQ(header[3], 10u);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      uint16_t v;
      std::memcpy(&v, &out[16 + (y * 10 + x) * 2], 2);
      EXPECT_EQ(v, x < 5 ? 0xABAB : 0xF800) << x << "," << y;
    }
  }
  std::vector<unsigned char> off(16 + 2 * 4, 0xCD);
  zelPaintPort_GetImage(p, 30, 30, 2, 2, off.data());
  // The part is wholly outside, so no pixel byte may change. The check starts at 16 because the
  // header is not part of it.
  for (size_t i = 16; i < off.size(); ++i) EXPECT_EQ(off[i], 0xCD);
  zelPaintPort_Destroy(p);
}

TEST_F(PaintPorts, UnusableSizesGiveAnEmptyCanvas) {
  // 100000 * 100000 is 10,000,000,000, more than a 32-bit int holds, so the size has to be checked
  // without overflowing. A refused canvas has no pixels, drawing on it does nothing, and reads
  // give -1.
  for (auto [w, h] : {std::pair{-1, 10}, {0, 5}, {100000, 100000}}) {
    PaintPort p(w, h);
    EXPECT_EQ(p.Data(), nullptr);
    p.FillBackground(c(zelRED));
    p.Pixel(0, 0);
    EXPECT_EQ(p.GetInfo(0, 0), -1);
  }
}

// A page-sized canvas takes the memory the one before it drew on: it still
// starts clear, whether the block is the kept one or a fresh one.
TEST_F(PaintPorts, ANewCanvasStartsClearOnMemoryAnEarlierOneDrewOn) {
  struct Case {
    const char* name;
    int before;  // height of the canvas drawn on first, 1280 wide
    int after;
  } cases[] = {
      {"the same page size again", 1000, 1000},
      {"a little shorter", 1000, 900},
      {"much taller", 500, 2000},
      {"small canvases outside the store", 100, 100},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    {
      // The inner block ends this canvas before the next is made, so that its memory can be taken
      // again.
      PaintPort before(1280, test.before);
      before.FillBackground(c(kFill));
      before.SettleBackground();
    }
    PaintPort after(1280, test.after);
    // An empty canvas would pass the check below without a single pixel being looked at, so the
    // size is asserted first.
    ASSERT_EQ(after.Height(), test.after);
    const std::vector<uint32_t> pixels = pixelsOf(after);
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](uint32_t p) { return p == 0; }));
  }
}

// A canvas cleared later shows what a cleared one shows, however its
// background fill, its drawing and its reads interleave, on memory an
// earlier canvas left dirty.
TEST_F(PaintPorts, ACanvasClearedLaterEndsAsAClearedOne) {
  constexpr int kW = 1280, kH = 500;
  // One hole lies inside the canvas and the other spans its full width. The rectangle drawn below,
  // x 120 to 200 and y 60 to 330, crosses both and the filled part between them.
  const std::vector<zelRect> holes = {zelRect(100, 50, 300, 120), zelRect(0, 300, 1279, 310)};
  auto draw = [](PaintPort& p) {
    p.ForeColor(c(0x336699));
    p.FillColor(c(0x336699));
    p.Rectangle(120, 60, 200, 330);
  };
  struct Case {
    const char* name;
    std::function<void(PaintPort&, std::vector<long>&)> steps;
  } cases[] = {
      {"fill with holes, then drawing", [&](PaintPort& p, std::vector<long>&) {
         p.FillBackgroundLater(c(kFill), holes);
         draw(p);
       }},
      {"drawing before the fill", [&](PaintPort& p, std::vector<long>&) {
         draw(p);
         p.FillBackgroundLater(c(kFill), holes);
       }},
      {"reads before the fill", [&](PaintPort& p, std::vector<long>& seen) {
         // (150, 60) is in the first hole, so it must read as cleared both before and after the
         // fill; (50, 60) is outside the holes and must read as filled.
         seen.push_back(p.GetInfo(150, 60));
         p.FillBackgroundLater(c(kFill), holes);
         seen.push_back(p.GetInfo(150, 60));
         seen.push_back(p.GetInfo(50, 60));
       }},
      {"a fill of no colour", [&](PaintPort& p, std::vector<long>&) {
         p.FillBackgroundLater(c(zelTRANSPARENT), holes);
         draw(p);
       }},
      {"no fill at all", [&](PaintPort& p, std::vector<long>&) { draw(p); }},
      {"two fills", [&](PaintPort& p, std::vector<long>&) {
         p.FillBackgroundLater(c(kFill), holes);
         // The hole of the second fill, rows 0 to 20, must show the result of the first one, so
         // that has to be carried out before it is replaced.
         p.FillBackgroundLater(0x010101, {zelRect(0, 0, 1279, 20)});
       }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    {
      PaintPort dirty(kW, kH);
      dirty.FillBackground(c(kBefore));
    }
    // The third argument puts the clearing off; the canvas called cleared is made without it and
    // serves as the model.
    PaintPort later(kW, kH, true);
    ASSERT_EQ(later.Height(), kH);
    std::vector<long> seenLater, seenCleared;
    test.steps(later, seenLater);
    later.SettleBackground();
    // later is still alive here, so this canvas cannot share its memory, and the two sets of
    // pixels are independent.
    PaintPort cleared(kW, kH);
    test.steps(cleared, seenCleared);
    cleared.SettleBackground();
    EXPECT_EQ(seenLater, seenCleared);
    EXPECT_EQ(pixelsOf(later), pixelsOf(cleared));
  }
}

}  // namespace
