// Drawing on the screen: pixel format, raster modes, clipping, shapes,
// patterns, bitmaps and scaling, read back from the frame-buffer file.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "toolkit/draw/Bitmap.h"
#include "toolkit/draw/PaintPort.h"
#include "toolkit/draw/ScreenGrab.h"
#include "toolkit/tests/support/ScreenBox.h"

namespace {

class ScreenDrawing : public ScreenBox {
 protected:
  void SetUp() override {
    ScreenBox::SetUp();
    start("800x600");
    graphic.setBrush(&brush);
    graphic.enable(true);
    ASSERT_EQ(graphic.SetClip(zelRect(0, 0, 799, 599)), 1);
  }
  void TearDown() override {
    Display::SetMode(0);
    ScreenBox::TearDown();
  }
  // Paints a small checker so that "left as it was" is visible.
  void background(const zelRect& r) {
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        Display::DrawPixel(x, y, static_cast<int>((x + y) % 2 ? 0x00123456u : 0x00654321u));
  }
  std::vector<uint32_t> words(const zelRect& r) {
    std::vector<uint32_t> out;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) out.push_back(word(x, y));
    return out;
  }

  Graphic graphic{nullptr};
  Brush brush;
};

int c(uint32_t colour) { return static_cast<int>(colour); }

TEST_F(ScreenDrawing, ColoursBecomeScreenPixels) {
  struct Case {
    uint32_t colour;
    uint32_t pixel;
  } cases[] = {
      {0x00112233, 0xFF332211},  // red 0x33, green 0x22, blue 0x11, opaque
      {0x80FFFFFF, 0x7FFFFFFF},  // transparency 0x80 gives alpha 0x7f
      {0xFF0000FF, 0x00FF0000},  // transparency 0xff: a fully transparent pixel
      {zelTRANSPARENT, 0x00110000},
  };
  int x = 0;
  for (const Case& k : cases) {
    brush.ForeColor(c(k.colour));
    graphic.DrawPixel(x, 0);
    EXPECT_EQ(word(x, 0), k.pixel) << std::hex << k.colour;
    unsigned long back = 0;
    CP::move(x, 0);
    CP::getHLine(1, &back);
    EXPECT_EQ(back, k.colour);
    ++x;
  }
}

TEST_F(ScreenDrawing, FillsSkipOnlyTheNoColourValues) {
  const zelRect area(10, 10, 13, 12);
  struct Case {
    uint32_t fill;
    bool drawn;
  } cases[] = {
      {0xFF00FF00, true},  // transparency byte 0xff is still drawn: video shows through
      {0x00FF0000, true},
      {0xFFFFFFFF, false},
      {zelTRANSPARENT, false},
  };
  for (const Case& k : cases) {
    background(area);
    const std::vector<uint32_t> before = words(area);
    brush.FillColor(c(k.fill));
    brush.ForeColor(c(zelTRANSPARENT));
    graphic.DrawRectangle(area);
    const std::vector<uint32_t> after = words(area);
    if (k.drawn) {
      for (uint32_t w : after) EXPECT_EQ(w, zelColorToPixel(k.fill)) << std::hex << k.fill;
    } else {
      EXPECT_EQ(after, before) << std::hex << k.fill;
    }
  }
}

TEST_F(ScreenDrawing, XorLinesAndRectanglesUndoThemselves) {
  const zelRect area(0, 0, 40, 30);
  background(area);
  const std::vector<uint32_t> before = words(area);
  Display::SetMode(3);
  brush.ForeColor(c(0x80A0B0C0));
  for (int i = 0; i < 2; ++i) graphic.DrawLine(2, 3, 37, 28);
  EXPECT_EQ(words(area), before);
  // A one-column rectangle gets its column twice: it cancels itself, while
  // its top and bottom rows are drawn once.
  brush.FillColor(c(zelTRANSPARENT));
  graphic.DrawRectangle(zelRect(5, 5, 5, 20));
  for (int y = 6; y <= 19; ++y) EXPECT_EQ(word(5, y), before[y * 41 + 5]) << y;
  EXPECT_NE(word(5, 5), before[5 * 41 + 5]);
  EXPECT_NE(word(5, 20), before[20 * 41 + 5]);
}

TEST_F(ScreenDrawing, LinesAreCutToTheClip) {
  brush.ForeColor(c(zelWHITE));
  ASSERT_EQ(graphic.SetClip(zelRect(0, 0, 9, 9)), 1);
  graphic.DrawLine(-10, 5, 20, 5);
  for (int x = 0; x <= 10; ++x) EXPECT_EQ(word(x, 5), x <= 9 ? 0xFFFFFFFFu : 0xFF000000u) << x;
  graphic.DrawLine(-5, 0, -1, 9);  // both ends left of the clip
  for (int y = 0; y <= 9; ++y) EXPECT_EQ(word(0, y) == 0xFFFFFFFFu, y == 5) << y;
  // Crossing the top edge: the line starts at the truncated crossing.
  Display::Clear(zelBLACK);
  graphic.DrawLine(3, -4, 7, 4);  // x = 3 + 4 * 4 / 8 = 5 on row 0
  EXPECT_EQ(word(5, 0), 0xFFFFFFFFu);
  EXPECT_EQ(word(4, 0), 0xFF000000u);
  EXPECT_EQ(word(7, 4), 0xFFFFFFFFu);
}

