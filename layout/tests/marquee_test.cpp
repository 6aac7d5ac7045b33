// MARQUEE: the box and its start offsets, the steps of the three behaviours,
// the step times on the timer clock (across its wrap, and on the real clock
// when the wall clock is set back), the timer period, the limit on the
// marquees' paint ports, the strip a step uncovers, and removal while the
// timer runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <ctime>
#include <vector>

#include "layout/elements/BodyElements.h"
#include "layout/elements/MarqueeTimer.h"
#include "layout/elements/TagMARQUEE.h"
#include "layout/tests/support/LayoutTestKit.h"
#include "layout/tests/support/SimScreen.h"
#include "platform/Clock.h"
#include "toolkit/draw/PaintPort.h"
#include "toolkit/tests/support/LoadWait.h"
#include "toolkit/winsys/Timer.h"
#include "webbase/markup/TagNames.h"

namespace {

uint32_t g_clock = 0;
uint32_t testClock() { return g_clock; }

// Cells of the five table: 5 wide, 16 high; a page 640 wide.
constexpr long kPageWidth = 640;
constexpr long kCellW = 5;
constexpr long kCellH = 16;

class Marquees : public testing::Test, public PageTest {
 protected:
  Marquees() : PageTest(true), port(zelPaintPort_Create(640, 480)) {
    doc.view.m_pPaintPort = port;
    g_clock = 1000;
    _Timer::SetClockForTest(testClock);
  }
  ~Marquees() override {
    _Timer::SetClockForTest(nullptr);
    doc.view.m_pPaintPort = nullptr;
    zelPaintPort_Destroy(port);
  }
  _TagMARQUEE* marquee(const char* attr, const char* content = "ABCD", const char* after = "") {
    auto* m = static_cast<_TagMARQUEE*>(build.openContainer(TAG_MARQUEE, attr, content));
    build.close(TAG_MARQUEE, after);
    return m;
  }
  // Layout and a full repaint: the marquees draw their content once.
  void show() {
    build.finish();
    doc.layoutPage(kPageWidth);
    doc.drawPaintport(port, 640, 480);
  }
  // One timer tick over the whole view (no window: the paint port only).
  void tick() { drawMarquee(&doc, zelRect(0, 0, 639, 479), 0); }
  uint32_t pixel(int64_t x, int64_t y) const {
    return static_cast<uint32_t>(port->GetInfo(static_cast<int>(x), static_cast<int>(y)));
  }
  PaintPort* port;
};

long boxWidthOf(const _TagMARQUEE* m) { return m->boxWidth(); }

TEST_F(Marquees, WithoutAttributesStepsLeftAtTheFirstTickPastItsDelay) {
  _TagMARQUEE* m = marquee("", "ABCD");
  show();
  EXPECT_EQ(boxWidthOf(m), kPageWidth);
  // Shrunk to the content's one line.
  EXPECT_EQ(m->boxHeight(), kCellH);
  EXPECT_EQ(m->m_lContentWidth, 4 * kCellW);
  EXPECT_EQ(m->m_pTag->m_pChild->getBeh()->m_pMarquee, m);
  EXPECT_EQ(m->m_lOffsetX, kPageWidth);
  EXPECT_EQ(getMarqueeTimeout(&doc), 8);
  // An 8-tick timer (slack 40 ms): the first tick steps, then every tick at
  // most 40 ms before the next step is due, counted from when it was due;
  // a late tick takes the steps it missed; one held up past a second takes
  // one and counts afresh.
  struct Tick {
    uint32_t at;
    int steps;
  } ticks[] = {{1000, 1}, {1044, 0}, {1045, 1}, {1129, 0}, {1130, 1}, {1500, 4},
               {1554, 0}, {1555, 1}, {3000, 1}, {3044, 0}, {3045, 1}};
  int64_t x = kPageWidth;
  for (const Tick& t : ticks) {
    g_clock = t.at;
    tick();
    x -= 32 * t.steps;
    EXPECT_EQ(m->m_lOffsetX, x) << "at " << t.at;
  }
}

TEST_F(Marquees, StepsAtTheirDelayOnATimerWhosePeriodDoesNotDivideIt) {
  struct Case {
    const char* attr;
    int periodMs;
  } cases[] = {{"scrollamount=1", 80}, {"scrollamount=1 scrolldelay=125", 120}, {"scrollamount=1 scrolldelay=20", 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attr);
    TestDocument page;
    page.view.m_pPaintPort = port;
    TreeBuilder b(&page, &page.root);
    auto* m = static_cast<_TagMARQUEE*>(b.openContainer(TAG_MARQUEE, c.attr, "ABCD"));
    b.close(TAG_MARQUEE);
    b.finish();
    page.layoutPage(kPageWidth);
    page.drawPaintport(port, 640, 480);
    EXPECT_EQ(getMarqueeTimeout(&page) * 10, c.periodMs);
    // 12 s of ticks: a step every delay, within one.
    g_clock = 1000;
    const int64_t start = m->m_lOffsetX;
    for (int i = 0; i * c.periodMs < 12000; ++i, g_clock += static_cast<uint32_t>(c.periodMs))
      drawMarquee(&page, zelRect(0, 0, 639, 479), 0);
    const int64_t steps = start - m->m_lOffsetX;
    EXPECT_NEAR(steps, 12000 / m->m_lScrollDelay, 1);
    page.view.m_pPaintPort = nullptr;
  }
}

TEST_F(Marquees, AHiddenBrowserStepsWithoutDrawing) {
  _TagMARQUEE* m = marquee("", "ABCD");
  show();
  std::vector<uint32_t> before;
  for (long x = 0; x < kPageWidth; ++x) before.push_back(pixel(x, kCellH / 2));
  drawMarquee(&doc, zelRect(0, 0, 639, 479), 0, false);
  EXPECT_EQ(m->m_lOffsetX, kPageWidth - 32);
  for (long x = 0; x < kPageWidth; ++x) ASSERT_EQ(pixel(x, kCellH / 2), before[static_cast<size_t>(x)]) << x;
  g_clock += 100;
  tick();
  EXPECT_EQ(m->m_lOffsetX, kPageWidth - 64);
  bool drawn = false;
  for (long x = 0; x < kPageWidth; ++x) drawn = drawn || pixel(x, kCellH / 2) != before[static_cast<size_t>(x)];
  EXPECT_TRUE(drawn);
}

TEST(MarqueeBox, HeightAndStartOffsets) {
  struct Case {
    const char* attr;
    long height;
    int64_t x, y;
  } cases[] = {
      {"", kCellH, kPageWidth, 0},
      {"height=50", 50, kPageWidth, 0},
      {"direction=up", 200, 0, 200},
      {"direction=down", 200, 0, -kCellH},
      {"direction=right", kCellH, -4 * kCellW, 0},
      {"behavior=alternate", kCellH, kPageWidth - 4 * kCellW, 0},
      {"behavior=alternate direction=up", 200, 0, 200 - kCellH},
      {"width=100 hspace=10", kCellH, 100, 0},
      {"width=50%", kCellH, kPageWidth / 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attr);
    PageTest page(true);
    TreeBuilder b(&page.doc, &page.doc.root);
    auto* m = static_cast<_TagMARQUEE*>(b.openContainer(TAG_MARQUEE, c.attr, "ABCD"));
    b.close(TAG_MARQUEE);
    b.finish();
    page.doc.layoutPage(kPageWidth);
    EXPECT_EQ(m->boxHeight(), c.height);
    EXPECT_EQ(m->m_lOffsetX, c.x);
    EXPECT_EQ(m->m_lOffsetY, c.y);
  }
}

TEST(MarqueeSteps, EachBehaviourAndDirection) {
  // Content 20 x 16 in a box 100 wide (height 50 when moving up or down).
  struct Case {
    const char* attr;
    int steps;
    int64_t x, y;
    long passes;
    bool finished;
  } cases[] = {
      {"width=100 scrollamount=30", 3, 10, 0, 0, false},
      // Past the left edge: back to the right, one pass.
      {"width=100 scrollamount=30", 5, 100, 0, 1, false},
      {"width=100 scrollamount=30 loop=2", 10, 100, 0, 2, true},
      // The attribute reader gives -1 for any negative number: it moves
      // right one pixel a step.
      {"width=100 scrollamount=-8", 2, 102, 0, 0, false},
      {"width=100 scrollamount=0", 50, 100, 0, 0, false},
      {"width=100 direction=right scrollamount=50", 2, 80, 0, 0, false},
      {"width=100 direction=right scrollamount=50", 4, -20, 0, 1, false},
      {"width=100 height=50 direction=down scrollamount=20", 2, 0, 24, 0, false},
      {"width=100 height=50 direction=up scrollamount=20", 4, 0, -30, 0, false},
      // Alternate from the right edge (x 80): turns before an edge.
      {"width=100 behavior=alternate scrollamount=30", 2, 20, 0, 0, false},
      {"width=100 behavior=alternate scrollamount=30", 3, 50, 0, 1, false},
      {"width=100 behavior=alternate scrollamount=30 loop=1", 3, 50, 0, 1, true},
      // Slide right: onto the right edge, then it rests there.
      {"width=100 behavior=slide direction=right scrollamount=30", 4, 80, 0, 0, false},
      {"width=100 behavior=slide direction=right scrollamount=30", 5, 80, 0, 1, true},
      {"width=100 behavior=slide direction=right scrollamount=30 loop=3", 15, -20, 0, 3, true},
      {"width=100 behavior=slide scrollamount=30", 5, 0, 0, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.attr << " x" << c.steps);
    PageTest page(true);
    TreeBuilder b(&page.doc, &page.doc.root);
    auto* m = static_cast<_TagMARQUEE*>(b.openContainer(TAG_MARQUEE, c.attr, "ABCD"));
    b.close(TAG_MARQUEE);
    b.finish();
    page.doc.layoutPage(kPageWidth);
    for (int i = 0; i < c.steps && !m->m_fFinished; ++i) m->stepmove();
    EXPECT_EQ(m->m_lOffsetX, c.x);
    EXPECT_EQ(m->m_lOffsetY, c.y);
    EXPECT_EQ(m->m_lLoopCount, c.passes);
    EXPECT_EQ(m->m_fFinished != 0, c.finished);
  }
}

TEST_F(Marquees, SlideWithThreeLoopsEndsShowingNoContent) {
  _TagMARQUEE* m = marquee("width=100 behavior=slide direction=right scrollamount=30 loop=3");
  show();
  const uint32_t page = pixel(300, 5);
  for (int i = 0; i < 40; ++i, g_clock += 100) tick();
  ASSERT_EQ(m->m_fFinished, 1);
  doc.drawPaintport(port, 640, 480);
  for (long x = m->m_rcBox.left(); x <= m->m_rcBox.right(); ++x) ASSERT_EQ(pixel(x, 5), page) << x;
}

TEST_F(Marquees, StepsGoOnAcrossTheClockWrap) {
  struct Tick {
    uint32_t at;
    int steps;
  };
  // An 85 ms delay on an 80 ms timer: a step is taken from 40 ms before it
  // is due.
  const std::vector<std::vector<Tick>> runs = {
      // Due past the wrap (at 0x15): not early before the wrap.
      {{0xFFFFFFC0u, 1}, {0xFFFFFFECu, 0}, {0xFFFFFFEDu, 1}},
      // Due before the wrap, the next tick well after it takes the steps
      // it missed; the next is due at 0x54.
      {{0xFFFFFF00u, 1}, {0x10u, 3}, {0x2Bu, 0}, {0x2Cu, 1}},
  };
  for (const auto& run : runs) {
    TestDocument page;
    page.view.m_pPaintPort = port;
    TreeBuilder b(&page, &page.root);
    auto* m = static_cast<_TagMARQUEE*>(b.openContainer(TAG_MARQUEE, "", "ABCD"));
    b.close(TAG_MARQUEE);
    b.finish();
    page.layoutPage(kPageWidth);
    page.drawPaintport(port, 640, 480);
    for (const Tick& t : run) {
      const int64_t x = m->m_lOffsetX;
      g_clock = t.at;
      drawMarquee(&page, zelRect(0, 0, 639, 479), 0);
      EXPECT_EQ(x - m->m_lOffsetX, 32 * t.steps) << std::hex << t.at;
    }
    page.view.m_pPaintPort = nullptr;
  }
}

TEST_F(Marquees, StepsGoOnWithTheRealClockWhenTheWallClockGoesBack) {
  _Timer::SetClockForTest(nullptr);
  _TagMARQUEE* m = marquee("scrolldelay=20 scrollamount=1");
  show();
  tick();
  const int64_t first = m->m_lOffsetX;
  const time_t wall = platform::wallTime();
  platform::setWallTime(wall - 3600);
  // Bounded poll: the monotonic clock goes on whatever the wall clock says.
  loadwait::eventually(
      [&] {
        tick();
        return m->m_lOffsetX != first;
      },
      std::chrono::seconds(5), std::chrono::milliseconds(5));
  platform::setWallTime(platform::wallTime() + 3600);
  EXPECT_LT(m->m_lOffsetX, first);
}

TEST(MarqueeTimer, PeriodFromTheShortestDelay) {
  struct Case {
    std::vector<const char*> attrs;
    long ticks;
  } cases[] = {
      {{}, 100},
      {{""}, 8},
      {{"scrolldelay=0"}, 2},
      {{"scrolldelay=-40"}, 2},
      {{"scrolldelay=60", "scrolldelay=85"}, 6},
      {{"scrolldelay=5000"}, 100},
  };
  for (const Case& c : cases) {
    PageTest page(true);
    TreeBuilder b(&page.doc, &page.doc.root);
    for (const char* attr : c.attrs) {
      b.openContainer(TAG_MARQUEE, attr, "x");
      b.close(TAG_MARQUEE);
    }
    b.finish();
    EXPECT_EQ(getMarqueeTimeout(&page.doc), c.ticks) << c.attrs.size();
  }
}

TEST_F(Marquees, PortsPastTheDocumentLimitShowTheBackgroundAndNoStep) {
  // Content 8000 x 5000 (40 Mpixel), then 8000 x 4000 (32 Mpixel).
  _TagMARQUEE* first = marquee("height=20", "");
  _TagMARQUEE* second = marquee("height=20 bgcolor=#ff0000", "");
  for (_TagMARQUEE* m : {first, second}) {
    TreeBuilder inner(&doc, m->m_pTag);
    inner.openContainer(TAG_DIV, m == first ? "style=\"width:8000px;height:5000px\"" : "style=\"width:8000px;height:4000px\"");
    inner.close(TAG_DIV);
    inner.finish();
  }
  show();
  ASSERT_NE(first->m_pContentPort, nullptr);
  EXPECT_EQ(second->m_pContentPort, nullptr);
  EXPECT_EQ(second->m_pBackPort, nullptr);
  EXPECT_LE(doc.m_nMarqueePixels, kMarqueePortPixelLimit);
  EXPECT_EQ(pixel(second->m_rcBox.left() + 5, second->m_rcBox.top() + 5), 0x0000FFu);
  const int64_t x = second->m_lOffsetX;
  tick();
  EXPECT_EQ(second->m_lOffsetX, x);
  EXPECT_NE(first->m_lOffsetX, kPageWidth);
}

TEST_F(Marquees, ZeroSizedContentIsNeitherDrawnNorStepped) {
  _TagMARQUEE* m = marquee("", "");
  show();
  EXPECT_EQ(m->m_pContentPort, nullptr);
  const int64_t x = m->m_lOffsetX;
  tick();
  EXPECT_EQ(m->m_lOffsetX, x);
}

TEST_F(Marquees, AOnePixelStepLeftGivesTheFreedColumnBack) {
  doc.m_pBody->m_nBgColor = 0x00FF00;
  _TagMARQUEE* m = marquee("width=100 height=16 scrollamount=1 scrolldelay=20");
  show();
  const uint32_t page = pixel(m->m_rcBox.left() + 50, m->m_rcBox.top() + 1);
  // Into the box, then one more pixel: the content's old last column is page.
  for (int i = 0; i < 30; ++i, g_clock += 20) tick();
  const int64_t right = m->m_rcBox.left() + m->m_lOffsetX + m->m_lContentWidth - 1;
  ASSERT_NE(pixel(right, m->m_rcBox.top() + 1), page);
  tick();  // the loop moved the clock on by one period
  EXPECT_EQ(pixel(right, m->m_rcBox.top() + 1), page);
  EXPECT_NE(pixel(right - 1, m->m_rcBox.top() + 1), page);
}

TEST_F(Marquees, RemovingARunningMarqueeTakesItOffTheTimer) {
  _TagBeh* span = build.open(TAG_SPAN, "", "");
  _TagMARQUEE* m = marquee("scrolldelay=20");
  build.close(TAG_SPAN);
  marquee("scrolldelay=60", "kept");
  show();
  tick();
  ASSERT_EQ(doc.m_tagMarqueeList.m_nCount, 2);
  ASSERT_NE(m->m_pContentPort, nullptr);
  span->setInnerHTML(nullptr);
  EXPECT_EQ(doc.m_tagMarqueeList.m_nCount, 1);
  EXPECT_EQ(getMarqueeTimeout(&doc), 6);
  g_clock += 100;
  tick();
  doc.layoutPage(kPageWidth);
  doc.drawPaintport(port, 640, 480);
  g_clock += 100;
  tick();
}

std::pair<int64_t, int64_t> offsets(const _TagMARQUEE* m) { return {m->m_lOffsetX, m->m_lOffsetY}; }

// Where the content starts after a layout, by behaviour and direction.
std::pair<int64_t, int64_t> startOffsets(const _TagMARQUEE* m) {
  const int64_t W = m->boxWidth(), H = m->boxHeight(), cw = m->m_lContentWidth, ch = m->m_lContentHeight;
  if (m->m_nBehavior == kMarqueeAlternate)
    return {m->m_nDirection == kMarqueeLeft ? W - cw : 0, m->m_nDirection == kMarqueeUp ? H - ch : 0};
  return {m->m_nDirection == kMarqueeLeft ? W : m->m_nDirection == kMarqueeRight ? -cw : 0,
          m->m_nDirection == kMarqueeUp ? H : m->m_nDirection == kMarqueeDown ? -ch : 0};
}

// A script that rewrites other text lays the page out again: the marquee
// goes on from where it was while its box and content keep their sizes
// (the box may move), and starts again when either changes.
TEST_F(Marquees, KeepsItsPlaceAcrossALayoutWhileItsSizesHold) {
  const char* kinds[] = {"scrollamount=7",
                         "direction=right scrollamount=7",
                         "height=60 direction=up scrollamount=3",
                         "height=60 direction=down scrollamount=3",
                         "width=300 behavior=alternate scrollamount=40",
                         "height=60 behavior=alternate direction=up scrollamount=3",
                         "behavior=slide scrollamount=7",
                         "width=300 behavior=slide direction=right scrollamount=100"};
  for (const char* attr : kinds) {
    SCOPED_TRACE(attr);
    TestDocument page;
    page.view.m_pPaintPort = port;
    TreeBuilder build(&page, &page.root);
    _TagBeh* before = build.open(TAG_DIV, "", "a line above");
    build.close(TAG_DIV);
    auto* m = static_cast<_TagMARQUEE*>(build.openContainer(TAG_MARQUEE, attr, ""));
    _TagBeh* inner = build.open(TAG_SPAN, "", "ABCD");
    build.close(TAG_SPAN, "EF");
    build.close(TAG_MARQUEE);
    build.finish();
    page.layoutPage(kPageWidth);
    page.drawPaintport(port, 640, 480);
    EXPECT_EQ(offsets(m), startOffsets(m));
    for (int i = 0; i < 6; ++i, g_clock += 100) drawMarquee(&page, zelRect(0, 0, 639, 479), 0);
    const auto moved = offsets(m);
    const uint8_t direction = m->m_nCurDirection;
    EXPECT_NE(moved, startOffsets(m));

    // Other text goes: the box moves up a line and keeps its sizes.
    const long top = m->m_rcBox.top();
    before->setInnerHTML(nullptr);
    page.layoutPage(kPageWidth);
    EXPECT_LT(m->m_rcBox.top(), top);
    EXPECT_EQ(offsets(m), moved);
    EXPECT_EQ(m->m_nCurDirection, direction);
    // And steps on from there once shown.
    page.drawPaintport(port, 640, 480);
    for (int i = 0; i < 2; ++i, g_clock += 100) drawMarquee(&page, zelRect(0, 0, 639, 479), 0);
    EXPECT_NE(offsets(m), startOffsets(m));

    // A box of another width (a narrower page, where the width is not set)
    // starts again from the start position.
    if (!std::strstr(attr, "width=")) {
      page.layoutPage(kPageWidth - 100);
      EXPECT_EQ(m->boxWidth(), kPageWidth - 100);
      EXPECT_EQ(offsets(m), startOffsets(m));
      page.drawPaintport(port, 640, 480);
      for (int i = 0; i < 3; ++i, g_clock += 100) drawMarquee(&page, zelRect(0, 0, 639, 479), 0);
    }
    // So does content of another width.
    inner->setInnerHTML(nullptr);
    page.layoutPage(kPageWidth);
    EXPECT_EQ(m->m_lContentWidth, 2 * kCellW);
    EXPECT_EQ(offsets(m), startOffsets(m));
    page.view.m_pPaintPort = nullptr;
  }
}

// The band of a marquee with a background colour is part of the page: each
// whole paint of the page fills it across the box, not only the first.
TEST_F(Marquees, TheBandIsColouredAcrossTheBoxAtEveryPaintOfThePage) {
  _TagMARQUEE* m = marquee("width=300 bgcolor=#0000ff scrollamount=20");
  show();
  const uint32_t band = pixel(m->m_rcBox.left() + 150, m->m_rcBox.top());
  ASSERT_NE(band, pixel(m->m_rcBox.right() + 20, m->m_rcBox.top()));
  auto whole = [&](const char* when) {
    for (long x = m->m_rcBox.left(); x <= m->m_rcBox.right(); ++x) {
      const bool underContent = x >= m->m_rcBox.left() + m->m_lOffsetX &&
                                x < m->m_rcBox.left() + m->m_lOffsetX + m->m_lContentWidth;
      if (!underContent) ASSERT_EQ(pixel(x, m->m_rcBox.top()), band) << when << " at " << x;
    }
  };
  whole("first paint");
  for (int i = 0; i < 5; ++i, g_clock += 100) tick();
  whole("steps");
  doc.drawPaintport(port, 640, 480);
  whole("second paint");
  for (int i = 0; i < 5; ++i, g_clock += 100) tick();
  whole("steps after it");
}

class MarqueeScreen : public SimScreen {
 protected:
  void TearDown() override {
    _Timer::SetClockForTest(nullptr);
    SimScreen::TearDown();
  }
};

// Each step shows on the screen what it put into the page picture: the
// content at its new place and the page where the content was.
TEST_F(MarqueeScreen, EveryStepShowsOnTheScreenWhatThePagePictureHolds) {
  struct Case {
    const char* attr;
  } cases[] = {{"width=200 scrollamount=3"}, {"width=200 scrollamount=1 direction=right"},
               {"width=200 height=40 scrollamount=1 direction=up"}, {"width=200 behavior=alternate scrollamount=7"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attr);
    g_clock = 5000;
    _Timer::SetClockForTest(testClock);
    TestDocument page;
    page.m_pBody->m_nBgColor = 0x00FF00;
    TreeBuilder b(&page, &page.root);
    auto* m = static_cast<_TagMARQUEE*>(b.openContainer(TAG_MARQUEE, c.attr, "ABCD"));
    b.close(TAG_MARQUEE, "after");
    b.finish();
    page.layoutPage(640);
    PaintPort* port = zelPaintPort_Create(640, 100);
    page.view.m_pPaintPort = port;
    page.drawPaintport(port, 640, 100);
    zelViewPort_MoveTo(vp, 0, 0);
    zelViewPort_TailorBitmap(vp, 0, 0, 640, 100, port);
    const auto window = reinterpret_cast<zelHVIEW>(static_cast<Pane*>(view));
    const int64_t startX = m->m_lOffsetX, startY = m->m_lOffsetY;
    for (int step = 0; step < 40; ++step, g_clock += 100) {
      drawMarquee(&page, zelRect(0, 0, 639, 99), window);
      // A row through the content (the box's middle when it moves upward).
      const long y = (m->m_rcBox.top() + m->m_rcBox.bottom()) / 2;
      for (long x = m->m_rcBox.left(); x <= m->m_rcBox.right(); ++x) {
        const uint32_t inPage = static_cast<uint32_t>(zelPaintPort_GetPixel(port, x, y)) & 0xFFFFFF;
        const uint32_t v = screen(static_cast<int>(x), static_cast<int>(y));
        const uint32_t shown = ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
        ASSERT_EQ(shown, inPage) << "step " << step << " at " << x << "," << y;
      }
    }
    EXPECT_TRUE(m->m_lLoopCount > 0 || m->m_lOffsetX != startX || m->m_lOffsetY != startY);
    page.view.m_pPaintPort = nullptr;
    zelPaintPort_Destroy(port);
  }
}

}  // namespace

// Floating marquees nested in one another: each level lays its content out
// once per page layout, so the text measured grows with the depth, not
// with two to the power of it.
TEST(NestedMarquees, LayoutWorkGrowsWithTheDepth) {
  auto widthCalls = [](int depth, const char* text) {
    PageTest page(true);
    for (int i = 0; i < depth; ++i) page.build.openContainer(TAG_MARQUEE, " style='float:left' width=20", text);
    page.build.finish();
    const uint64_t before = cellFontWidthCalls();
    page.doc.layoutPage(kPageWidth);
    return cellFontWidthCalls() - before;
  };
  for (const char* text : {"a ", "a b c "}) {
    const uint64_t shallow = widthCalls(8, text), deep = widthCalls(16, text);
    EXPECT_GT(shallow, 0u) << "text \"" << text << "\"";
    EXPECT_LE(deep, 3 * shallow) << "text \"" << text << "\"";
  }
}
