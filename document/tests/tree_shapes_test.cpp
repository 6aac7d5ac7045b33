// The shapes the tree builder gives markup: one row per edge case, the
// fragment against the canonical dump of the page's root and its nodes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "document/tests/support/MarkupPage.h"
#include "document/tests/support/TreeDump.h"
#include "layout/elements/BodyElements.h"
#include "layout/font/HTMLFont.h"
#include "layout/forms/TagFORMFIELD.h"
#include "layout/table/TableElements.h"
#include "layout/tree/TagBeh.h"

namespace {

// The dump must match to the byte, with the indentation, the root's own line at the top and the
// line feed after the last node.
struct ShapeCase {
  const char* markup;
  const char* dump;
};

// In the first row the second P starts without leaving an end node for the first one; only the
// written end tag leaves "/P", and that node carries the text after it, 'c'. Inline elements such
// as B stay in one chain with what follows them, while DIV, LI and TD take their content as
// children. Content that stands in a table but outside its cells and caption comes out in front of
// the TABLE node, as 'hello' does. In the rows where SELECT or TEXTAREA is never closed, the node
// has no behaviour and keeps the rest of the markup as plain text.
const ShapeCase kShapes[] = {
    {"<P>a<P>b</P>c",
     "-\n"
     "  P^ 'a'\n"
     "  P^ 'b'\n"
     "  /P^ 'c'\n"},
    {"<P>a<DIV>b</DIV>",
     "-\n"
     "  P^ 'a'\n"
     "  DIV\n"
     "    ph 'b'\n"
     "  -\n"},
    {"<B>x<DIV>y</DIV>z</B>",
     "-\n"
     "  B +b 'x'\n"
     "  DIV +b\n"
     "    ph 'y'\n"
     "  - +b 'z'\n"
     "  /B\n"},
    {"<B><I>x</B>y",
     "-\n"
     "  B +b\n"
     "  I +b 'x'\n"
     "  /B 'y'\n"},
    {"<I>a</B>b",
     "-\n"
     "  I 'a'\n"
     "  /B 'b'\n"},
    {"<FOO>a</FOO>b",
     "- 'ab'\n"},
    {"<NOSCRIPT><B>x</B></NOSCRIPT>y",
     "- 'y'\n"},
    {"<HR></HR>",
     "-\n"
     "  HR^\n"
     "  -\n"},
    {"<UL><LI>a<LI>b</UL>c",
     "-\n"
     "  UL^\n"
     "    LI^ 'a'\n"
     "    LI^ 'b'\n"
     "  -^ 'c'\n"},
    {"<OL><LI>a<UL><LI>b</UL><LI>c</OL>",
     "-\n"
     "  OL^\n"
     "    LI^ 'a'\n"
     "      UL^\n"
     "        LI^ 'b'\n"
     "      -^\n"
     "    LI^ 'c'\n"
     "  -^\n"},
    {"<LI>a<LI>b</UL>",
     "-\n"
     "  LI^ 'a'\n"
     "  LI^ 'b'\n"
     "  -^\n"},
    {"<UL><LI>a</OL>b",
     "-\n"
     "  UL^\n"
     "    LI^ 'a'\n"
     "      ph^ 'b'\n"},
    {"<DIR><LI>x</DIR>",
     "-\n"
     "  UL^\n"
     "    LI^ 'x'\n"
     "  -^\n"},
    {"<TABLE><TR><TD>a<TD>b</TABLE>x",
     "-\n"
     "  -^\n"
     "  TABLE\n"
     "    TR\n"
     "      TD 'a'\n"
     "      TD 'b'\n"
     "  - 'x'\n"},
    {"<TABLE><TD>a</TABLE>",
     "-\n"
     "  -^\n"
     "  TABLE\n"
     "    TR\n"
     "      TD 'a'\n"
     "  -\n"},
    {"<TABLE>hello<TR><TD>a</TABLE>",
     "-\n"
     "  -^ 'hello'\n"
     "  TABLE\n"
     "    TR\n"
     "      TD 'a'\n"
     "  -\n"},
    {"<TABLE><B>x</B><TR><TD>y</TABLE>",
     "-\n"
     "  -^\n"
     "  B +b 'x'\n"
     "  /B\n"
     "  TABLE\n"
     "    TR\n"
     "      TD 'y'\n"
     "  -\n"},
    {"<TABLE><TH>x</TABLE>",
     "-\n"
     "  -^\n"
     "  - 'x'\n"
     "  TABLE\n"
     "  -\n"},
    {"<TABLE><TR><TD>a</TABLE><TABLE><TR><TD>b</TABLE>",
     "-\n"
     "  -^\n"
     "  TABLE\n"
     "    TR\n"
     "      TD 'a'\n"
     "  -\n"
     "  -^\n"
     "  TABLE\n"
     "    TR\n"
     "      TD 'b'\n"
     "  -\n"},
    {"<TABLE><TR><TD>a<TABLE><TR><TD>b</TABLE>c</TABLE>",
     "-\n"
     "  -^\n"
     "  TABLE\n"
     "    TR\n"
     "      TD 'a'\n"
     "        ph^\n"
     "        TABLE\n"
     "          TR\n"
     "            TD 'b'\n"
     "        - 'c'\n"
     "  -\n"},
    {"<TABLE ALIGN=right><TR><TD>a</TABLE>",
     "-\n"
     "  -\n"
     "  TABLE\n"
     "    TR\n"
     "      TD 'a'\n"
     "  -\n"},
    {"<TABLE><CAPTION>t</CAPTION><TR><TD>a</TABLE>",
     "-\n"
     "  -^\n"
     "  TABLE\n"
     "    caption:\n"
     "      CAPTION!\n"
     "        ph 't'\n"
     "    TR\n"
     "      TD 'a'\n"
     "  -\n"},
    {"<TABLE><TR><TD>a",
     "-\n"
     "  -^\n"
     "  TABLE\n"
     "    TR\n"
     "      TD 'a'\n"},
    {"<TABLE><TR><TD><DIV>x<TD>y</TABLE>",
     "-\n"
     "  -^\n"
     "  TABLE\n"
     "    TR\n"
     "      TD\n"
     "        DIV\n"
     "          ph 'x'\n"
     "      TD 'y'\n"
     "  -\n"},
    {"<TABLE><TR><TD><DIV><DIV>x<TD>y</TABLE>",
     "-\n"
     "  -^\n"
     "  TABLE\n"
     "    TR\n"
     "      TD\n"
     "        DIV\n"
     "          ph\n"
     "          DIV\n"
     "            ph 'x'\n"
     "      TD 'y'\n"
     "  -\n"},
    {"<TABLE><TR><TD>a</TR><DIV>x<TR><TD>b</TABLE>",
     "-\n"
     "  -^\n"
     "  DIV\n"
     "    ph 'x'\n"
     "  TABLE\n"
     "    TR\n"
     "      TD 'a'\n"
     "    TR\n"
     "      TD 'b'\n"
     "  -\n"},
    {"<TABLE><CAPTION>a</CAPTION><CAPTION>b<B>c</B></CAPTION><TR><TD>d</TABLE>",
     "-\n"
     "  -^\n"
     "  TABLE\n"
     "    caption:\n"
     "      CAPTION!\n"
     "        ph 'a'\n"
     "    TR\n"
     "      TD 'd'\n"
     "  -\n"},
    {"<TABLE><TR><DIV>x<TD>y</TABLE>",
     "-\n"
     "  -^\n"
     "  DIV\n"
     "    ph 'x'\n"
     "  TABLE\n"
     "    TR\n"
     "      TD 'y'\n"
     "  -\n"},
    {"<DIV><TABLE></DIV><TR><TD>a</TABLE>b</DIV>c",
     "-\n"
     "  DIV\n"
     "    ph\n"
     "    -^\n"
     "    -\n"
     "    TABLE\n"
     "      TR\n"
     "        TD 'a'\n"
     "    - 'b'\n"
     "  - 'c'\n"},
    {"<TABLE><TR><TD>a<CAPTION>c</CAPTION><TD>b</TABLE>",
     "-\n"
     "  -^\n"
     "  TABLE\n"
     "    caption:\n"
     "      CAPTION!\n"
     "        ph 'c'\n"
     "    TR\n"
     "      TD 'a'\n"
     "    TR\n"
     "      TD 'b'\n"
     "  -\n"},
    {"<UL><LI>x<TABLE><TR></UL><TD>a</TABLE>y",
     "-\n"
     "  UL^\n"
     "    LI^ 'x'\n"
     "      ph^\n"
     "      TABLE\n"
     "        TR\n"
     "          TD 'a'\n"
     "      - 'y'\n"
     "  -^\n"},
    {"<SELECT><OPTION>a",
     "-\n"
     "  SELECT! '<OPTION>a'\n"},
    {"<TEXTAREA>t<B>",
     "-\n"
     "  TEXTAREA! 't<B>'\n"},
    {"<OBJECT><PARAM NAME=a VALUE=b>",
     "-\n"
     "  OBJECT! '<PARAM NAME=a VALUE=b>'\n"},
    {"<B>a<IFRAME SRC=f.htm>x",
     "-\n"
     "  B +b 'a'\n"
     "  IFRAME!\n"},
    {"<B>a<APPLET>y",
     "-\n"
     "  B +b 'a'\n"
     "  APPLET!\n"},
    {"<B>a<SCRIPT>x=1",
     "-\n"
     "  B +b 'a'\n"},
    {"<B>a<STYLE>b{}",
     "-\n"
     "  B +b 'a'\n"},
    {"<MAP NAME=m></AREA></MAP></AREA>",
     "-\n"
     "  MAP\n"
     "  AREA\n"
     "  -\n"
     "  -\n"},
    {"<A HREF=x STYLE='display:block'>a</A>b",
     "-\n"
     "  A\n"
     "    ph 'a'\n"
     "  - 'b'\n"},
    {"<SELECT><OPTION>a</SELECT>x",
     "-\n"
     "  SELECT '<OPTION>a'\n"
     "  - 'x'\n"},
    {"<EMBED SRC=v.mpg>text<BR>",
     "-\n"
     "  EMBED\n"
     "  bare 'text'\n"
     "  BR^\n"},
    {"<MAP NAME=m><AREA HREF=a><AREA HREF=b></MAP><IMG USEMAP=#m>",
     "-\n"
     "  MAP\n"
     "  AREA\n"
     "  AREA\n"
     "  -\n"
     "  IMG\n"},
    {"<AREA>x<TD>y<CAPTION>z",
     "-\n"
     "  - 'x'\n"
     "  - 'y'\n"
     "  - 'z'\n"},
    {"<MARQUEE>a<B>b</MARQUEE>c",
     "-\n"
     "  MARQUEE\n"
     "    ph 'a'\n"
     "    B +b 'b'\n"
     "  - +b 'c'\n"},
    {"<BODY bgcolor=red>x<BODY text=blue>y",
     "-\n"
     "  BODY 'x'\n"
     "  - 'y'\n"},
    {"<FORM><INPUT TYPE=hidden><INPUT></FORM>",
     "-\n"
     "  FORM^\n"
     "  INPUT\n"
     "  INPUT\n"
     "  -\n"},
};

TEST(TreeShapes, MarkupBuildsItsCanonicalTree) {
  // Setting the variable to any value, even an empty one, turns the printing on.
  const bool print = std::getenv("QJN_PRINT_SHAPES") != nullptr;
  for (const auto& c : kShapes) {
    // The constructor has already parsed the markup, so the tree is complete here. Each row gets a
    // page of its own and sees nothing of the rows before it.
    MarkupPage p(c.markup);
    const std::string dump = dumpTree(p.page.m_pRootTag);
    // Printed ahead of the comparison, so the rows that match are shown too.
    if (print) std::printf("==== %s\n%s", c.markup, dump.c_str());
    // EXPECT rather than ASSERT: a row that differs is reported with its markup and the rows after
    // it still run.
    EXPECT_EQ(dump, c.dump) << c.markup;
  }
}

}  // namespace

