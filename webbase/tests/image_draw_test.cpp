// Drawing images on paint ports: still pictures, one-frame GIFs with their
// transparency, PNGs with alpha, animations composed frame by frame, the
// background store, and frames that reach outside their picture.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "ImageTestKit.h"
#include "toolkit/core/Geometry.h"
#include "toolkit/draw/PaintPort.h"

using namespace imagetest;

namespace {

// A 65536-colour bitmap drawn on a port loses the lowest of its six green
// bits (the toolkit's conversion), so colours are compared without it.
constexpr uint16_t kPortBits = 0xFFDF;

// The port's pixels in 5-6-5, as the port reads them back.
std::vector<uint16_t> grab(PaintPort* port, int x, int y, int w, int h) {
  std::vector<unsigned char> buf(16 + size_t(w) * h * 2, 0);
  zelPaintPort_GetImage(port, x, y, w, h, buf.data());
  std::vector<uint16_t> px(size_t(w) * h);
  std::memcpy(px.data(), buf.data() + 16, px.size() * 2);
  for (uint16_t& p : px) p &= kPortBits;
  return px;
}

uint16_t rgb565(const RGB& c) { return to565(c.r, c.g, c.b) & kPortBits; }

class PaintPortDraw : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    port_ = zelPaintPort_Create(200, 150);
    ASSERT_NE(port_, nullptr);
  }
  void TearDown() override {
    zelPaintPort_Destroy(port_);
    RegistryTest::TearDown();
  }
  void fill(uint32_t colour) { zelPaintPort_FillBackground(port_, static_cast<int>(colour)); }
  PaintPort* port_ = nullptr;
};

TEST_F(PaintPortDraw, StillPictureAsIsAndScaled) {
  ASSERT_TRUE(sh(std::string(kConvert) + " rose: " + path("still.png")));
  _Image image;
  ASSERT_EQ(decode(image, readFile(path("still.png"))), 1);
  const Bitmap* b = image.getBitmapHandle();
  fill(zelBLACK);
  image.drawMemDC(port_, 10, 20, 70, 46);
  std::vector<uint16_t> px = grab(port_, 10, 20, 70, 46);
  for (int y = 0; y < 46; y += 5)
    for (int x = 0; x < 70; x += 7) EXPECT_EQ(px[size_t(y) * 70 + x], rgb565(pixelAt(b, x, y))) << x << "," << y;

  // Scaled to twice the size: each source pixel covers a 2 x 2 block.
  fill(zelBLACK);
  image.drawMemDC(port_, 0, 0, 140, 92);
  px = grab(port_, 0, 0, 140, 92);
  EXPECT_EQ(px[size_t(91) * 140 + 139], rgb565(pixelAt(b, 69, 45)));
  EXPECT_EQ(px[0], rgb565(pixelAt(b, 0, 0)));
  image.remove();
}

// A one-frame GIF keeps the port's pixels under its transparent index, and
// is scaled by its frame's size, not the picture's.
TEST_F(PaintPortDraw, OneFrameGifTransparencyAndSize) {
  GifFile g = screenOf(8, 8);
  GifFrame f = solidFrame(0, 0, 4, 4, 2);
  f.pixels[0] = 5;
  f.control = true;
  f.transparent = true;
  f.transIndex = 5;
  g.frames = {f};
  _Image image;
  ASSERT_EQ(decode(image, writeGif(g)), 1);
  const uint32_t* pal = image.m_pHead->m_hBitmap->Palette();
  const uint16_t two = rgb565(fromColour(pal[2]));
  fill(zelWHITE);
  image.drawMemDC(port_, 0, 0, 8, 8);
  std::vector<uint16_t> px = grab(port_, 0, 0, 8, 8);
  EXPECT_EQ(px[0], 0xFFFF & kPortBits);  // the port's white under the transparent pixel
  EXPECT_EQ(px[1], 0xFFFF & kPortBits);  // the same source pixel, scaled twice
  EXPECT_EQ(px[2], two);
  EXPECT_EQ(px[size_t(7) * 8 + 7], two);  // the 4 x 4 frame scaled to 8 x 8

  // Back at its own size, the key is switched off again afterwards.
  fill(zelWHITE);
  image.drawMemDC(port_, 0, 0, 4, 4);
  px = grab(port_, 0, 0, 8, 8);
  EXPECT_EQ(px[size_t(7) * 8 + 7], 0xFFFF & kPortBits);
  EXPECT_EQ(port_->key(), -1);
  image.remove();
}