TEST_F(ScreenDrawing, DegenerateEllipsesAreLinesInTheForeColour) {
  brush.ForeColor(c(zelGREEN));
  brush.FillColor(c(zelRED));
  graphic.DrawEllipse(zelRect(20, 20, 20, 24));  // 1 x 5
  for (int y = 19; y <= 25; ++y) EXPECT_EQ(word(20, y), y >= 20 && y <= 24 ? 0xFF00FF00u : 0xFF000000u) << y;
  EXPECT_EQ(word(21, 22), 0xFF000000u);
  graphic.DrawEllipse(zelRect(30, 30, 31, 31));  // 2 x 2: a block
  for (auto [x, y] : {std::pair{30, 30}, {31, 30}, {30, 31}, {31, 31}}) EXPECT_EQ(word(x, y), 0xFF00FF00u);
  // A real ellipse: outline on its box's edges, interior filled.
  graphic.DrawEllipse(zelRect(100, 100, 120, 110));
  EXPECT_EQ(word(110, 100), 0xFF00FF00u);
  EXPECT_EQ(word(110, 105), 0xFFFF0000u);
  EXPECT_EQ(word(100, 100), 0xFF000000u);
}

TEST_F(ScreenDrawing, BitmapsOfEachColourCount) {
  // 256 colours with key 0: index-0 pixels stay as they were.
  unsigned char idx[3] = {0, 1, 2};
  uint32_t palette[256] = {zelRED, zelGREEN, zelBLUE};
  Bitmap b256(3, 1, 256, idx, palette);
  background(zelRect(0, 0, 2, 0));
  const uint32_t under = word(0, 0);
  graphic.DrawBitmap(0, 0, b256, 0);
  EXPECT_EQ(word(0, 0), under);
  EXPECT_EQ(word(1, 0), 0xFF00FF00u);
  EXPECT_EQ(word(2, 0), 0xFF0000FFu);
  EXPECT_EQ(CP::transparent, -1);

  // 16-bit pixels with every bit set; blue ends in 011.
  unsigned char ones[2] = {0xff, 0xff};
  Bitmap b555(1, 1, 32768, ones, nullptr);
  Bitmap b565(1, 1, 65536, ones, nullptr);
  graphic.DrawBitmap(0, 1, b555, -1);
  graphic.DrawBitmap(1, 1, b565, -1);
  graphic.StretchBitmap(2, 1, 2, 1, b565, -1);
  EXPECT_EQ(word(0, 1), zelColorToPixel(248 | 248 << 8 | 251 << 16));
  for (int x = 1; x <= 3; ++x) EXPECT_EQ(word(x, 1), zelColorToPixel(248 | 248 << 8 | 251 << 16)) << x;

  // True colour is copied as it is, without writing into the source.
  uint32_t tc[2] = {0x00112233, zelBITMAP_TRANSPARENT};
  Bitmap btc(2, 1, 0x1000000, reinterpret_cast<unsigned char*>(tc), nullptr);
  graphic.DrawBitmap(0, 2, btc, -1);
  EXPECT_EQ(word(0, 2), 0xFF332211u);
  EXPECT_EQ(word(1, 2), zelColorToPixel(zelBITMAP_TRANSPARENT));
  EXPECT_EQ(tc[0], 0x00112233u);

  // A 16-colour bitmap draws nothing.
  unsigned char planes[4] = {0xff, 0xff, 0xff, 0xff};
  Bitmap b16(1, 1, 16, planes, nullptr);
  graphic.DrawBitmap(5, 2, b16, -1);
  EXPECT_EQ(word(5, 2), 0xFF000000u);
}

