// The CSS scanners and value parsers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "layout/css/CSSParser.h"

namespace {

// Takes the half-open range from..to, so the byte at to is left out. Nothing is clamped: the
// caller must keep from <= to, since a negative difference turns into a huge size_t.
std::string span(const String& text, long from, long to) {
  return std::string(text.data() + from, static_cast<size_t>(to - from));
}

// An empty String may hand out a null data(), and std::string must not be built from a null
// pointer.
std::string str(const String& s) {
  return std::string(s.data() ? s.data() : "", static_cast<size_t>(s.length()));
}

// One row for getDotRToken. Scanning starts at position 0 in each row; nameEnd is where the first
// name stops, e.g. 3 in "div p {x}".
struct SelectorCase {
  const char* text;
  // Changes how far a list is read: for "H1, H2 {x}" an entry value of 0 gives end 7, the brace,
  // while -1 gives end 2, the first comma.
  long endIn;  // end on entry
  int result;
  long nameEnd;
  long end;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SelectorCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const SelectorCase& c, std::ostream* os) { *os << "'" << c.text << "' end " << c.endIn; }

class SelectorScan : public ::testing::TestWithParam<SelectorCase> {};

TEST_P(SelectorScan, ResultAndPositions) {
  const SelectorCase& c = GetParam();
  const String text(c.text);
  long pos = 0, nameEnd = 0, end = c.endIn;
  EXPECT_EQ(_CSSParser::getDotRToken(pos, nameEnd, end, text), c.result);
  EXPECT_EQ(nameEnd, c.nameEnd);
  EXPECT_EQ(end, c.end);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SelectorScan,
    ::testing::Values(SelectorCase{"P {color:red}", 0, 1, 1, 1}, SelectorCase{"p.c1 {x}", 0, 1, 4, 4},
                      SelectorCase{"A:link {x}", 0, -1, 1, 7}, SelectorCase{"div p {x}", 0, -1, 3, 6},
                      SelectorCase{"H1, H2 {x}", 0, 5, 2, 7}, SelectorCase{"H1, H2 {x}", -1, 5, 2, 2},
                      SelectorCase{"A:visited, A:link {x}", 0, -12, 1, 18},
                      SelectorCase{"A:visited, A:link {x}", -1, -12, 1, 9}, SelectorCase{"", 0, 0, 0, 0},
                      // No brace: end moves past the text.
                      SelectorCase{"P", 0, 1, 1, 1}, SelectorCase{"P ", 0, 1, 1, 2}));

// Walks a list the way a caller would, each call starting where the last one stopped, until the
// scanner answers 0.
TEST(SelectorScan, ResumingAfterATextWithoutBraceEnds) {
  const String text("H1, H2");
  // end is not reset between the rounds, so each call also receives the end of the call before it.
  long pos = 0, nameEnd = 0, end = 0, rounds = 0;
  while (_CSSParser::getDotRToken(pos, nameEnd, end, text) != 0 && ++rounds < 10) pos = end;
  // rounds reaches 10 only if the cap stopped the loop; the cap turns a scanner that makes no
  // progress into a failure instead of a hang.
  EXPECT_LT(rounds, 10);
  EXPECT_EQ(end, text.length());
}

struct CoordCase {
  const char* text;
  int value;
  signed char unit;
};

TEST(ValueParsers, CoordString) {
  // "3pc" is 3 * 16 = 48, but the capital "5PC" stays 5, although "AUTO" is matched in any case. A
  // fraction is cut, a leading plus gives 0, and a blank before the percent sign loses unit 4. Too
  // large numbers stop at 2147483647 with either sign.
  const CoordCase rows[] = {{"12px", 12, 3},
                            {"-12px", -12, 3},
                            {"50%", 50, 4},
                            {"3pc", 48, 3},
                            {"12.5px", 12, 3},
                            {"5PC", 5, 3},
                            {"1em", 1, 3},
                            {"", 0, 3},
                            {"+5px", 0, 3},
                            {"auto", 0, 1},
                            {"AUTO", 0, 1},
                            {"inherit", 0, 2},
                            {"50 %", 50, 3},
                            {"99999999999", 2147483647, 3},
                            {"-99999999999px", -2147483647, 3}};
  for (const auto& r : rows) {
    // No row has unit 0, so a call that leaves the unit unwritten fails its row.
    signed char unit = 0;
    EXPECT_EQ(_CSSParser::parseCoordString(String(r.text), unit), r.value) << r.text;
    EXPECT_EQ(unit, r.unit) << r.text;
  }
}

TEST(ValueParsers, SizeAndNumberStrings) {
  // The fraction goes before the unit is applied: "2.5pc" is 2 * 16 = 32, not 40. A negative size
  // becomes 0, unlike in parseCoordString. As a number, text other than plain digits gives -1,
  // while the empty text gives 0.
  const struct {
    const char* text;
    int size;
    int number;
  } rows[] = {{"2.5", 2, -1},   {"2.5pc", 32, -1}, {"10.", 10, -1}, {".5pc", 0, -1}, {"-12px", 0, -1},
              {"12px", 12, -1}, {"12", 12, 12},    {"", 0, 0},      {"+1", 0, -1}};
  for (const auto& r : rows) {
    EXPECT_EQ(_CSSParser::parseSizeString(String(r.text)), r.size) << r.text;
    EXPECT_EQ(_CSSParser::parseNumberString(String(r.text)), r.number) << r.text;
  }
  EXPECT_EQ(_CSSParser::getValuebyUnit(3, String("pc")), 48);
  // The unit has to match as a whole; with "pcx" the value passes through unscaled.
  EXPECT_EQ(_CSSParser::getValuebyUnit(3, String("pcx")), 3);
}

// A shortened keyword counts, in either case, and the empty text gives the same 1 as "cen". A word
// longer than the keyword, such as "lefty", gives 0.
TEST(ValueParsers, BackgroundPositionKeywords) {
  EXPECT_EQ(_CSSParser::getBGPostion("cen", 3), 1);
  EXPECT_EQ(_CSSParser::getBGPostion("", 0), 1);
  EXPECT_EQ(_CSSParser::getBGPostion("RIGHT", 5), 3);
  EXPECT_EQ(_CSSParser::getBGPostion("b", 1), 5);
  EXPECT_EQ(_CSSParser::getBGPostion("lefty", 5), 0);
  EXPECT_EQ(_CSSParser::getBGPostion("x", 1), 0);
}

// Code of a horizontal (0 left, 1 center, 2 right) and vertical (0 top,
// 1 center, 2 bottom) position.
constexpr int code(int h, int v) { return 1 + 4 * h + 16 * v; }

// Tries each first word alone and with each second word. A code is 1 + 4 * h + 16 * v, so "right
// bottom" is 1 + 8 + 32 = 41.
TEST(ValueParsers, BackgroundPositionTable) {
  const char* first[6] = {"center", "left", "right", "top", "bottom", "other"};
  // The null entry stands for no second word. That differs from an unknown one: "center" alone is
  // centred both ways, but "center other" falls to the left.
  const char* second[7] = {nullptr, "center", "left", "right", "top", "bottom", "other"};
  // Rows follow first, columns follow second. Order matters for two vertical words: "top bottom"
  // gives code(0, 2), "bottom top" gives code(1, 0).
  const int expected[6][7] = {
      {code(1, 1), code(1, 1), code(0, 1), code(2, 1), code(1, 0), code(1, 2), code(0, 1)},
      {code(0, 0), code(0, 1), code(0, 0), code(0, 0), code(0, 0), code(0, 2), code(0, 0)},
      {code(2, 0), code(2, 1), code(2, 0), code(2, 0), code(2, 0), code(2, 2), code(2, 0)},
      {code(0, 0), code(1, 0), code(0, 0), code(2, 0), code(0, 0), code(0, 2), code(0, 0)},
      {code(0, 2), code(1, 2), code(0, 2), code(2, 2), code(1, 0), code(1, 2), code(0, 2)},
      {code(0, 0), code(1, 0), code(0, 0), code(2, 0), code(0, 0), code(0, 2), code(0, 0)},
  };
  for (int r = 0; r < 6; ++r) {
    for (int c = 0; c < 7; ++c) {
      std::string text = first[r];
      if (second[c]) text += std::string(" ") + second[c];
      EXPECT_EQ(_CSSParser::parseStyleBGPosition(text.c_str(), static_cast<int>(text.size())), expected[r][c])
          << text;
    }
  }
  // Plain numbers here check the code() helper as well: 5 is 1 + 4, and 21 is 1 + 4 + 16, centred
  // both ways.
  EXPECT_EQ(_CSSParser::parseStyleBGPosition("bottom top", 10), 5);
  EXPECT_EQ(_CSSParser::parseStyleBGPosition("", 0), 21);
  EXPECT_EQ(_CSSParser::parseStyleBGPosition(nullptr, 0), 21);
  EXPECT_EQ(_CSSParser::parseStyleBGPosition(" bottom", 7), code(1, 2));
  // 0 cannot collide with a position, since the smallest code is 1.
  EXPECT_EQ(_CSSParser::parseStyleBGPosition("inherit", 7), 0);
  // The third word is ignored; otherwise "left" could replace "right".
  EXPECT_EQ(_CSSParser::parseStyleBGPosition("right bottom left", 17), code(2, 2));
}

TEST(Scanners, SpacesAndComments) {
  long pos = 0, end = 0;
  EXPECT_EQ(_CSSParser::skipSpace(pos, end, String("abc")), 0);
  EXPECT_EQ(pos, 0);
  // A successful skip sets both pos and end to the first byte that is not blank.
  EXPECT_EQ(_CSSParser::skipSpace(pos, end, String("   abc")), 1);
  EXPECT_EQ(pos, 3);
  EXPECT_EQ(end, 3);

  const struct {
    const char* text;
    long pos;
  } comments[] = {{"/* open", 7}, {"/**/", 4}, {"  /* a */  /* b */ x", 19}, {"/*/ x */y", 8}, {"x", 0}};
  for (const auto& c : comments) {
    pos = 0;
    _CSSParser::skipComment(pos, end, String(c.text));
    EXPECT_EQ(pos, c.pos) << c.text;
  }
}

TEST(Scanners, DeclarationTokens) {
  const String name("  font-size :12px");
  long pos = 0, end = 0;
  // The name spans 2 to 11: blanks on both sides of it are left out, and the colon stands at 12.
  ASSERT_EQ(_CSSParser::getColonLToken(pos, end, name), 1);
  EXPECT_EQ(pos, 2);
  EXPECT_EQ(end, 11);

  // The quotes and the blanks outside them are not part of the value.
  const String quoted(":  \"Times New Roman\" ;");
  pos = 0;
  ASSERT_EQ(_CSSParser::getValueToken(pos, end, quoted), 1);
  EXPECT_EQ(span(quoted, pos, end), "Times New Roman");

  const String words(": a b c  ;");
  pos = 0;
  // Blanks between words stay, those before the semicolon go.
  ASSERT_EQ(_CSSParser::getValueToken(pos, end, words), 1);
  EXPECT_EQ(span(words, pos, end), "a b c");

  const String open(": \"unclosed");
  pos = 0;
  ASSERT_EQ(_CSSParser::getValueToken(pos, end, open), 1);
  EXPECT_EQ(span(open, pos, end), "unclosed");

  const String paren("url( \"b c.gif\")");
  // Starts just behind the "(" of "url(".
  pos = 4;
  ASSERT_EQ(_CSSParser::getParenthesesRToken(pos, end, paren), 1);
  EXPECT_EQ(span(paren, pos, end), "b c.gif");

  const String right(": top  ;x");
  pos = 0;
  // Unlike getValueToken, this one keeps the blanks before the semicolon.
  ASSERT_EQ(_CSSParser::getColonRToken(pos, end, right), 1);
  EXPECT_EQ(span(right, pos, end), "top  ");

  // Filled beforehand to show that a text without a colon empties the output rather than leaving
  // the old value.
  String out("old");
  pos = 0;
  _CSSParser::parsePropertyString(pos, String("abc"), out);
  EXPECT_TRUE(out.isEmpty());
  EXPECT_EQ(pos, 0);
}

TEST(Scanners, Blocks) {
  const String sheet("  {  color: red } P");
  long pos = 0, end = 0;
  String block;
  // The block starts at its first byte that is not blank but keeps the blank before the "}"; end
  // is the index of that "}", not one past it.
  ASSERT_EQ(_CSSParser::getProperty(pos, end, sheet, block), 1);
  EXPECT_EQ(str(block), "color: red ");
  EXPECT_EQ(end, 16);
  const String open("{ x: y");
  pos = 0;
  // A block that is not closed still counts and reaches to the end of the text.
  ASSERT_EQ(_CSSParser::getProperty(pos, end, open, block), 1);
  EXPECT_EQ(str(block), "x: y");
  EXPECT_EQ(end, open.length());
  pos = 0;
  EXPECT_EQ(_CSSParser::getProperty(pos, end, String("   "), block), 0);

  pos = 0;
  // A dot with no name before it is no match.
  EXPECT_EQ(_CSSParser::getDotLToken(pos, end, String(".x")), 0);
  pos = 0;
  ASSERT_EQ(_CSSParser::getDotLToken(pos, end, String("DIV.x")), 1);
  EXPECT_EQ(end, 3);
}

// The block scanner and the copy without comments read quotes, comments and
// unquoted urls by the same rules: where one passes a "/*" or a "}" as
// part of a quote or a url, so does the other.
TEST(Scanners, BlocksAndCommentsReadQuotesAndUrlsAlike) {
  const struct {
    const char* text;
    const char* block;     // the text before the block's "}"
    const char* stripped;  // the text without comments
  } rows[] = {
      {"a: \"}\"; b } c", "a: \"}\"; b ", "a: \"}\"; b } c"},
      {"a: '/*' } /* x */", "a: '/*' ", "a: '/*' }  "},
      {"a: url(/*x.gif) } /* x */", "a: url(/*x.gif) ", "a: url(/*x.gif) }  "},
      {"a: url( \"/*}\" ) } c", "a: url( \"/*}\" ) ", "a: url( \"/*}\" ) } c"},
      {"a /* } */ b } c", "a /* } */ b ", "a   b } c"},
      // An apostrophe, and a url with no ")" on its line, hold nothing.
      {"a: don't } b", "a: don't ", "a: don't } b"},
      {"a: url(x\n/*)}*/ b } c", "a: url(x\n/*)}*/ b ", "a: url(x\n  b } c"},
      {"a: b /* open }", "a: b /* open }", "a: b  "},
  };
  for (const auto& r : rows) {
    const String text(r.text);
    // blockEnd gives the index of the closing "}", or the text's length if there is none, as in
    // the last row, where the open comment swallows the brace.
    EXPECT_EQ(span(text, 0, _CSSParser::blockEnd(CSSBytes(text), 0)), r.block) << r.text;
    EXPECT_EQ(str(_CSSParser::withoutComments(text)), r.stripped) << r.text;
  }
  // The same far into a long block, wherever the quote, comment or url
  // and the "}" fall among the bytes the block scanner takes together.
  for (const char* inner : {"'}'", "/* } */", "url(}.gif)", "\"/*\""}) {
    // lead shifts the start of the quote, comment or url byte by byte, and gap shifts the "}"
    // behind it.
    for (int lead = 0; lead < 40; ++lead) {
      for (int gap = 0; gap < 20; gap += 3) {
        const std::string block = std::string(lead, 'a') + inner + std::string(gap, 'b');
        // The second "}" and the trailing letters make a missed first brace show up as a longer
        // block.
        const String text((block + "} c; d: e } f" + std::string(40, 'g')).c_str());
        EXPECT_EQ(span(text, 0, _CSSParser::blockEnd(CSSBytes(text), 0)), block) << inner << lead << " " << gap;
        // With no inner block, nestedBlockEnd has to stop at the same "}".
        EXPECT_EQ(_CSSParser::nestedBlockEnd(CSSBytes(text), 0), static_cast<long>(block.size())) << inner << lead;
      }
    }
  }
}

TEST(ValueParsers, Alignments) {
  char code = 0;
  long pos = 0;
  // The last argument decides whether "justify" is taken: with 3 the code stays 0, with 4 it
  // becomes 4.
  _CSSParser::parseStyleAlign(pos, String("a:justify"), code, 3);
  EXPECT_EQ(code, 0);
  pos = 0;
  _CSSParser::parseStyleAlign(pos, String("a:justify"), code, 4);
  EXPECT_EQ(code, 4);
  // The call before left 4 here, which would hide what the next one does.
  code = 0;
  pos = 0;
  // An equals sign does not introduce the value here, while the colon form below is read in any
  // case.
  _CSSParser::parseStyleVAlign(pos, String("x=top"), code);
  EXPECT_EQ(code, 0);
  pos = 0;
  _CSSParser::parseStyleVAlign(pos, String("x:Bottom"), code);
  EXPECT_EQ(code, 1);
}

TEST(ValueParsers, Urls) {
  String out("old");
  long pos = 0;
  _CSSParser::parseURLString(pos, String(": url(a.gif)"), out, false);
  EXPECT_EQ(str(out), "a.gif");
  pos = 0;
  // With false as the last argument, a value without a url clears the output.
  _CSSParser::parseURLString(pos, String(": none"), out, false);
  EXPECT_TRUE(out.isEmpty());
  out = String("old");
  pos = 0;
  // With true, the text is read without a leading colon, and if it does not start with a url the
  // output keeps its old value.
  _CSSParser::parseURLString(pos, String("red url(x.png)"), out, true);
  EXPECT_EQ(str(out), "old");
  pos = 0;
  _CSSParser::parseURLString(pos, String("URL('a b.gif')"), out, true);
  EXPECT_EQ(str(out), "a b.gif");
  // Short or cut texts never move the position past the end.
  for (const char* text : {"", ":", "=", "u", ":url", ":url(", "x="}) {
    const String t(text);
    pos = 0;
    _CSSParser::parseURLString(pos, t, out, false);
    // Stopping exactly at the length is allowed.
    EXPECT_LE(pos, t.length()) << text;
  }
}

// The whole word has to match, in any case; "hovers" and the unlisted "focus" both give 0.
TEST(ValueParsers, LinkTypes) {
  EXPECT_EQ(_CSSParser::getLinkType(String("link")), 1);
  EXPECT_EQ(_CSSParser::getLinkType(String("Visited")), 2);
  EXPECT_EQ(_CSSParser::getLinkType(String("active")), 3);
  EXPECT_EQ(_CSSParser::getLinkType(String("HOVER")), 4);
  EXPECT_EQ(_CSSParser::getLinkType(String("focus")), 0);
  EXPECT_EQ(_CSSParser::getLinkType(String("hovers")), 0);
}

}  // namespace
