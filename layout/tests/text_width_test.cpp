// Text measures of node texts and the width pass over elements.
#include <gtest/gtest.h>

#include <cstring>

#include "layout/flow/GetWidthStatus.h"
#include "layout/text/HTMLDrawText.h"
#include "toolkit/draw/PaintPort.h"
#include "layout/tests/support/LayoutTestKit.h"
#include "webbase/markup/TagNames.h"

namespace {

// In these tests a plain font at level 3 has cells of 8 x 16, so an expected width is 8 times the
// number of converted bytes.
class Measures : public testing::Test {
 protected:
  CellFontScope fonts;
  _HTMLFont font;
};

// In " \nword" the run is two bytes and holds a blank, so the position stops at 1 and one byte is
// left as the gap. A lone line feed holds none and is passed entirely. Only a text that ends
// inside the run gives 1.
TEST_F(Measures, SkipSpacesKeepsOneGapWhenTheRunHoldsABlank) {
  struct Case {
    const char* text;
    long pos;
    int result;
  } cases[] = {{" \nword", 1, 0}, {"\nword", 1, 0}, {"   ", 3, 1}, {"word", 0, 0}};
  for (const auto& c : cases) {
    _TextOfTag t(String(c.text));
    long pos = 0;
    EXPECT_EQ(t.skipSpaces(pos), c.result) << c.text;
    EXPECT_EQ(pos, c.pos) << c.text;
  }
}

// The first line takes four bytes, "ab" and the two-byte break, yet measures 16 because the
// conversion drops the break. At the end of the text the result is 0 and the position stays at 6.
TEST_F(Measures, NextLineTakesItsBreakAndMeasuresWhatTheConversionWrote) {
  _TextOfTag t(String("ab\r\ncd"));
  long pos = 0;
  EXPECT_EQ(t.getWidth_NextLine(3, &font, pos), 16);
  EXPECT_EQ(pos, 4);
  EXPECT_EQ(t.getWidth_NextLine(3, &font, pos), 16);
  EXPECT_EQ(pos, 6);
  EXPECT_EQ(t.getWidth_NextLine(3, &font, pos), 0);
  _TextOfTag lf(String("\n"));
  pos = 0;
  EXPECT_EQ(lf.getWidth_NextLine(3, &font, pos), 0);  // a line break alone is 0 wide
  EXPECT_EQ(pos, 1);
}

// Two blanks count as one gap of 8, and "a&amp;b" is measured as three cells, 24. The second word
// is six bytes, 48.
TEST_F(Measures, WordsAndGaps) {
  _TextOfTag t(String("  a&amp;b  \xb0\xa1\xb0\xa1\xb0\xa1"));
  long pos = 0;
  EXPECT_EQ(t.getWidth_NextWord(3, &font, pos), 8 + 24);  // gap + "a&b" as converted
  EXPECT_EQ(t.getWidth_NextWord(3, &font, pos), 8 + 48);  // two-byte characters: one word
  EXPECT_EQ(t.getWidth_NextWord(3, &font, pos), 0);
  t.m_nSpaceWidth = 3;
  pos = 0;
  EXPECT_EQ(t.getWidth_NextWord(3, &font, pos), 3 + 24);
  // The smallest width is the widest word alone; the gap of 3 is not part of it.
  EXPECT_EQ(t.getMinWidth(3, &font), 48);
  EXPECT_EQ(_TextOfTag().getWidth(3, &font), 0);
  EXPECT_EQ(_TextOfTag().getMinWidth(3, &font), 0);
}

// Bold makes the cell one wider, 8 to 9; with the subscript bit added the width drops to 4.
TEST_F(Measures, FontWidthsAndTextHeight) {
  _HTMLFont bold;
  bold.m_nFlags = kFontBold;
  EXPECT_EQ(bold.getWidth(3), 9);
  bold.m_nFlags |= kFontSubscript;
  EXPECT_EQ(bold.getWidth(3), 4);
  EXPECT_EQ(font.getTextHeight(3), 16);
  EXPECT_EQ(font.getTextHeight(1), 12);
}

class Widths : public testing::Test, public PageTest {
 protected:
  // Runs the width pass over the root's children and returns the smallest and largest width. Each
  // call starts from a new status, so it measures the whole tree again, including elements added
  // since the last call.
  std::pair<long, long> measure(bool noWrap = false) {
    _GetWidthStatus w;
    w.m_fNoWrap = noWrap ? 1 : 0;
    _TagBeh* root = doc.root.getBeh();
    for (_Tag* c = doc.root.m_pChild; c; c = c->m_pNext)
      if (_TagBeh* b = c->getBeh()) b->computeWidth(&w);
    // Must come after the last child and before the totals are read, so that the line still open
    // is counted.
    root->changeLineForMaxMin(&w);
    return {w.m_lMinWidth, w.m_lMaxWidth};
  }
};

// The longest word is 10 * 8 = 80 and the whole text 14 * 8 = 112. Without wrapping the minimum
// rises to the maximum.
TEST_F(Widths, LongWordSetsTheMinimumWholeTextTheMaximum) {
  build.open(TAG_SPAN, "", "aaaaaaaaaa bbb");
  EXPECT_EQ(measure(), std::make_pair(80L, 112L));
  EXPECT_EQ(measure(true), std::make_pair(112L, 112L));
}

TEST_F(Widths, NoBreakTextIsOneRun) {
  build.open(TAG_NOBR, "", "aaaaaaaaaa bbb")->m_fNoBreak = 1;
  EXPECT_EQ(measure(), std::make_pair(112L, 112L));
}

// No blank stands between the two texts, yet the minimum is "aaaa" alone, 32; the maximum is both
// side by side, 48.
TEST_F(Widths, ElementBoundariesAreBreakOpportunities) {
  build.open(TAG_SPAN, "", "aaaa");
  build.open(TAG_SPAN, "", "bb");
  EXPECT_EQ(measure(), std::make_pair(32L, 48L));
}

// Lines are neither added up nor joined across elements: "cd" followed by "abcd" on one line would
// give 48, but the maximum is 32.
TEST_F(Widths, PreformattedLinesAreUnbreakable) {
  build.open(TAG_PRE, "", "ab\ncd")->m_fPreformat = 1;
  EXPECT_EQ(measure(), std::make_pair(16L, 16L));
  build.open(TAG_PRE, "", "abcd\ncd")->m_fPreformat = 1;
  EXPECT_EQ(measure(), std::make_pair(32L, 32L));
}

TEST_F(Widths, HiddenContentAndStrayQuotationClosingsAddNothing) {
  build.open(TAG_SPAN, " style=\"display:none\"", "aaaa");
  EXPECT_EQ(measure(), std::make_pair(0L, 0L));
  build.open(TAG_SPAN, " style='visibility:hidden'", "aaaa");
  EXPECT_EQ(measure(), std::make_pair(0L, 0L));
  build.close(TAG_SPAN);
  _Tag* closing = build.lastNode();
  // Turns a SPAN end into a quotation end for which no quotation was opened in w; the indent must
  // stay 0 and not drop below it.
  closing->getBeh()->m_nCloseID = TAG_BLOCKQUOTE;
  closing->getBeh()->m_pTag->m_text = String("bb");
  _GetWidthStatus w;
  closing->getBeh()->computeWidth(&w);
  EXPECT_EQ(w.m_lIndent, 0);
}

}  // namespace

