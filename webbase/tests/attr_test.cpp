// Attribute value readers: the two ways of finding a value, tokens, numbers,
// coordinates, times, strings and keywords.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "webbase/markup/HTMLAttr.h"

namespace {

// The length goes along with the pointer, so a String with a NUL inside would come over whole
// rather than cut at the NUL. The empty case returns early and does not touch data().
std::string str(const String& s) { return s.isEmpty() ? std::string() : std::string(s.data(), s.length()); }

struct NumberCase {
  const char* attr;
  // Position handed to the reader; it may lie past the end of the text, as in the "=5" case that
  // starts at 7.
  long start;
  long before;  // the value the reader preset
  long value;
  // Position expected after the call, which tells a caller where to go on reading.
  long pos;
};

// Found by gtest through argument-dependent lookup, so a failing case is named by its text and
// start instead of a dump of the struct's bytes.
void PrintTo(const NumberCase& c, std::ostream* os) { *os << "'" << c.attr << "' at " << c.start; }

using Parser = void (*)(long&, const String&, long&);

// Runs one reader on one case. The value is preset before the call, so a reader that finds nothing
// to read can be told from one that read 0.
void check(Parser parse, const NumberCase& c) {
  long pos = c.start;
  long value = c.before;
  parse(pos, String(c.attr), value);
  EXPECT_EQ(value, c.value);
  EXPECT_EQ(pos, c.pos);
}

class NumberCases : public ::testing::TestWithParam<NumberCase> {};
TEST_P(NumberCases, ParseNumber) { check(_HTMLAttr::parseNumber, GetParam()); }
// A "-" anywhere in the value gives -1, so both "=-3" and "=1-2" read as -1, while "=+3" and
// "=abc" read as 0. Trailing letters or "%" are skipped with the number: "=12abc" gives 12 and
// ends at 6. A closing quote is not passed: in "=\"42\" y" pos stays at 4, on the quote. A start
// beyond the text, 7 for "=5", comes back as the length, 2.
INSTANTIATE_TEST_SUITE_P(
    Strict, NumberCases,
    ::testing::Values(NumberCase{" = 100 x", 0, 9, 100, 6}, NumberCase{"=50%", 0, 9, 50, 4},
                      NumberCase{"=12abc", 0, 9, 12, 6}, NumberCase{"=7px", 0, 9, 7, 4},
                      NumberCase{"=-3", 0, 9, -1, 3}, NumberCase{"=1-2", 0, 9, -1, 4}, NumberCase{"=-", 0, 9, -1, 2},
                      NumberCase{"=abc", 0, 9, 0, 4}, NumberCase{"=+3", 0, 9, 0, 3}, NumberCase{"=\"\"", 0, 9, 0, 2},
                      NumberCase{"=\"42\" y", 0, 9, 42, 4},
                      // Saturates instead of wrapping.
                      NumberCase{"=99999999999999999999", 0, 9, INT_MAX, 21},
                      // No "=" right here: unchanged, pos on the character.
                      NumberCase{"  x=5", 0, 9, 9, 2}, NumberCase{"=", 0, 9, 9, 1}, NumberCase{"", 0, 9, 9, 0},
                      NumberCase{"= ", 0, 9, 9, 2}, NumberCase{"=5", 7, 9, 9, 2}));

class PercentageCases : public ::testing::TestWithParam<NumberCase> {};
TEST_P(PercentageCases, ParsePercentage) { check(_HTMLAttr::parsePercentage, GetParam()); }
// Unlike parseNumber, this reader looks ahead for the "=": from 6 in " width height=50%" it passes
// the name and ends at 17. A percentage comes back negated, so 50% is -50 and plain 50 stays 50.
// Up to 2147483647 the number is kept; one more gives -13278, with or without "%". Without any "="
// both the value and pos stay as they were.
INSTANTIATE_TEST_SUITE_P(
    Searching, PercentageCases,
    ::testing::Values(NumberCase{" width height=50%", 6, 9, -50, 17}, NumberCase{"=50", 0, 9, 50, 3},
                      NumberCase{"=%5", 0, 9, 0, 3}, NumberCase{"=-3", 0, 9, 0, 3},
                      NumberCase{"=2147483647%", 0, 9, -2147483647L, 12},
                      NumberCase{"=2147483648", 0, 9, -13278, 11}, NumberCase{"=99999999999999999999%", 0, 9, -13278, 22},
                      NumberCase{" nothing", 0, 9, 9, 0}));

class RelativeCases : public ::testing::TestWithParam<NumberCase> {};
TEST_P(RelativeCases, ParseRelativeNumber) { check(_HTMLAttr::parseRelativeNumber, GetParam()); }
// Here the preset value is the base: with 10, "=+3" gives 13 and "=-3" gives 7, while an unsigned
// "=5" replaces it. A lone "-" leaves 10, but letters give 0. Sums stop at LONG_MAX and LONG_MIN
// instead of overflowing. The "=" must stand right at pos, so "x=+3" changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Strict, RelativeCases,
    ::testing::Values(NumberCase{"=+3", 0, 10, 13, 3}, NumberCase{"=-3", 0, 10, 7, 3}, NumberCase{"=5", 0, 10, 5, 2},
                      NumberCase{"=-", 0, 10, 10, 2}, NumberCase{"=abc", 0, 10, 0, 4},
                      NumberCase{"=+99999999999", 0, LONG_MAX - 1, LONG_MAX, 13},
                      NumberCase{"=-99999999999", 0, LONG_MIN + 1, LONG_MIN, 13}, NumberCase{"x=+3", 0, 10, 10, 0}));

