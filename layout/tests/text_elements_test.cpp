// The text-flow elements: phrase effects on the elements opened inside them,
// FONT, P, BDO and heading attributes, BLOCKQUOTE spacing in layout and the
// width pass, BODY settings, a second BODY and background tiling.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/elements/BodyElements.h"
#include "layout/elements/PhraseElements.h"
#include "layout/flow/GetWidthStatus.h"
#include "layout/paint/DrawInfor.h"
#include "layout/tests/support/LayoutTestKit.h"
#include "layout/tree/BrowserConfig.h"
#include "toolkit/draw/PaintPort.h"
#include "webbase/image/Image.h"
#include "webbase/markup/TagNames.h"

namespace {

// PageTest supplies the doc and build members used below; tests that loop over a table make a
// fresh TestDocument per case instead, so no case inherits effects from the one before.
class TextElements : public testing::Test, public PageTest {};

// Each case opens the element with a SPAN inside it and expects the same values on both, so an
// effect must be on the element itself and be handed down. Level 0 in the table means that no size
// was set.
TEST_F(TextElements, PhraseEffectsReachTheElementItselfAndWhatOpensInside) {
  struct Case {
    int id;
    uint8_t flags;
    int level;
    uint8_t noBreak, preformat, align;
  } cases[] = {
      {TAG_B, kFontBold, 0, 0, 0, 0},           {TAG_STRONG, kFontBold, 0, 0, 0, 0},
      {TAG_I, kFontItalic, 0, 0, 0, 0},         {TAG_EM, kFontItalic, 0, 0, 0, 0},
      {TAG_ADDRESS, kFontItalic, 0, 0, 0, 0},   {TAG_U, kFontUnderline, 0, 0, 0, 0},
      {TAG_INS, kFontUnderline, 0, 0, 0, 0},    {TAG_S, kFontLineThrough, 0, 0, 0, 0},
      {TAG_STRIKE, kFontLineThrough, 0, 0, 0, 0}, {TAG_DEL, kFontLineThrough, 0, 0, 0, 0},
      {TAG_TT, kFontFixedPitch, 0, 0, 0, 0},    {TAG_SUP, kFontSuperscript, 0, 0, 0, 0},
      {TAG_SUB, kFontSubscript, 0, 0, 0, 0},    {TAG_BIG, 0, 4, 0, 0, 0},
      {TAG_SMALL, 0, 2, 0, 0, 0},               {TAG_NOBR, 0, 0, 1, 0, 0},
      {TAG_PRE, kFontFixedPitch, 0, 0, 1, 0},   {TAG_CENTER, 0, 0, 0, 0, kAlignCenter},
  };
  for (const Case& c : cases) {
    TestDocument d;
    TreeBuilder b(&d, &d.root);
    _TagBeh* outer = b.open(c.id, "", "x");
    _TagBeh* inner = b.open(TAG_SPAN, "", "y");
    b.finish();
    // The SPAN brings no effect of its own, so whatever it shows here came from outer.
    for (_TagBeh* e : {outer, inner}) {
      EXPECT_EQ(e->m_font.m_nFlags, c.flags) << c.id;
      EXPECT_EQ(e->m_font.m_nLevel, c.level) << c.id;
      EXPECT_EQ(e->m_fNoBreak, c.noBreak) << c.id;
      EXPECT_EQ(e->m_fPreformat, c.preformat) << c.id;
      EXPECT_EQ(e->m_nAlign, c.align) << c.id;
    }
  }
}

// Flags of nested elements are joined, while a size replaces the enclosing one: BIG inside SMALL
// gives 4, not a step up from 2 to 3.
TEST_F(TextElements, FlagsAddUpAndTheInnermostSizeDecides) {
  build.open(TAG_B);
  build.open(TAG_I);
  build.open(TAG_SMALL);
  _TagBeh* big = build.open(TAG_BIG, "", "x");
  _TagBeh* in = build.open(TAG_SPAN, "", "y");
  build.finish();
  EXPECT_EQ(in->m_font.m_nFlags, kFontBold | kFontItalic);
  EXPECT_EQ(big->m_font.m_nLevel, 4);
  EXPECT_EQ(in->m_font.m_nLevel, 4);
}

// A signed size counts from 3 and not from the enclosing FONT: inside size=6, "+2" gives 3 + 2 =
// 5, not 8. Results are held to 1..12, so "-5" (3 - 5 = -2) gives 1, 20 gives 12 and 0 gives 1.
TEST_F(TextElements, FontSizeIsRelativeToLevelThree) {
  struct Case {
    const char* attr;
    int level;
  } cases[] = {{"size=\"+2\"", 5}, {"size=\"-5\"", 1}, {"size=20", 12}, {"size=0", 1}, {"size=4", 4}, {"", 0}};
  for (const Case& c : cases) {
    TestDocument d;
    TreeBuilder b(&d, &d.root);
    b.open(TAG_FONT, "size=6");
    auto* font = static_cast<_TagFONT*>(b.open(TAG_FONT, c.attr, "x"));
    _TagBeh* in = b.open(TAG_SPAN, "", "y");
    b.finish();
    EXPECT_EQ(font->m_nFontLevel, c.level) << c.attr;
    // A FONT without a size keeps level 0 for itself, and the SPAN then still gets 6 from the
    // outer FONT.
    EXPECT_EQ(in->m_font.m_nLevel, c.level ? c.level : 6) << c.attr;
  }
}

TEST_F(TextElements, FontColourAndSizeYieldToTheInnerStyle) {
  // The rule matches SPAN only, so the TT opened later shows what FONT alone hands down.
  doc.read("span{color:#00ff00;font-size:24px}");
  auto* font = static_cast<_TagFONT*>(build.open(TAG_FONT, "color=#ff0000 size=5", ""));
  _TagBeh* styled = build.open(TAG_SPAN, "", "y");
  // Closed here so that the TT becomes a sibling of the styled SPAN and not its child.
  build.close(TAG_SPAN);
  _TagBeh* plain = build.open(TAG_TT, "", "z");
  build.finish();
  // Colours are held with red in the lowest byte, so #ff0000 reads as 0x0000FF.
  EXPECT_EQ(font->m_nFontColor, 0x0000FF);
  EXPECT_EQ(plain->m_font.m_dwColor, 0x0000FFu);
  EXPECT_EQ(plain->m_font.m_nLevel, 5);
  // Neither FONT value may stay on the styled SPAN: its font has 0xFFFFFE in place of 0x0000FF and
  // level 0 in place of 5.
  EXPECT_EQ(styled->m_font.m_dwColor, 0xFFFFFEu);
  EXPECT_EQ(styled->m_font.m_nLevel, 0);
}

// Everything sits in a CENTER, so kAlignCenter in the table means that the attribute changed
// nothing, as with the value "justify". When align is given twice the first one counts, and the
// value of dir is matched without regard to case.
TEST_F(TextElements, ParagraphAndDirectionAttributes) {
  struct Case {
    int id;
    const char* attr;
    uint8_t align;
    uint8_t flags;
  } cases[] = {
      {TAG_P, "align=right", kAlignRight, 0},  {TAG_P, "align=justify", kAlignCenter, 0},
      {TAG_P, "align=left align=right", kAlignLeft, 0},
      {TAG_BDO, "dir=RTL", kAlignCenter, kFontRightToLeft}, {TAG_BDO, "dir=ltr", kAlignCenter, 0},
  };
  for (const Case& c : cases) {
    TestDocument d;
    TreeBuilder b(&d, &d.root);
    b.open(TAG_CENTER);
    b.open(c.id, c.attr);
    _TagBeh* in = b.open(TAG_SPAN, "", "y");
    b.finish();
    EXPECT_EQ(in->m_nAlign, c.align) << c.attr;
    EXPECT_EQ(in->m_font.m_nFlags, c.flags) << c.attr;
  }
}

// The level is 7 minus the heading's number: H1 gives 6, H4 gives 3, H6 gives 1. The SMALL around
// it would hand down 2 and must not show. Space before and after is 4 and 2 for H1 and H3, and 0
// for H4 and H6.
TEST_F(TextElements, HeadingsAreBoldAtTheirLevelWhateverEnclosesThem) {
  struct Case {
    int id;
    int level;
    long before, after;
  } cases[] = {{TAG_H1, 6, 4, 2}, {TAG_H3, 4, 4, 2}, {TAG_H4, 3, 0, 0}, {TAG_H6, 1, 0, 0}};
  for (const Case& c : cases) {
    TestDocument d;
    TreeBuilder b(&d, &d.root);
    b.open(TAG_SMALL);
    _TagBeh* h = b.open(c.id, "align=center", "x");
    b.finish();
    EXPECT_EQ(h->m_font.m_nLevel, c.level) << c.id;
    EXPECT_EQ(h->m_font.m_nFlags & kFontBold, kFontBold) << c.id;
    EXPECT_EQ(h->m_nAlign, kAlignCenter) << c.id;
    EXPECT_EQ(h->getParaBefore(), c.before) << c.id;
    EXPECT_EQ(h->getParaAfter(), c.after) << c.id;
  }
}

// If the walk took the word after a bare name for its value, "id" would be swallowed and m_strID
// would not be "k". One case each for SPAN, BR and P.
TEST_F(TextElements, ANameWithoutValueLeavesTheNextNameWhole) {
  struct Case {
    int id;
    const char* attr;
  } cases[] = {{TAG_SPAN, "nowrap id=k"}, {TAG_BR, "compact id=k"}, {TAG_P, "hidden id=k"}};
  for (const Case& c : cases) {
    TestDocument d;
    TreeBuilder b(&d, &d.root);
    _TagBeh* e = b.open(c.id, c.attr, "x");
    b.finish();
    EXPECT_EQ(std::string(e->m_strID.data(), static_cast<size_t>(e->m_strID.length())), "k") << c.attr;
  }
}

// B is opened while the SPAN is still open, so a style handed down with the element would be seen
// on it.
TEST_F(TextElements, SpanStyleReachesOnlyItsOwnText) {
  _TagBeh* span = build.open(TAG_SPAN, "style=\"color:#ff0000\"", "x");
  _TagBeh* b = build.open(TAG_B, "", "y");
  build.finish();
  // Has to stop the test on failure, as the next line goes through the pointer.
  ASSERT_TRUE(span->m_pStyle);
  EXPECT_EQ(span->m_pStyle->m_info.m_dwColor, 0x0000FFu);
  // B may have no style record at all or one without a colour; both count as not reached.
  EXPECT_TRUE(!b->m_pStyle || b->m_pStyle->m_info.m_dwColor == kStyleNoColor);
}

// With cells of 8 x 16, "x" fills the line from 0 to 16. The quote adds 4 above, so "aa" starts at
// y 20, and at x 48 for the indent; it is 16 wide and ends at 36. Adding 2 below puts "bb" at y
// 38, back at x 0.
TEST_F(TextElements, BlockquoteIndentsAndSpacesItsBlock) {
  build.open(TAG_SPAN, "", "x");
  build.close(TAG_SPAN);
  _TagBeh* q = build.open(TAG_BLOCKQUOTE, "", "aa");
  _Tag* end = build.close(TAG_BLOCKQUOTE, "bb");
  doc.layoutPage(640);
  EXPECT_EQ(q->getIndent(), 48);
  EXPECT_EQ(q->getParaBefore(), 0);  // the inherited operation
  // The type the call goes through decides the result: 4 here, 0 through _TagBeh on the line
  // above.
  EXPECT_EQ(static_cast<const _TagBLOCKQUOTE*>(q)->getParaBefore(), 4);
  EXPECT_EQ(static_cast<const _TagBLOCKQUOTE*>(q)->getParaAfter(), 2);
  EXPECT_EQ(piecesOf(q), (std::vector<Box>{{48, 20, 64, 36}}));
  // The text after the end tag belongs to the closing node, which carries the line break and, in
  // m_nCloseID, the element it closes.
  EXPECT_EQ(end->m_fBreak, 1);
  EXPECT_EQ(end->getBeh()->m_nCloseID, TAG_BLOCKQUOTE);
  EXPECT_EQ(piecesOf(end->getBeh()), (std::vector<Box>{{0, 38, 16, 54}}));
}

// The ten letters after the quote need 10 * 8 = 80. An indent still in force would make that 128,
// so 80 shows that the end tag took the 48 back.
TEST_F(TextElements, BlockquoteWidthPassGivesTheIndentBackAtItsEnd) {
  build.open(TAG_BLOCKQUOTE, "", "aa");
  build.close(TAG_BLOCKQUOTE, "bbbbbbbbbb");
  _GetWidthStatus w;
  doc.root.getBeh()->computeWidthOfTree(&w);
  EXPECT_EQ(w.m_lMinWidth, 80);
  EXPECT_EQ(w.m_lIndent, 0);
  EXPECT_EQ(w.m_quoteStack.m_pFirst, nullptr);
  _GetWidthStatus inside;
  TestDocument d;
  TreeBuilder b(&d, &d.root);
  b.open(TAG_BLOCKQUOTE, "", "aa");
  d.root.getBeh()->computeWidthOfTree(&inside);
  // With the quote left open the widest piece is the indent plus "aa": 48 + 16 = 64.
  EXPECT_EQ(inside.m_lMinWidth, 64);
}

// Three parts: the background flags read from the attributes, the merge of a second BODY into the
// first, and character references in the script attributes.
TEST_F(TextElements, BodyAttributesAndASecondBody) {
  struct Case {
    const char* attr;
    int flags;
  } flags[] = {
      {"background=a.png bgproperties=fixed", 3},
      {"bgproperties=FIXED background=a.png", 3},
      {"bgproperties=fixed background=a.png background=b.png", 2},
      {"bgproperties=scroll", 0},
  };
  // The order of background and bgproperties makes no difference: both orders give 3. A repeated
  // background gives 2, and bgproperties=scroll alone gives 0.
  for (const Case& c : flags) {
    _Tag node;
    node.m_strAttr = String(c.attr);
    _TagBODY body(&node, &doc);
    EXPECT_EQ(body.m_nBackFlags, c.flags) << c.attr;
  }
  _Tag first, second;
  first.m_strAttr = String("text=#0000ff leftmargin=0");
  second.m_strAttr = String("bgcolor=#00ff00 leftmargin=12 text=#ff0000 onload=go()");
  _TagBODY a(&first, &doc), b(&second, &doc);
  // Merging fills only what the first BODY left unset: the background colour, the margin and
  // onload come from the second.
  a.mergeAttribute(&b);
  EXPECT_EQ(a.m_nBgColor, 0x00FF00);
  // This is the blue of the first BODY, #0000ff with red in the lowest byte; the second one's red
  // would read 0x0000FF.
  EXPECT_EQ(a.m_nTextColor, 0xFF0000);
  EXPECT_EQ(a.m_nMarginWidth, 12);  // an explicit 0 counts as unset
  EXPECT_EQ(a.m_nMarginHeight, 0);
  EXPECT_STREQ(a.m_strOnLoad.data(), "go()");
  _Tag scripted;
  // The references stand for the same quotation marks that enclose the values, so they must be
  // resolved after the end of the value is found, or the script would be cut short.
  scripted.m_strAttr = String("onload=\"go(&quot;in&quot;)\" onunload='go(&#39;out&#39;)'");
  _TagBODY c(&scripted, &doc);
  EXPECT_STREQ(c.m_strOnLoad.data(), "go(\"in\")");
  EXPECT_STREQ(c.m_strOnUnload.data(), "go('out')");
}

TEST_F(TextElements, BodyTilingAndFixedPicture) {
  // A 16 x 16 picture, red, made as the decoders make theirs.
  std::vector<unsigned char> data(54 + 16 * 48, 0);
  // Only the first 30 of the 54 header bytes are listed; the rest stay 0 from the vector. The file
  // size 0x0336 is 822 = 54 + 16 * 48, and a row of 16 * 3 = 48 bytes needs no padding because it
  // divides by 4.
  const unsigned char header[] = {'B', 'M', 0x36, 0x03, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 16, 0, 0, 0,
                                  16, 0, 0, 0, 1, 0, 24, 0};
  std::copy(std::begin(header), std::end(header), data.begin());
  // BMP stores a pixel as blue, green, red, so the third byte of each is the red one.
  for (size_t i = 54; i + 2 < data.size(); i += 3) data[i + 2] = 0xFF;
  _Image image;
  ASSERT_EQ(image.createByBMP(data.data(), static_cast<long>(data.size())), 1);
  _ImageRes res;
  res.m_pImage = &image;
  struct Case {
    const char* attr;
    long offset;
    zelRect rect;
    int redAt[2];
    int whiteAt[2];
  } cases[] = {
      // Scrolled page: a fixed picture starts at (0, 0) whatever the offsets.
      {"background=a.png bgproperties=fixed", -40, zelRect(40, 40, 99, 99), {0, 0}, {70, 70}},
      // Not fixed: tiles on the page grid, moved by the offsets.
      {"background=a.png", -8, zelRect(8, 8, 40, 40), {8, 8}, {41, 41}},
  };
  // For the tiled case an offset of -8 puts tile edges at -8, 8, 24 and 40. The tile from 40 on
  // would cover (41, 41), so white there shows that painting stops at the rectangle's edge. In the
  // fixed case (70, 70) stays white although it lies inside the rectangle.
  for (const Case& c : cases) {
    _Tag node;
    node.m_strAttr = String(c.attr);
    _TagBODY body(&node, &doc);
    PaintPort* port = zelPaintPort_Create(100, 100);
    zelPaintPort_FillBackground(port, 0xFFFFFF);
    _DrawInfor info;
    info.m_hPaintPort = port;
    info.m_lOffsetX = info.m_lOffsetY = c.offset;
    EXPECT_EQ(body.drawBackImage(&info, c.rect, &res), 1);
    // The mask drops the top byte, which is not part of the colour.
    EXPECT_EQ(zelPaintPort_GetPixel(port, c.redAt[0], c.redAt[1]) & 0xFFFFFF, 0x0000FF) << c.attr;
    EXPECT_EQ(zelPaintPort_GetPixel(port, c.whiteAt[0], c.whiteAt[1]) & 0xFFFFFF, 0xFFFFFF) << c.attr;
    zelPaintPort_Destroy(port);
  }
  image.m_lHeight = 0;  // valid but without area: nothing, no division by 0
  _Tag node;
  _TagBODY body(&node, &doc);
  _DrawInfor info;
  EXPECT_EQ(body.drawBackImage(&info, zelRect(0, 0, 9, 9), &res), 0);
  // Puts the real height back so that remove() gets the picture as it was created.
  image.m_lHeight = 16;
  image.remove();
}

}  // namespace