namespace {

// The bounds are the 100 x 40 of the ports made in the test below and must change with them.
// Background is 0, so any other colour counts as ink.
int inkedPixels(PaintPort* port) {
  int inked = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 100; ++x)
      if ((zelPaintPort_GetPixel(port, x, y) & 0xFFFFFF) != 0) ++inked;
  return inked;
}

// A cell is 4 x 5 and counts as fully inked, blanks included, so the ink tells how many bytes were
// drawn: "a  b" collapsed is 3 cells, 60 pixels, and preformatted 4 cells, 80 pixels. The line
// feed after "&amp;" becomes a blank when collapsing, while the preformatted break leaves nothing.
TEST_F(Measures, DrawnTextIsTheConvertedTextInCells) {
  struct Case {
    const char* text;
    bool preformat;
    int cells;
  } cases[] = {{"a  b", false, 3}, {"a  b", true, 4}, {"a&amp;\n", false, 3}, {"a\r\n", true, 1}, {"", false, 0}};
  for (const auto& c : cases) {
    PaintPort* port = zelPaintPort_Create(100, 40);
    zelPaintPort_FillBackground(port, 0);
    zelPaintPort_SetValue(port, 0, 0xFFFFFF);
    const long n = static_cast<long>(std::strlen(c.text));
    if (c.preformat) _HTMLDrawText::preformatDrawMemDC(port, c.text, n, 2, 3, 4, 5, false, 0);
    else _HTMLDrawText::drawMemDC(port, c.text, n, 2, 3, 4, 5, false, 0);
    EXPECT_EQ(inkedPixels(port), c.cells * 4 * 5) << c.text;
    zelPaintPort_Destroy(port);
  }
}

}  // namespace
