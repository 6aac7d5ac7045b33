// A real document view over pages of markup: sideways paging of a page
// wider than the view, and the character set the view reports of its page.
#include <gtest/gtest.h>

#include <string>

#include "browser/tests/support/ScriptPageKit.h"
#include "webbase/markup/HTMLCharSet.h"

namespace {

using ViewPaging = ScriptPageKit;

constexpr long kViewWidth = 1280;
const char kWidePage[] = "<body><table width=3000><tr><td>wide</td></tr></table></body>";

TEST_F(ViewPaging, SidewaysPagingStopsAtThePageEdges) {
  load(kWidePage);
  page()->setWidth(kViewWidth);
  page()->layout();
  const long w = page()->m_lLayoutWidth;
  ASSERT_GT(w, 2 * kViewWidth);
  enum Move { kRight, kLeft };
  struct Row {
    const char* what;
    Move move;
    long left, step;
    long wantLeft;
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
    view->m_rcPage.left() = static_cast<int32_t>(r.left);
    view->m_rcPage.right() = static_cast<int32_t>(r.left + kViewWidth - 1);
    const int moved = r.move == kRight ? view->pageMoveRight(r.step) : view->pageMoveLeft(r.step);
    EXPECT_EQ(moved, r.moved) << r.what;
    EXPECT_EQ(view->m_rcPage.left(), r.wantLeft) << r.what;
    EXPECT_EQ(view->m_rcPage.right(), r.wantLeft + kViewWidth - 1) << r.what;
  }
}

TEST_F(ViewPaging, SidewaysPagingNeedsAPageWiderThanTheView) {
  EXPECT_EQ(view->pageMoveRight(300), 0);  // no page at all
  load("<body>narrow</body>");
  view->m_rcPage.left() = 0, view->m_rcPage.right() = kViewWidth - 1;
  EXPECT_EQ(view->pageMoveRight(300), 0);
  EXPECT_EQ(view->pageMoveLeft(300), 0);
  EXPECT_EQ(view->m_rcPage.left(), 0);
  EXPECT_EQ(view->m_rcPage.right(), kViewWidth - 1);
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
    load(r.markup);
    EXPECT_EQ(getDocCharset(view), r.charset) << r.what;
  }
}

}  // namespace
