// The animation state owners drive, and the 16-bit composition steps.
#include "ImageTestKit.h"

using namespace imagetest;

namespace {

// The delay follows from the colour index, so each frame has its own: index 1 gives 20, index 2
// gives 30, index 3 gives 40.
GifFrame timedFrame(int left, int top, int w, int h, unsigned char index, int disposal = 0) {
  GifFrame f = solidFrame(left, top, w, h, index);
  f.control = true;
  f.disposal = disposal;
  f.delay = 10 * (index + 1);
  return f;
}

// Three 4 x 1 frames on a 4 x 1 screen, each writing its own column
// (frame 1 is disposed to the background colour, index 0).
Bytes threeFrames() {
  // Frame 0 fills all four columns with index 1; frame 1 then covers only column 1 and frame 2
  // only column 2, so columns 0 and 3 keep what frame 0 left.
  GifFile g = screenOf(4, 1);
  g.frames = {timedFrame(0, 0, 4, 1, 1), timedFrame(1, 0, 1, 1, 2, 2), timedFrame(2, 0, 1, 1, 3)};
  return writeGif(g);
}

class Animation : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    // A fatal failure here keeps the test body from running, which matters because the tests use
    // the composition and frames without checking for null.
    ASSERT_EQ(decode(image_, threeFrames()), 1);
    ASSERT_EQ(image_.m_lFrames, 3);
    // Composition pixels are 16-bit, so the first four palette entries are converted once and
    // expected pixels can be written by colour index.
    const uint32_t* pal = image_.m_pHead->m_hBitmap->Palette();
    for (int i = 0; i < 4; ++i) colour_[i] = _Image::to64k(pal[i]);
  }
  // RemoveKeepsTheCounters has already removed the picture by this point, so remove() must also
  // work on an empty image.
  void TearDown() override {
    image_.remove();
    RegistryTest::TearDown();
  }
  // Reads four pixels without a null check, so call it only before remove(), which leaves
  // m_pCompose null.
  std::vector<uint16_t> compose() const { return std::vector<uint16_t>(image_.m_pCompose, image_.m_pCompose + 4); }
  _Image image_;
  uint16_t colour_[4];
};

TEST(ImageState, FreshAndRemoved) {
  _Image image;
  EXPECT_EQ(image.m_lLoopsDone, 1);
  EXPECT_EQ(image.m_nPrevFrame, -1);
  EXPECT_EQ(image.m_nCurFrame, 0);
  EXPECT_FALSE(image.isValid());
  EXPECT_EQ(image.getBitmapHandle(), nullptr);
  // Only the address of dummy is used: with no frame to hold a handle, the setter has no effect
  // and the getter still returns null.
  int dummy;
  image.setBitmapHandle(&dummy);
  EXPECT_EQ(image.getBitmapHandle(), nullptr);
  EXPECT_EQ(image.nextFrame(), 0);
  image.remove();
}

TEST_F(Animation, RemoveKeepsTheCounters) {
  image_.m_nCurFrame = 2;
  image_.m_lLoopsDone = 5;
  image_.m_nPrevFrame = 1;
  image_.remove();
  EXPECT_EQ(image_.m_lFrames, 0);
  EXPECT_EQ(image_.m_pCompose, nullptr);
  EXPECT_EQ(image_.m_nCurFrame, 2);
  EXPECT_EQ(image_.m_lLoopsDone, 5);
  EXPECT_EQ(image_.m_nPrevFrame, 1);
}

// A loop limit of 0 wraps however many loops are done. With a limit of 3, the last frame still
// wraps at a count of 3 but stays put at 4. A spent limit does not stop earlier frames from
// advancing (1 to 2), and the call returns 1 even when the frame stays.
TEST_F(Animation, NextFrameWrapsOrStaysOnTheLast) {
  struct Case {
    int loops, loopsDone, from, to;
  } cases[] = {
      {0, 1, 0, 1}, {0, 7, 2, 0}, {3, 1, 2, 0}, {3, 3, 2, 0}, {3, 4, 2, 2}, {1, 2, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.loops << "/" << c.loopsDone << " from " << c.from);
    image_.m_lLoops = c.loops;
    image_.m_lLoopsDone = c.loopsDone;
    image_.m_nCurFrame = static_cast<int16_t>(c.from);
    image_.m_nPrevFrame = -1;
    EXPECT_EQ(image_.nextFrame(), 1);
    EXPECT_EQ(image_.m_nCurFrame, c.to);
  }
  image_.m_nCurFrame = 2;
  EXPECT_EQ(image_.isLastFrame(), 1);
  image_.m_nCurFrame = 1;
  image_.setdelaytime();
  EXPECT_EQ(image_.m_lDelay, 30);
}

