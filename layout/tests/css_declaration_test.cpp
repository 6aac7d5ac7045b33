// Style attributes and rule blocks into declaration records: the declaration
// loop, every kind of property and the shorthands.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "layout/css/StyleInfo.h"
#include "layout/font/HTMLFont.h"

namespace {

// Parses style text into _StyleInfo records and checks the fields that result. Each row of the big
// table holds a text, the rule it shows and a check; the parameterised test parses the text into a
// new record and hands that to the check. Font sizes depend on a size table outside the record, so
// the fixture loads it before each row. The plain tests at the end cover blank input, the reset
// and the raw values that stand for an unset field.
struct DeclarationCase {
  const char* css;
  const char* rule;  // what the row shows
  // Receives the record after parsing. A check looks just at the fields its row is about, so a
  // change to some other field goes unnoticed unless a row names it.
  std::function<void(const _StyleInfo&)> check;
};

// gtest finds this by argument type, so it has to stay in the same namespace as the struct. A
// failing row is then shown by its text and rule instead of as raw bytes.
void PrintTo(const DeclarationCase& c, std::ostream* os) { *os << "'" << c.css << "' (" << c.rule << ")"; }

// Character widths for the twelve font levels; each height below is twice its width. Levels count
// from 1, so 12px is level 1 and 16px, the third height, is level 3. A size between two heights
// takes the lower one: 50 lies between 48 and 52 and gives level 11.
const long kBrowserWidths[12] = {6, 7, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26};
const long kBrowserHeights[12] = {12, 14, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52};

class Declarations : public ::testing::TestWithParam<DeclarationCase> {
 protected:
  // The size table is shared state, not part of a record. Without this call the font-size and font
  // rows would depend on whatever ran earlier.
  void SetUp() override { HTMLFontInitFontSize(kBrowserWidths, kBrowserHeights); }
};

TEST_P(Declarations, FillTheRecord) {
  _StyleInfo info;
  // The result is 1 for any text that is not blank, even when no field changes, as with an unknown
  // property or a keyword that is not accepted. It says nothing about whether a declaration was
  // valid.
  EXPECT_EQ(info.parseProperty(String(GetParam().css)), 1);
  GetParam().check(info);
  // The selector is never touched by declarations.
  EXPECT_EQ(info.m_nTagID, kStyleNoTag);
  EXPECT_EQ(info.m_nPriority, 0);
}

// Colours keep red in the low byte and blue in the high one, the reverse of the order in CSS text:
// #0000cc is stored as 0xCC0000.
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kBlue = 0xFF0000;

// The rows are independent, as each has its own record, so their order is free. Bare numbers in
// the checks are the stored keyword codes, and 0 means that no keyword was accepted. Several rows
// pin down behaviour that differs from standard CSS, such as '=' for ':' or a percentage font size
// read as pixels; pages that rely on it would change if such a row did.
const std::vector<DeclarationCase> kDeclarationRows = {
    // Names and the loop.
    {"COLOR: red", "property names ignore case", [](auto& s) { EXPECT_EQ(s.m_dwColor, kRed); }},
    {"color = red", "'=' stands for ':'", [](auto& s) { EXPECT_EQ(s.m_dwColor, kRed); }},
    {"color: red !important", "the value is the whole text after the colon",
     [](auto& s) { EXPECT_EQ(s.m_dwColor, kStyleNoColor); }},
    {"color: red; foo: color", "an unknown name is passed one token at a time",
     [](auto& s) { EXPECT_EQ(s.m_dwColor, kStyleNoColor); }},
    {"color: red display: none", "without ';' the next declaration belongs to the value",
     [](auto& s) {
       // The value runs to the ';' or the end, so the colour parser gets "red display: none" as a
       // whole and rejects it. The second declaration is never seen as one.
       EXPECT_EQ(s.m_dwColor, kStyleNoColor);
       EXPECT_EQ(s.m_nDisplay, 0);
     }},
    {"color: blue; color red", "a second declaration without colon stores an empty value",
     [](auto& s) { EXPECT_EQ(s.m_dwColor, kStyleNoColor); }},
    {"color: red; color: blue", "a later declaration overwrites",
     [](auto& s) { EXPECT_EQ(s.m_dwColor, kBlue); }},
    {"x:1; display:none", "an unknown property is skipped", [](auto& s) { EXPECT_EQ(s.m_nDisplay, 8); }},
    {"/* note */ display: none", "a comment before a name is skipped",
     [](auto& s) { EXPECT_EQ(s.m_nDisplay, 8); }},
    {"display: /* x */ none", "a comment inside a value is a blank",
     [](auto& s) { EXPECT_EQ(s.m_nDisplay, 8); }},
    {"text-align:right/*c*/; vertical-align: /*c*/ top", "a comment after or before an alignment",
     [](auto& s) {
       // Codes are numbered per property: 2 is right for text-align and top for vertical-align.
       EXPECT_EQ(s.m_nTextAlign, 2);
       EXPECT_EQ(s.m_nVerticalAlign, 2);
     }},
    {"color: /*c*/ #0000cc /*c*/; border: 1px/**/solid", "comments around and between parts",
     [](auto& s) {
       EXPECT_EQ(s.m_dwColor, 0xCC0000u);
       // The comment between 1px and solid acts as a blank, so the border still gets two parts.
       EXPECT_EQ(s.m_nBorderWidth, 1);
       EXPECT_EQ(s.m_nBorderStyle, 1);
     }},
    {"color: blue; color: /* ; */; display: none", "a value that is only a comment is empty",
     [](auto& s) {
       // The ';' inside the comment does not end the declaration. The empty value still counts as
       // a value and wipes out the earlier blue.
       EXPECT_EQ(s.m_dwColor, kStyleNoColor);
       EXPECT_EQ(s.m_nDisplay, 8);
     }},
    {"color: red /* open; display: none", "an unclosed comment runs to the end",
     [](auto& s) {
       EXPECT_EQ(s.m_dwColor, kRed);
       // The open comment swallows the ';' too, so the second declaration is gone, while the red
       // before it is kept.
       EXPECT_EQ(s.m_nDisplay, 0);
     }},
    {"background-image: url('a/*b*/c.gif'); list-style-image: url(d/*e*/f.gif)",
     "a url keeps what looks like a comment",
     [](auto& s) {
       // Comments must not be cut out of the text before urls are recognised, or both paths would
       // lose their middle part. This holds with and without quotes.
       EXPECT_TRUE(s.m_strBackgroundImage.equals(String("a/*b*/c.gif")));
       EXPECT_TRUE(s.m_strListStyleImage.equals(String("d/*e*/f.gif")));
     }},
    {"color: rgb(255,0,0)", "rgb() reaches the colour parser", [](auto& s) { EXPECT_EQ(s.m_dwColor, kRed); }},
    {"color: #00f", "three hexadecimal digits", [](auto& s) { EXPECT_EQ(s.m_dwColor, kBlue); }},
    // Lengths.
    {"width: 10px; height: 20%", "pixels are unit 3, percent unit 4",
     [](auto& s) {
       EXPECT_EQ(s.m_lWidth, 10);
       // The number and its unit are stored apart, and 20 means nothing until the unit is read
       // with it.
       EXPECT_EQ(s.m_nWidthUnit, kUnitPixel);
       EXPECT_EQ(s.m_lHeight, 20);
       EXPECT_EQ(s.m_nHeightUnit, kUnitPercent);
     }},
    {"top: 5%", "each offset has its own unit",
     [](auto& s) {
       EXPECT_EQ(s.m_lTop, 5);
       EXPECT_EQ(s.m_nTopUnit, kUnitPercent);
       // The width's unit must stay as constructed; a unit shared between the offsets and sizes
       // would turn an unset width into a percentage.
       EXPECT_EQ(s.m_nWidthUnit, kUnitAuto);
     }},
    {"left: inherit", "inherit stores 0 with unit 2",
     [](auto& s) {
       // Inherit writes a real 0, so the unit has to be looked at before the number, or it would
       // pass for an offset of 0.
       EXPECT_EQ(s.m_lLeft, 0);
       EXPECT_EQ(s.m_nLeftUnit, kUnitInherit);
     }},
    {"left: auto", "auto leaves the length unset",
     [](auto& s) {
       // The result equals that of a record in which left was never declared, so the two cannot be
       // told apart later.
       EXPECT_EQ(s.m_lLeft, kStyleUnset32);
       EXPECT_EQ(s.m_nLeftUnit, kUnitAuto);
     }},
    {"width: 3pc", "pc is sixteen pixels", [](auto& s) { EXPECT_EQ(s.m_lWidth, 48); }},
    {"width: 99999999999px", "digit runs saturate instead of wrapping",
     [](auto& s) { EXPECT_EQ(s.m_lWidth, 2147483647); }},
    {"width: 999999999pc", "a pc length saturates too", [](auto& s) { EXPECT_EQ(s.m_lWidth, 2147483647); }},
    {"padding: -10px", "a padding that does not start with a digit is 0",
     [](auto& s) { EXPECT_EQ(s.m_nPadding, 0); }},
    {"padding-left: 1px 2px", "only the first number counts",
     [](auto& s) { EXPECT_EQ(s.m_nPaddingLeft, 1); }},
    {"padding: 40000px", "a 16-bit length is clamped, never wrapped",
     [](auto& s) { EXPECT_EQ(s.m_nPadding, 32767); }},
    {"padding-top: 52258px", "a 16-bit length never reads back as unset",
     [](auto& s) { EXPECT_EQ(s.m_nPaddingTop, 32767); }},
    {"border-width: thick", "border-width keywords", [](auto& s) { EXPECT_EQ(s.m_nBorderWidth, 3); }},
    {"border-width: 4px", "border-width pixels", [](auto& s) { EXPECT_EQ(s.m_nBorderWidth, 4); }},
    {"word-spacing: 300px", "word spacing keeps its low byte",
     [](auto& s) { EXPECT_EQ(s.m_nWordSpacing, 44); }},
    {"word-spacing: 0", "a zero word spacing changes nothing",
     [](auto& s) { EXPECT_EQ(s.m_nWordSpacing, 255); }},
    {"z-index: 7", "z-index", [](auto& s) { EXPECT_EQ(s.m_nZIndex, 7); }},
    {"z-index: -5", "a sign makes z-index -1", [](auto& s) { EXPECT_EQ(s.m_nZIndex, -1); }},
    {"z-index: 5px", "a unit makes z-index -1", [](auto& s) { EXPECT_EQ(s.m_nZIndex, -1); }},
    {"z-index: auto", "auto leaves z-index", [](auto& s) { EXPECT_EQ(s.m_nZIndex, 0); }},
    {"font-size: 16px", "a pixel size becomes a level", [](auto& s) { EXPECT_EQ(s.m_nFontSize, 3); }},
    {"font-size: x-large", "keyword levels", [](auto& s) { EXPECT_EQ(s.m_nFontSize, 6); }},
    {"font-size: 50%", "a percentage is read as pixels", [](auto& s) { EXPECT_EQ(s.m_nFontSize, 11); }},
    // Keywords.
    {"text-align: center ;", "blanks before the ';' are no part of the keyword",
     [](auto& s) { EXPECT_EQ(s.m_nTextAlign, 3); }},
    {"vertical-align : bottom \t", "nor blanks at the end of the text",
     [](auto& s) { EXPECT_EQ(s.m_nVerticalAlign, 1); }},
    {"text-align: cent er", "blanks inside the value stay", [](auto& s) { EXPECT_EQ(s.m_nTextAlign, 0); }},
    {"background: red url(a.gif) repeat-x\ncolor: blue", "without ';' the next line belongs to the value",
     [](auto& s) {
       // The shorthand takes its three parts and the rest of the value is dropped up to the end of
       // the text, which is why the colour stays unset.
       EXPECT_EQ(s.m_nBackgroundRepeat, 2);
       EXPECT_EQ(s.m_dwBackgroundColor, kRed);
       EXPECT_EQ(s.m_dwColor, kStyleNoColor);
     }},
    {"margin: 1px\n 2px; border: 1px\r\n solid #00f", "a line break inside a shorthand is a blank",
     [](auto& s) {
       // With the line break read as a blank these are two margins: top 1, right 2, and the left
       // repeats the right. The border shows the same for a carriage return with a line feed.
       EXPECT_EQ(s.m_nMarginTop, 1);
       EXPECT_EQ(s.m_nMarginRight, 2);
       EXPECT_EQ(s.m_nMarginLeft, 2);
       EXPECT_EQ(s.m_nBorderWidth, 1);
       EXPECT_EQ(s.m_nBorderStyle, 1);
       EXPECT_EQ(s.m_dwBorderColor, kBlue);
     }},
    {"font: italic bold\n 12px serif; list-style: square\n inside;\nbackground: red\n url(bg.gif) repeat-x",
     "every shorthand reads on after a line break",
     [](auto& s) {
       // Each shorthand is broken once between its parts. 12px is the lowest level, 1, and the
       // family code 2 proves that reading went on to the last stage.
       EXPECT_EQ(s.m_nFontStyle, 2);
       EXPECT_EQ(s.m_nFontWeight, 3);
       EXPECT_EQ(s.m_nFontSize, 1);
       EXPECT_EQ(s.m_nFontFamily, 2);
       EXPECT_EQ(s.m_nListStyleType, 5);
       EXPECT_EQ(s.m_nListStylePosition, 12);
       EXPECT_EQ(s.m_dwBackgroundColor, kRed);
       EXPECT_TRUE(s.m_strBackgroundImage.equals(String("bg.gif")));
       EXPECT_EQ(s.m_nBackgroundRepeat, 2);
     }},
    {"list-style: square inside\r\n", "and at a carriage return",
     [](auto& s) { EXPECT_EQ(s.m_nListStylePosition, 12); }},
    {"text-align=center", "alignment looks only for ':'", [](auto& s) { EXPECT_EQ(s.m_nTextAlign, 0); }},
    {"text-align:center;", "text-align", [](auto& s) { EXPECT_EQ(s.m_nTextAlign, 3); }},
    {"text-align: justify", "only left, right and center", [](auto& s) { EXPECT_EQ(s.m_nTextAlign, 0); }},
    {"vertical-align: middle", "vertical-align", [](auto& s) { EXPECT_EQ(s.m_nVerticalAlign, 3); }},
    {"vertical-align:top; color: red", "the loop goes on after an alignment",
     [](auto& s) {
       // An alignment must leave the text at its ';', so that the next declaration is found.
       EXPECT_EQ(s.m_nVerticalAlign, 2);
       EXPECT_EQ(s.m_dwColor, kRed);
     }},
    {"background-image: url(a.gif); color: red", "the loop goes on after a url",
     [](auto& s) {
       // The url must be left behind its closing parenthesis in the same way, or the colour would
       // be missed.
       EXPECT_TRUE(s.m_strBackgroundImage.equals(String("a.gif")));
       EXPECT_EQ(s.m_dwColor, kRed);
     }},
    {"color\n: red", "a line break before the colon is a blank",
     [](auto& s) { EXPECT_EQ(s.m_dwColor, kRed); }},
    {"color: red\ndisplay: none", "a line break is a blank, as on one line",
     [](auto& s) {
       // A line break does not replace a ';'. The result is the same as for "color: red display:
       // none" on one line.
       EXPECT_EQ(s.m_dwColor, kStyleNoColor);
       EXPECT_EQ(s.m_nDisplay, 0);
     }},
    {"text-align:\n  center\n;color:\r\n red\r\n", "a value on the line after its name",
     [](auto& s) {
       // Blanks and line breaks are trimmed on both sides of the value and of the name, so
       // "center" and "red" are compared without them.
       EXPECT_EQ(s.m_nTextAlign, 3);
       EXPECT_EQ(s.m_dwColor, kRed);
     }},
    {"font-weight: 599", "numeric weights below 600 are normal",
     [](auto& s) { EXPECT_EQ(s.m_nFontWeight, 1); }},
    {"font-weight: 600", "600 is bold", [](auto& s) { EXPECT_EQ(s.m_nFontWeight, 3); }},
    {"font-weight: lighter", "an unknown weight changes nothing",
     [](auto& s) { EXPECT_EQ(s.m_nFontWeight, 0); }},
    {"font-family: 'serif'", "quotes are stripped", [](auto& s) { EXPECT_EQ(s.m_nFontFamily, 2); }},
    {"font-family: Arial, serif", "a list of families sets nothing",
     [](auto& s) { EXPECT_EQ(s.m_nFontFamily, 0); }},
    {"display: LIST-ITEM; visibility: hidden; position: absolute; float: right", "keywords ignore case",
     [](auto& s) {
       // The same word can have different codes: right is 3 for float but 2 for text-align. A code
       // is meaningful only together with its field.
       EXPECT_EQ(s.m_nDisplay, 3);
       EXPECT_EQ(s.m_nVisibility, 2);
       EXPECT_EQ(s.m_nPosition, 2);
       EXPECT_EQ(s.m_nFloat, 3);
     }},
    {"overflow: scroll; direction: rtl; text-decoration: line-through; text-transform: uppercase",
     "more keyword properties",
     [](auto& s) {
       EXPECT_EQ(s.m_nOverflow, 3);
       EXPECT_EQ(s.m_nDirection, 9);
       EXPECT_EQ(s.m_nTextDecoration, 4);
       EXPECT_EQ(s.m_nTextTransform, 6);
     }},
    {"background-position: right bottom", "background-position packs both words",
     [](auto& s) { EXPECT_EQ(s.m_nBackgroundPosition, 1 + 8 + 32); }},
    {"clip: float:left", "the value of clip is dropped", [](auto& s) { EXPECT_EQ(s.m_nFloat, 0); }},
    // Urls.
    {"background-image: url( a.gif )", "the blank before ')' stays",
     [](auto& s) {
       // The text is copied by its length, so that the comparison does not depend on a terminator
       // in the String's buffer. The blank after '(' is dropped but the one before ')' stays.
       EXPECT_STREQ(std::string(s.m_strBackgroundImage.data(), s.m_strBackgroundImage.length()).c_str(),
                    "a.gif ");
     }},
    {"background-image=url(a.gif)", "a url needs ':' directly",
     [](auto& s) { EXPECT_TRUE(s.m_strBackgroundImage.isEmpty()); }},
    {"list-style-image: url(\"b&amp;c.gif\")", "references in urls are decoded",
     [](auto& s) { EXPECT_TRUE(s.m_strListStyleImage.equals(String("b&c.gif"))); }},
    {"background-image: url(a.gif); background-image: none", "none clears the url",
     [](auto& s) { EXPECT_TRUE(s.m_strBackgroundImage.isEmpty()); }},
    // Shorthands.
    {"font: bold italic 12px serif", "italic is used up by the size stage",
     [](auto& s) {
       // The parts pass through fixed stages: style, variant, weight, size, family. "bold" is no
       // style or variant and lands on the weight. "italic" then meets the size stage and is used
       // up, leaving 12px for the family stage, which does not know it. The style stage is never
       // returned to.
       EXPECT_EQ(s.m_nFontWeight, 3);
       EXPECT_EQ(s.m_nFontStyle, 0);
       EXPECT_EQ(s.m_nFontSize, 0);
       EXPECT_EQ(s.m_nFontFamily, 0);
     }},
    {"font: 12 serif", "digits only are a weight",
     [](auto& s) {
       // A number without a unit goes to the weight stage, where 12 is below 600 and so normal.
       // "serif" is then spent on the size, and the family gets nothing.
       EXPECT_EQ(s.m_nFontWeight, 1);
       EXPECT_EQ(s.m_nFontSize, 0);
       EXPECT_EQ(s.m_nFontFamily, 0);
     }},
    {"font: italic small-caps bold 16px serif", "every font stage",
     [](auto& s) {
       // Here the parts come in the order of the stages, so each one finds its field.
       EXPECT_EQ(s.m_nFontStyle, 2);
       EXPECT_EQ(s.m_nFontVariant, 4);
       EXPECT_EQ(s.m_nFontWeight, 3);
       EXPECT_EQ(s.m_nFontSize, 3);
       EXPECT_EQ(s.m_nFontFamily, 2);
     }},
    {"font: 16px/20px serif", "a line height ends the font",
     [](auto& s) {
       // The size before the slash is kept, but reading stops there and "serif" never reaches the
       // family stage.
       EXPECT_EQ(s.m_nFontSize, 3);
       EXPECT_EQ(s.m_nFontFamily, 0);
     }},
    {"font: 16px Arial, sans-serif", "an unknown family ends the font",
     [](auto& s) {
       // "Arial," is not a known family. The list is not searched further, so the sans-serif after
       // it has no effect.
       EXPECT_EQ(s.m_nFontSize, 3);
       EXPECT_EQ(s.m_nFontFamily, 0);
     }},
    {"font: 12px monospace display: none", "words after the font family are declarations",
     [](auto& s) {
       // The font stops right after the family it accepted and the loop goes on from there, even
       // without a ';'. A plain property such as color would have taken these words as part of its
       // value.
       EXPECT_EQ(s.m_nFontFamily, 1);
       EXPECT_EQ(s.m_nDisplay, 8);
     }},
    {"border: red solid 1px", "border parts in any order",
     [](auto& s) {
       // Each part is tried as width, style or colour, so the order in the text does not matter;
       // this row and the next must give the same record.
       EXPECT_EQ(s.m_nBorderWidth, 1);
       EXPECT_EQ(s.m_nBorderStyle, 1);
       EXPECT_EQ(s.m_dwBorderColor, kRed);
     }},
    {"border: 1px solid red", "border parts in CSS order",
     [](auto& s) {
       EXPECT_EQ(s.m_nBorderWidth, 1);
       EXPECT_EQ(s.m_nBorderStyle, 1);
       EXPECT_EQ(s.m_dwBorderColor, kRed);
     }},
    {"border-width: 5px; border: red", "a border writes all three parts",
     [](auto& s) {
       // The width from the first declaration is lost. A border sets its missing parts back to
       // unset instead of leaving what was there.
       EXPECT_EQ(s.m_nBorderWidth, kStyleUnset16);
       EXPECT_EQ(s.m_dwBorderColor, kRed);
     }},
    {"border: thin thick", "the second width takes the style slot",
     [](auto& s) {
       // "thin" fills the width with 1. The width is then taken, so "thick" goes to the style
       // slot, where it is no known style and leaves 0.
       EXPECT_EQ(s.m_nBorderWidth, 1);
       EXPECT_EQ(s.m_nBorderStyle, 0);
     }},
    {"border: x solid 1px", "any word fills the style slot",
     [](auto& s) {
       // "x" uses up the style slot without setting it, so "solid" comes too late. The width is
       // recognised by its form and still gets its slot.
       EXPECT_EQ(s.m_nBorderWidth, 1);
       EXPECT_EQ(s.m_nBorderStyle, 0);
     }},
    {"border-top: 3px solid #00f", "a side writes only its own fields",
     [](auto& s) {
       // The side has width, style and colour fields of its own. The fields for the whole border
       // must stay unset, or the other three sides would get a border too.
       EXPECT_EQ(s.m_nBorderTopWidth, 3);
       EXPECT_EQ(s.m_nBorderTopStyle, 1);
       EXPECT_EQ(s.m_dwBorderTopColor, kBlue);
       EXPECT_EQ(s.m_nBorderWidth, kStyleUnset16);
       EXPECT_EQ(s.m_dwBorderColor, kStyleNoColor);
     }},
    {"margin: 1px 2px 3px", "three margins repeat the second on the left",
     [](auto& s) {
       // The values go clockwise from the top, so the fourth side is the left one and copies the
       // right.
       EXPECT_EQ(s.m_nMarginTop, 1);
       EXPECT_EQ(s.m_nMarginRight, 2);
       EXPECT_EQ(s.m_nMarginBottom, 3);
       EXPECT_EQ(s.m_nMarginLeft, 2);
       EXPECT_EQ(s.m_nMarginLeftUnit, kUnitPixel);
     }},
    {"margin: 1px 2px", "two margins",
     [](auto& s) {
       EXPECT_EQ(s.m_nMarginTop, 1);
       EXPECT_EQ(s.m_nMarginRight, 2);
       // With two values the bottom copies the top and the left copies the right.
       EXPECT_EQ(s.m_nMarginBottom, 1);
       EXPECT_EQ(s.m_nMarginLeft, 2);
     }},
    {"margin: 10% auto", "units go with each side",
     [](auto& s) {
       EXPECT_EQ(s.m_nMarginTop, 10);
       EXPECT_EQ(s.m_nMarginTopUnit, kUnitPercent);
       // "auto" leaves the right margin's number unset and sets only its unit, while the top gets
       // its percentage. Each side carries its own unit.
       EXPECT_EQ(s.m_nMarginRight, kStyleUnset16);
       EXPECT_EQ(s.m_nMarginRightUnit, kUnitAuto);
     }},
    {"margin: -40000px", "negative margins are clamped too",
     [](auto& s) { EXPECT_EQ(s.m_nMarginTop, -32768); }},
    {"background: red no-repeat;", "no-repeat is used up by the image stage",
     [](auto& s) {
       // After the colour comes the image stage, which takes "no-repeat" without setting an image.
       // Nothing is then left for the repeat stage.
       EXPECT_EQ(s.m_dwBackgroundColor, kRed);
       EXPECT_EQ(s.m_nBackgroundRepeat, 0);
       EXPECT_TRUE(s.m_strBackgroundImage.isEmpty());
     }},
    {"background-color: blue; background: url(a.gif) no-repeat;", "a background without colour clears it",
     [](auto& s) {
       // The url is not a colour, so the colour is cleared and the same part goes on to the image
       // stage. That differs from the image stage, which uses up a part it cannot read.
       EXPECT_EQ(s.m_dwBackgroundColor, kStyleNoColor);
       EXPECT_TRUE(s.m_strBackgroundImage.equals(String("a.gif")));
       EXPECT_EQ(s.m_nBackgroundRepeat, 4);
     }},
    {"background: red url(a.gif) no-repeat fixed;", "every background stage but position",
     [](auto& s) {
       // Colour, image, repeat and attachment follow one another in the order of the stages.
       EXPECT_EQ(s.m_dwBackgroundColor, kRed);
       EXPECT_TRUE(s.m_strBackgroundImage.equals(String("a.gif")));
       EXPECT_EQ(s.m_nBackgroundRepeat, 4);
       EXPECT_EQ(s.m_nBackgroundAttachment, 2);
     }},
    {"background: red url(a.gif) repeat-x right bottom;", "two position words",
     [](auto& s) { EXPECT_EQ(s.m_nBackgroundPosition, 1 + 8 + 32); }},
    {"background: red url(a.gif) repeat-x left;", "one position word sets nothing",
     [](auto& s) { EXPECT_EQ(s.m_nBackgroundPosition, 0); }},
    {"background: red ; display: none", "blanks before ';' end the part list",
     [](auto& s) {
       // The blank before the ';' must not count as an empty part, and the ';' must still be found
       // so that display is read.
       EXPECT_EQ(s.m_dwBackgroundColor, kRed);
       EXPECT_EQ(s.m_nDisplay, 8);
     }},
    {"list-style: url(a.gif) circle", "an image ends the list style",
     [](auto& s) {
       // The image is the last stage of a list style, so the "circle" after it is no longer looked
       // at.
       EXPECT_TRUE(s.m_strListStyleImage.equals(String("a.gif")));
       EXPECT_EQ(s.m_nListStyleType, 0);
     }},
    {"list-style: square inside url(a.gif)", "every list-style stage",
     [](auto& s) {
       // The stages run in the order type, position, image.
       EXPECT_EQ(s.m_nListStyleType, 5);
       EXPECT_EQ(s.m_nListStylePosition, 12);
       EXPECT_TRUE(s.m_strListStyleImage.equals(String("a.gif")));
     }},
    {"background: url(\"a;b.gif\") repeat-x; color: red", "a quoted ';' is part of a shorthand's part",
     [](auto& s) {
       // The search for the end of the value has to respect quotes. Otherwise the url would be cut
       // at "a" and the rest read as a declaration.
       EXPECT_TRUE(s.m_strBackgroundImage.equals(String("a;b.gif")));
       EXPECT_EQ(s.m_nBackgroundRepeat, 2);
       EXPECT_EQ(s.m_dwColor, kRed);
     }},
    {"background-image: url(a;b.gif); color: red", "an unquoted url ends at ';', as the value does",
     [](auto& s) {
       // Without quotes the ';' does end the value, and the url keeps what came before it. The
       // remainder, "b.gif)", is skipped as no known property, and the colour is still read.
       EXPECT_TRUE(s.m_strBackgroundImage.equals(String("a")));
       EXPECT_EQ(s.m_dwColor, kRed);
     }},
    {"border: 1px solid rgb(0, 0, 255); border-top: rgb(255, 0, 0) solid 3px",
     "blanks inside parentheses are no part break",
     [](auto& s) {
       // Splitting at the blanks inside rgb() would give "rgb(0," and two loose numbers, and the
       // colour would be lost. The second border tests this with the colour as its first part.
       EXPECT_EQ(s.m_nBorderWidth, 1);
       EXPECT_EQ(s.m_nBorderStyle, 1);
       EXPECT_EQ(s.m_dwBorderColor, kBlue);
       EXPECT_EQ(s.m_nBorderTopWidth, 3);
       EXPECT_EQ(s.m_nBorderTopStyle, 1);
       EXPECT_EQ(s.m_dwBorderTopColor, kRed);
     }},
    {"background: rgb(255, 0, 0) url( 'a b.gif' ) no-repeat", "a colour and a quoted url with blanks",
     [](auto& s) {
       // Parentheses and quotes both protect blanks here, so the value has three parts, not seven.
       EXPECT_EQ(s.m_dwBackgroundColor, kRed);
       EXPECT_TRUE(s.m_strBackgroundImage.equals(String("a b.gif")));
       EXPECT_EQ(s.m_nBackgroundRepeat, 4);
     }},
    {"font: italic 12px \"Times New Roman\", serif; color: red", "a quoted family is one part",
     [](auto& s) {
       // The quoted name is unknown, so the family stays 0 and the font ends. The ", serif" left
       // over is passed by up to the ';', and the colour is still read.
       EXPECT_EQ(s.m_nFontStyle, 2);
       EXPECT_EQ(s.m_nFontSize, 1);
       EXPECT_EQ(s.m_nFontFamily, 0);
       EXPECT_EQ(s.m_dwColor, kRed);
     }},
    {"list-style: inside square", "a position skips the type",
     [](auto& s) {
       // "inside" is no type, so the type stage is passed and the position stage takes it.
       // "square" then comes after its stage and is dropped.
       EXPECT_EQ(s.m_nListStylePosition, 12);
       EXPECT_EQ(s.m_nListStyleType, 0);
     }},
};

// The rows must be defined above this line, since ValuesIn copies them from the vector.
INSTANTIATE_TEST_SUITE_P(Rows, Declarations, ::testing::ValuesIn(kDeclarationRows));

// Blank input is told apart from text with nothing usable in it: 0 here, 1 for the rows above.
TEST(DeclarationText, EmptyOrBlankParsesToNothing) {
  for (const char* text : {"", " ", "\r\n\t "}) {
    _StyleInfo info;
    EXPECT_EQ(info.parseProperty(String(text)), 0) << "'" << text << "'";
  }
}

TEST(DeclarationText, ResetReturnsTheConstructedRecord) {
  _StyleInfo info;
  // The selector fields are written by hand because declarations never touch them, yet the reset
  // has to clear them as well. 61 merely differs from the constructed tag id.
  info.m_nTagID = 61;
  info.m_nPriority = kSelectorClass;
  info.m_strClass = String("note");
  info.m_nSubSelectors = 2;
  info.parseProperty(String("color: red; margin: 1px; left: 5px; background-image: url(a.gif)"));
  EXPECT_EQ(info.resetStyle(), 1);
  // Comparing with a new record keeps the test valid if the unset colour ever gets another value.
  const _StyleInfo fresh;
  EXPECT_EQ(info.m_nTagID, kStyleNoTag);
  EXPECT_EQ(info.m_nPriority, 0);
  EXPECT_TRUE(info.m_strClass.isEmpty());
  EXPECT_TRUE(info.m_strBackgroundImage.isEmpty());
  EXPECT_EQ(info.m_nSubSelectors, 0);
  EXPECT_EQ(info.m_dwColor, fresh.m_dwColor);
  EXPECT_EQ(info.m_nMarginTop, kStyleUnset16);
  EXPECT_EQ(info.m_nMarginTopUnit, kUnitAuto);
  EXPECT_EQ(info.m_lLeft, kStyleUnset32);
  EXPECT_EQ(info.m_nLeftUnit, kUnitAuto);
}

// The raw numbers are written out instead of the named constants, so that changing a constant by
// accident is noticed.
TEST(DeclarationText, ConstructedRecordIsUnset) {
  const _StyleInfo s;
  for (uint32_t c : {s.m_dwColor, s.m_dwBackgroundColor, s.m_dwBorderColor, s.m_dwBorderTopColor,
                     s.m_dwBorderLeftColor, s.m_dwBorderRightColor, s.m_dwBorderBottomColor})
    EXPECT_EQ(c, 0xFFFFFEu);
  // 0xCC22 is 52258, which as a signed 16-bit number is -13278, so the fields are compared as
  // unsigned. This is why padding-top: 52258px is clamped to 32767 above: wrapped to 16 bits it
  // would read as unset.
  for (int16_t l :
       {s.m_nBorderWidth, s.m_nBorderLeftWidth, s.m_nBorderRightWidth, s.m_nBorderTopWidth,
        s.m_nBorderBottomWidth, s.m_nPadding, s.m_nPaddingLeft, s.m_nPaddingRight, s.m_nPaddingTop,
        s.m_nPaddingBottom, s.m_nMarginTop, s.m_nMarginRight, s.m_nMarginBottom, s.m_nMarginLeft})
    EXPECT_EQ(static_cast<uint16_t>(l), 0xCC22);
  // The same pattern with its sign extended to 32 bits, again -13278.
  for (int32_t l : {s.m_lLeft, s.m_lRight, s.m_lTop, s.m_lBottom, s.m_lWidth, s.m_lHeight})
    EXPECT_EQ(static_cast<uint32_t>(l), 0xFFFFCC22u);
  for (uint8_t u :
       {s.m_nMarginTopUnit, s.m_nMarginRightUnit, s.m_nMarginBottomUnit, s.m_nMarginLeftUnit, s.m_nLeftUnit,
        s.m_nRightUnit, s.m_nTopUnit, s.m_nBottomUnit, s.m_nWidthUnit, s.m_nHeightUnit})
    EXPECT_EQ(u, 1);
  EXPECT_EQ(s.m_nTagID, 255);
  // 255 stands for unset in this byte, while z-index and the position use 0.
  EXPECT_EQ(s.m_nWordSpacing, 255);
  EXPECT_EQ(s.m_nZIndex, 0);
  EXPECT_EQ(s.m_nBackgroundPosition, 0);
}

}  // namespace
