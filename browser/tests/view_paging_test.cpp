// A real document view over pages of markup: sideways paging of a page
// wider than the view, whether a page fits the view, the element at a point
// of the view, and the character set the view reports of its page.
#include <gtest/gtest.h>

#include <string>

#include "browser/tests/support/ScriptPageKit.h"
#include "layout/tree/TagBeh.h"
#include "webbase/markup/HTMLCharSet.h"

namespace {

using ViewPaging = ScriptPageKit;

constexpr long kViewWidth = 1280;
const char kWidePage[] = "<body><table width=3000><tr><td>wide</td></tr></table></body>";

// The starting columns are built from the measured layout width, because the laid-out page need
// not be exactly as wide as the 3000 asked for by the markup.
TEST_F(ViewPaging, SidewaysPagingStopsAtThePageEdges) {
  load(kWidePage);
  page()->setWidth(kViewWidth);
  page()->layout();
  const long w = page()->m_lLayoutWidth;
  // With more than 2560 columns the last left column, w - 1280, lies beyond 1280. A step of 300
  // from column 0 or 700 therefore can't be cut by the right edge, and the row starting at w -
  // 1380 begins inside the page.
  ASSERT_GT(w, 2 * kViewWidth);
  enum Move { kRight, kLeft };
  struct Row {
    const char* what;
    Move move;
    long left, step;
    long wantLeft;
    // The expected return value: 1 when the position changed, even if the step was cut short, and
    // 0 when the view already stood at that edge.
    int moved;
  } rows[] = {
      {"right from the left edge", kRight, 0, 300, 300, 1},
      {"right near the end stops at the last column", kRight, w - kViewWidth - 100, 300, w - kViewWidth, 1},
      {"right at the last column", kRight, w - kViewWidth, 300, w - kViewWidth, 0},
      {"left from 100 stops at 0", kLeft, 100, 300, 0, 1},
      {"left from the middle", kLeft, 700, 300, 400, 1},
      {"left at the left edge", kLeft, 0, 300, 0, 0},
  };
  for (const Row& r : rows) {
    // Both edges belong to the rectangle, so left 0 goes with right 1279. Each row sets the two
    // anew and doesn't depend on where the row before it ended.
    view->m_rcPage.left() = static_cast<int32_t>(r.left);
    view->m_rcPage.right() = static_cast<int32_t>(r.left + kViewWidth - 1);
    // From w - 1380 a step of 300 would reach w - 1080, which is past the last column w - 1280, so
    // the view has to stop there.
    const int moved = r.move == kRight ? view->pageMoveRight(r.step) : view->pageMoveLeft(r.step);
    EXPECT_EQ(moved, r.moved) << r.what;
    EXPECT_EQ(view->m_rcPage.left(), r.wantLeft) << r.what;
    // The right edge has to follow the left one by the same distance, or paging would change the
    // width of the view.
    EXPECT_EQ(view->m_rcPage.right(), r.wantLeft + kViewWidth - 1) << r.what;
  }
}

// Covers the two cases in which paging has nothing to do: no page loaded yet, and a page that
// fits. The rectangle must come out unchanged in the second.
TEST_F(ViewPaging, SidewaysPagingNeedsAPageWiderThanTheView) {
  EXPECT_EQ(view->pageMoveRight(300), 0);  // no page at all
  load("<body>narrow</body>");
  view->m_rcPage.left() = 0, view->m_rcPage.right() = kViewWidth - 1;
  EXPECT_EQ(view->pageMoveRight(300), 0);
  EXPECT_EQ(view->pageMoveLeft(300), 0);
  EXPECT_EQ(view->m_rcPage.left(), 0);
  EXPECT_EQ(view->m_rcPage.right(), kViewWidth - 1);
}

TEST_F(ViewPaging, APageLargerThanTheViewInEitherDirection) {
  EXPECT_EQ(view->pageLargerThanView(), 0) << "no page";
  load("<body><img src=\"a.png\" width=600 height=1000></body>");
  page()->setWidth(kViewWidth);
  page()->layout();
  const long w = page()->m_lLayoutWidth;
  const long h = page()->m_lLayoutHeight;
  // Makes sure that the picture's height went into the layout before the rows below are derived
  // from it.
  ASSERT_GE(h, 1000);
  struct Row {
    const char* what;
    long columns, rows;
    int larger;
  } rows[] = {
      {"the view holds the page with room", w + 100, h + 100, 0},
      {"exactly the page's size fits", w, h, 0},
      {"one row short", w, h - 1, 1},
      {"one column short", w - 1, h, 1},
  };
  for (const Row& r : rows) {
    // The far edges are inclusive, hence the - 1. The origin 10, 20 makes sure that the size is
    // compared and not the far corner: one column short ends at w + 8, which would pass for wide
    // enough if the right edge were taken as the width.
    view->m_rcView = zelRect(10, 20, static_cast<int32_t>(10 + r.columns - 1), static_cast<int32_t>(20 + r.rows - 1));
    EXPECT_EQ(view->pageLargerThanView(), r.larger) << r.what;
  }
}

TEST_F(ViewPaging, TheElementAtAPointOfTheViewCountsTheScrolling) {
  EXPECT_EQ(view->hitTest(5, 5), nullptr) << "no page";
  // A linked 50 x 40 picture at the page's top left corner.
  load("<body><a href=\"x.htm\"><img src=\"b.png\" width=50 height=40></a></body>");
  // Looked up in page coordinates, this is the element that the rows below expect from hitTest,
  // which takes view coordinates.
  _TagBeh* picture = page()->pointIn(Point(10, 10));
  ASSERT_NE(picture, nullptr);
  // Column 60 is outside the 50 pixel picture and must give no element; otherwise the rows
  // expecting null would prove nothing.
  ASSERT_EQ(page()->pointIn(Point(60, 10)), nullptr);
  struct Row {
    const char* what;
    int32_t scrollLeft, scrollTop;
    long x, y;
    bool found;
  } rows[] = {
      {"unscrolled, on the picture", 0, 0, 10, 10, true},
      {"unscrolled, right of it", 0, 0, 60, 10, false},
      {"scrolled down past it", 0, 100, 10, 10, false},
      {"scrolled right: a view point left of the picture's end", 30, 0, 10, 10, true},
      {"scrolled right: the same page point as right of it", 30, 0, 30, 10, false},
  };
  for (const Row& r : rows) {
    // Only the scroll position changes, not the layout. Scrolled right by 30, view column 10 is
    // page column 40 and still on the picture, while view column 30 is page column 60 and beyond
    // it.
    view->m_rcPage = zelRect(r.scrollLeft, r.scrollTop, r.scrollLeft + 1279, r.scrollTop + 719);
    EXPECT_EQ(view->hitTest(r.x, r.y), r.found ? picture : nullptr) << r.what;
  }
}

TEST_F(ViewPaging, TheCharsetOfThePage) {
  EXPECT_EQ(getDocCharset(nullptr), 0);
  EXPECT_EQ(getDocCharset(view), 0) << "no page";
  struct Row {
    const char* what;
    const char* markup;
    long charset;
  } rows[] = {
      {"no charset", "<body>x</body>", CHARSET_UNKNOWN},
      {"big5 by META",
       "<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=big5\"></head><body>x</body>",
       CHARSET_BIG5},
      {"utf-8 by META",
       "<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"></head><body>x</body>",
       CHARSET_UTF8},
      {"unknown name", "<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=x-none\"></head>",
       CHARSET_UNKNOWN},
  };
  for (const Row& r : rows) {
    // The view is kept from row to row, so the unknown name, coming right after the utf-8 page,
    // also shows that the charset of an earlier page isn't carried over.
    load(r.markup);
    EXPECT_EQ(getDocCharset(view), r.charset) << r.what;
  }
}

}  // namespace
