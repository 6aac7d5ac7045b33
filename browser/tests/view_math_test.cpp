// Paging a view over its page, the refresh timer's ticks, and the pages a
// view makes of text and pictures.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "browser/view/HtmlDocView.h"

namespace {

// The data pointer of a String may be null, which std::string must not be given.
std::string str(const String& s) { return std::string(s.data() ? s.data() : "", static_cast<size_t>(s.length())); }

// Top and bottom are both inside the span, so a 400-row view at 300 ends at 699.
TEST(Paging, DownUpAndEnd) {
  struct Row {
    const char* what;
    long top, bottom, step, page, view;
    long wantTop, wantBottom;
    bool moved;
  } rows[] = {
      {"1000 high, first page down", 0, 399, 300, 1000, 400, 300, 699, true},
      {"1000 high, second page down", 300, 699, 300, 1000, 400, 600, 999, true},
      {"1000 high, at the end", 600, 999, 300, 1000, 400, 600, 999, false},
      // The last row of a 900-pixel page is 899.
      {"900 high, second page down", 300, 699, 300, 900, 400, 500, 899, true},
      {"900 high, at the end", 500, 899, 300, 900, 400, 500, 899, false},
      {"page shorter than the view", 0, 399, 300, 200, 400, 0, 399, false},
  };
  for (const Row& r : rows) {
    // A step that would pass the end is shortened, not refused: on the 900-row page 300 + 300
    // would end at 999, so the bottom is held to 899 and the top becomes 500. A page shorter than
    // the view keeps the view's full span.
    const PageSpan s = pageDown(r.top, r.bottom, r.step, r.page, r.view);
    EXPECT_EQ(s.top, r.wantTop) << r.what;
    EXPECT_EQ(s.bottom, r.wantBottom) << r.what;
    EXPECT_EQ(s.moved, r.moved) << r.what;
  }
  // 100 - 300 would be above the page, so the top is held at 0, and this still counts as a move.
  const PageSpan up = pageUp(100, 499, 300, 400);
  EXPECT_TRUE(up.moved);
  EXPECT_EQ(up.top, 0);
  EXPECT_EQ(up.bottom, 399);
  EXPECT_FALSE(pageUp(0, 399, 300, 400).moved);
  const PageSpan end = pageEnd(0, 399, 900, 400);
  EXPECT_TRUE(end.moved);
  EXPECT_EQ(end.top, 500);
  EXPECT_EQ(end.bottom, 899);
  EXPECT_FALSE(pageEnd(500, 899, 900, 400).moved);
}

TEST(Paging, RefreshTicksAreHeldToTheLongestTimer) {
  EXPECT_EQ(refreshTicks(5), 500);
  EXPECT_EQ(refreshTicks(1), 100);
  // 30000000 * 100 is 3000000000, more than an int holds. LONG_MAX times 100 would overflow a long
  // too, so the limit has to apply before multiplying.
  EXPECT_EQ(refreshTicks(30000000), INT_MAX);
  EXPECT_EQ(refreshTicks(LONG_MAX), INT_MAX);
}

TEST(ViewPages, TextIsEscapedInsidePre) {
  struct Row {
    const char* body;
    const char* page;
  } rows[] = {
      {"<b>x</b>", "<PRE>&lt;b&gt;x&lt;/b&gt;"},
      {"a & b", "<PRE>a &amp; b"},
      {"", "<PRE>"},
  };
  for (const Row& r : rows) EXPECT_EQ(str(textPageOf(r.body, static_cast<long>(std::char_traits<char>::length(r.body)))), r.page);
}

TEST(ViewPages, ImagePathStaysInsideSrc) {
  EXPECT_EQ(str(imagePageOf("/img/pic.gif")), "<BODY><img border=\"0\" src=\"/img/pic.gif\"></BODY>");
  // Left as it is, the quote would close the src attribute and the rest would be read as markup.
  EXPECT_EQ(str(imagePageOf("/a\"><b>.gif")),
            "<BODY><img border=\"0\" src=\"/a&quot;&gt;&lt;b&gt;.gif\"></BODY>");
  EXPECT_EQ(str(imagePageOf("/a&b.gif")), "<BODY><img border=\"0\" src=\"/a&amp;b.gif\"></BODY>");
}

}  // namespace