// Every composed frame of animations made by ImageMagick and gifsicle,
// drawn with nextFrame twice round, is ImageMagick's coalesced frame in
// 5-6-5: where that is transparent (never covered, or cleared by a frame's
// disposal) the port keeps its own content, and every other pixel is the
// frame's colour, also where that is the screen's background colour. Each
// frame is drawn over two port colours, so no frame pixel passes for the
// port's by chance.
TEST_F(PaintPortDraw, AnimationsMatchMagickCoalesce) {
  const uint32_t fills[2] = {0x00123456, 0x00FEDCBA};
  for (const MadeAnimation& a : madeAnimations()) {
    SCOPED_TRACE(a.name);
    const Bytes data = readFile(a.file);
    _Image image;
    ASSERT_EQ(decode(image, data), 1);
    ASSERT_EQ(image.m_lFrames, a.frames);
    const int w = a.width, h = a.height;
    ASSERT_EQ(image.m_lWidth, w);
    ASSERT_EQ(image.m_lHeight, h);
    const Bytes coalesced = magickCoalesced(a.file);
    ASSERT_EQ(coalesced.size(), size_t(w) * h * 4 * a.frames);
    for (int step = 0; step <= 2 * a.frames; ++step) {
      const int i = step % a.frames;
      ASSERT_EQ(image.m_nCurFrame, i);
      int mismatches = 0;
      for (uint32_t fillColour : fills) {
        fill(fillColour);
        image.drawMemDC(port_, 100, 50, w, h);
        EXPECT_EQ(image.m_nPrevFrame, i);
        const std::vector<uint16_t> px = grab(port_, 100, 50, w, h);
        for (int p = 0; p < w * h; ++p) {
          const unsigned char* c = &coalesced[(size_t(i) * w * h + p) * 4];
          const uint16_t want = c[3] == 0 ? rgb565(fromColour(fillColour)) : rgb565(RGB{c[0], c[1], c[2]});
          if (px[p] != want && ++mismatches < 4)
            ADD_FAILURE() << "frame " << i << " pixel " << p % w << "," << p / w << (c[3] == 0 ? " (transparent)" : "");
        }
      }
      EXPECT_EQ(mismatches, 0) << "frame " << i;
      image.nextFrame();
    }
    EXPECT_EQ(port_->key(), -1);
    image.remove();
  }
}

// Drawn at another size the transparent parts still show the port: the
// picture is scaled with its transparent mark.
TEST_F(PaintPortDraw, ScaledAnimationKeepsThePortWhereTransparent) {
  GifFile g = screenOf(4, 4);
  g.backIndex = 3;
  g.frames = {clearedFrame(0, 0, 2, 2, 3), solidFrame(2, 2, 2, 2, 9)};
  _Image image;
  ASSERT_EQ(decode(image, writeGif(g)), 1);
  ASSERT_EQ(image.m_fNeedBack, 1);
  const uint32_t* pal = image.m_pHead->m_hBitmap->Palette();
  const uint16_t port565 = rgb565(fromColour(0x00123456));
  for (int step = 0; step < 2; ++step) {
    fill(0x00123456);
    image.drawMemDC(port_, 10, 10, 8, 8);
    const std::vector<uint16_t> px = grab(port_, 10, 10, 8, 8);
    // Frame 0 (opaque, in the background colour) fills the top left quarter,
    // frame 1 the bottom right one after frame 0 was cleared.
    const uint16_t topLeft = step == 0 ? rgb565(fromColour(pal[3])) : port565;
    const uint16_t bottomRight = step == 0 ? port565 : rgb565(fromColour(pal[9]));
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        const uint16_t want = x < 4 && y < 4 ? topLeft : x >= 4 && y >= 4 ? bottomRight : port565;
        EXPECT_EQ(px[size_t(y) * 8 + x], want) << "step " << step << " pixel " << x << "," << y;
      }
    image.nextFrame();
  }
  image.remove();
}

// An animation whose first frame leaves the picture uncovered shows the
// port's own content there.
TEST_F(PaintPortDraw, AnimationOverTheBackground) {
  GifFile g = screenOf(10, 10);
  g.backIndex = 0;
  g.frames = {solidFrame(2, 2, 3, 3, 4), solidFrame(6, 6, 2, 2, 9)};
  _Image image;
  ASSERT_EQ(decode(image, writeGif(g)), 1);
  ASSERT_EQ(image.m_fNeedBack, 1);
  const uint32_t* pal = image.m_pHead->m_hBitmap->Palette();
  fill(0x00123456);
  const uint16_t port565 = rgb565(fromColour(0x00123456));
  image.drawMemDC(port_, 20, 20, 10, 10);
  std::vector<uint16_t> px = grab(port_, 20, 20, 10, 10);
  EXPECT_EQ(px[0], port565);
  EXPECT_EQ(px[2 * 10 + 2], rgb565(fromColour(pal[4])));
  ASSERT_NE(image.m_pBackStore, nullptr);
  EXPECT_EQ(image.m_lBackWidth, 10);
  image.nextFrame();
  image.drawMemDC(port_, 20, 20, 10, 10);
  px = grab(port_, 20, 20, 10, 10);
  EXPECT_EQ(px[6 * 10 + 6], rgb565(fromColour(pal[9])));
  EXPECT_EQ(px[9 * 10 + 0], port565);
  image.remove();
}

