// Moving properties between style records: copy, the priority test of merges,
// what each kind passes, and the cascade it gives on elements.
#include <gtest/gtest.h>

#include "ElementStandIn.h"
#include "layout/css/Style.h"
#include "webbase/markup/TagNames.h"

namespace {

// Builds a free-standing record, linked into no chain, from a priority and a declaration list. An
// empty list leaves the properties at their unset marks, which makes a blank merge target. The
// caller owns the result.
std::unique_ptr<_Style> record(int priority, const char* css) {
  auto s = std::make_unique<_Style>();
  s->m_info.m_nPriority = static_cast<int8_t>(priority);
  s->m_info.parseProperty(String(css));
  return s;
}

// The four padding sides carry different values, 2 to 5, so a side taken from the wrong field
// would show. They follow the padding shorthand because a later declaration replaces what the
// shorthand set.
const char* kEveryMergedField =
    "background-color: red; background-repeat: no-repeat; background-attachment: fixed;"
    "background-position: right; border-color: red; border-top-color: red; border-bottom-color: red;"
    "border-left-color: red; border-right-color: red; float: left; padding: 1px; padding-left: 2px;"
    "padding-right: 3px; padding-top: 4px; padding-bottom: 5px; border-width: 1px;"
    "vertical-align:top; position: absolute; left: 1px; right: 2px; top: 3px; bottom: 4px;"
    "width: 5px; height: 6px; visibility: hidden; display: block; text-align:center; color: red;"
    "font-size: 16px; font-style: italic; font-weight: bold; font-variant: small-caps;"
    "font-family: serif; text-transform: uppercase; word-spacing: 4px; list-style-type: disc;"
    "list-style-position: inside; text-decoration: underline; direction: rtl";

// kMergeRule and kMergeEnclose fill only when the target's priority is strictly below the
// source's: 1 takes from 4, but 4 does not take from 4. kMergeSheet ignores the order, so 8 takes
// even from 1.
TEST(Merge, PriorityDecidesWhetherAnythingIsFilled) {
  const struct {
    int target;
    int source;
    int kind;
    bool fills;
  } rows[] = {{8, 4, kMergeRule, false},    {1, 4, kMergeRule, true},  {4, 4, kMergeRule, false},
              {4, 4, kMergeSheet, true},    {8, 1, kMergeSheet, true}, {0, 1, kMergeEnclose, true},
              {16, 4, kMergeEnclose, false}};
  for (const auto& r : rows) {
    auto target = record(r.target, "");
    auto source = record(r.source, kEveryMergedField);
    target->SelectwriteStyle(source.get(), r.kind);
    const _StyleInfo& t = target->m_info;
    // Colours hold red in the lowest byte, so red is 0x0000FF and blue is 0xFF0000.
    const uint32_t color = r.fills ? 0x0000FF : kStyleNoColor;
    SCOPED_TRACE(testing::Message() << r.target << " <- " << r.source << " kind " << r.kind);
    EXPECT_EQ(t.m_dwColor, color);
    EXPECT_EQ(t.m_dwBackgroundColor, color);
    EXPECT_EQ(t.m_dwBorderRightColor, color);
    EXPECT_EQ(t.m_nPaddingBottom, r.fills ? 5 : kStyleUnset16);
    EXPECT_EQ(t.m_nBorderWidth, r.fills ? 1 : kStyleUnset16);
    EXPECT_EQ(t.m_nFontWeight, r.fills ? 3 : 0);
    // The unset mark depends on the field: 255 for word spacing, 0 for weight, display and
    // direction, and kStyleUnset16 for paddings and border width. A merge has to test each field
    // against its own mark.
    EXPECT_EQ(t.m_nWordSpacing, r.fills ? 4 : 255);
    EXPECT_EQ(t.m_nDisplay, r.fills ? 1 : 0);
    EXPECT_EQ(t.m_nDirection, r.fills ? 9 : 0);
    // The record keeps the priority it was built with.
    EXPECT_EQ(t.m_nPriority, r.target);
    // Enclosing elements never place or size the inner box.
    const bool placed = r.fills && r.kind != kMergeEnclose;
    EXPECT_EQ(t.m_nPosition, placed ? 2 : 0);
    EXPECT_EQ(t.m_lHeight, placed ? 6 : kStyleUnset32);
    EXPECT_EQ(t.m_nHeightUnit, placed ? kUnitPixel : kUnitAuto);
  }
}

// The target has priority 1 and the merge is of the sheet kind, so priority does not stop it. What
// protects colour and width is only that they are already set.
TEST(Merge, SetFieldsAreNeverOverwritten) {
  auto target = record(1, "color: blue; width: 50%");
  auto source = record(8,
                       "color: red; width: 7px; margin: 3px; z-index: 4; overflow: hidden;"
                       "background-image: url(a.gif)");
  // Declarations never set the selector text, so it is put in by hand to show that a merge leaves
  // it behind.
  source->m_info.m_strClass = String("c");
  target->SelectwriteStyle(source.get(), kMergeSheet);
  EXPECT_EQ(target->m_info.m_dwColor, 0xFF0000u);
  // Value and unit stay together: the source's 7px may replace neither the 50 nor the percent
  // sign.
  EXPECT_EQ(target->m_info.m_lWidth, 50);
  EXPECT_EQ(target->m_info.m_nWidthUnit, kUnitPercent);
  // Margins, z-index, overflow, url texts and the selector are never merged.
  EXPECT_EQ(target->m_info.m_nMarginTop, kStyleUnset16);
  EXPECT_EQ(target->m_info.m_nZIndex, 0);
  EXPECT_EQ(target->m_info.m_nOverflow, 0);
  EXPECT_TRUE(target->m_info.m_strBackgroundImage.isEmpty());
  EXPECT_TRUE(target->m_info.m_strClass.isEmpty());
  // The source is left as it was.
  EXPECT_EQ(source->m_info.m_lWidth, 7);
  EXPECT_EQ(source->m_info.m_dwColor, 0x0000FFu);
}

TEST(Merge, InheritedOffsetTakesWhateverTheRuleHolds) {
  // Inherit is held in the unit, so these lengths count as open although they were declared. The
  // source gives a width but no left, which covers both outcomes.
  auto target = record(8, "width: inherit; left: inherit");
  auto source = record(1, "width: 30%");
  target->SelectwriteStyle(source.get(), kMergeRule);  // priority fails, inherit still takes
  EXPECT_EQ(target->m_info.m_lWidth, 30);
  EXPECT_EQ(target->m_info.m_nWidthUnit, kUnitPercent);
  // Even an unset length with its auto unit.
  EXPECT_EQ(target->m_info.m_lLeft, kStyleUnset32);
  EXPECT_EQ(target->m_info.m_nLeftUnit, kUnitAuto);
}

// Priority 0 against 4 lets the merge through in both rounds, so the 0 left for ltr comes from the
// direction test alone. 9 is the stored value for rtl.
TEST(Merge, OnlyRightToLeftIsPassedOn) {
  for (const char* dir : {"ltr", "rtl"}) {
    auto target = record(0, "");
    auto source = record(4, (std::string("direction: ") + dir).c_str());
    target->SelectwriteStyle(source.get(), kMergeEnclose);
    EXPECT_EQ(target->m_info.m_nDirection, dir[0] == 'r' ? 9 : 0) << dir;
  }
}

// Unlike a merge, the copy also brings priority, margins, z-index, url texts and the selector.
TEST(Merge, CopyTakesEverythingButTheLinks) {
  auto from = record(4, "margin: 2px; z-index: 3; background-image: url(b.gif)");
  from->m_info.m_strClass = String("note");
  _Style to;
  _Style neighbour;
  // The link and the matched flag get values before the copy, so that an overwrite would be
  // noticed. Taking over the source's link would tie the record into a chain it is not part of.
  to.m_pNext = &neighbour;
  to.m_fMatched = 1;
  to.copyStyle(from.get());
  EXPECT_EQ(to.m_info.m_nPriority, 4);
  EXPECT_EQ(to.m_info.m_nMarginLeft, 2);
  EXPECT_EQ(to.m_info.m_nZIndex, 3);
  EXPECT_TRUE(to.m_info.m_strClass.equals(String("note")));
  EXPECT_TRUE(to.m_info.m_strBackgroundImage.equals(String("b.gif")));
  EXPECT_EQ(to.m_pNext, &neighbour);
  EXPECT_EQ(to.m_fMatched, 1);
}

// The result is 1 only when the stored colour changes, so setting red twice gives 1, then 0. An
// unknown name is no error: it clears the colour, which counts as a change the first time. A null
// text with length 0 is accepted and changes nothing here.
TEST(Merge, SetColorReportsChange) {
  _Style s;
  EXPECT_EQ(s.setColor("red", 3), 1);
  EXPECT_EQ(s.setColor("red", 3), 0);
  EXPECT_EQ(s.m_info.m_dwColor, 0x0000FFu);
  EXPECT_EQ(s.setColor("nocolour", 8), 1);
  EXPECT_EQ(s.m_info.m_dwColor, kStyleNoColor);
  EXPECT_EQ(s.setColor("nocolour", 8), 0);
  EXPECT_EQ(s.setColor(nullptr, 0), 0);
}

// The cascade on elements: which record supplies a property first.
struct CascadeCase {
  const char* sheet;
  const char* attributes;
  // Only a label for the printed case; it takes no part in the check.
  const char* rule;
  // Receives the element's finished record, so each case can look at just the fields it is about.
  std::function<void(const _StyleInfo&)> check;
};

// Found by gtest through the argument's type. Without it a failing case would be shown as raw
// bytes.
void PrintTo(const CascadeCase& c, std::ostream* os) {
  *os << "<p " << c.attributes << "> (" << c.rule << ")";
}

class Cascade : public ::testing::TestWithParam<CascadeCase> {};

TEST_P(Cascade, FirstRecordKeepsItsValue) {
  // The sheet is read before the element is built, because the element's style is examined
  // straight after construction.
  DocumentStandIn doc;
  doc.read(GetParam().sheet);
  ElementStandIn p(&doc, TAG_P, GetParam().attributes);
  ASSERT_TRUE(p.style);
  GetParam().check(p.style->m_info);
}

// The tag rule comes first, then class and id in the order the attributes are written, then the
// inline style. The first record found comes over whole; later ones merge into it and fill only
// open fields.
INSTANTIATE_TEST_SUITE_P(
    Rows, Cascade,
    ::testing::Values(
        CascadeCase{"#x{color:red} .c{font-weight:bold}", "id=x class=c",
                    "a lower rule after a higher adds nothing",
                    [](auto& s) {
                      // The id record of priority 8 is in place when the class rule of priority 4
                      // arrives. 8 is not below 4, so the bold weight is refused.
                      EXPECT_EQ(s.m_dwColor, 0x0000FFu);
                      EXPECT_EQ(s.m_nFontWeight, 0);
                    }},
        CascadeCase{"#x{color:red} .c{font-weight:bold}", "class=c id=x", "the order of attributes counts",
                    [](auto& s) {
                      // Here the class record comes first, and 4 is below 8, so the id rule may
                      // add its colour while the bold weight stays.
                      EXPECT_EQ(s.m_dwColor, 0x0000FFu);
                      EXPECT_EQ(s.m_nFontWeight, 3);
                    }},
        CascadeCase{"#x{color:red} .c{color:blue}", "class=c id=x", "the first to set a property keeps it",
                    [](auto& s) { EXPECT_EQ(s.m_dwColor, 0xFF0000u); }},
        CascadeCase{"P{color:red} .c{margin:5px; z-index:3; overflow:hidden}", "class=c",
                    "margins, z-index and overflow only from the first record",
                    [](auto& s) {
                      // The tag rule was first, so the class rule arrives as a merge, and merges
                      // do not carry these three fields.
                      EXPECT_EQ(s.m_nMarginTop, kStyleUnset16);
                      EXPECT_EQ(s.m_nZIndex, 0);
                      EXPECT_EQ(s.m_nOverflow, 0);
                    }},
        CascadeCase{".c{margin:5px; z-index:3; overflow:hidden}", "class=c", "the first record brings them",
                    [](auto& s) {
                      EXPECT_EQ(s.m_nMarginTop, 5);
                      EXPECT_EQ(s.m_nZIndex, 3);
                      EXPECT_EQ(s.m_nOverflow, 2);
                    }},
        CascadeCase{"P{left:inherit} #x{left:9px}", "id=x style=\"left:4px\"",
                    "inherit takes the next merged rule's value",
                    [](auto& s) {
                      // The id rule replaces the inherit with 9px. After that left is set, so the
                      // inline 4px finds nothing to fill.
                      EXPECT_EQ(s.m_lLeft, 9);
                      EXPECT_EQ(s.m_nLeftUnit, kUnitPixel);
                    }},
        CascadeCase{"P{color:red; color:nonsense} .c{color:blue}", "class=c",
                    "a value that does not parse clears", [](auto& s) { EXPECT_EQ(s.m_dwColor, 0xFF0000u); }},
        CascadeCase{"P{background-color:red; background:url(a.gif)} .c{background-color:blue}", "class=c",
                    "the background shorthand clears the colour",
                    [](auto& s) { EXPECT_EQ(s.m_dwBackgroundColor, 0xFF0000u); }},
        CascadeCase{"P{border-width:5px; border:red} .c{border-width:2px}", "class=c",
                    "the border shorthand clears the width", [](auto& s) { EXPECT_EQ(s.m_nBorderWidth, 2); }},
        CascadeCase{"P{color:red}", "style=\"color:blue; font-weight:bold\"",
                    "the inline style fills what is left", [](auto& s) {
                      // The inline blue loses to the tag rule's red, since the field is already
                      // set; only the weight was still open.
                      EXPECT_EQ(s.m_dwColor, 0x0000FFu);
                      EXPECT_EQ(s.m_nFontWeight, 3);
                    }}));

// Inherit waits for another rule of the same element. Enclosing the paragraph in a div with left
// 9px does not resolve it, so the unit stays kUnitInherit and the value 0.
TEST(Cascade, InheritNeverTakesTheParentsValue) {
  DocumentStandIn doc;
  doc.read("DIV{left:9px; color:red} P{left:inherit}");
  ElementStandIn div(&doc, TAG_DIV, "");
  ElementStandIn p(&doc, TAG_P, "");
  p.enclose(div);
  EXPECT_EQ(p.style->m_info.m_lLeft, 0);
  EXPECT_EQ(p.style->m_info.m_nLeftUnit, kUnitInherit);
  EXPECT_EQ(p.style->m_info.m_dwColor, kStyleNoColor);  // priority 1 into 1
  // No rule matches the span, so it has no priority of its own to hold back the div's. It receives
  // the colour, but not the left offset, because enclosing never passes on placement.
  ElementStandIn span(&doc, TAG_SPAN, "");
  span.enclose(div);
  EXPECT_EQ(span.style->m_info.m_dwColor, 0x0000FFu);
  EXPECT_EQ(span.style->m_info.m_lLeft, kStyleUnset32);
}

}  // namespace
