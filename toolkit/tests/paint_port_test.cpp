// Paint ports: off-screen drawing, bitmap copies with key colours, scaling
// and reading pixels out.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "toolkit/draw/PaintPort.h"
#include "toolkit/winsys/WinObj.h"

namespace {

class PaintPorts : public testing::Test {
 protected:
  void SetUp() override { WinObj::InitialObjMan(); }
  void TearDown() override { WinObj::ReleaseObjMan(); }
};

int c(uint32_t colour) { return static_cast<int>(colour); }

TEST_F(PaintPorts, LinesAndShapesAreClippedToTheCanvas) {
  PaintPort* p = zelPaintPort_Create(10, 10);
  zelPaintPort_FillBackground(p, c(zelBLACK));
  zelPaintPort_SetValue(p, 0, zelWHITE);
  zelPaintPort_Line(p, -5, -5, 20, 20);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x)
      EXPECT_EQ(zelPaintPort_GetPixel(p, x, y), static_cast<long>(x == y ? zelWHITE : zelBLACK)) << x << "," << y;
  EXPECT_EQ(zelPaintPort_GetPixel(p, 10, 0), -1);

  // Key 5 is no attribute of a paint port; fills skip both no-colour values.
  zelPaintPort_SetValue(p, 5, 3);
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
  const uint32_t white565 = 248 | 248 << 8 | 251 << 16;
  p.DrawBitmap(0, 0, b565, -1);
  EXPECT_EQ(p.GetInfo(0, 0), static_cast<long>(white565));
  EXPECT_EQ(p.GetInfo(1, 0), static_cast<long>(248 | 3 << 16));  // blue always ends in 011
  p.FillBackground(c(zelBLACK));
  p.DrawBitmap(0, 0, b565, 0xffff);
  EXPECT_EQ(p.GetInfo(0, 0), static_cast<long>(zelBLACK));
  EXPECT_EQ(p.GetInfo(1, 0), static_cast<long>(248 | 3 << 16));  // blue always ends in 011

  unsigned char idx[2] = {255, 1};
  uint32_t palette[256] = {0, zelGREEN};
  palette[255] = zelRED;
  Bitmap b256(2, 1, 256, idx, palette);
  p.DrawBitmap(0, 1, b256, 255);
  EXPECT_EQ(p.GetInfo(0, 1), static_cast<long>(zelBLACK));
  EXPECT_EQ(p.GetInfo(1, 1), static_cast<long>(zelGREEN));
  p.DrawBitmap(0, 1, b256, -1);
  EXPECT_EQ(p.GetInfo(0, 1), static_cast<long>(zelRED));

  uint32_t tc[2] = {zelBITMAP_TRANSPARENT, zelBLUE};
  Bitmap btc(2, 1, 0x1000000, reinterpret_cast<unsigned char*>(tc), nullptr);
  p.DrawBitmap(0, 2, btc, -1);
  EXPECT_EQ(p.GetInfo(0, 2), static_cast<long>(zelBLACK));  // skipped at its own size
  p.MoveTo(0, 2);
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
    const int bw = k.sx + k.width;
    std::vector<uint32_t> colours(static_cast<size_t>(bw));
    for (int i = 0; i < bw; ++i) colours[i] = 0x00010203u * static_cast<uint32_t>(i + 1);
    for (int i : k.transparent) colours[i] = T;
    std::vector<unsigned char> bytes(4 * colours.size() + 1);
    unsigned char* data = bytes.data() + (k.unaligned ? 1 : 0);
    std::memcpy(data, colours.data(), 4 * colours.size());
    Bitmap row(bw, 1, 0x1000000, data, nullptr);

    PaintPort p(bw + 2, 1);
    p.FillBackground(c(kUnder));
    p.DrawBitmap(1, 0, k.sx, 0, k.width, 1, row, -1);
    for (int x = 0; x < bw + 2; ++x) {
      const int i = x - 1 + k.sx;
      const bool drawn = x >= 1 && x <= k.width && colours[i] != T;
      EXPECT_EQ(p.GetInfo(x, 0), static_cast<long>(drawn ? colours[i] : kUnder))
          << "width " << k.width << " sx " << k.sx << " x " << x;
    }
  }

  PaintPort self(20, 1);
  for (int x = 0; x < 20; ++x) self.DeviceDrawPixel(x, 0, x == 5 ? T : 0x00000100u * static_cast<uint32_t>(x + 1));
  self.DrawBitmap(1, 0, 0, 0, 19, 1, self, -1);
  // One pixel to the right: column 0 runs along the whole row, the
  // transparent value being drawn over before it is read.
  for (int x = 0; x < 20; ++x) EXPECT_EQ(self.GetInfo(x, 0), 0x00000100L) << x;
}

TEST_F(PaintPorts, GetImageWritesHeaderAndFiveSixFivePixels) {
  PaintPort* p = zelPaintPort_Create(20, 20);
  zelPaintPort_FillBackground(p, c(zelRED));
  std::vector<unsigned char> out(16 + 2 * 10 * 10, 0xAB);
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
  for (size_t i = 16; i < off.size(); ++i) EXPECT_EQ(off[i], 0xCD);
  zelPaintPort_Destroy(p);
}

TEST_F(PaintPorts, UnusableSizesGiveAnEmptyCanvas) {
  for (auto [w, h] : {std::pair{-1, 10}, {0, 5}, {100000, 100000}}) {
    PaintPort p(w, h);
    EXPECT_EQ(p.Data(), nullptr);
    p.FillBackground(c(zelRED));
    p.Pixel(0, 0);
    EXPECT_EQ(p.GetInfo(0, 0), -1);
  }
}

}  // namespace
