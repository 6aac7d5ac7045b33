// Style sheets into rules of the chain, and rules onto elements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ElementStandIn.h"
#include "layout/font/HTMLFont.h"
#include "webbase/markup/TagNames.h"

namespace {

// kind/tag id/class or id text/sub-selectors/link type
std::string describe(const _Style* rule) {
  // Turns a rule into one comparable line, for example "4/61/note/0/0" for P.note. The class text
  // wins over the id text, and "-" stands for a rule that has neither.
  const _StyleInfo& r = rule->m_info;
  const String& text = r.m_strClass.isEmpty() ? r.m_strID : r.m_strClass;
  const std::string name = text.isEmpty() ? "-" : std::string(text.data(), text.length());
  return std::to_string(r.m_nPriority) + "/" + std::to_string(r.m_nTagID) + "/" + name + "/" +
         std::to_string(r.m_nSubSelectors) + "/" + std::to_string(r.m_nLinkType);
}

std::vector<std::string> rules(const _StyleChain& chain) {
  std::vector<std::string> out;
  // The head of the chain is a placeholder without a rule, so the walk starts behind it and runs
  // until the null link.
  for (const _Style* r = chain.getHead()->m_pNext; r; r = r->m_pNext) out.push_back(describe(r));
  return out;
}

struct SheetCase {
  const char* sheet;
  // The expected lines in chain order, which is the order of the selectors in the sheet. An empty
  // list means that nothing in the sheet gives a rule.
  std::vector<std::string> rules;
};

// Prints the sheet text itself, since that is what identifies a failing case.
void PrintTo(const SheetCase& c, std::ostream* os) { *os << "'" << c.sheet << "'"; }

class Sheets : public ::testing::TestWithParam<SheetCase> {};

TEST_P(Sheets, GiveRules) {
  DocumentStandIn doc;
  doc.read(GetParam().sheet);
  EXPECT_EQ(rules(doc.chain), GetParam().rules);
  // The chain's own count has to agree with the walk, so it must leave out the placeholder.
  EXPECT_EQ(doc.chain.count(), static_cast<int>(GetParam().rules.size()));
}

using V = std::vector<std::string>;
// Priority is 1 for a tag, 2 for a link state, 4 for a class and 8 for an id; tag id 10 marks a
// selector without a tag. A state counts only on A or on a selector without a tag, so P:hover
// becomes a plain P rule. A.nav:visited gets 2, not 4. Unknown tags and descendant selectors drop
// out of their group without harming the other members. An empty block gives no rule, while a
// block left open at the end of the sheet still does.
INSTANTIATE_TEST_SUITE_P(
    Rows, Sheets,
    ::testing::Values(
        SheetCase{"P {color:red}", V{"1/61/-/0/0"}}, SheetCase{"P.note {color:red}", V{"4/61/note/0/0"}},
        SheetCase{".note {color:red}", V{"4/10/note/0/0"}}, SheetCase{"#top {color:red}", V{"8/10/top/0/0"}},
        SheetCase{"DIV#top {color:red}", V{"8/63/top/0/0"}}, SheetCase{"A:link {color:red}", V{"2/16/-/0/1"}},
        SheetCase{"A:hover {color:red}", V{"2/16/-/0/4"}},
        SheetCase{"A.nav:visited {color:red}", V{"2/16/nav/0/2"}},
        SheetCase{".a.b {color:red}", V{"4/10/a.b/1/0"}}, SheetCase{"DIV.a.b {color:red}", V{"4/63/a.b/1/0"}},
        SheetCase{"P.x#y {color:red}", V{"4/61/x#y/1/0"}}, SheetCase{"P:hover {color:red}", V{"1/61/-/0/0"}},
        SheetCase{"A:focus {color:red}", V{"1/16/-/0/0"}},
        SheetCase{"P.x:hover {color:red}", V{"4/61/x/0/0"}},
        SheetCase{".x:hover {color:red}", V{"2/10/x/0/4"}},
        SheetCase{"H1, H2 { color: red } P { color: blue }", V{"1/46/-/0/0", "1/47/-/0/0", "1/61/-/0/0"}},
        SheetCase{"A:hover, P {color:red}", V{"2/16/-/0/4", "1/61/-/0/0"}},
        SheetCase{".x, P.y, #z {color:red}", V{"4/10/x/0/0", "4/61/y/0/0", "8/10/z/0/0"}},
        SheetCase{"@import url(x.css); P { color: red }", V{"1/61/-/0/0"}},
        SheetCase{"<!-- P { color: red } -->", V{"1/61/-/0/0"}},
        SheetCase{"/* c */ P /* d */ { color: red }", V{"1/61/-/0/0"}},
        SheetCase{"{ color: blue } P { color: red }", V{"1/61/-/0/0"}},
        SheetCase{"P {color:red", V{"1/61/-/0/0"}},
        SheetCase{"P { } P {} P {\n} I {color:red}", V{"1/28/-/0/0"}},
        SheetCase{"XYZ { font: bold } P { color: red }", V{"1/61/-/0/0"}},
        SheetCase{"XYZ.x, P { color: red } XYZ,B{color:red}", V{"1/61/-/0/0", "1/29/-/0/0"}},
        SheetCase{"H1, XYZ, H2 { color: red }", V{"1/46/-/0/0", "1/47/-/0/0"}},
        SheetCase{"DIV P { color: red } B { color: red }", V{"1/29/-/0/0"}},
        SheetCase{". { color: red } # { color: red }", V{}}, SheetCase{"P", V{}}, SheetCase{"", V{}}));

// The second P rule fills the open weight of the first but cannot change its red. It also stays in
// the chain with its own blue, so four rules give a count of four.
TEST(Sheets, EqualRulesAreMergedAndBothKept) {
  DocumentStandIn doc;
  doc.read("P { color: red } p { color: blue; font-weight: bold } .X { color: red } .x { display: none }");
  const _Style* first = doc.chain.getHead()->m_pNext;
  const _Style* second = first->m_pNext;
  ASSERT_EQ(doc.chain.count(), 4);
  EXPECT_EQ(first->m_info.m_dwColor, 0x0000FFu);
  EXPECT_EQ(first->m_info.m_nFontWeight, 3);
  EXPECT_EQ(second->m_info.m_dwColor, 0xFF0000u);
  // Class texts compare ignoring case for the merge.
  EXPECT_EQ(second->m_pNext->m_info.m_nDisplay, 8);
}

// The third P rule gives its weight to the first and leaves the second without it. Were the merge
// to go on past the first equal rule, the second would turn bold as well.
TEST(Sheets, OnlyTheFirstEqualRuleTakesTheMerge) {
  DocumentStandIn doc;
  doc.read(
      "P { color: red } P { display: none } P { font-weight: bold } A:link {color:red} A:hover "
      "{display:none}");
  const _Style* first = doc.chain.getHead()->m_pNext;
  const _Style* second = first->m_pNext;
  EXPECT_EQ(first->m_info.m_nDisplay, 8);
  EXPECT_EQ(first->m_info.m_nFontWeight, 3);
  // The second rule keeps just its own display; neither the red before it nor the weight after it
  // has reached it.
  EXPECT_EQ(second->m_info.m_nFontWeight, 0);
  EXPECT_EQ(second->m_info.m_dwColor, kStyleNoColor);
  // Different link states are different selectors.
  EXPECT_EQ(second->m_pNext->m_pNext->m_info.m_nDisplay, 0);
}

TEST(Sheets, MergeFoldsCaseAsTextComparisonsDo) {
  DocumentStandIn doc;
  // The byte after a double-byte lead byte is never folded.
  doc.read(
      ".\x81\x41 { color: red } .\x81\x61 { display: none } .x\x41 { color: red } .X\x61 { display: none }");
  // The first pair differs only in the byte after the lead byte, 0x41 against 0x61. As that byte
  // is not folded, the texts are unequal and the first rule's display stays 0. The second pair,
  // "xA" and "Xa", is plain text and folds to the same, so the third rule takes display 8.
  const _Style* lead = doc.chain.getHead()->m_pNext;
  ASSERT_EQ(doc.chain.count(), 4);
  EXPECT_EQ(lead->m_info.m_nDisplay, 0);
  EXPECT_EQ(lead->m_pNext->m_pNext->m_info.m_nDisplay, 8);
}

// The whole compound text is compared, ignoring case. .a.b therefore takes the display of .A.B,
// while .a is a different selector and keeps its own block value of 1.
TEST(Sheets, CompoundSelectorsMergeWithTheirEquals) {
  DocumentStandIn doc;
  doc.read(".a.b { color: red } .A.B { display: none } .a { display: block }");
  const _Style* compound = doc.chain.getHead()->m_pNext;
  EXPECT_EQ(compound->m_info.m_nDisplay, 8);
  EXPECT_EQ(compound->m_pNext->m_pNext->m_info.m_nDisplay, 1);
}

// Two rules with two url texts each make four reports, and they come rule by rule: both for H1,
// then both for .x. The P rule has no url and adds none.
TEST(Sheets, GroupsShareDeclarationsAndImages) {
  DocumentStandIn doc;
  doc.read("H1, .x { background: url(bg.gif); list-style-image: url(dot.gif) } P { color: red }");
  ASSERT_EQ(doc.chain.count(), 3);
  const _Style* h1 = doc.chain.getHead()->m_pNext;
  EXPECT_TRUE(h1->m_pNext->m_info.m_strBackgroundImage.equals(String("bg.gif")));
  // Each url text of each rule is handed over once, with the sheet's base.
  ASSERT_EQ(doc.images.size(), 4u);
  EXPECT_EQ(doc.images[0].rule, h1);
  EXPECT_EQ(doc.images[1].rule, h1);
  EXPECT_EQ(doc.images[2].rule, h1->m_pNext);
  EXPECT_EQ(doc.images[0].base, "http://box/page.htm");
}

// H1 and .x must each have the complete declarations although two later members of their group are
// thrown away.
TEST(Sheets, EveryValidMemberKeepsTheGroupsDeclarations) {
  DocumentStandIn doc;
  // The last members are dropped; the next group starts from nothing.
  doc.read("H1, .x, P B, XYZ { color: red; display: none } H2 { font-weight: bold }");
  ASSERT_EQ(doc.chain.count(), 3);
  const _Style* h1 = doc.chain.getHead()->m_pNext;
  const _Style* x = h1->m_pNext;
  for (const _Style* rule : {h1, x}) {
    EXPECT_EQ(rule->m_info.m_dwColor, 0x0000FFu);
    EXPECT_EQ(rule->m_info.m_nDisplay, 8);
  }
  EXPECT_TRUE(x->m_info.m_strClass.equals(String("x")));
  // H2 shows no trace of the group before it. Left-over declarations would appear here as red or
  // as display 8.
  EXPECT_EQ(x->m_pNext->m_info.m_dwColor, kStyleNoColor);
  EXPECT_EQ(x->m_pNext->m_info.m_nDisplay, 0);
  EXPECT_EQ(x->m_pNext->m_info.m_nFontWeight, 3);
}

// The merge of equal rules reaches across sheets: the P rule of the second sheet adds its display
// to the one from the first, and is still appended as a rule of its own.
TEST(Sheets, LaterSheetsAppend) {
  DocumentStandIn doc;
  doc.read("P { color: red }");
  doc.read("P { color: blue; display: none }");
  ASSERT_EQ(doc.chain.count(), 2);
  EXPECT_EQ(doc.chain.getHead()->m_pNext->m_info.m_nDisplay, 8);
  // With two rules the tail's back link must lead to the first, so appending has to maintain both
  // directions.
  EXPECT_EQ(doc.chain.getTail()->m_pPrev, doc.chain.getHead()->m_pNext);
}

// Rules onto elements.
struct MatchCase {
  const char* sheet;
  int tag;
  const char* attributes;
  // The colour the element ends with, or kNone when no rule gives it one.
  uint32_t color;
};

// Writes the tag by name, so a failing case reads like the markup it stands for.
void PrintTo(const MatchCase& c, std::ostream* os) {
  *os << "'" << c.sheet << "' on " << tagID2Name(c.tag) << " '" << c.attributes << "'";
}

class Matching : public ::testing::TestWithParam<MatchCase> {};

TEST_P(Matching, Color) {
  DocumentStandIn doc;
  doc.read(GetParam().sheet);
  ElementStandIn e(&doc, GetParam().tag, GetParam().attributes);
  // An element that nothing applies to has no style record at all, so the null pointer is tested
  // first and counted as no colour.
  EXPECT_EQ(e.style ? e.style->m_info.m_dwColor : kStyleNoColor, GetParam().color);
}

constexpr uint32_t kRed = 0x0000FF, kBlue = 0xFF0000, kNone = kStyleNoColor;

// A rule with the element's tag beats one without, whatever their order. Among equal rules with a
// tag the first is taken; among those without a tag it is the last, so .note blue followed by
// .note red gives red. Class names match ignoring case, ids only exactly. The class attribute is
// compared as one text, so "a b" matches neither .a nor .b, and a compound .a.b matches no element
// here. A link state rule colours nothing by itself.
INSTANTIATE_TEST_SUITE_P(
    Rows, Matching,
    ::testing::Values(
        MatchCase{"P {color:red}", TAG_P, "", kRed}, MatchCase{"P {color:red}", TAG_DIV, "", kNone},
        MatchCase{".note {color:red}", TAG_DIV, "class=note", kRed},
        MatchCase{".note {color:red}", TAG_DIV, "class=NOTE", kRed},
        MatchCase{"P.note {color:red}", TAG_P, "class=note", kRed},
        MatchCase{"P.note {color:red}", TAG_DIV, "class=note", kNone},
        MatchCase{".note {color:blue} P.note {color:red}", TAG_P, "class=note", kRed},
        MatchCase{".note {color:blue} .note {color:red; display:none}", TAG_P, "class=note", kRed},
        MatchCase{"P.note {color:red} P.note {color:blue}", TAG_P, "class=note", kRed},
        MatchCase{".a {color:red} .b {color:red}", TAG_P, "class=\"a b\"", kNone},
        MatchCase{".a.b {color:red}", TAG_P, "class=a.b", kNone},
        MatchCase{"#top {color:red}", TAG_P, "id=top", kRed},
        MatchCase{"#Top {color:red}", TAG_P, "id=top", kNone},
        MatchCase{"P#top {color:red}", TAG_DIV, "id=top", kNone},
        MatchCase{"A:hover {color:red}", TAG_A, "", kNone},
        MatchCase{"A:hover, P {color:red}", TAG_P, "", kRed},
        MatchCase{"P:hover {color:red}", TAG_P, "", kRed},
        MatchCase{".x:hover {color:red}", TAG_P, "class=x", kNone},
        MatchCase{".x:hover {color:red}", TAG_A, "class=x", kNone},
        MatchCase{"P {color:blue}", TAG_P, "style=\"color: red\"", kBlue},
        MatchCase{"", TAG_P, "style=\"color: red\"", kRed}, MatchCase{"", TAG_P, "class=x id=y", kNone}));

TEST(Matching, LinkStatesOfAnchors) {
  DocumentStandIn doc;
  // The chain order matters below: A:hover, A.nav:hover, A#x:hover, A:link. The checks count links
  // from the first of them.
  doc.read("A:hover {color:red} A.nav:hover {color:blue} A#x:hover {color:green} A:link {color:yellow}");
  ElementStandIn plain(&doc, TAG_A, "");
  ElementStandIn nav(&doc, TAG_A, "class=NAV");
  ElementStandIn first(&doc, TAG_A, "id=x");
  ElementStandIn second(&doc, TAG_A, "id=x");
  _Style* hover = doc.chain.getHead()->m_pNext;
  // State 4 is hover, 1 is link and 2 is visited. An anchor takes the rule for its class or id if
  // there is one, otherwise the rule for the bare tag; NAV finds .nav because classes ignore case.
  EXPECT_EQ(plain.rule(kSelectorLink, 4), hover);
  EXPECT_EQ(nav.rule(kSelectorLink, 4), hover->m_pNext);
  // This lookup has to come before the one for the second anchor, because it uses up the id rule.
  EXPECT_EQ(first.rule(kSelectorLink, 4), hover->m_pNext->m_pNext);
  // An id rule is handed out once per document; later anchors get A:hover.
  EXPECT_EQ(second.rule(kSelectorLink, 4), hover);
  EXPECT_EQ(plain.rule(kSelectorLink, 1), hover->m_pNext->m_pNext->m_pNext);
  // The sheet has no visited rule, and the lookup answers null instead of offering one for another
  // state.
  EXPECT_EQ(plain.rule(kSelectorLink, 2), nullptr);
  // Link states never style an anchor by themselves.
  EXPECT_FALSE(plain.style);
}

TEST(Matching, IdFallbackIsTheLastRuleWithoutTag) {
  DocumentStandIn doc;
  doc.read("#x {color:red} #x {display:none}");
  ElementStandIn p(&doc, TAG_P, "");
  // The id is set only after construction. Given as an attribute, it would already have been
  // looked up while the element was being styled, and the rule could have been marked before this
  // test asks.
  p.id = String("x");
  _Style* got = p.rule(kSelectorID);
  EXPECT_EQ(got, doc.chain.getTail());
  EXPECT_EQ(got->m_fMatched, 1);
}

// Both ways of having no rules must be harmless: no document at all, and a chain that holds
// nothing but its placeholder. Neither gives the element a record.
TEST(Matching, NoDocumentOrOnlyThePlaceholder) {
  ElementStandIn orphan(nullptr, TAG_P, "id=x class=y");
  EXPECT_FALSE(orphan.style);
  DocumentStandIn empty;
  ElementStandIn p(&empty, TAG_P, "id=x class=y");
  EXPECT_FALSE(p.style);
  EXPECT_EQ(p.rule(3), nullptr);
}

TEST(Matching, InheritLookupByName) {
  DocumentStandIn doc;
  doc.read(".nav {color:red} A.nav {color:blue} A#Home {color:red}");
  _Style* anchorRule = doc.chain.getHead()->m_pNext->m_pNext;
  EXPECT_EQ(_StyleResolver::getInheritCSSstyle(doc.chain.getHead(), TAG_A, String("NAV")), anchorRule);
  EXPECT_EQ(_StyleResolver::getInheritCSSstyle(doc.chain.getHead(), TAG_A, String("home")),
            anchorRule->m_pNext);
  EXPECT_EQ(_StyleResolver::getInheritCSSstyle(doc.chain.getHead(), TAG_P, String("nav")), nullptr);
  EXPECT_EQ(_StyleResolver::getInheritCSSstyle(nullptr, TAG_A, String("nav")), nullptr);
}

TEST(Matching, ZIndexAndImagesReachTheDocument) {
  DocumentStandIn doc;
  doc.read("P { z-index: 2 }");
  ElementStandIn bare(&doc, TAG_P, "");
  // Also without attributes: the tag rule's z-index is a layer to paint.
  EXPECT_EQ(doc.zindex, (std::vector<long>{0, 2}));
  // The second paragraph matches the same tag rule, so z-index 2 arrives again, and the list must
  // not grow. Its inline urls are reported as those of a sheet are.
  ElementStandIn styled(&doc, TAG_P, "style=\"list-style-image: url(l.gif); background-image: url(b.gif)\"");
  EXPECT_EQ(doc.zindex, (std::vector<long>{0, 2}));  // each value once
  ASSERT_EQ(doc.images.size(), 2u);
  EXPECT_EQ(doc.images[0].base, "http://box/page.htm");
}

// Level n uses entry n - 1 in both tables, so level 3 is 8 wide and 16 high.
const long kBrowserWidths[12] = {6, 7, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26};
const long kBrowserHeights[12] = {12, 14, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52};

TEST(FontLevels, BrowserHeights) {
  // A missing table is refused with 0. The level lookups below depend on the successful call that
  // follows.
  EXPECT_EQ(HTMLFontInitFontSize(nullptr, kBrowserHeights), 0);
  ASSERT_EQ(HTMLFontInitFontSize(kBrowserWidths, kBrowserHeights), 1);
  // The level is the highest one whose height does not exceed the pixels: 17 gives 3, since level
  // 4 needs 20, and 51 gives 11, since level 12 needs 52. Above the table it stays at 12, and zero
  // or a negative size falls back to level 3.
  const struct {
    long pixels;
    int level;
  } rows[] = {{-4, 3}, {0, 3},  {12, 1},  {13, 1},  {14, 2}, {16, 3},
              {17, 3}, {20, 4}, {51, 11}, {52, 12}, {60, 12}};
  for (const auto& r : rows) EXPECT_EQ(getFontLevel(r.pixels), r.level) << r.pixels;

  _HTMLFont font;
  font.m_nFlags = kFontBold;
  // The table width for level 3 is 8, and bold adds one pixel.
  EXPECT_EQ(font.getWidth(3), 9);
  font.m_nFlags |= kFontSubscript;
  // Subscript halves the width in whole pixels, giving 4.
  EXPECT_EQ(font.getWidth(3), 4);
  font.m_nLevel = 12;
  // The font's own level wins over the argument: level 12 gives 52, not the 16 of level 3.
  EXPECT_EQ(font.getHeight(3), 52);
  // With neither a level of its own nor a usable argument, the height is that of level 3.
  EXPECT_EQ(_HTMLFont().getHeight(0), 16);
}

TEST(FontLevels, StyleAppliedToTheFont) {
  // The tables are set here as well, so the test does not depend on another one having run before
  // it.
  ASSERT_EQ(HTMLFontInitFontSize(kBrowserWidths, kBrowserHeights), 1);
  DocumentStandIn doc;
  doc.read("P { font-size: 16px; font-weight: bold } .big { font-size: 60px; font-style: italic }");
  ElementStandIn p(&doc, TAG_P, "");
  _HTMLFont font;
  // Underline is set beforehand and no rule mentions it, so its survival shows that applying a
  // style does not reset the flags.
  font.m_nFlags = kFontUnderline;
  _StyleResolver::applyToFont(p.style.get(), font);
  // 16px is exactly the height of level 3.
  EXPECT_EQ(font.m_nLevel, 3);
  EXPECT_EQ(font.m_nFlags, kFontUnderline | kFontBold);
  ElementStandIn big(&doc, TAG_DIV, "class=big");
  _StyleResolver::applyToFont(big.style.get(), font);
  // 60px is above the largest height, 52, so the last level is taken.
  EXPECT_EQ(font.m_nLevel, 12);
  // Flags are only ever added.
  EXPECT_EQ(font.m_nFlags, kFontUnderline | kFontBold | kFontItalic);

  _Style odd;
  // The size is written straight into the record, past the parser. Neither this value nor the null
  // record below may move the font away from level 12.
  odd.m_info.m_nFontSize = 200;
  _StyleResolver::applyToFont(&odd, font);
  EXPECT_EQ(font.m_nLevel, 12);
  _StyleResolver::applyToFont(nullptr, font);
  EXPECT_EQ(font.m_nLevel, 12);
}

// Spacing is kept in one byte: 300 becomes 300 - 256 = 44. What is left is capped at 127, so 128
// also gives 127. The unset mark 255 is tested apart from the cap and gives -1, meaning no gap was
// set.
TEST(FontLevels, WordSpacingGap) {
  const struct {
    const char* css;
    int gap;
  } rows[] = {{"", -1},
              {"word-spacing: 4px", 4},
              {"word-spacing: 127px", 127},
              {"word-spacing: 128px", 127},
              {"word-spacing: 300px", 44}};
  for (const auto& r : rows) {
    _Style s;
    s.m_info.parseProperty(String(r.css));
    EXPECT_EQ(_StyleResolver::getSpaceWidth(&s), r.gap) << r.css;
  }
  // A missing record answers as an unset one does, so callers need no test of their own.
  EXPECT_EQ(_StyleResolver::getSpaceWidth(nullptr), -1);
}

}  // namespace
