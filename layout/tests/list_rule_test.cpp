// Lists and rules: item numbering at the list's end tag, mark texts and
// widths, list blocks and their indents, HR measures, placement and its
// grooved drawing.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "layout/elements/ListElements.h"
#include "layout/elements/TagHR.h"
#include "layout/flow/GetWidthStatus.h"
#include "layout/tests/support/LayoutTestKit.h"
#include "layout/tests/support/PaintPicture.h"
#include "layout/tree/BrowserConfig.h"
#include "webbase/image/Image.h"
#include "webbase/markup/TagNames.h"

namespace {

// A page of its own inside a test that already holds the fonts.
struct Page {
  // build takes the address of doc, which works because doc is declared first and so is
  // constructed first and destroyed last.
  Page() : build(&doc, &doc.root) {}
  TestDocument doc;
  TreeBuilder build;
};

class Lists : public testing::Test, public PageTest {
 protected:
  // A list of the given items, closed so that it is numbered.
  std::vector<_TagLI*> list(int id, const char* attr, const std::vector<const char*>& items) {
    // The list is opened with no text of its own, and each item is closed before the next opens,
    // so the items become siblings. The returned pointers follow the order of items.
    build.openContainer(id, attr, "");
    std::vector<_TagLI*> out;
    for (const char* item : items) {
      out.push_back(static_cast<_TagLI*>(build.openContainer(TAG_LI, item, "x")));
      build.close(TAG_LI);
    }
    // This close numbers the items, so a caller may read m_nNumber or a mark once list() has
    // returned.
    build.close(id);
    return out;
  }
  // getMark leaves its text in the item's m_szMark and returns a width, which is dropped here. The
  // text is copied out for comparison.
  static std::vector<std::string> marks(const std::vector<_TagLI*>& items) {
    std::vector<std::string> out;
    for (_TagLI* li : items) {
      li->getMark(nullptr);
      out.emplace_back(li->m_szMark);
    }
    return out;
  }
};

// A start below one counts from 1, and a negative value is passed over, while value=10 makes the
// next item 11. Letters count without a zero: 26 is Z, 27 is AA, 52 is AZ, and 1000 = 1*676 +
// 12*26 + 12 is "all". Mark texts stop at 1000, so a start of 1500 shows as M or 1000.
TEST_F(Lists, NumberingAtTheEndTag) {
  struct Case {
    int id;
    const char* attr;
    std::vector<const char*> items;
    std::vector<std::string> marks;
  } cases[] = {
      {TAG_OL, "start=0", {"", ""}, {"1.", "2."}},
      {TAG_OL, "", {"", "", "value=10", ""}, {"1.", "2.", "10.", "11."}},
      {TAG_OL, "", {"value=-3", ""}, {"1.", "2."}},
      {TAG_OL, "type=A start=26", {"", "", "value=52"}, {"Z.", "AA.", "AZ."}},
      {TAG_OL, "type=i", {"", "", "value=4", "value=14", "value=38"}, {"i.", "ii.", "iv.", "xiv.", "xxxvii."}},
      {TAG_OL, "type=I start=1500", {""}, {"M."}},
      {TAG_OL, "type=a start=1000", {""}, {"all."}},
      {TAG_OL, "start=1500", {""}, {"1000."}},
      // The last number saturates instead of wrapping.
      {TAG_OL, "start=2147483647", {"", ""}, {"1000.", "1000."}},
  };
  for (const Case& c : cases) {
    TestDocument d;
    TreeBuilder b(&d, &d.root);
    b.openContainer(c.id, c.attr, "");
    std::vector<_TagLI*> items;
    for (const char* item : c.items) {
      items.push_back(static_cast<_TagLI*>(b.openContainer(TAG_LI, item, "x")));
      b.close(TAG_LI);
    }
    b.close(c.id);
    EXPECT_EQ(marks(items), c.marks) << c.attr;
  }
}

// The limit of 2^24 applies to numbers read from attributes, both start and value. Counting on
// from a held number still adds one, which is why the third item is one above the limit.
TEST_F(Lists, ListNumbersAreHeldInThePageRange) {
  auto items = list(TAG_OL, "start=2147483647", {"", "value=99999999999", ""});
  EXPECT_EQ(items[0]->m_nNumber, 1 << 24);
  EXPECT_EQ(items[1]->m_nNumber, 1 << 24);
  EXPECT_EQ(items[2]->m_nNumber, (1 << 24) + 1);
}

// Moves of nested boxes add up: the list's box stays in the page range
// instead of overflowing its 32-bit corners.
TEST_F(Lists, MovesAreHeldInThePageRange) {
  auto* ul = static_cast<_TagLIST*>(build.openContainer(TAG_UL, "", ""));
  build.openContainer(TAG_LI, "", "x");
  build.close(TAG_LI);
  build.close(TAG_UL);
  const long limit = clampPage(LLONG_MAX);
  // One move can take an edge near zero to the limit, and the further moves would pass it. Each
  // edge is held separately, so left and right end up equal and the box shrinks to a point.
  for (int i = 0; i < 3; ++i) ul->move(Point(limit, -limit));
  EXPECT_EQ(ul->m_rcList.left(), limit);
  EXPECT_EQ(ul->m_rcList.right(), limit);
  EXPECT_EQ(ul->m_rcList.top(), -limit);
  EXPECT_EQ(ul->m_rcList.bottom(), -limit);
}

// The list's own type serves until an item names another. The second item's square replaces circle
// for the third, which has no type.
TEST_F(Lists, AnItemsTypePassesOnToTheItemsAfterIt) {
  auto items = list(TAG_UL, "type=circle", {"", "type=square", ""});
  EXPECT_EQ(items[0]->m_nMarkType, 'c');
  EXPECT_EQ(items[1]->m_nMarkType, 's');
  EXPECT_EQ(items[2]->m_nMarkType, 's');
}

// Letters and roman numerals have no form for zero, so their marks are empty and take no width.
// Type 'd' has no text either but still takes 16, so an empty text does not imply a zero width.
TEST_F(Lists, MarksBelowOneAndRomanNumerals) {
  struct Case {
    char type;
    int number;
    const char* mark;
    int width;  // at level 3, 8 per character
  } cases[] = {{'a', 0, "", 0}, {'i', 0, "", 0}, {'1', 0, "0.", 16}, {'d', 0, "", 16}, {' ', 0, " ", 8}};
  for (const Case& c : cases) {
    _Tag node;
    _TagLI li(&node, &doc);
    // Type and number are set by hand, since this item belongs to no list whose end tag would
    // number it.
    li.m_nMarkType = c.type;
    li.m_nNumber = c.number;
    EXPECT_EQ(li.getMark(nullptr), c.width) << c.type;
    EXPECT_STREQ(li.m_szMark, c.mark) << c.type;
  }
  // Room for six letters and the terminator. 38 is XXXVIII in full, seven letters, so the limit of
  // 6 leaves XXXVII; 1994 loses the final v of mcmxciv in the same way.
  char buffer[7];
  itoroman(38, buffer, 6, true);
  EXPECT_STREQ(buffer, "XXXVII");
  itoroman(1994, buffer, 6, false);
  EXPECT_STREQ(buffer, "mcmxci");
  // The buffer still holds the numeral from the call before, so this also shows that a negative
  // number writes an empty string and does not leave the old text.
  itoroman(-1, buffer, 6, false);
  EXPECT_STREQ(buffer, "");
}

TEST_F(Lists, BlocksAreIndentedAsTheirClassAsks) {
  struct Case {
    int id;
    long x;
  } cases[] = {{TAG_DL, 0}, {TAG_DT, 0}, {TAG_DD, 48}, {TAG_UL, 48}};
  for (const Case& c : cases) {
    Page page;
    _TagBeh* b = page.build.openContainer(c.id, "", "x");
    page.build.close(c.id);
    page.doc.layoutPage(640);
    // An assertion that stops the test, because the next line indexes the first piece.
    ASSERT_FALSE(piecesOf(b).empty()) << c.id;
    EXPECT_EQ(piecesOf(b)[0].left, c.x) << c.id;
  }
}

TEST_F(Lists, MarkWidthStaysWhenTheListPictureArrivesLater) {
  auto items = list(TAG_OL, "", {""});
  _TagLI* li = items[0];
  _ImageRes res;
  li->m_pStyle = std::make_unique<_Style>();
  li->m_pStyle->m_info.m_pListStyleImage = &res;
  doc.layoutPage(640);
  // The resource has no picture yet, but the item already counts as having an image mark, with a
  // width of 16. The second layout must keep that width although the picture is 30 wide, so the
  // text does not shift.
  EXPECT_EQ(li->m_fImageMark, 1);
  EXPECT_EQ(li->m_nMarkWidth, 16);
  _Image image;
  image.m_lWidth = 30;
  res.m_pImage = &image;
  doc.layoutPage(640);
  EXPECT_EQ(li->m_nMarkWidth, 16);
  // res is local to the test, while the item's style lives on in the fixture's document. Clearing
  // the pointer keeps the style from referring to a destroyed resource.
  li->m_pStyle->m_info.m_pListStyleImage = nullptr;
}

TEST_F(Lists, AnItemOutsideListsDrawsItsDiscInsideItsIndent) {
  _TagLI* li = static_cast<_TagLI*>(build.openContainer(TAG_LI, "", "x"));
  build.close(TAG_LI);
  doc.layoutPage(640);
  EXPECT_EQ(li->m_nItemIndent, 16);
  EXPECT_EQ(piecesOf(li)[0].left, 16);
  Picture pic(100, 40);
  li->draw(&pic.info);
  // The disc: 7 x 6 at (h/2 - 3, h/2 - 3) from the mark's corner (0, 0).
  int ink = 0, left = 100, right = -1;
  // The scan covers just the 16-pixel indent, so the item's text, which starts at x 16, is not
  // counted as ink.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      if (pic.at(x, y) == 0) {
        ++ink;
        left = std::min(left, x);
        right = std::max(right, x);
      }
  EXPECT_GT(ink, 0);
  // The toolkit inks the ellipse (5, 5, 11, 10) inside its corners.
  EXPECT_EQ(left, 6);
  EXPECT_EQ(right, 10);
}