// The frame at (200,200) on a 100 x 100 screen, with disposal 2, drawn
// through all frames at many places and sizes: nothing is written outside
// the composition, the store or the port (ASan watches), and every port
// pixel outside the place drawn keeps the port's fill.
TEST_F(PaintPortDraw, FrameFarOutsideTheScreen) {
  GifFile g = screenOf(100, 100);
  g.frames = {clearedFrame(0, 0, 50, 50, 1), clearedFrame(200, 200, 30, 30, 2), clearedFrame(90, 95, 40, 40, 3)};
  const Bytes data = writeGif(g);
  struct Place {
    long x, y, w, h;
  } places[] = {{0, 0, 100, 100}, {150, 100, 100, 100}, {-50, -50, 100, 100}, {10, 10, 37, 23}, {0, 0, 300, 250}};
  const uint32_t kFill = 0x00445566;
  const uint16_t fill565 = rgb565(fromColour(kFill));
  for (const Place& p : places) {
    _Image image;
    ASSERT_EQ(decode(image, data), 1);
    ASSERT_EQ(image.m_fNeedBack, 1);
    fill(kFill);
    for (int step = 0; step < 7; ++step) {
      image.drawMemDC(port_, p.x, p.y, p.w, p.h);
      image.tailordrawMemDC(port_, p.x, p.y, 5, 5, p.w, p.h);
      image.nextFrame();
    }
    const std::vector<uint16_t> px = grab(port_, 0, 0, 200, 150);
    int outside = 0;
    for (long y = 0; y < 150; ++y)
      for (long x = 0; x < 200; ++x) {
        const bool inside = x >= p.x && x < p.x + p.w && y >= p.y && y < p.y + p.h;
        if (!inside && px[size_t(y) * 200 + x] != fill565 && ++outside < 4)
          ADD_FAILURE() << "drawn at " << p.x << "," << p.y << " wrote outside at " << x << "," << y;
      }
    EXPECT_EQ(outside, 0);
    image.remove();
  }
}

// The store keeps only what lies inside it.
TEST_F(PaintPortDraw, SaveBackImageClipsToTheStore) {
  fill(0x00FF0000);
  zelPaintPort_SetValue(port_, 2, 0x000000FF);
  zelPaintPort_SetValue(port_, 3, 0x000000FF);
  zelPaintPort_Rectangle(port_, 0, 0, 9, 9);
  _Image image;
  struct Case {
    zelRect from, to;
    long w, h;
    int storeX, storeY;  // a store pixel that must hold the port's (0,0)
  } cases[] = {
      {zelRect(0, 0, 9, 9), zelRect(0, 0, 9, 9), 10, 10, 0, 0},
      {zelRect(0, 0, 49, 49), zelRect(0, 0, 49, 49), 10, 10, 0, 0},
      {zelRect(0, 0, 19, 19), zelRect(5, 5, 24, 24), 10, 10, 5, 5},
      {zelRect(0, 0, 19, 19), zelRect(-15, -15, 4, 4), 10, 10, -1, -1},
      {zelRect(0, 0, 9, 9), zelRect(1000, 1000, 1009, 1009), 10, 10, -1, -1},
  };
  for (Case& c : cases) {
    image.saveBackImage(port_, c.from, c.to, c.w, c.h);
    ASSERT_NE(image.m_pBackStore, nullptr);
    const auto* words = reinterpret_cast<const uint32_t*>(image.m_pBackStore);
    EXPECT_EQ(words[2], uint32_t(c.w));
    EXPECT_EQ(words[3], uint32_t(c.h));
    if (c.storeX >= 0) {
      const auto* px = reinterpret_cast<const uint16_t*>(image.m_pBackStore + 16);
      EXPECT_EQ(px[size_t(c.storeY) * c.w + c.storeX], rgb565(fromColour(0x000000FF)));
    }
  }
  image.remove();
  EXPECT_EQ(image.m_pBackStore, nullptr);
}

