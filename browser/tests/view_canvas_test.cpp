// The canvas a view paints its page into: charged to the page's memory
// record while it lives; a canvas of the whole page when it is no taller
// than a band of a few views and fits with as much again left, else of a
// band around the view, painted again only when the view scrolls past it,
// else of the visible part, painted again as the view scrolls; each shows
// what the whole page's canvas shows there.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>

#include "browser/tests/support/ScriptPageKit.h"
#include "document/page/PageMemory.h"
#include "toolkit/draw/PaintPort.h"

namespace {

constexpr long kViewWidth = 1280, kViewHeight = 720;

// Text, coloured blocks and a coloured table down a page of some 45 rows
// per block (about 4,000 rows for 90), and a line of text at its very end.
std::string tallPage(int blocks = 90) {
  std::string page = "<body bgcolor=#f0f0e0>";
  for (int i = 0; i < blocks; ++i) {
    page += "<p>Line " + std::to_string(i) + " of the page, with <a href=l" + std::to_string(i) + ">a link</a></p>";
    page += "<div style='background-color:#" + std::string(i % 2 ? "c04020" : "2040c0") +
            ";width:" + std::to_string(200 + 11 * i) + "px;height:37px'>block</div>";
    if (i % 10 == 5) page += "<table bgcolor=#40c040 width=600><tr><td>cell</td><td>cell</td></tr></table>";
  }
  return page + "<p>the end</p></body>";
}

class ViewCanvas : public ScriptPageKit {
 protected:
  size_t pageWidth() const { return static_cast<size_t>(std::max(kViewWidth, page()->m_lLayoutWidth)); }
  size_t pageHeight() const { return static_cast<size_t>(std::max(kViewHeight, page()->m_lLayoutHeight)); }
  PaintPort* canvas() const { return view->m_pPaintPort; }
  size_t bandBytes() const { return kViewWidth * kBandScreens * kViewHeight * 4; }
  // Pixels of the canvas that differ from `reference`, a canvas of the
  // whole page.
  long differsFrom(const PaintPort& reference) const {
    const Point at = canvas()->origin();
    const long w = canvas()->Width();
    long differ = 0;
    for (long y = at.y; y < at.y + canvas()->Height() && y < static_cast<long>(pageHeight()); ++y)
      for (long x = at.x; x < at.x + w; ++x)
        differ += canvas()->pixels()[(y - at.y) * w + x - at.x] != reference.pixels()[y * reference.Width() + x];
    return differ;
  }
  // What the whole page looks like, painted into a canvas of its own.
  std::unique_ptr<PaintPort> wholePage() const {
    auto reference = std::make_unique<PaintPort>(static_cast<int>(pageWidth()), static_cast<int>(pageHeight()));
    page()->drawPaintport(reference.get(), reference->Width(), reference->Height());
    return reference;
  }
  // The page laid out at the view's width, as a page the view shows.
  void show(const std::string& markup) {
    load(markup);
    page()->setWidth(kViewWidth);
    page()->layout();
  }
};

TEST_F(ViewCanvas, AWholePageCanvasIsChargedToItsPageWhileItLives) {
  show(tallPage(50));
  ASSERT_GT(pageHeight(), 2 * static_cast<size_t>(kViewHeight));
  ASSERT_LE(pageHeight(), static_cast<size_t>(kBandScreens * kViewHeight));
  const std::shared_ptr<PageMemory> record = page()->memory();
  const size_t before = record->used();
  view->OnDraw(nullptr);
  ASSERT_NE(canvas(), nullptr);
  EXPECT_EQ(static_cast<size_t>(canvas()->Width()), pageWidth());
  EXPECT_EQ(static_cast<size_t>(canvas()->Height()), pageHeight());
  EXPECT_EQ(record->used(), before + pageWidth() * pageHeight() * 4);
  // Painted again (a picture arrived): charged once.
  view->refresh();
  EXPECT_EQ(record->used(), before);
  view->OnDraw(nullptr);
  EXPECT_EQ(record->used(), before + pageWidth() * pageHeight() * 4);
  // The page goes: its canvas gives its share back to the record it took
  // it from, which the page's frames and loads may still hold.
  view->destoryDocument();
  EXPECT_EQ(canvas(), nullptr);
  EXPECT_EQ(record->used(), 0u) << "the page and its canvas gave all back";
}

// A page taller than the band is painted into a band around the view: a
// page step within the band shows the band's rows without painting them
// again (a mark made on the canvas stays), one past it moves the band
// around the new place, reaching further the way the view moves (the rows
// it still holds move, the new ones are painted); each band holds what the
// whole page's canvas holds there.
TEST_F(ViewCanvas, ATallPageIsShownThroughABandThatStepsWithinRepaintNothing) {
  show(tallPage());
  const std::shared_ptr<PageMemory> record = page()->memory();
  ASSERT_GT(pageHeight(), static_cast<size_t>(kBandScreens * kViewHeight));
  const auto reference = wholePage();
  const size_t before = record->used();
  constexpr uint32_t kMark = 0x12345678;
  struct Step {
    int down;     // page steps of 300 rows from the top
    bool moved;   // the band moved, before the view was shown or after
    long top;     // the band's first row, held within the page
  } steps[] = {
      {0, true, 0},
      {1, false, 0},         // rows 300 to 1019
      {4, false, 0},         // 1200 to 1919
      {5, true, 1500 - 720}, // 1500 to 2219: within a view of the band's end,
                             // the band moves on ahead once the view is shown
      {7, false, 780},       // 2100 to 2819
      {8, true, 2400 - 720}, // 2400 to 3119
      {7, false, 1680},      // moving back
      {3, true, 0},          // 900 to 1619: past the band, moved before it is
                             // shown, two views above it from row 900
      {100, true, LONG_MAX}, // the end
  };
  int at = 0;
  uint32_t under = 0;  // what the mark covers
  for (const Step& step : steps) {
    SCOPED_TRACE(step.down);
    // A band that moves takes the mark along: it goes before.
    if (canvas() && step.moved) canvas()->pixels()[0] = under;
    if (step.down == 100) EXPECT_EQ(view->mfx_PageMoveEnd(), 1);
    for (; at < step.down && step.down != 100; ++at) EXPECT_EQ(view->mfx_PageMoveDown(300), 1);
    for (; at > step.down; --at) EXPECT_EQ(view->mfx_PageMoveUp(300), 1);
    view->OnDraw(nullptr);
    ASSERT_NE(canvas(), nullptr);
    ASSERT_EQ(canvas()->Width(), kViewWidth);
    ASSERT_EQ(canvas()->Height(), kBandScreens * kViewHeight);
    EXPECT_EQ(record->used(), before + bandBytes()) << "the band is charged once";
    if (!step.moved) {
      EXPECT_EQ(canvas()->pixels()[0], kMark) << "a step within the band painted it again";
      canvas()->pixels()[0] = under;
    }
    EXPECT_EQ(canvas()->origin().y, std::min(step.top, static_cast<long>(pageHeight()) - kBandScreens * kViewHeight));
    EXPECT_EQ(canvas()->origin().x, 0);
    EXPECT_EQ(differsFrom(*reference), 0) << "at row " << view->m_rcPage.top() << " of " << pageHeight();
    under = canvas()->pixels()[0];
    canvas()->pixels()[0] = kMark;
  }
  EXPECT_EQ(view->m_rcPage.bottom(), page()->m_lLayoutHeight - 1) << "paging reaches the page's last row";
  view->destoryDocument();
  EXPECT_EQ(record->used(), 0u) << "the page and its band gave all back";
}

// With the record short of room for a band and as much again, or in a
// frame's view (a page of many frames would hold a band for each), the
// view paints its visible part only, charged, and shows there what the
// whole page's canvas would: at the top, after paging down and up, and at
// the end of the page.
TEST_F(ViewCanvas, APageWhoseBandDoesNotFitOrAFramesPageIsShownThroughItsVisiblePart) {
  for (const long kind : {kHtmlViewMain, kHtmlViewFrame}) {
    SCOPED_TRACE(kind);
    show(tallPage());
    view->m_nViewKind = kind;
    const std::shared_ptr<PageMemory> record = page()->memory();
    ASSERT_GT(pageHeight(), static_cast<size_t>(kBandScreens * kViewHeight));
    const auto reference = wholePage();
    ASSERT_GT(record->limit() - record->used(), 2 * bandBytes());
    const size_t busy = kind == kHtmlViewMain ? record->limit() - record->used() - 2 * bandBytes() + 4096 : 0;
    ASSERT_TRUE(record->take(busy));
    const size_t before = record->used();
    enum Move { kNone, kDown, kUp, kEnd } moves[] = {kNone, kDown, kDown, kUp, kEnd};
    for (Move move : moves) {
      SCOPED_TRACE(move);
      if (move == kDown) EXPECT_EQ(view->mfx_PageMoveDown(300), 1);
      if (move == kUp) EXPECT_EQ(view->mfx_PageMoveUp(300), 1);
      if (move == kEnd) EXPECT_EQ(view->mfx_PageMoveEnd(), 1);
      view->OnDraw(nullptr);
      ASSERT_NE(canvas(), nullptr);
      ASSERT_EQ(canvas()->Width(), kViewWidth);
      ASSERT_EQ(canvas()->Height(), kViewHeight);
      EXPECT_EQ(record->used(), before + kViewWidth * kViewHeight * 4);
      const Point at = canvas()->origin();
      EXPECT_EQ(at.x, view->m_rcPage.left());
      EXPECT_EQ(at.y, view->m_rcPage.top());
      EXPECT_EQ(differsFrom(*reference), 0) << "at row " << at.y;
    }
    EXPECT_EQ(view->m_rcPage.bottom(), page()->m_lLayoutHeight - 1) << "paging reaches the page's last row";
    view->destoryDocument();
    EXPECT_EQ(record->used(), busy) << "the page and its canvas gave all back";
    view->m_rcPage = zelRect(0, 0, kViewWidth - 1, kViewHeight - 1);
    view->m_nViewKind = kHtmlViewMain;
  }
}

// A page larger than a whole canvas may be (32 Mpixel) is shown through a
// band, and paging reaches its end.
TEST_F(ViewCanvas, APagePastThePixelCapPagesToItsEnd) {
  show("<body><div style='height:52000px'>top</div><p>the end</p></body>");
  view->OnDraw(nullptr);
  ASSERT_NE(canvas(), nullptr);
  EXPECT_EQ(canvas()->Height(), kBandScreens * kViewHeight);
  EXPECT_EQ(view->mfx_PageMoveEnd(), 1);
  EXPECT_GT(page()->m_lLayoutHeight, 52000);
  EXPECT_EQ(view->m_rcPage.bottom(), page()->m_lLayoutHeight - 1);
  view->OnDraw(nullptr);
  EXPECT_EQ(canvas()->origin().y + canvas()->Height(), page()->m_lLayoutHeight);
}

// A marquee that reaches past a band when it is first drawn: the page under
// it is taken again with each band, so its steps give back the page's own
// colour once the view has paged down to it, never what lay outside the
// first band.
TEST_F(ViewCanvas, AMarqueeOnABandGivesBackThePageUnderIt) {
  const long edge = kBandScreens * kViewHeight - 30;
  show("<body bgcolor=#f0f0e0><div style='height:" + std::to_string(edge) +
       "px'>top</div><marquee height=300 scrollamount=40><img width=200 height=60></marquee>"
       "<div style='height:52000px'>tall</div></body>");
  view->OnDraw(nullptr);
  ASSERT_NE(canvas(), nullptr);
  ASSERT_EQ(canvas()->origin().y, 0);
  ASSERT_LT(canvas()->Height(), edge + 300) << "the band ends inside the marquee";
  while (canvas()->origin().y == 0) {
    ASSERT_EQ(view->mfx_PageMoveDown(300), 1);
    view->OnDraw(nullptr);
  }
  for (int tick = 0; tick < 20; ++tick) {
    advance(100);
    page()->drawMarquee(view->m_rcPage, view->m_hView, true);
  }
  const Point at = canvas()->origin();
  ASSERT_LE(at.y, edge);
  const uint32_t* shown = canvas()->pixels();
  long black = 0;
  for (long y = edge; y < edge + 300; ++y)
    for (long x = 0; x < kViewWidth; ++x) black += shown[(y - at.y) * kViewWidth + x] == 0;
  EXPECT_EQ(black, 0);
}

}  // namespace