class Rules : public testing::Test, public PageTest {};

// The least and greatest widths are equal for a rule. A percentage asks for nothing in this pass,
// and width=1 is raised to 3.
TEST_F(Rules, WidthPassMeasures) {
  struct Case {
    const char* attr;
    long least;
  } cases[] = {{"width=1", 3}, {"width=40", 40}, {"width=50%", 0}, {"", 0}};
  for (const Case& c : cases) {
    Page page;
    _TagBeh* hr = page.build.single(TAG_HR, c.attr, "");
    _GetWidthStatus w;
    hr->computeWidth(&w);
    EXPECT_EQ(w.m_lMinWidth, c.least) << c.attr;
    EXPECT_EQ(w.m_lMaxWidth, c.least) << c.attr;
  }
}

// With a line of 600, a rule of 300 is centred at (600 - 300) / 2 = 150. The band is the larger of
// 16 and size + 4, with the rule in its middle: size 10 gives top (16 - 10) / 2 = 3, size 20 gives
// a band of 24 and top 2. Sizes below 4 become 4, width=1 becomes 2, and width=0 takes no band at
// all.
TEST_F(Rules, PlacementAndBand) {
  struct Case {
    const char* attr;
    int left, top, width, size;
    long nextY;
  } cases[] = {
      {"width=50%", 150, 6, 300, 4, 16},     {"size=1", 0, 6, 600, 4, 16},
      {"size=10", 0, 3, 600, 10, 16},        {"size=20", 0, 2, 600, 20, 24},
      {"width=1", 299, 6, 2, 4, 16},         {"width=0", 0, 0, 0, 4, 0},
      {"width=100 align=right", 500, 6, 100, 4, 16},
      {"noshade width=200", 200, 6, 200, 4, 16},
      // Percentages of the line are computed in 64 bits.
      // Attribute numbers are held at 2^24; the percentage of the line
      // is computed in 64 bits.
      {"width=2000000000% align=left", 0, 6, (1 << 24) * 6, 4, 16},
      {"size=99999999999 width=10 align=left", 0, 2, 10, 1 << 24, (1 << 24) + 4},
  };
  for (const Case& c : cases) {
    Page page;
    auto* hr = static_cast<_TagHR*>(page.build.single(TAG_HR, c.attr, ""));
    _LayoutStatus s;
    s.m_lWidth = 600;
    s.m_nFontSize = 3;
    hr->layoutLine(&s);
    EXPECT_EQ(hr->m_nLineLeft, c.left) << c.attr;
    EXPECT_EQ(hr->m_nLineTop, c.top) << c.attr;
    EXPECT_EQ(hr->m_nLineWidth, c.width) << c.attr;
    EXPECT_EQ(hr->m_nSize, c.size) << c.attr;
    EXPECT_EQ(s.m_lY, c.nextY) << c.attr;
  }
}