// The part of a frame at a place, unscaled.
TEST_F(PaintPortDraw, TailorDrawsAPart) {
  GifFile g = screenOf(4, 4);
  GifFrame f = solidFrame(0, 0, 4, 4, 1);
  f.pixels[2 * 4 + 3] = 7;
  g.frames = {f};
  _Image image;
  ASSERT_EQ(decode(image, writeGif(g)), 1);
  const uint32_t* pal = image.m_pHead->m_hBitmap->Palette();
  fill(zelBLACK);
  image.tailordrawMemDC(port_, 50, 60, 2, 2, 2, 2);
  const std::vector<uint16_t> px = grab(port_, 50, 60, 3, 3);
  EXPECT_EQ(px[0], rgb565(fromColour(pal[1])));
  EXPECT_EQ(px[1], rgb565(fromColour(pal[7])));
  EXPECT_EQ(px[1 * 3 + 1], rgb565(fromColour(pal[1])));
  EXPECT_EQ(px[2], 0);
  EXPECT_EQ(px[2 * 3 + 2], 0);
  image.remove();
}

// Parts of a PNG with alpha, as page backgrounds tile it, on a coloured
// canvas: within the part, what ImageMagick makes of the file flattened over
// the canvas colour; the canvas elsewhere (all of it for an empty part).
TEST_F(PaintPortDraw, PartsOfAPngWithAlphaShowTheCanvasThrough) {
  const std::string file = path("fade.png");
  ASSERT_TRUE(sh(std::string(kConvert) + " -size 40x30 gradient:'#e03010-#10c0f0' -alpha set -channel A -fx 'i/w' " +
                 "+channel -define png:color-type=6 -depth 8 " + file));
  const Bytes flat =
      capture(std::string(kConvert) + " " + file + " -background '#3366aa' -flatten -alpha off -depth 8 rgb:-");
  ASSERT_EQ(flat.size(), size_t(40) * 30 * 3);
  const RGB canvas{0x33, 0x66, 0xAA};
  _Image image;
  ASSERT_EQ(decode(image, readFile(file)), 1);
  struct Case {
    int sx, sy, w, h;
  } cases[] = {{0, 0, 40, 30}, {12, 5, 10, 8}, {-3, -2, 10, 8}, {35, 25, 10, 10},
                // Empty parts draw nothing, as the opaque path draws nothing.
                {5, 5, 0, 10}, {5, 5, 10, 0}, {5, 5, -4, 10}, {5, 5, 10, -3}, {0, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "part " << c.sx << "," << c.sy << " " << c.w << "x" << c.h);
    fill(0xAA6633);
    const int x = 60, y = 50;
    image.tailordrawMemDC(port_, x, y, c.sx, c.sy, c.w, c.h);
    int worst = 0;
    for (int Y = y - 5; Y < y + c.h + 5; ++Y)
      for (int X = x - 5; X < x + c.w + 5; ++X) {
        // The picture's corner lies at (x - sx, y - sy).
        const int px = X - x + c.sx, py = Y - y + c.sy;
        const bool inPart = X >= x && X < x + c.w && Y >= y && Y < y + c.h;
        RGB want = canvas;
        if (inPart && px >= 0 && px < 40 && py >= 0 && py < 30) {
          const unsigned char* f = &flat[(size_t(py) * 40 + px) * 3];
          want = RGB{f[0], f[1], f[2]};
        }
        const RGB got = fromColour(static_cast<uint32_t>(zelPaintPort_GetPixel(port_, X, Y)));
        worst = std::max({worst, std::abs(got.r - want.r), std::abs(got.g - want.g), std::abs(got.b - want.b)});
      }
    EXPECT_LE(worst, 2);
  }
  image.remove();
}

// Frame choice when the current index has run past the end.
TEST_F(PaintPortDraw, FrameShownAfterTheLastRun) {
  GifFile g = screenOf(2, 2);
  g.frames = {solidFrame(0, 0, 2, 2, 1), solidFrame(0, 0, 2, 2, 2), solidFrame(0, 0, 2, 2, 3)};
  _Image image;
  ASSERT_EQ(decode(image, writeGif(g)), 1);
  struct Case {
    int loops, loopsDone, shown;
  } cases[] = {{2, 3, 2}, {2, 1, 0}, {0, 9, 0}};
  for (const Case& c : cases) {
    image.m_nCurFrame = 3;
    image.m_lLoops = c.loops;
    image.m_lLoopsDone = c.loopsDone;
    image.drawMemDC(port_, 0, 0, 2, 2);
    EXPECT_EQ(image.m_nCurFrame, c.shown);
  }
  image.remove();
}

}  // namespace