TEST_F(ScreenDrawing, StretchingPicksNearestColumnsOnScreenAndInPaintPorts) {
  uint32_t src[4] = {zelRED, zelGREEN, zelBLUE, zelWHITE};
  Bitmap bmp(4, 1, 0x1000000, reinterpret_cast<unsigned char*>(src), nullptr);
  WinObj::InitialObjMan();
  PaintPort port(8, 1);
  struct Case {
    int width;
    std::vector<int> columns;
  } cases[] = {{8, {0, 0, 1, 1, 2, 2, 3, 3}}, {2, {0, 2}}, {6, {0, 1, 1, 2, 3, 3}}};
  int row = 0;
  for (const Case& k : cases) {
    graphic.StretchBitmap(0, row, k.width, 1, bmp, -1);
    port.FillBackground(c(zelBLACK));
    port.MoveTo(0, 0);
    port.StretchBitmap(k.width, 1, bmp);
    for (int x = 0; x < k.width; ++x) {
      EXPECT_EQ(word(x, row), zelColorToPixel(src[k.columns[x]])) << k.width << " col " << x;
      EXPECT_EQ(port.GetInfo(x, 0), static_cast<long>(src[k.columns[x]])) << k.width << " col " << x;
    }
    ++row;
  }
  // Rows: a 1 x 4 bitmap scaled to height 2 shows rows 1 and 3.
  Bitmap column(1, 4, 0x1000000, reinterpret_cast<unsigned char*>(src), nullptr);
  graphic.StretchBitmap(50, 0, 1, 2, column, -1);
  EXPECT_EQ(word(50, 0), zelColorToPixel(src[1]));
  EXPECT_EQ(word(50, 1), zelColorToPixel(src[3]));
  // A bitmap without columns draws nothing and divides by nothing.
  Bitmap empty(0, 4, 0x1000000, reinterpret_cast<unsigned char*>(src), nullptr);
  graphic.StretchBitmap(60, 0, 5, 5, empty, -1);
  EXPECT_EQ(word(60, 0), 0xFF000000u);
  port.MoveTo(0, 0);
  port.StretchBitmap(5, 1, empty);
}

TEST_F(ScreenDrawing, PatternsBlendAndSlant) {
  // Grey-scale coverage 128, white on black: 255 + ((0 - 255) * 128 >> 8) = 127.
  unsigned char cover[1] = {128};
  Bitmap grey(1, 1, 256, cover, nullptr);
  brush.ForeColor(c(zelWHITE));
  brush.BackColor(c(zelBLACK));
  graphic.DrawGrayScalePattern(0, 0, grey, false);
  EXPECT_EQ(word(0, 0), 0xFF7F7F7Fu);
  // With no background it blends with the screen.
  Display::DrawPixel(1, 0, c(zelRED));
  brush.BackColor(c(zelTRANSPARENT));
  graphic.DrawGrayScalePattern(1, 0, grey, false);
  EXPECT_EQ(word(1, 0), 0xFFFF7F7Fu);

  // Italic: an 8-row pattern's top row moves 3 to the right, its bottom row
  // not at all.
  unsigned char rows[8] = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
  Bitmap bar(1, 8, 2, rows, nullptr);
  graphic.DrawPattern(10, 10, bar, true);
  EXPECT_EQ(word(13, 10), 0xFFFFFFFFu);
  EXPECT_EQ(word(10, 10), 0xFF000000u);
  EXPECT_EQ(word(10, 17), 0xFFFFFFFFu);
}

TEST_F(ScreenDrawing, IconsMaskThenInvertAndRestoreTheMode) {
  unsigned char maskBits[1] = {0x80};   // left set: screen kept
  unsigned char imageBits[1] = {0x40};  // right white: inverts the whole word
  Bitmap mask(2, 1, 2, maskBits, nullptr);
  Bitmap image(2, 1, 2, imageBits, nullptr);
  Display::DrawPixel(0, 0, c(0x00123456));
  Display::DrawPixel(1, 0, c(0x00123456));
  Display::SetMode(2);
  graphic.DrawIcon(0, 0, image, mask);
  EXPECT_EQ(Display::GetMode(), 2);
  // Left: kept, then the image's black inverts only the alpha byte.
  EXPECT_EQ(word(0, 0), zelColorToPixel(0x00123456) ^ 0xFF000000u);
  // Right: cleared to black (alpha kept), then white inverts the word.
  EXPECT_EQ(word(1, 0), 0x00FFFFFFu);
}

TEST_F(ScreenDrawing, GrabbedScreenComesBackAsColourValues) {
  Display::DrawPixel(0, 0, c(0x00112233));
  Display::DrawPixel(2, 1, c(0x80FFFFFF));
  for (int colours : {32768, 65536, 0x1000000}) {
    // Sized for what the grab writes: 32-bit values for 3 x 2 pixels.
    unsigned char* out = zelWinSys_GrabScreen(0, 0, 2, 1, colours);
    ASSERT_NE(out, nullptr);
    uint32_t v[6];
    std::memcpy(v, out, sizeof v);
    EXPECT_EQ(v[0], 0x00112233u) << colours;
    EXPECT_EQ(v[5], 0x80FFFFFFu) << colours;
    delete[] out;
  }
  unsigned char* none = zelWinSys_GrabScreen(0, 0, 2, 1, 3);
  ASSERT_NE(none, nullptr);
  delete[] none;
}

}  // namespace
