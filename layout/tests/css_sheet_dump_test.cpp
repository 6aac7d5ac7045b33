// The style-sheet reader against fixed dumps of its rules: every field a
// sheet sets, for sheets with comments, references, odd blanks, unclosed
// blocks and bytes of 0x80 or more. The reader's scanners are tuned for
// speed; these rows hold what they must keep giving.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/css/StyleChain.h"
#include "layout/css/StyleSheetReader.h"

namespace {

// Every field that differs from a fresh record, as name=value.
std::string text(const String& s) { return s.isEmpty() ? std::string() : std::string(s.data(), s.length()); }

std::string dump(const _StyleInfo& r) {
  static const _StyleInfo fresh;
  std::string out = std::to_string(r.m_nPriority) + "/" + std::to_string(r.m_nTagID) + "/" +
                    text(r.m_strClass) + "/" + text(r.m_strID) + "/" + std::to_string(r.m_nSubSelectors) +
                    "/" + std::to_string(r.m_nLinkType);
  auto field = [&](const char* name, long long value, long long unset) {
    if (value != unset) out += std::string(" ") + name + "=" + std::to_string(value);
  };
#define QJN_FIELD(name, member) \
  field(name, static_cast<long long>(r.member), static_cast<long long>(fresh.member))
  QJN_FIELD("font-size", m_nFontSize);
  QJN_FIELD("font-family", m_nFontFamily);
  QJN_FIELD("font-weight", m_nFontWeight);
  QJN_FIELD("font-style", m_nFontStyle);
  QJN_FIELD("font-variant", m_nFontVariant);
  QJN_FIELD("text-decoration", m_nTextDecoration);
  QJN_FIELD("text-transform", m_nTextTransform);
  QJN_FIELD("word-spacing", m_nWordSpacing);
  QJN_FIELD("float", m_nFloat);
  QJN_FIELD("border-style", m_nBorderStyle);
  QJN_FIELD("border-left-style", m_nBorderLeftStyle);
  QJN_FIELD("border-right-style", m_nBorderRightStyle);
  QJN_FIELD("border-top-style", m_nBorderTopStyle);
  QJN_FIELD("border-bottom-style", m_nBorderBottomStyle);
  QJN_FIELD("border-width", m_nBorderWidth);
  QJN_FIELD("border-left-width", m_nBorderLeftWidth);
  QJN_FIELD("border-right-width", m_nBorderRightWidth);
  QJN_FIELD("border-top-width", m_nBorderTopWidth);
  QJN_FIELD("border-bottom-width", m_nBorderBottomWidth);
  QJN_FIELD("list-style-type", m_nListStyleType);
  QJN_FIELD("list-style-position", m_nListStylePosition);
  QJN_FIELD("background-repeat", m_nBackgroundRepeat);
  QJN_FIELD("background-attachment", m_nBackgroundAttachment);
  QJN_FIELD("background-position", m_nBackgroundPosition);
  QJN_FIELD("padding", m_nPadding);
  QJN_FIELD("padding-left", m_nPaddingLeft);
  QJN_FIELD("padding-right", m_nPaddingRight);
  QJN_FIELD("padding-top", m_nPaddingTop);
  QJN_FIELD("padding-bottom", m_nPaddingBottom);
  QJN_FIELD("color", m_dwColor);
  QJN_FIELD("background-color", m_dwBackgroundColor);
  QJN_FIELD("border-color", m_dwBorderColor);
  QJN_FIELD("border-top-color", m_dwBorderTopColor);
  QJN_FIELD("border-left-color", m_dwBorderLeftColor);
  QJN_FIELD("border-right-color", m_dwBorderRightColor);
  QJN_FIELD("border-bottom-color", m_dwBorderBottomColor);
  QJN_FIELD("text-align", m_nTextAlign);
  QJN_FIELD("vertical-align", m_nVerticalAlign);
  QJN_FIELD("margin-top", m_nMarginTop);
  QJN_FIELD("margin-right", m_nMarginRight);
  QJN_FIELD("margin-bottom", m_nMarginBottom);
  QJN_FIELD("margin-left", m_nMarginLeft);
  QJN_FIELD("margin-top-unit", m_nMarginTopUnit);
  QJN_FIELD("margin-right-unit", m_nMarginRightUnit);
  QJN_FIELD("margin-bottom-unit", m_nMarginBottomUnit);
  QJN_FIELD("margin-left-unit", m_nMarginLeftUnit);
  QJN_FIELD("left", m_lLeft);
  QJN_FIELD("right", m_lRight);
  QJN_FIELD("top", m_lTop);
  QJN_FIELD("bottom", m_lBottom);
  QJN_FIELD("width", m_lWidth);
  QJN_FIELD("height", m_lHeight);
  QJN_FIELD("left-unit", m_nLeftUnit);
  QJN_FIELD("right-unit", m_nRightUnit);
  QJN_FIELD("top-unit", m_nTopUnit);
  QJN_FIELD("bottom-unit", m_nBottomUnit);
  QJN_FIELD("width-unit", m_nWidthUnit);
  QJN_FIELD("height-unit", m_nHeightUnit);
  QJN_FIELD("z-index", m_nZIndex);
  QJN_FIELD("position", m_nPosition);
  QJN_FIELD("overflow", m_nOverflow);
  QJN_FIELD("visibility", m_nVisibility);
  QJN_FIELD("direction", m_nDirection);
  QJN_FIELD("display", m_nDisplay);
#undef QJN_FIELD
  if (!r.m_strBackgroundImage.isEmpty()) out += " background-image=[" + text(r.m_strBackgroundImage) + "]";
  if (!r.m_strListStyleImage.isEmpty()) out += " list-style-image=[" + text(r.m_strListStyleImage) + "]";
  return out;
}

// The box's screen: the view a page lays out in on it.
constexpr MediaView kScreen{1280, 720};

std::vector<std::string> read(const char* sheet) {
  _StyleChain chain;
  parseStyleSheet(String(sheet), chain, String("http://b/"), nullptr, kScreen);
  std::vector<std::string> out;
  for (const _Style* r = chain.getHead()->m_pNext; r; r = r->m_pNext) out.push_back(dump(r->m_info));
  return out;
}

using V = std::vector<std::string>;

struct DumpCase {
  const char* sheet;
  V rules;
};

// kind/tag id/class/id/sub-selectors/link type, then the fields set.
const DumpCase kDumps[] = {
    {"P { color: red; background: #fff url(bg.gif) no-repeat fixed; font: "
     "italic bold 12px serif; margin: 1px 2px 3px 4px }",
     V{
         "1/61///0/0 font-size=1 font-family=2 font-weight=3 font-style=2 "
         "background-repeat=4 background-attachment=2 color=255 "
         "background-color=16777215 margin-top=1 margin-right=2 "
         "margin-bottom=3 margin-left=4 margin-top-unit=3 margin-right-unit=3 "
         "margin-bottom-unit=3 margin-left-unit=3 background-image=[bg.gif]",
     }},
    {"/* lead */ H1/**/{ border: 1px solid #00f /* c */ ; padding:4px }\n/* "
     "unterminated",
     V{}},
    {"A:hover, .g1 {\r\n\tlist-style: square inside;\r\n\tfont-family: "
     "monospace\r\n}",
     V{
         "2/16///0/4 font-family=1 list-style-type=5 list-style-position=12",
         "4/10/g1//0/0 font-family=1 list-style-type=5 list-style-position=12",
     }},
    {"DIV.c2 { background: url(&quot;a&amp;b.gif&quot;) repeat-x; width: 50% }",
     V{
         "4/63/c2//0/0 width=50 width-unit=4 background-image=[&quot]",
     }},
    {"#id3 { background-image: url( 'x y.png' ); list-style-image: "
     "url(\"l.gif\") }",
     V{
         "8/10//id3/0/0 background-image=[x y.png] list-style-image=[l.gif]",
     }},
    {"TD { text-align: center ; vertical-align : middle; z-index: -3; "
     "word-spacing: 7px }",
     V{
         "1/72///0/0 word-spacing=7 text-align=3 vertical-align=3 z-index=-1",
     }},
    {"P { color: red",
     V{
         "1/61///0/0 color=255",
     }},
    {".\xc3"
     "\xa9"
     "t\xc3"
     "\xa9"
     " { color: #123 } .\x81"
     "A { display: none } P { font-family: \xff"
     "\xfe"
     " }",
     V{
         "4/10/\xc3"
         "\xa9"
         "t\xc3"
         "\xa9"
         "//0/0 color=3351057",
         "4/10/\x81"
         "A//0/0 display=8",
         "1/61///0/0",
     }},
    {"LI { FONT: Small-Caps Bolder 16px/20px Sans-Serif; BORDER-TOP: THICK "
     "#F00; margin: auto 2PC }",
     V{
         "1/57///0/0 font-size=1 font-weight=3 font-variant=4 "
         "border-top-width=3 border-top-color=255 margin-right=2 margin-left=2 "
         "margin-right-unit=3 margin-left-unit=3",
     }},
    {"XYZ { color: red } @import url(x.css); <!-- P { display: block } -->",
     V{
         "1/61///0/0 display=1",
     }},
    {"TABLE{background:transparent top "
     "left;left:1px;right:-2px;top:inherit;height:auto;position:absolute;"
     "overflow:hidden;visibility:hidden;direction:rtl;float:left;text-"
     "transform:uppercase;text-decoration:underline}",
     V{
         "1/67///0/0 text-decoration=2 text-transform=6 float=2 "
         "background-position=1 left=1 right=-2 top=0 left-unit=3 right-unit=3 "
         "top-unit=2 position=2 overflow=2 visibility=2 direction=9",
     }},
    {"P { color: red } P { color: blue; display: none } p { font-size: x-large "
     "}",
     V{
         "1/61///0/0 font-size=6 color=255 display=8",
         "1/61///0/0 color=16711680 display=8",
         "1/61///0/0 font-size=6",
     }},
    {"H2 {  ; ; color : = red ;; text-align = right }",
     V{
         "1/47///0/0 color=255 right=0 right-unit=3",
     }},
    {"SPAN { font: 12px; list-style: url(a\r\nb.gif) outside; background: red "
     "url(q.gif) 0 center }",
     V{
         "1/44///0/0 font-size=1 background-position=5 background-color=255 "
         "background-image=[q.gif] list-style-image=[a]",
     }},
    {"A.x#y:visited , P B , .z { color: green }",
     V{
         "2/16/x#y//1/2 color=32768",
         "4/10/z//0/0 color=32768",
     }},
    {"P { background: blue url('a b') repeat-y scroll; border-left: thin "
     "dotted; border: 2px }",
     V{
         "1/61///0/0 border-width=2 border-left-width=1 background-repeat=3 "
         "background-attachment=1 background-color=16711680 border-left-color=15597567 "
         "background-image=[a b]",
     }},
    {"UL { list-style: upper-roman url(i.gif); font-size: 20px; font-weight: "
     "700; padding-left: 3.5px }",
     V{
         "1/52///0/0 font-size=4 font-weight=3 list-style-type=8 "
         "padding-left=3 list-style-image=[i.gif]",
     }},
    {"DIV { color: rgb(1, 2, 3); background-position: right bottom; display: "
     "list-item }",
     V{
         "1/63///0/0 background-position=41 color=197121 display=3",
     }},
    {"P { background-image: url('a&amp;b\r\n.gif') } LI { list-style: disc "
     "url(\"x&#65;y\") }",
     V{
         "1/61///0/0 background-image=[a&b.gif]",
         "1/57///0/0 list-style-type=3 list-style-image=[xAy]",
     }},
};

TEST(SheetDumps, RulesMatchTheirDumps) {
  for (const DumpCase& c : kDumps) EXPECT_EQ(read(c.sheet), c.rules) << c.sheet;
}

// Authors write a declaration with or without blanks around its colon, with
// or without its ";" and with a blank before "}": every property the reader
// knows reads the same value in each of these ways.
TEST(SheetDumps, EveryPropertyReadsTheSameWhateverBlanksSurroundIt) {
  const struct {
    const char* property;
    const char* value;
    const char* reads = nullptr;  // the rule's dump, where a row names it
  } rows[] = {
      {"text-align", "center"}, {"text-align", "right"}, {"vertical-align", "middle"},
      {"color", "red"}, {"background-color", "#00f"}, {"border-color", "green"},
      {"border-top-color", "red"}, {"font-size", "16px"}, {"font-size", "x-large"},
      {"font-weight", "bold"}, {"font-style", "italic"}, {"font-variant", "small-caps"},
      {"font-family", "monospace"}, {"text-decoration", "underline"}, {"text-transform", "uppercase"},
      {"display", "none"}, {"float", "left"}, {"position", "absolute"}, {"overflow", "hidden"},
      {"visibility", "hidden"}, {"direction", "rtl"}, {"width", "50%"}, {"height", "20px"},
      {"left", "1px"}, {"top", "5%"}, {"z-index", "7"}, {"padding", "4px"}, {"padding-left", "3px"},
      {"border-width", "thick"}, {"word-spacing", "7px"}, {"list-style-type", "square"},
      {"list-style-position", "inside"}, {"background-repeat", "no-repeat"},
      {"background-attachment", "fixed"}, {"background-position", "right bottom"},
      {"background-image", "url(a.gif)"}, {"list-style-image", "url(l.gif)"},
      {"background", "red url(bg.gif) repeat-x"}, {"font", "italic bold 12px serif"},
      {"border", "1px solid #00f"}, {"border-top", "thick #f00"}, {"margin", "1px 2px"},
      {"list-style", "square inside"}, {"color", "#0000cc"}, {"font-family", "'serif'"},
      {"background-image", "url('a;b}.gif')"},
      // A shorthand's parts hold the blanks inside their parentheses and
      // the ";" and "}" inside their quotes.
      {"background", "url(\"a;b}.gif\") repeat-x", "1/61///0/0 background-repeat=2 background-image=[a;b}.gif]"},
      {"border", "1px solid rgb(0,\t0,\t255)", "1/61///0/0 border-style=1 border-width=1 border-color=16711680"},
      {"border-top", "rgb(255,\t0,\t0) solid 3px",
       "1/61///0/0 border-top-style=1 border-top-width=3 border-top-color=255"},
      {"background", "rgb(255,\t0,\t0) url(a.gif) no-repeat",
       "1/61///0/0 background-repeat=4 background-color=255 background-image=[a.gif]"},
      {"font", "italic 12px \"Times New Roman\", serif", "1/61///0/0 font-size=1 font-style=2"},
  };
  // %v is the value with each of its blanks written as the form's blank: a
  // comment is a blank, and so is a line break, so a value written over
  // several lines reads as on one; a comment or a quote may hold ";" or "}".
  // The TABs inside rgb() stay: a colour's blanks are spaces and TABs.
  const struct {
    const char* form;
    const char* blank;
  } forms[] = {
      {"P { %p: %v }", " "}, {"P {%p:%v;}", " "}, {"P { %p : %v ; }", " "}, {"P {\n\t%p: %v\n}", " "},
      {"P { %p:%v ; }", " "}, {"P {%p:\t%v\t}", " "},
      {"P {%p:%v/*c*/;}", " "}, {"P {%p: /*c*/ %v;}", " "}, {"P { %p: /*c*/ %v /*c*/; }", "/**/"},
      {"P {/* a; b } */%p:/*;}*/%v/* } */}", "/* ; */"},
      {"P {\n  %p: %v;\n}", "\n  "}, {"P {\r\n  %p:\r\n  %v\r\n}", "\r\n    "},
      {"P { %p: %v /* unclosed }", " "},
  };
  auto fill = [](std::string form, const char* property, const char* value, const char* blank) {
    std::string v;
    for (const char* c = value; *c; ++c) v += *c == ' ' ? std::string(blank) : std::string(1, *c);
    form.replace(form.find("%p"), 2, property);
    form.replace(form.find("%v"), 2, v);
    return form;
  };
  for (const auto& r : rows) {
    const std::vector<std::string> plain = read(fill("P {%p:%v}", r.property, r.value, " ").c_str());
    ASSERT_EQ(plain.size(), 1u) << r.property;
    ASSERT_NE(plain[0], "1/61///0/0") << r.property << " sets nothing";
    if (r.reads) EXPECT_EQ(plain[0], r.reads) << r.property << ": " << r.value;
    for (const auto& f : forms) {
      const std::string sheet = fill(f.form, r.property, r.value, f.blank);
      EXPECT_EQ(read(sheet.c_str()), plain) << sheet;
    }
  }
}

// What a sheet holds for another medium or another view is left out whole:
// an @media block whose list does not hold for the 1280x720 screen, to its
// own "}" past the braces, quotes and comments inside it. A block for the
// screen gives every rule it holds.
TEST(SheetDumps, MediaBlocksForTheScreenOnly) {
  const char* const kB = "1/29///0/0 color=32768";  // B { color: green }
  const char* const kP = "1/61///0/0 color=255";    // P { color: red }
  const char* const kH1 = "1/46///0/0 color=16711680";  // H1 { color: blue }
  const DumpCase rows[] = {
      {"@media print { P { color: red } H1 { color: blue } } B { color: green }", V{kB}},
      {"@media screen { P { color: red } H1 { color: blue } } B { color: green }", V{kP, kH1, kB}},
      {"@media all{P{color:red}H1{color:blue}}B{color:green}", V{kP, kH1, kB}},
      {"@MEDIA Print, TV { P { color: red } } @Media SCREEN { H1 { color: blue } }", V{kH1}},
      {"@media print, screen { P { color: red } }", V{kP}},
      {"@media only screen and (min-width: 100px) { P { color: red } }", V{kP}},
      // Conditions on the view: a phone's layout stays off the screen.
      {"@media screen and (max-width: 600px) { P { color: red } } B { color: green }", V{kB}},
      {"@media (min-width: 800px) { P { color: red } } B { color: green }", V{kP, kB}},
      {"@media (max-width: 600px) { P { color: red } } @media (min-width: 601px) { H1 { color: blue } }",
       V{kH1}},
      {"@media handheld, printer, screens { P { color: red } } B { color: green }", V{kB}},
      {"@media not screen { P { color: red } } B { color: green }", V{kB}},
      // Braces, quotes and comments inside the block.
      {"@media print { P { x: \"}\"; color: red } H1 { x: '{' } /* } */ H1 { color: blue } } B { color: green }",
       V{kB}},
      {"@media print { @media screen { P { color: red } } H1 { color: blue } } B { color: green }", V{kB}},
      {"@media /* screen */ print { P { color: red } } B { color: green }", V{kB}},
      {"@media screen { /* } */ P { color: red } H1 { x: \"}\"; color: blue } } B { color: green }",
       V{kP, kH1, kB}},
      {"@media screen { @media print { P { color: red } } H1 { color: blue } } B { color: green }",
       V{kH1, kB}},
      // Not closed: the rest of the sheet is the block's.
      {"B { color: green } @media print { P { color: red } H1 { color: blue }", V{kB}},
  };
  for (const DumpCase& c : rows) EXPECT_EQ(read(c.sheet), c.rules) << c.sheet;
}

// Block at-rules the reader does not know (@supports, whatever its
// condition, @layer, @page, @keyframes, @font-face...) are passed over whole,
// to their own "}" past the braces, quotes and comments inside them: none of
// their rules is kept and the rule after them is. Statement at-rules end at
// their ";".
TEST(SheetDumps, UnknownBlockAtRulesPassedOverWhole) {
  const char* const kB = "1/29///0/0 color=32768";       // B { color: green }
  const char* const kP = "1/61///0/0 color=255";         // P { color: red }
  const char* const kH1 = "1/46///0/0 color=16711680";   // H1 { color: blue }
  const DumpCase rows[] = {
      {"@supports (display:grid) { .b1 { color: red } .b2 { color: blue } } B { color: green }", V{kB}},
      {"@supports not (display:grid) { .b1 { color: red } .b2 { color: magenta } } B { color: green }", V{kB}},
      {"@layer base { P { color: red } H1 { color: blue } } B { color: green }", V{kB}},
      {"@layer base, theme; P { color: red }", V{kP}},
      {"@page :first { margin: 1in; @top-left { content: 'x' } } P { color: red } B { color: green }",
       V{kP, kB}},
      {"@keyframes spin { from { color: red } to { color: blue } } B { color: green }", V{kB}},
      {"@-webkit-keyframes spin { 0% { color: red } 100% { color: blue } } B { color: green }", V{kB}},
      {"@font-face { font-family: x; src: url('a}.woff') } @font-face { font-family: y } B { color: green }",
       V{kB}},
      {"@supports (x: \"{\") { P { color: red } /* } */ H1 { color: blue } } B { color: green }", V{kB}},
      {"@media screen { @supports (display:grid) { P { color: red } } H1 { color: blue } } B { color: green }",
       V{kH1, kB}},
      {"@charset \"utf-8\"; @import url(\"a;b.css\") screen; P { color: red }", V{kP}},
      // Not closed: the rest of the sheet is the block's.
      {"B { color: green } @supports (display:grid) { P { color: red }", V{kB}},
  };
  for (const DumpCase& c : rows) EXPECT_EQ(read(c.sheet), c.rules) << c.sheet;
}

// A LINK's or STYLE's media attribute: without one, or empty, it is for
// every medium. A query's conditions weigh the view a page lays out in (here
// the 1280x720 screen, or a frame's 300x400 view); one the box does not know
// makes its query fail, and a query naming no medium is for every medium.
TEST(SheetDumps, MediaListsThatNameTheScreen) {
  const struct {
    const char* media;
    bool screen;
  } rows[] = {
      {"", true}, {"screen", true}, {"all", true}, {" Screen ", true}, {"print, screen", true},
      {"projection,all", true}, {"only screen and (min-width: 800px)", true},
      {"only screen and (max-width: 800px)", false}, {"print", false},
      {"PRINT", false}, {"handheld", false}, {"screens", false}, {"not screen", false},
      {"print and (color)", false}, {"speech, print", false}, {"/* screen */ print", false},
      // "not" asks for every other medium.
      {"not print", true}, {"not all", false}, {"not screen and (color), print", false},
      {"(min-width: 800px)", true}, {"(max-width: 600px)", false}, {"screen and (max-width:600px)", false},
      {"(max-width: 600px), (min-width: 1000px)", true}, {"(MIN-WIDTH:1280PX) AND (max-width:1280px)", true},
      {"(width: 1280px)", true}, {"(width: 1279px)", false}, {"(min-width: 1281px)", false},
      {"(min-height: 720px) and (max-height: 720px)", true}, {"(height: 720px)", true},
      {"(max-height: 719px)", false}, {"(min-width: 50em)", true}, {"(min-width: 81em)", false},
      {"(min-width: 799.5px)", true}, {"(min-width: /* x */ 800px)", true},
      {"(orientation: landscape)", true}, {"(orientation: portrait)", false},
      {"not screen and (max-width: 600px)", true}, {"not (min-width: 800px)", false},
      // Conditions the box does not know, or does not read, fail their query.
      {"screen and (color)", false}, {"(min-resolution: 2dppx)", false}, {"(min-width: 800)", false},
      {"(min-width)", false}, {"screen and", false}, {"screen (min-width: 800px)", false}, {"(min-width: 800px) screen", false},
      {"not screen and (color)", false}, {"(color), screen", true},
  };
  for (const auto& r : rows) EXPECT_EQ(mediaOnScreen(String(r.media), kScreen), r.screen) << r.media;
  const MediaView frame{300, 400};
  const struct {
    const char* media;
    bool holds;
  } frameRows[] = {
      {"(max-width: 600px)", true}, {"(min-width: 800px)", false}, {"(orientation: portrait)", true},
      {"(orientation: landscape)", false}, {"screen and (max-height: 400px)", true},
  };
  for (const auto& r : frameRows) EXPECT_EQ(mediaOnScreen(String(r.media), frame), r.holds) << r.media;
}

// More selectors than the chain's first table holds: every later equal
// selector (in another case) still finds the first rule after the table grew.
TEST(SheetDumps, EqualSelectorsFoundAfterTheTableGrows) {
  constexpr int kCount = 700;
  std::string sheet;
  for (int i = 0; i < kCount; ++i) sheet += ".c" + std::to_string(i) + " { color: red }\n";
  for (int i = 0; i < kCount; ++i) sheet += ".C" + std::to_string(i) + " { display: none }\n";
  _StyleChain chain;
  parseStyleSheet(String(sheet.c_str()), chain, String(), nullptr, kScreen);
  ASSERT_EQ(chain.count(), 2 * kCount);
  const _Style* first = chain.getHead()->m_pNext;
  for (int i = 0; i < kCount; ++i, first = first->m_pNext) {
    ASSERT_EQ(first->m_info.m_nDisplay, 8) << i;
    EXPECT_EQ(chain.findEqual(first->m_info), first) << i;
  }
  _StyleInfo other;
  other.m_nPriority = kSelectorClass;
  other.m_nTagID = kStyleAnyTag;
  other.m_strClass = String("c700");
  EXPECT_EQ(chain.findEqual(other), nullptr);
  other.m_strClass = String("C699");
  EXPECT_NE(chain.findEqual(other), nullptr);
}

}  // namespace
