// Character data copies, character references and charset names.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "webbase/markup/HTMLCDATA.h"
#include "webbase/markup/HTMLCharSet.h"

namespace {

// The copy is an array the caller must free, and it is read up to its NUL. A null result is shown
// as a text of its own, so it cannot pass for an empty copy.
std::string copyOf(char* (*make)(const char*, long, bool), const std::string& text, bool keepBreaks) {
  std::unique_ptr<char[]> out(make(text.data(), static_cast<long>(text.size()), keepBreaks));
  return out ? std::string(out.get()) : std::string("<null>");
}

// The strict reading needs the ";", while the loose one also takes a Latin-1 name without it, even
// in front of more letters: "&notit;" becomes the byte AC and "it;". Numbers need their ";" in
// both. Names are case-sensitive, so "&AMP;" stays. What cannot be resolved is copied as written,
// including 0 and numbers too large to hold, which therefore cannot wrap round to some other
// character.
TEST(CharData, CopiesResolveReferences) {
  struct {
    const char* text;
    const char* strict;  // create
    const char* loose;   // createSkipSemicolon
  } cases[] = {
      {"a&amp;b", "a&b", "a&b"},
      {"a&ampb", "a&ampb", "a&b"},
      {"&AMP;", "&AMP;", "&AMP;"},
      {"&#65;&#x42;&#X43;", "ABC", "ABC"},
      {"&#65", "&#65", "&#65"},
      {"&#65a;", "&#65a;", "&#65a;"},
      // Page text is 8-bit: a character beyond Latin-1 shows one '?', never
      // the character of its low byte.
      {"&#300;", "?", "?"},
      {"&#x4E2D;&#8364;", "??", "??"},
      {"&#255;&#256;", "\xFF?", "\xFF?"},
      {"&#0;", "&#0;", "&#0;"},
      {"&#;&#x;", "&#;&#x;", "&#;&#x;"},
      {"&#99999999999;", "&#99999999999;", "&#99999999999;"},
      {"&#x7FFFFFFFFFFFFFFF41;", "&#x7FFFFFFFFFFFFFFF41;", "&#x7FFFFFFFFFFFFFFF41;"},
      {"&#0000000000065;", "A", "A"},
      {"&nbsp;", " ", " "},
      {"&Ugrave;&Ograve;", "\xD9\xD2", "\xD9\xD2"},
      {"&ETH;&eth;", "\xD0\xF0", "\xD0\xF0"},
      // Names beyond Latin-1 read as their numbers do, and only with ";".
      {"&euro;&mdash;&hellip;&rsquo;", "????", "????"},
      {"line &mdash; 10:42", "line ? 10:42", "line ? 10:42"},
      {"&euro 5", "&euro 5", "&euro 5"},
      {"?a=1&lang=en&pi=3", "?a=1&lang=en&pi=3", "?a=1&lang=en&pi=3"},
      {"&notin;", "?", "?"},
      {"&not;in", "\xACin", "\xACin"},
      {"&notit;", "&notit;", "\xACit;"},
      {"&copy2", "&copy2", "\xA9"
                           "2"},
      {"&lt", "&lt", "<"},
      {"a&", "a&", "a&"},
      {"&", "&", "&"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(copyOf(_HTMLCDATA::create, c.text, false), c.strict) << c.text;
    EXPECT_EQ(copyOf(_HTMLCDATA::createSkipSemicolon, c.text, false), c.loose) << c.text;
  }
}

// With keepBreaks false a tab becomes a blank and CR and LF disappear, which joins b and c. With
// true all three stay.
TEST(CharData, CopiesHandleLineBreaks) {
  EXPECT_EQ(copyOf(_HTMLCDATA::create, "a\tb\r\nc", false), "a bc");
  EXPECT_EQ(copyOf(_HTMLCDATA::create, "a\tb\r\nc", true), "a\tb\r\nc");
  EXPECT_EQ(copyOf(_HTMLCDATA::createSkipSemicolon, "a\tb\r\nc", true), "a\tb\r\nc");
  // A null source gives an empty string, not a null result, even with a length of 5.
  std::unique_ptr<char[]> none(_HTMLCDATA::create(nullptr, 5, false));
  ASSERT_TRUE(none);
  EXPECT_STREQ(none.get(), "");
}

// trans_killspace turns a run of blanks, tabs and line breaks into one blank. trans_preformat
// keeps repeated blanks, turns the tab into a blank and drops the line break.
TEST(CharData, TranslationsIntoTheCallersBuffer) {
  const char text[] = "a\tb\r\nc  d";
  const int n = static_cast<int>(strlen(text));
  char out[32];
  // The filler makes a missing terminator or a write beyond the result visible.
  memset(out, 'Z', sizeof out);
  EXPECT_STREQ(_HTMLCDATA::trans_killspace(text, out, n, false, 0), "a b c d");
  EXPECT_STREQ(_HTMLCDATA::trans_preformat(text, out, n, false, 0), "a bc  d");

  // Backwards, ending at out[n - 1], for right-to-left text.
  memset(out, 'Z', sizeof out);
  // The 9 bytes of text shrink to 7, so the result starts at out + 2, and its NUL lies at out[9].
  // The returned pointer must be used, since out itself is not the start.
  char* start = _HTMLCDATA::trans_killspace(text, out, n, true, 0);
  EXPECT_STREQ(start, "d c b a");
  EXPECT_EQ(start + 7, out + n);
  EXPECT_EQ(out[n + 1], 'Z');  // nothing written past out[n]

  // References are resolved here in the loose way: "&amp" counts without its ";".
  const char refs[] = "x&amp y &lt;";
  EXPECT_STREQ(_HTMLCDATA::trans_killspace(refs, out, static_cast<int>(strlen(refs)), false, 0), "x& y <");
  // A length of 0 gives an empty string in the backward direction too.
  EXPECT_STREQ(_HTMLCDATA::trans_killspace(refs, out, 0, true, 0), "");
}

// The whole name must match apart from case, so a trailing blank or a missing hyphen, as in
// "utf8", makes the charset unknown.
TEST(CharSet, NamesIgnoringCaseOnly) {
  struct {
    const char* name;
    eumCharsetType id;
  } cases[] = {
      {"UTF-8", CHARSET_UTF8},           {"x-unicode-2-0-utf-8", CHARSET_UTF8}, {"unicode-1-1-UTF-8", CHARSET_UTF8},
      {"x-sjis", CHARSET_SHIFT_JIS},     {"shift_jis", CHARSET_SHIFT_JIS},    {"big5", CHARSET_BIG5},
      {"GB_2312-80", CHARSET_GB2312},    {"gb2312", CHARSET_GB2312},          {"euc-jp", CHARSET_EUC_JP},
      {"X-EUC-JP", CHARSET_EUC_JP},      {"ISO-2022-JP", CHARSET_ISO_2022_JP}, {"utf8", CHARSET_UNKNOWN},
      {"UTF-8 ", CHARSET_UNKNOWN},       {"iso-8859-1", CHARSET_UNKNOWN},     {"", CHARSET_UNKNOWN},
  };
  for (const auto& c : cases)
    EXPECT_EQ(_HTMLCharSet::getCharsetID(c.name, static_cast<long>(strlen(c.name))), c.id) << "'" << c.name << "'";
  // The length bounds the name: with 5, the ";x" behind it is not looked at.
  EXPECT_EQ(_HTMLCharSet::getCharsetID("utf-8;x", 5), CHARSET_UTF8);
}

// The length counts the bytes after the "&", with the ";" when it is there: "amp;x" uses 4, and
// "ampx" in the loose reading uses 3. A text that is no reference gives value 0 and length 0, and
// so does a number too large to hold.
TEST(CharSet, ReferencesReportTheirLength) {
  struct {
    const char* text;  // after the "&"
    bool loose;
    long value;
    long used;
  } cases[] = {
      {"amp;x", false, 38, 4},     {"amp;x", true, 38, 4},   {"ampx", false, 0, 0},  {"ampx", true, 38, 3},
      {"quot;", false, 34, 5},     {"yuml;", false, 255, 5}, {"iexcl;", false, 161, 6},
      {"#65;", false, 65, 4},      {"#x41;", true, 65, 5},   {"#X4a;", false, 74, 5},
      {"#65", false, 0, 0},        {"#x;", false, 0, 0},     {"#0;", false, 0, 0},
      {"#2147483646;", false, 2147483646L, 12},
      {"#99999999999;", false, 0, 0}, {"#xFFFFFFFFF;", false, 0, 0},
      {"", false, 0, 0},           {"#", true, 0, 0},
  };
  for (const auto& c : cases) {
    // Preset to a value no case expects, so a failed reading has to store its 0 itself.
    long used = -9;
    const long n = static_cast<long>(strlen(c.text));
    const long value = c.loose ? _HTMLCharSet::getCharReferValueSkipSemicolon(c.text, n, used)
                               : _HTMLCharSet::getCharReferValue(c.text, n, used);
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(used, c.used) << c.text;
  }
  // Only n bytes are read: a ";" beyond them does not count.
  long used = 0;
  EXPECT_EQ(_HTMLCharSet::getCharReferValue("amp;", 3, used), 0);
  EXPECT_EQ(_HTMLCharSet::getCharReferValue("#65;", 3, used), 0);
}

TEST(CharSet, NamesBeyondLatin1ReadAsTheirNumbers) {
  // A few of each group, the longest name, and names that begin with
  // another name.
  struct {
    const char* name;
    long value;
  } cases[] = {
      {"OElig", 338},   {"Yuml", 376},     {"fnof", 402},    {"circ", 710},    {"tilde", 732},   {"Alpha", 913},
      {"Omega", 937},   {"alpha", 945},    {"sigma", 963},   {"sigmaf", 962},  {"thetasym", 977}, {"theta", 952},
      {"upsih", 978},   {"upsilon", 965},  {"piv", 982},     {"pi", 960},      {"ensp", 8194},   {"zwnj", 8204},
      {"rlm", 8207},    {"ndash", 8211},   {"mdash", 8212},  {"lsquo", 8216},  {"rsquo", 8217},  {"bdquo", 8222},
      {"Dagger", 8225}, {"bull", 8226},    {"hellip", 8230}, {"permil", 8240}, {"rsaquo", 8250}, {"euro", 8364},
      {"image", 8465},  {"alefsym", 8501}, {"larr", 8592},   {"hArr", 8660},   {"forall", 8704}, {"notin", 8713},
      {"and", 8743},    {"or", 8744},      {"ne", 8800},     {"sub", 8834},    {"sube", 8838},   {"sup", 8835},
      {"supe", 8839},   {"sdot", 8901},    {"lang", 9001},   {"rang", 9002},   {"loz", 9674},    {"diams", 9830},
  };
  for (const auto& c : cases) {
    const std::string ref = std::string(c.name) + ";";
    const std::string number = "#" + std::to_string(c.value) + ";";
    // With the ";" present both readings must agree and use the whole text, so a shorter name at
    // the front, like "not" in "notin;" or "sub" in "sube;", must not win.
    for (bool loose : {false, true}) {
      long used = 0, numberUsed = 0;
      const long n = static_cast<long>(ref.size());
      const long value = loose ? _HTMLCharSet::getCharReferValueSkipSemicolon(ref.c_str(), n, used)
                               : _HTMLCharSet::getCharReferValue(ref.c_str(), n, used);
      EXPECT_EQ(value, c.value) << ref << (loose ? " loose" : "");
      EXPECT_EQ(used, n) << ref;
      // The numeric form of the same character has to give the same value, which ties the name
      // table to the number reader.
      EXPECT_EQ(_HTMLCharSet::getCharReferValue(number.c_str(), static_cast<long>(number.size()), numberUsed),
                value);
    }
    // Without its ";" the name is no reference, in either reading.
    long used = -1;
    EXPECT_EQ(_HTMLCharSet::getCharReferValue(c.name, static_cast<long>(strlen(c.name)), used), 0) << c.name;
    // The loose reading may still find a Latin-1 name at the front: "notin" starts with "not",
    // which is 172. Hence a value below 256 is accepted, but not the value of the full name.
    const long loose = _HTMLCharSet::getCharReferValueSkipSemicolon(c.name, static_cast<long>(strlen(c.name)), used);
    EXPECT_TRUE(loose == 0 || loose < 256) << c.name;
  }
}

TEST(CharSet, AllLatin1NamesInCodeOrder) {
  // Rows 6 to 100 are the Latin-1 entities with the values 161 to 255.
  const char* names[] = {
      "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
      "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",
      "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34",
      "iquest", "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave",
      "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve",
      "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",
      "Yacute", "THORN",  "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",
      "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",
      "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave", "uacute",
      "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};
  // The loop below works out values from positions, so a name left out or added here would shift
  // those after it; the count is fixed at compile time.
  static_assert(sizeof names / sizeof names[0] == 95, "95 Latin-1 names");
  for (int i = 0; i < 95; ++i) {
    const std::string ref = std::string(names[i]) + ";";
    long used = 0;
    // The value follows from the position: "iexcl" at 0 is 161 and "yuml" at 94 is 255. Pairs that
    // differ only in case are kept apart, with "Agrave" at 31 giving 192 and "agrave" at 63 giving
    // 224.
    EXPECT_EQ(_HTMLCharSet::getCharReferByName(ref.c_str(), static_cast<long>(ref.size()), used), 161 + i) << ref;
  }
}

}  // namespace