// Walks an attribute text the way a caller would: getLToken finds a name, its end becomes the
// start for parseNumber, and the position that leaves, plus one, starts the next name.
TEST(AttrTokens, NamesAndValues) {
  const String attr(" width=100 height=\"3\"");
  long pos = 0, end = 0;
  ASSERT_EQ(_HTMLAttr::getLToken(pos, end, attr), 1);
  EXPECT_EQ(str(attr.subString(pos, end)), "width");
  long value = 0;
  // The name's end is the index of the "=", 6 here, which is where parseNumber needs to stand,
  // since it does not search for one.
  pos = end;
  _HTMLAttr::parseNumber(pos, attr, value);
  EXPECT_EQ(value, 100);
  // The number ended on the blank at 10; one step further is the first letter of the next name.
  pos = pos + 1;
  ASSERT_EQ(_HTMLAttr::getLToken(pos, end, attr), 1);
  EXPECT_EQ(str(attr.subString(pos, end)), "height");
  pos = end;
  _HTMLAttr::parseNumber(pos, attr, value);
  EXPECT_EQ(value, 3);
  // The quoted value left pos on its closing quote at 20, so this step reaches 21, the length of
  // the text, and the next call has no name to find.
  pos = pos + 1;
  EXPECT_EQ(_HTMLAttr::getLToken(pos, end, attr), 0);
  EXPECT_EQ(pos, attr.length());
  EXPECT_EQ(end, attr.length());
  // A position past the text (the reader's step after the last value).
  pos = attr.length() + 5;
  EXPECT_EQ(_HTMLAttr::getLToken(pos, end, attr), 0);
}