TEST_F(Animation, RedrawBringsTheCompositionForward) {
  // Every case starts from z, so a z in the expected result is a pixel that must be left alone.
  // Going from 0 to 2, column 1 gets the background from frame 1's disposal and column 2 gets
  // frame 2's colour, while columns 0 and 3 stay z because frame 0 is not drawn again.
  const uint16_t z = 0;
  struct Case {
    const char* name;
    int prev, cur;
    std::vector<uint16_t> before, after;
  } cases[] = {
      {"first frame", -1, 0, {z, z, z, z}, {colour_[1], colour_[1], colour_[1], colour_[1]}},
      {"frame 0 again", 0, 0, {z, z, z, z}, {colour_[1], colour_[1], colour_[1], colour_[1]}},
      {"next frame only", 0, 1, {z, z, z, z}, {z, colour_[2], z, z}},
      {"skipped frame disposed", 0, 2, {z, z, z, z}, {z, colour_[0], colour_[3], z}},
      {"from nothing to 2", -1, 2, {z, z, z, z}, {colour_[1], colour_[0], colour_[3], colour_[1]}},
      {"back to frame 1", 2, 1, {z, z, z, z}, {colour_[1], colour_[2], colour_[1], colour_[1]}},
      {"wrap from the last", 2, 0, {z, z, z, z}, {colour_[1], colour_[1], colour_[1], colour_[1]}},
      {"0 after a middle frame", 1, 0, {z, z, z, z}, {z, z, z, z}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::copy(c.before.begin(), c.before.end(), image_.m_pCompose);
    image_.ReDrawVPdata(c.prev, c.cur, frame(image_, c.cur));
    EXPECT_EQ(compose(), c.after);
  }
}

// Frame 1 covers only column 1, so its disposal puts colour_[0] there and leaves the other three
// pixels as filled.
TEST_F(Animation, DisposalOfThePreviousFrame) {
  std::fill(image_.m_pCompose, image_.m_pCompose + 4, colour_[3]);
  image_.m_nPrevFrame = 1;
  image_.DisposalDraw();
  EXPECT_EQ(compose(), (std::vector<uint16_t>{colour_[3], colour_[0], colour_[3], colour_[3]}));
  // An index past the end is brought back to 0 (whose disposal leaves it).
  image_.m_nPrevFrame = 9;
  image_.DisposalDraw();
  EXPECT_EQ(image_.m_nPrevFrame, 0);
}

// Nearest-neighbour rows and columns of the scaling, and the key.
TEST(CompositionStretch, RowsAndColumnsTaken) {
  // Rows and columns round differently: halving 8 to 4 takes the later row of each pair (1, 3, 5,
  // 7) but the earlier column (0, 2, 4, 6).
  struct Case {
    int W, H, w, h;
    std::vector<int> rows, cols;
  } cases[] = {
      {8, 8, 4, 4, {1, 3, 5, 7}, {0, 2, 4, 6}},
      {5, 3, 7, 5, {0, 1, 1, 2, 2}, {0, 1, 2, 2, 3, 4, 4}},
      {3, 3, 3, 3, {0, 1, 2}, {0, 1, 2}},
      {4, 1, 1, 1, {0}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.W << "x" << c.H << " to " << c.w << "x" << c.h);
    _Image image;
    image.m_lWidth = c.W;
    image.m_lHeight = c.H;
    std::vector<uint16_t> src(size_t(c.W) * c.H);
    // Each pixel encodes its origin: row 3, column 5 holds 306. The largest value is 708, so none
    // equals the key 0xFFFF and every pixel gets copied.
    for (int y = 0; y < c.H; ++y)
      for (int x = 0; x < c.W; ++x) src[size_t(y) * c.W + x] = static_cast<uint16_t>(y * 100 + x + 1);
    std::vector<uint16_t> dst(size_t(c.w) * c.h, 0);
    image._stretch_VPto64k(dst.data(), src.data(), c.w, c.h, 0xFFFF);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) EXPECT_EQ(dst[size_t(y) * c.w + x], c.rows[y] * 100 + c.cols[x] + 1);
  }
  _Image image;
  image.m_lWidth = 2;
  image.m_lHeight = 1;
  const uint16_t src[2] = {7, 9};
  uint16_t dst[2] = {1, 1};
  // The first source pixel equals the key 7, so the destination keeps its 1; the 9 is copied.
  image._stretch_VPto64k(dst, src, 2, 1, 7);
  EXPECT_EQ(dst[0], 1);
  EXPECT_EQ(dst[1], 9);
}

}  // namespace