TEST_F(Rules, GroovedRuleWithAStyleBackground) {
  doc.read("hr{background-color:#00ff00}");
  auto* hr = static_cast<_TagHR*>(build.single(TAG_HR, "size=6 width=40 align=left", ""));
  doc.layoutPage(100);
  Picture pic(100, 40);
  hr->draw(&pic.info);
  // R and B are the last pixels inside the rule, hence 39 and 5 for a width of 40 and a size of 6.
  const int L = hr->m_nLineLeft, T = hr->m_nLineTop, R = L + 39, B = T + 5;
  auto at = [&](int x, int y) { return pic.at(x, y); };
  for (int x = L; x <= R; ++x) {
    EXPECT_EQ(at(x, T), 0xBFBFBFu) << x;
    EXPECT_EQ(at(x, T + 1), 0xBFBFBFu) << x;
  }
  // Starts two pixels in because the light left groove runs down to the bottom row and owns that
  // corner.
  for (int x = L + 2; x <= R; ++x) {
    EXPECT_EQ(at(x, B - 1), 0x7F7F7Fu) << x;
    EXPECT_EQ(at(x, B), 0x7F7F7Fu) << x;
  }
  for (int y = T + 2; y <= B; ++y) {
    EXPECT_EQ(at(L, y), 0xBFBFBFu) << y;
    EXPECT_EQ(at(L + 1, y), 0xBFBFBFu) << y;
    EXPECT_EQ(at(R - 1, y), 0x7F7F7Fu) << y;
    EXPECT_EQ(at(R, y), 0x7F7F7Fu) << y;
  }
  // The grooves are two pixels thick, so a size of 6 leaves two rows for the style's background, T
  // + 2 and B - 2. These two points lie one in each.
  EXPECT_EQ(at(L + 5, T + 2), 0x00FF00u);
  EXPECT_EQ(at(R - 2, B - 2), 0x00FF00u);
  EXPECT_EQ(at(R + 1, T), 0xFFFFFFu);
}