// Attribute names end at blanks, "=", quotes and an early NUL.
TEST(AttrTokens, NameStops) {
  struct Case {
    const char* text;
    // Given explicitly because some texts hold a NUL, at which a length taken from the C string
    // would stop.
    size_t length;
    int found;
    const char* name;
  } cases[] = {{" a=b", 4, 1, "a"},        {"\t\r\nname\"x\"", 11, 1, "name"},
               {"  ===", 5, 0, ""},          {" x\0y", 4, 1, "x"},
               {" \0abc", 5, 0, ""},        {"data-id=7", 9, 1, "data-id"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const String attr(c.text, 0, static_cast<long>(c.length));
    long pos = 0, end = 0;
    ASSERT_EQ(_HTMLAttr::getLToken(pos, end, attr), c.found);
    if (c.found) {
      EXPECT_EQ(str(attr.subString(pos, end)), c.name);
    } else {
      // Without a name both positions go to the end of the text, even when a NUL stopped the
      // search earlier: "\t"-like blanks aside, " \0abc" is given up at index 1 but reports 5.
      EXPECT_EQ(pos, attr.length());
      EXPECT_EQ(end, attr.length());
    }
  }
}

// Names read over many made-up attribute texts end where the byte rule
// says (the first blank, "=", '"' or NUL), wherever that byte falls in a
// scanned word.
TEST(AttrTokens, NamesEndAtTheirFirstStopWhereverItFalls) {
  // Five of the sixteen bytes are stops, so names come out short and long. The others include
  // neighbours a word-wise scan could confuse with a stop: the single quote, and a byte with its
  // high bit set.
  const char alphabet[] = {'a', 'Z', '-', '.', '/', '0', ':', '<', '>', '=', '"', ' ', '\t', '\0', '\x81', '\''};
  // The plain byte-by-byte rule, used as the reference the scanner's results are compared with.
  auto stops = [](char c) { return c == ' ' || c == '=' || c == '"' || c == '\r' || c == '\n' || c == '\t' || c == '\0'; };
  // A fixed seed gives the same texts on each run, so the n printed with a failure is enough to
  // find its text again.
  unsigned seed = 31;
  for (int n = 0; n < 20000; ++n) {
    std::string text;
    seed = seed * 1103515245u + 12345u;
    // The upper bits are taken because the low bits of such a generator repeat after short
    // periods. Lengths run from 0 to 39, enough for names that cross several machine words.
    const int length = static_cast<int>((seed >> 16) % 40);
    for (int k = 0; k < length; ++k) {
      seed = seed * 1103515245u + 12345u;
      text += alphabet[(seed >> 16) % sizeof alphabet];
    }
    const String attr(text.data(), 0, static_cast<long>(text.size()));
    long pos = 0, end = 0;
    const int found = _HTMLAttr::getLToken(pos, end, attr);
    // Leading stops are skipped, except a NUL, which ends the search at once.
    long want = 0;
    while (want < length && stops(text[want]) && text[want] != '\0') ++want;
    if (want >= length || text[want] == '\0') {
      EXPECT_EQ(found, 0) << n;
      continue;
    }
    ASSERT_EQ(found, 1) << n;
    EXPECT_EQ(pos, want) << n;
    // The byte at want is already known to be no stop, so the search for the end begins one
    // further.
    long last = want + 1;
    while (last < length && !stops(text[last])) ++last;
    EXPECT_EQ(end, last) << n;
  }
}

// An opening quote of either kind is closed by its own kind alone, and an unclosed value runs to
// the end of the text. A bare value ends at a blank and keeps a quote inside it, as in ab"c. An
// empty quoted value still counts as found (1), unlike a text of blanks (0).
TEST(AttrTokens, ValueTokens) {
  struct {
    const char* text;
    int result;
    const char* token;
  } cases[] = {
      {"\"abc", 1, "abc"},  {"ab\"c d", 1, "ab\"c"}, {"  'a \"b' c", 1, "a \"b"},
      {"\"\"", 1, ""},      {"x", 1, "x"},            {"   ", 0, ""},
      // Values past one and two sixteen-byte blocks, closed and unclosed.
      {"\"library/functions.html\" x", 1, "library/functions.html"},
      {"'library/functions.html#module-builtins-and-more' x", 1, "library/functions.html#module-builtins-and-more"},
      {"\"library/functions.html#module-builtins-and-more x", 1, "library/functions.html#module-builtins-and-more x"},
      {"'0123456789abcdef\"", 1, "0123456789abcdef\""},
  };
  for (const auto& c : cases) {
    const String text(c.text);
    long pos = 0, end = -7;
    EXPECT_EQ(_HTMLAttr::getRToken(pos, end, text), c.result) << c.text;
    EXPECT_EQ(str(text.subString(pos, end)), c.token) << c.text;
  }
}

// A field takes at most five digits, so 123456 is split into 12345 and 6, and the later numbers
// move along by one field. A line feed between digits is dropped, making "1\n0" 10. Fields that
// are missing or empty read 0. A blank after a comma spoils a middle field, which becomes -1, and
// ends the last one, which becomes 0.
TEST(AttrValues, Coordinates) {
  struct {
    const char* attr;
    long v[4];
  } cases[] = {
      {"=1,2,3,4", {1, 2, 3, 4}},
      {"=\"10, 20, 30, 40\"", {10, -1, -1, 0}},
      {"=1,2", {1, 2, 0, 0}},
      {"=123456,2,3,4", {12345, 6, 2, -1}},
      {"=\"1\n0,2,3,4 5\"", {10, 2, 3, 4}},
      {"=\"1,2,3,444444\"", {1, 2, 3, 44444}},
      {"=,,,", {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    long v[4] = {7, 7, 7, 7};
    long pos = 0;
    _HTMLAttr::parseCoordFormat(pos, String(c.attr), v);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i], c.v[i]) << c.attr << " field " << i;
  }
  // Without "=" the reader leaves the caller's fields alone.
  long v[4] = {7, 7, 7, 7};
  long pos = 0;
  _HTMLAttr::parseCoordFormat(pos, String(" coords"), v);
  EXPECT_EQ(v[0], 7);
}

// Times become seconds since midnight: 12:30:15 is 43200 + 1800 + 15 = 45015. Hours and minutes
// are not checked for range, so 25:99:99 gives 96039. The second time is read after a "~" and
// needs its full length; otherwise it keeps its preset.
TEST(AttrValues, Times) {
  struct {
    const char* attr;
    long from, to;
  } cases[] = {
      {"=12:30:15~13:00:00", 12 * 3600 + 30 * 60 + 15, 13 * 3600},
      {"=00:00:01~23:59:59", 1, 23 * 3600 + 59 * 60 + 59},
      {"=12:30:15~13:00", 12 * 3600 + 30 * 60 + 15, -5},
      {"=25:99:99", 25 * 3600 + 99 * 60 + 99, -5},
      {"=1x:00:00~xx:xx:xx", -1, -1},
      {"=12:30:15 13:00:00", 12 * 3600 + 30 * 60 + 15, -5},
      {"=12:30:1", -5, -5},
      {"=12-30-15", -5, -5},
      {"=a2:30:15", -5, -5},
      {"12:30:15", -5, -5},
  };
  for (const auto& c : cases) {
    // The preset -5 differs from -1, which the reader itself stores for a time with letters in it.
    long from = -5, to = -5, pos = 0;
    _HTMLAttr::parseTimeFormat(pos, String(c.attr), from, to);
    EXPECT_EQ(from, c.from) << c.attr;
    EXPECT_EQ(to, c.to) << c.attr;
  }
}

// The plain reader copies the value as written. The URL reader resolves references and drops CR
// and LF; the script reader resolves references but keeps line breaks, because a "//" comment in a
// script would otherwise swallow the line after it.
TEST(AttrValues, Strings) {
  struct {
    const char* attr;
    long start;
    const char* plain;
    const char* url;
    const char* script;
  } cases[] = {
      {"x=\"a\"", 0, "", "", ""},
      {" =\"a b\" c", 0, "a b", "a b", "a b"},
      {"=a&amp;b", 0, "a&amp;b", "a&b", "a&b"},
      {"=\"a\r\nb\"", 0, "a\r\nb", "ab", "a\r\nb"},
      {"=\"a\tb\"", 0, "a\tb", "a\tb", "a\tb"},  // only TAB changed: kept as it is
      {"=\"&#65;\"", 0, "&#65;", "A", "A"},
      {"=", 0, "", "", ""},
      {"=\"var q=&quot;x&quot;; // &lt;\n go(q &amp;&amp; 1)\"", 0, "var q=&quot;x&quot;; // &lt;\n go(q &amp;&amp; 1)",
       "var q=\"x\"; // < go(q && 1)", "var q=\"x\"; // <\n go(q && 1)"},
      {"=\"a && b\"", 0, "a && b", "a && b", "a && b"},
  };
  for (const auto& c : cases) {
    // Old content shows that a reader empties the result when there is no value, as with "x=\"a\""
    // read from 0.
    String out("stale");
    long pos = c.start;
    _HTMLAttr::parseString(pos, String(c.attr), out);
    EXPECT_EQ(str(out), c.plain) << c.attr;
    out = String("stale");
    pos = c.start;
    _HTMLAttr::parseURLString(pos, String(c.attr), out);
    EXPECT_EQ(str(out), c.url) << c.attr;
    out = String("stale");
    pos = c.start;
    _HTMLAttr::parseScriptString(pos, String(c.attr), out);
    EXPECT_EQ(str(out), c.script) << c.attr;
  }
}

TEST(AttrValues, Keywords) {
  using Parse = void (*)(long&, const String&, char&);
  // These wrappers fix the extra argument so that the functions fit Parse. For parseAlign it
  // limits the keywords: with 3 "justify" is not taken, with 5 it gives 4 and "char" gives 5.
  auto align3 = [](long& p, const String& t, char& c) { _HTMLAttr::parseAlign(p, t, c, 3); };
  auto align5 = [](long& p, const String& t, char& c) { _HTMLAttr::parseAlign(p, t, c, 5); };
  auto align2 = [](long& p, const String& t, char& c) { _HTMLAttr::parseAlign2(p, t, c, 0); };
  struct {
    const char* name;
    Parse parse;
    const char* attr;
    char code;
  } cases[] = {
      {"align/3", align3, "=LEFT", 1},       {"align/3", align3, "=Left", 1},
      {"align/3", align3, "=\"left \"", 9},  {"align/3", align3, "=justify", 9},
      {"align/5", align5, "=justify", 4},    {"align/5", align5, "=char", 5},
      {"align/3", align3, " x y=right", 2},  {"align/3", align3, " no value", 9},
      {"align2", align2, "=middle", 3},      {"align2", align2, "=justify", 9},
      {"ialign", _HTMLAttr::parseIAlign, "=texttop", 4},
      {"ialign", _HTMLAttr::parseIAlign, "=AbsBottom", 3},
      {"ialign", _HTMLAttr::parseIAlign, "=abscenter", 5},
      {"valign", _HTMLAttr::parseVAlign, "=top", 2},
      {"valign", _HTMLAttr::parseVAlign, "=bottom", 1},
      {"valign", _HTMLAttr::parseVAlign, "=baseline", 9},
      {"clear", _HTMLAttr::parseBrClear, "=all", 3},
      {"clear", _HTMLAttr::parseBrClear, "=none", 0},
  };
  for (const auto& c : cases) {
    // No keyword in the table has code 9, so a 9 afterwards means the reader left the code alone.
    // That happens for unknown words and for "left " with a blank inside its quotes, since the
    // whole value must match, though case does not matter.
    char code = 9;
    long pos = 0;
    c.parse(pos, String(c.attr), code);
    EXPECT_EQ(code, c.code) << c.name << " " << c.attr;
  }
}

}  // namespace
