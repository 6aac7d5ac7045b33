// The canvas a view paints its page into: charged to the page's memory
// record while it lives; a canvas of the whole page when it fits with as
// much again left, else a canvas of the visible part, painted again as the
// view scrolls, which shows what the whole page's canvas shows there.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "browser/tests/support/ScriptPageKit.h"
#include "document/page/PageMemory.h"
#include "toolkit/draw/PaintPort.h"

namespace {

constexpr long kViewWidth = 1280, kViewHeight = 720;

// Text, coloured blocks and a coloured table down a page of some 4,000
// rows, and a line of text at its very end.
std::string tallPage() {
  std::string page = "<body bgcolor=#f0f0e0>";
  for (int i = 0; i < 90; ++i) {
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
  // The page laid out at the view's width, as a page the view shows.
  void show(const std::string& markup) {
    load(markup);
    page()->setWidth(kViewWidth);
    page()->layout();
  }
};

TEST_F(ViewCanvas, AWholePageCanvasIsChargedToItsPageWhileItLives) {
  show(tallPage());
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

// With the record short of room for the whole page's canvas and as much
// again, the view paints its visible part only, charged, and shows there
// what the whole page's canvas would: at the top, after paging down and up,
// and at the end of the page.
TEST_F(ViewCanvas, APageWhoseCanvasDoesNotFitIsShownThroughItsVisiblePart) {
  show(tallPage());
  const std::shared_ptr<PageMemory> record = page()->memory();
  const size_t whole = pageWidth() * pageHeight() * 4;
  ASSERT_GT(pageHeight(), 3 * static_cast<size_t>(kViewHeight));
  // What the whole page looks like, painted into a canvas of its own.
  PaintPort reference(static_cast<int>(pageWidth()), static_cast<int>(pageHeight()));
  page()->drawPaintport(&reference, reference.Width(), reference.Height());
  ASSERT_GT(record->limit() - record->used(), 2 * whole);
  const size_t busy = record->limit() - record->used() - 2 * whole + 4096;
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
    const uint32_t* shown = canvas()->pixels();
    const uint32_t* want = reference.pixels();
    long differ = 0;
    for (long y = 0; y < kViewHeight && y + at.y < static_cast<long>(pageHeight()); ++y)
      for (long x = 0; x < kViewWidth; ++x)
        differ += shown[y * kViewWidth + x] != want[(y + at.y) * static_cast<long>(pageWidth()) + x + at.x];
    EXPECT_EQ(differ, 0) << "at row " << at.y;
  }
  EXPECT_EQ(view->m_rcPage.bottom(), page()->m_lLayoutHeight - 1) << "paging reaches the page's last row";
  view->destoryDocument();
  EXPECT_EQ(record->used(), busy) << "the page and its canvas gave all back";
}

// A page larger than a whole canvas may be (32 Mpixel) is shown through a
// canvas of its visible part, and paging reaches its end.
TEST_F(ViewCanvas, APagePastThePixelCapPagesToItsEnd) {
  show("<body><div style='height:52000px'>top</div><p>the end</p></body>");
  view->OnDraw(nullptr);
  ASSERT_NE(canvas(), nullptr);
  EXPECT_EQ(canvas()->Height(), kViewHeight);
  EXPECT_EQ(view->mfx_PageMoveEnd(), 1);
  EXPECT_GT(page()->m_lLayoutHeight, 52000);
  EXPECT_EQ(view->m_rcPage.bottom(), page()->m_lLayoutHeight - 1);
  view->OnDraw(nullptr);
  EXPECT_EQ(canvas()->origin().y, view->m_rcPage.top());
}

// A marquee that reaches past a canvas of the visible part when it is
// first drawn: the page under it is taken again with each such canvas, so
// its steps give back the page's own colour once the view has paged down
// to it, never what lay outside the first canvas.
TEST_F(ViewCanvas, AMarqueeOnAVisiblePartCanvasGivesBackThePageUnderIt) {
  show("<body bgcolor=#f0f0e0><div style='height:690px'>top</div><marquee height=300 scrollamount=40>"
       "<img width=200 height=60></marquee><div style='height:52000px'>tall</div></body>");
  view->OnDraw(nullptr);
  ASSERT_NE(canvas(), nullptr);
  ASSERT_EQ(canvas()->Height(), kViewHeight) << "a canvas of the visible part";
  EXPECT_EQ(view->mfx_PageMoveDown(300), 1);
  view->OnDraw(nullptr);
  for (int tick = 0; tick < 20; ++tick) {
    advance(100);
    page()->drawMarquee(view->m_rcPage, view->m_hView, true);
  }
  const Point at = canvas()->origin();
  const uint32_t* shown = canvas()->pixels();
  long black = 0;
  for (long y = 690; y < 990; ++y)
    for (long x = 0; x < kViewWidth; ++x) black += shown[(y - at.y) * kViewWidth + x] == 0;
  EXPECT_EQ(black, 0);
}

}  // namespace