// A rule whose corners lie at the ends of the page's coordinates (a page
// pushed far off by its positions) draws its grooves without overflowing.
TEST_F(Rules, GroovesAtTheEndsOfTheCoordinates) {
  // A left of INT_MAX plus 39 for the right edge does not fit in an int. The third case reaches
  // the far end through the paint offsets instead of the rule's own position.
  struct Case {
    int left, top;
    long offsetX, offsetY;
  } cases[] = {
      {INT_MAX, INT_MAX, 0, 0},
      {INT_MAX - 1, 0, 0, 0},
      {0, 0, LONG_MIN / 2, LONG_MIN / 2},
      {INT_MIN + 1, INT_MIN + 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.left) + "," + std::to_string(c.offsetX));
    Page page;
    auto* hr = static_cast<_TagHR*>(page.build.single(TAG_HR, "size=6 width=40 align=left", ""));
    page.doc.layoutPage(100);
    // Set after layoutPage, which places the rule and would overwrite these values.
    hr->m_nLineLeft = c.left;
    hr->m_nLineTop = c.top;
    Picture pic(20, 20);
    pic.info.m_lOffsetX = c.offsetX;
    pic.info.m_lOffsetY = c.offsetY;
    hr->draw(&pic.info);
    EXPECT_EQ(pic.at(10, 10), 0xFFFFFFu) << "nothing of it shows";
  }
}

// Picture colours hold red in the low byte, so #ff0000 reads back as 0x0000FF. The page is as wide
// as the rule, which puts column 5 inside the bar, and four rows are the height without a size
// attribute.
TEST_F(Rules, SolidBars) {
  struct Case {
    const char* attr;
    uint32_t colour;
  } cases[] = {{"noshade width=10", 0xBFBFBF}, {"color=#ff0000 width=10", 0x0000FF}};
  for (const Case& c : cases) {
    Page page;
    auto* hr = static_cast<_TagHR*>(page.build.single(TAG_HR, c.attr, ""));
    page.doc.layoutPage(10);
    Picture pic(20, 30);
    hr->draw(&pic.info);
    for (int y = hr->m_nLineTop; y < hr->m_nLineTop + 4; ++y) EXPECT_EQ(pic.at(5, y), c.colour) << c.attr;
  }
}

}  // namespace
