// Line layout: cutting texts into lines, alignment, line heights, no-break
// and preformatted text, floats beside lines, pending floats, BR.
#include <gtest/gtest.h>

#include "layout/elements/TagBR.h"
#include "layout/tests/support/LayoutTestKit.h"
#include "webbase/markup/TagNames.h"

namespace {

// Lays out small pages and compares the box of each text piece, given as left, top, right and
// bottom, with positions worked out by hand. The two fixtures differ in their fonts: at the
// default size a character is 8 wide in the first and 5 in the second, and a line is 16 high in
// both. Each page test builds its elements, sets fields such as alignment on them, and only then
// runs the layout, which cuts the texts into the pieces that are read back. The test float is 100
// wide and 50 high. One test skips the page and works on the stack of float frames directly.
class Lines : public testing::Test, public PageTest {};
class FiveTableLines : public testing::Test, public PageTest {
 protected:
  // The argument selects the fonts with characters 5 wide.
  FiveTableLines() : PageTest(true) {}
};

TEST_F(Lines, WordsThatDoNotFitMoveToTheNextLine) {
  // Each word is 7 * 8 = 56 wide. Both with their blank would need 120, more than the 100
  // available.
  _TagBeh* span = build.open(TAG_SPAN, "", "aaaaaaa aaaaaaa");
  doc.layoutPage(100);
  EXPECT_EQ(piecesOf(span), (std::vector<Box>{{0, 0, 56, 16}, {0, 16, 56, 32}}));
  EXPECT_EQ(doc.pageHeight, 32);
  // The second slice starts after the blank its width leaves out.
  const auto* second = static_cast<_TextObj*>(span->m_dataList.m_pLast->m_pObject);
  EXPECT_TRUE(second->m_strText.equals(String("aaaaaaa")));
}

TEST_F(Lines, TextAfterAClosingTagKeepsOneBlank) {
  _TagBeh* b = build.open(TAG_SPAN, "", "aa");
  // Text after a closing tag belongs to the closing tag's own element, so its pieces are read from
  // there. The run of blanks and newline shrinks to one blank, which makes the piece 3 * 8 = 24
  // wide, from 16 to 40.
  _Tag* closing = build.close(TAG_SPAN, " \n bb");
  doc.layoutPage(640);
  EXPECT_EQ(piecesOf(b), (std::vector<Box>{{0, 0, 16, 16}}));
  EXPECT_EQ(piecesOf(closing->getBeh()), (std::vector<Box>{{16, 0, 40, 16}}));
  const auto* piece = static_cast<_TextObj*>(closing->getBeh()->m_dataList.m_pFirst->m_pObject);
  EXPECT_TRUE(piece->m_strText.equals(String(" bb")));
}

TEST_F(FiveTableLines, WordsFitUpToTheExactWidth) {
  struct Case {
    const char* text;
    std::vector<Box> pieces;
  } cases[] = {
      {"aaaaaaaaaaaa bbbbbbbbbbbb", {{0, 0, 60, 16}, {0, 16, 60, 32}}},  // 60 + 5 + 60 > 100
      {"aaaaaaaaaaaa bbbbbbb", {{0, 0, 100, 16}}},                        // 60 + 5 + 35 = 100
      {"aaaaaaaaaaaaaaaaaaaaaaaaa b", {{0, 0, 125, 16}, {0, 16, 5, 32}}},  // wider than the line
  };
  for (const auto& c : cases) {
    // A new page for each case, so that every text starts at the top. The 5 wide characters still
    // apply, because the fixture sets them up outside the page.
    TestDocument page;
    TreeBuilder b(&page, &page.root);
    _TagBeh* span = b.open(TAG_SPAN, "", c.text);
    page.layoutPage(100);
    EXPECT_EQ(piecesOf(span), c.pieces) << c.text;
  }
}

TEST_F(FiveTableLines, AlignmentShiftsTheLine) {
  struct Case {
    uint8_t align;
    const char* text;
    long left;
  } cases[] = {{kAlignRight, "aaaaaaaaaaaa", 40}, {kAlignCenter, "aaaaaaaaaaaa", 20},
               {kAlignCenter, "aaaaaaaaaaaa", 20}, {kAlignLeft, "aaaaaaaaaaaa", 0}};
  for (const auto& c : cases) {
    TestDocument page;
    TreeBuilder b(&page, &page.root);
    _TagBeh* span = b.open(TAG_SPAN, "", c.text);
    span->m_nAlign = c.align;
    page.layoutPage(100);
    // Stops here if the text was cut differently, since the next line reads the first piece.
    ASSERT_EQ(piecesOf(span).size(), 1u);
    EXPECT_EQ(piecesOf(span)[0].left, c.left) << int(c.align);
  }
  // Used 61: the odd pixel of the centring is dropped.
  TestDocument page;
  TreeBuilder b(&page, &page.root);
  _TagBeh* one = b.open(TAG_SPAN, "", "aaaaaaaaaaaa");
  _TagBeh* two = b.open(TAG_SPAN, "", "a");
  one->m_nAlign = two->m_nAlign = kAlignCenter;
  // At level 3 the twelve letters are 60 wide, and at level 1 the single one is 1 wide. (100 - 61)
  // / 2 is 19.5, which becomes 19.
  one->m_font.m_nLevel = 3;
  two->m_font.m_nLevel = 1;
  page.layoutPage(100);
  EXPECT_EQ(piecesOf(one)[0].left, 19);
}

TEST_F(FiveTableLines, PiecesShareOneBaseLineAndTheTallestSetsTheHeight) {
  _TagBeh* small = build.open(TAG_SPAN, "", "aa");
  _TagBeh* big = build.open(TAG_SPAN, "", "bb");
  small->m_font.m_nLevel = 1;
  doc.layoutPage(100);
  // The small font is 12 high in a line of 16, so its box starts at 4 and ends level with the big
  // one.
  EXPECT_EQ(piecesOf(small), (std::vector<Box>{{0, 4, 2, 16}}));
  EXPECT_EQ(piecesOf(big), (std::vector<Box>{{2, 0, 12, 16}}));
  EXPECT_EQ(doc.pageHeight, 16);
}

TEST_F(FiveTableLines, NoBreakElementsStayOnTheLine) {
  _TagBeh* one = build.open(TAG_NOBR, "", "aaaaaaaaaaaa");
  _TagBeh* two = build.open(TAG_NOBR, "", "bbbbbbbbbbbb");
  // Set before the layout reads them. The second text ends at 120, past the width of 100, and
  // still does not move down.
  one->m_fNoBreak = two->m_fNoBreak = 1;
  doc.layoutPage(100);
  EXPECT_EQ(piecesOf(one), (std::vector<Box>{{0, 0, 60, 16}}));
  EXPECT_EQ(piecesOf(two), (std::vector<Box>{{60, 0, 120, 16}}));
}

TEST_F(FiveTableLines, TwoBreaksAddOneEmptyLine) {
  build.open(TAG_SPAN, "", "aa");
  build.single(TAG_BR);
  _TagBeh* second = build.single(TAG_BR, "", "cc");
  doc.layoutPage(100);
  // The first BR only ends the line of "aa" at 16. The second ends a line with nothing on it,
  // which takes another 16, so "cc" starts at 32.
  EXPECT_EQ(piecesOf(second), (std::vector<Box>{{0, 32, 10, 48}}));
}

TEST_F(FiveTableLines, PreformattedFirstEmptyLineAddsNoHeight) {
  _TagBeh* pre = build.open(TAG_PRE, "", "\nab\n\ncd");
  // Without the flag the newlines would shrink to blanks, as in the text after a closing tag
  // above.
  pre->m_fPreformat = 1;
  doc.layoutPage(100);
  // "ab" at the top, then one empty line, then "cd".
  EXPECT_EQ(piecesOf(pre), (std::vector<Box>{{0, 0, 10, 16}, {0, 32, 10, 48}}));
}

TEST_F(FiveTableLines, AnotherAlignmentStartsANewLineWithoutParagraphSpace) {
  _TagBeh* left = build.open(TAG_SPAN, "", "aa");
  _TagBeh* right = build.open(TAG_SPAN, "", "bb");
  right->m_nAlign = kAlignRight;
  doc.layoutPage(100);
  EXPECT_EQ(piecesOf(left), (std::vector<Box>{{0, 0, 10, 16}}));
  // The top of 16 is exactly the bottom of the first line, so no extra space was added. The left
  // edge is 100 - 10.
  EXPECT_EQ(piecesOf(right), (std::vector<Box>{{90, 16, 100, 32}}));
}

TEST_F(Lines, LinesBesideAFloatAreNarrowedUntilItsBottom) {
  build.open(kTestFloatTag);
  std::string words;
  for (int i = 0; i < 12; ++i) words += (i ? " " : "") + std::string(25, 'a');
  _TagBeh* text = build.open(TAG_SPAN, "", words.c_str());
  // Two words and a blank take 408, from 100 to 508, while three would need 616. The line at 48
  // still starts above the float's bottom at 50 and stays narrow. The next one, at 64, gets the
  // full width, so the twelve words fall into four lines of two, one of three and one of one.
  doc.layoutPage(640);
  // Words are 200 wide: two fit the 540 beside the float, three the 640.
  EXPECT_EQ(piecesOf(text), (std::vector<Box>{{100, 0, 508, 16},
                                              {100, 16, 508, 32},
                                              {100, 32, 508, 48},
                                              {100, 48, 508, 64},
                                              {0, 64, 616, 80},
                                              {0, 80, 200, 96}}));
}

// A line holding only an empty slice places nothing: the next line stays
// beside the float instead of dropping to its bottom.
TEST_F(Lines, AnEmptyLineBesideAFloatKeepsTheNextLineBesideIt) {
  build.open(kTestFloatTag);
  build.open(TAG_SPAN, "", "aa");
  build.single(TAG_BR);
  build.open(TAG_SPAN);  // nothing to show: the line it ends is empty
  _TagBeh* right = build.open(TAG_SPAN, "", "cc");
  // The change of alignment ends the line opened by BR while it holds only the empty slice. That
  // line takes no height, so "cc" is at 16.
  right->m_nAlign = kAlignRight;
  doc.layoutPage(640);
  EXPECT_EQ(piecesOf(right), (std::vector<Box>{{624, 16, 640, 32}}));
}

TEST_F(Lines, ShortLinesBesideAFloatStartAtItsRightEdge) {
  build.open(kTestFloatTag);
  _TagBeh* one = build.open(TAG_SPAN, "", "aa");
  build.single(TAG_BR);
  build.single(TAG_BR);
  build.single(TAG_BR);
  // The first of the four BRs ends the line of "aa", and the other three each add an empty line of
  // 16. That puts "cc" at 64, below the float's bottom at 50, so it starts at 0 again.
  _TagBeh* below = build.single(TAG_BR, "", "cc");
  doc.layoutPage(640);
  EXPECT_EQ(piecesOf(one), (std::vector<Box>{{100, 0, 116, 16}}));
  EXPECT_EQ(piecesOf(below), (std::vector<Box>{{0, 64, 16, 80}}));
}

TEST(FloatFrames, AFrameFromBeforeTheFirstFloatDiscardsTheFramesUnderIt) {
  CellFontScope fonts;
  _Tag node;
  _TagBeh beh(&node, nullptr);
  _LayoutStatus s;
  s.m_lWidth = 300;
  // A bottom of -1 stands for a state with no float beside the line.
  s.m_lFloatBottom = -1;
  // pushFrame takes no arguments, so the values to be saved go into the live fields first. The
  // fields are set once more after the pushes to describe the float in force.
  auto push = [&](long x, long width, long bottom) {
    s.m_lX = x;
    s.m_lWidth = width;
    s.m_lFloatBottom = bottom;
    s.pushFrame();
  };
  push(0, 640, 200);
  push(7, 600, -1);
  s.m_lX = 100;
  s.m_lWidth = 540;
  s.m_lFloatBottom = 50;
  // Line position 60 is past the current float's bottom at 50, so the saved frame 7, 600 comes
  // back. Its bottom of -1 says that it dates from before any float, so the frame under it is
  // dropped too, although its bottom of 200 has not been reached.
  beh.reInitLayoutStatus(&s, 60);
  EXPECT_EQ(s.m_floatStack.m_nCount, 0);
  EXPECT_EQ(s.m_lX, 7);
  EXPECT_EQ(s.m_lWidth, 600);
  EXPECT_EQ(s.m_lFloatBottom, -1);
  EXPECT_EQ(s.m_lY, 60);
}

TEST_F(Lines, APendingFloatIsPlacedOnceAtLeftAlignmentAndTheAlignmentComesBack) {
  _TagBeh* text = build.open(TAG_SPAN, "", "aa");
  text->m_nAlign = kAlignCenter;
  auto* f = static_cast<TestFloat*>(build.open(kTestFloatTag));
  // The float asks for centring itself, so finding it placed at left alignment shows that the
  // layout overrides this during placement. If the override stayed on, "bb" would start at 100
  // instead of being centred.
  f->m_nAlign = kAlignCenter;
  _TagBeh* after = build.single(TAG_BR, "", "bb");
  after->m_nAlign = kAlignCenter;
  doc.layoutPage(640);
  EXPECT_EQ(f->placed, 1);
  EXPECT_EQ(f->alignWhenPlaced, kAlignLeft);
  // The float was placed at the line after "aa": the text after BR is
  // centred in the 540 beside it.
  EXPECT_EQ(piecesOf(after), (std::vector<Box>{{100 + 262, 16, 100 + 262 + 16, 32}}));
}

TEST_F(Lines, BreakClearMovesBelowTheFloat) {
  struct Case {
    const char* attr;
    Box text;
  } cases[] = {
      {" clear=left", {0, 50, 16, 66}},  {" clear=LEFT", {0, 50, 16, 66}},  {" CLEAR=all", {0, 50, 16, 66}},
      {" clear=none", {100, 16, 116, 32}}, {" clear=both", {100, 16, 116, 32}}, {"", {100, 16, 116, 32}},
  };
  for (const auto& c : cases) {
    TestDocument page;
    TreeBuilder b(&page, &page.root);
    // This builder is separate from the fixture's, so it must be told how to make the test float.
    // Null for any other tag leaves that element to the builder.
    b.setFactory([](int id, _Tag* node, _HTMLDocument* d) -> _TagBeh* {
      return id == kTestFloatTag ? new TestFloat(node, d) : nullptr;
    });
    b.open(kTestFloatTag);
    b.open(TAG_SPAN, "", "aa");
    _TagBeh* br = b.single(TAG_BR, c.attr, "cc");
    page.layoutPage(640);
    // A clear that applies moves the text to the float's bottom at 50 and back to x = 0. Otherwise
    // BR only ends the first line, and the text goes on at 16 beside the float. The value is read
    // without regard to case, and "both" has no effect.
    EXPECT_EQ(piecesOf(br), (std::vector<Box>{c.text})) << c.attr;
  }
}

TEST_F(Lines, BreakClearRightWithoutFloatOnlyEndsTheLine) {
  build.open(TAG_SPAN, "", "aa");
  _TagBeh* br = build.single(TAG_BR, " clear=right", "cc");
  // The value is stored as 2 even though there is no float to clear. The text then follows at 16,
  // as after a plain BR.
  EXPECT_EQ(static_cast<_TagBR*>(br)->m_nClear, 2);
  doc.layoutPage(640);
  EXPECT_EQ(piecesOf(br), (std::vector<Box>{{0, 16, 16, 32}}));
}

}  // namespace