namespace {

// Nodes of the chain under the root with the tag id and a behaviour.
int countElements(const _Tag* first, int id) {
  int n = 0;
  // Follows the sibling chain only and does not go down into children. That is enough for B, whose
  // nodes stand side by side under the root. Neutral nodes have another id and are not counted.
  for (const _Tag* t = first; t; t = t->m_pNext)
    if (t->m_nID == id && t->getBeh()) ++n;
  return n;
}

TEST(TreeShapes, StyleStackHoldsAtMost256OpenElements) {
  std::string markup;
  // No tag is closed, so all 300 would be open at once: 256 become B elements and the other 44 do
  // not.
  for (int i = 0; i < 300; ++i) markup += "<b>";
  markup += "x";
  MarkupPage p(markup);
  EXPECT_EQ(countElements(p.first(), TAG_B), 256);
  // The 44 further start tags stand as neutral nodes that still take the
  // stack's bold; the word after them is bold.
  const _Tag* last = p.first();
  while (last->m_pNext) last = last->m_pNext;
  // The word belongs to the last node of the chain, which is not a B element, so its bold can only
  // come from the styles still open around it.
  EXPECT_EQ(last->m_nID, kNeutralTag);
  // Has to stop the test on failure, as the next line reads through this pointer.
  ASSERT_NE(last->getBeh(), nullptr);
  EXPECT_TRUE(last->getBeh()->m_font.m_nFlags & kFontBold);
  // Built from the data and its length, so the comparison does not rely on a closing zero byte.
  EXPECT_EQ(std::string(last->m_text.data(), static_cast<size_t>(last->m_text.length())), "x");
}

TEST(TreeShapes, ASecondCaptionLeavesTheFirstWholeAndTakesItsFormAlong) {
  // The FORM in the second caption has no end tag. If it stayed the open form after its caption is
  // dropped, the INPUT behind the table would join a form that is no longer in the page.
  MarkupPage p(
      "<TABLE><CAPTION>a<INPUT NAME=c1></CAPTION><CAPTION>b<FORM NAME=f><INPUT NAME=c2></CAPTION>"
      "<TR><TD>d</TABLE><INPUT NAME=after>");
  // The second caption's form and field are gone from every list; the
  // INPUT after the table joins no form.
  EXPECT_EQ(p.page.m_formList.m_pFirst, nullptr);
  int fields = 0;
  // Goes through the page's own list of fields instead of the tree, because a dropped field could
  // be gone from the tree and still be listed here.
  for (_ListNode* n = p.page.m_formFieldList.m_pFirst; n; n = n->m_pNext) {
    auto* field = static_cast<_TagFORMFIELD*>(n->m_pObject);
    // c1 comes before the FORM tag and "after" comes when that form has been dropped, so neither
    // may point to one.
    EXPECT_EQ(field->m_pForm, nullptr);
    ++fields;
  }
  // The markup has three INPUT tags; c2 went with the second caption, which leaves 3 - 1 = 2.
  EXPECT_EQ(fields, 2);  // c1 in the first caption, and "after"
  // The first node under the root is the line break put in front of a table, the "-^" of the
  // shapes above, so the table is the second.
  const _Tag* table = p.first()->m_pNext;
  // Guards the cast below, which holds only for a TABLE node.
  ASSERT_EQ(table->m_nID, TAG_TABLE);
  const _Tag* caption = static_cast<_TagTABLE*>(table->getBeh())->caption();
  ASSERT_NE(caption, nullptr);
  // The dump starts at the caption itself, so it has depth 0 and its content depth 1. Neither the
  // 'b' nor the field of the second caption may show up in it.
  EXPECT_EQ(dumpTree(caption), "CAPTION!\n  ph 'a'\n  INPUT\n");
}

TEST(TreeShapes, TextBehindASecondBodyIsLaidOut) {
  MarkupPage p("<BODY bgcolor=red>x<BODY text=blue>y");
  // The width is set before the layout that uses it.
  p.page.setWidth(640);
  p.page.layout();
  // As the shapes above show, the second BODY tag gives no BODY node: its text 'y' sits in a
  // neutral node right behind the first one.
  const _Tag* second = p.first()->m_pNext;
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second->getBeh(), nullptr);
  // The behaviour has data once layout has placed the text, so an empty one would mean that 'y' is
  // in the tree but not on the page.
  EXPECT_TRUE(second->getBeh()->hasData());
  ASSERT_NE(p.page.m_pBody, nullptr);
  // The page's body stays the one made for the first BODY tag; the second does not replace it.
  EXPECT_EQ(p.page.m_pBody->m_pTag, p.first());
}

}  // namespace
