/*
 * Finds charset ids by name, resolves character references such as "&lt;" or "&#65;", and rewrites
 * one-byte text as UTF-8. A reference goes through referValue, which branches on "#": a number is
 * parsed and converted, a name is searched in two constant tables. The strict and the loose
 * reading share this path and differ only in the name function they pass in. A result of 0 means
 * no reference, and used then tells the caller to skip nothing. No state is kept between calls, so
 * they can come in any order.
 */
#include "webbase/markup/HTMLCharSet.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "toolkit/core/HexDigit.h"
#include "webbase/text/StdTool.h"

namespace {

struct CharsetRow {
  // The longest name, "x-unicode-2-0-utf-8", has 19 characters and fills the array with its NUL; a
  // longer one needs a larger array.
  char name[20];
  int32_t id;
};

const CharsetRow kCharsets[12] = {
    {"BIG5", CHARSET_BIG5},
    {"GB2312", CHARSET_GB2312},
    {"gb_2312-80", CHARSET_GB2312},
    {"Shift_JIS", CHARSET_SHIFT_JIS},
    {"X-SJIS", CHARSET_SHIFT_JIS},
    {"EUC-JP", CHARSET_EUC_JP},
    {"x-euc-jp", CHARSET_EUC_JP},
    {"utf-8", CHARSET_UTF8},
    {"iso-2022-jp", CHARSET_ISO_2022_JP},
    {"unicode-1-1-utf-8", CHARSET_UTF8},
    {"unicode-2-0-utf-8", CHARSET_UTF8},
    {"x-unicode-2-0-utf-8", CHARSET_UTF8},
};

struct ReferenceRow {
  // Room for eight characters and a NUL, which "thetasym" uses up.
  char name[9];
  // Must not be 0, because the lookups return 0 for "no match". 16 bits are enough for the largest
  // value here, 9830.
  uint16_t value;
};

// Searched in row order; "nbsp" is deliberately a plain space.
const ReferenceRow kReferences[100] = {
    {"lt", 60}, {"gt", 62}, {"amp", 38}, {"quot", 34}, {"nbsp", 32},
    {"iexcl", 161}, {"cent", 162}, {"pound", 163}, {"curren", 164}, {"yen", 165},
    {"brvbar", 166}, {"sect", 167}, {"uml", 168}, {"copy", 169}, {"ordf", 170},
    {"laquo", 171}, {"not", 172}, {"shy", 173}, {"reg", 174}, {"macr", 175},
    {"deg", 176}, {"plusmn", 177}, {"sup2", 178}, {"sup3", 179}, {"acute", 180},
    {"micro", 181}, {"para", 182}, {"middot", 183}, {"cedil", 184}, {"sup1", 185},
    {"ordm", 186}, {"raquo", 187}, {"frac14", 188}, {"frac12", 189}, {"frac34", 190},
    {"iquest", 191}, {"Agrave", 192}, {"Aacute", 193}, {"Acirc", 194}, {"Atilde", 195},
    {"Auml", 196}, {"Aring", 197}, {"AElig", 198}, {"Ccedil", 199}, {"Egrave", 200},
    {"Eacute", 201}, {"Ecirc", 202}, {"Euml", 203}, {"Igrave", 204}, {"Iacute", 205},
    {"Icirc", 206}, {"Iuml", 207}, {"ETH", 208}, {"Ntilde", 209}, {"Ograve", 210},
    {"Oacute", 211}, {"Ocirc", 212}, {"Otilde", 213}, {"Ouml", 214}, {"times", 215},
    {"Oslash", 216}, {"Ugrave", 217}, {"Uacute", 218}, {"Ucirc", 219}, {"Uuml", 220},
    {"Yacute", 221}, {"THORN", 222}, {"szlig", 223}, {"agrave", 224}, {"aacute", 225},
    {"acirc", 226}, {"atilde", 227}, {"auml", 228}, {"aring", 229}, {"aelig", 230},
    {"ccedil", 231}, {"egrave", 232}, {"eacute", 233}, {"ecirc", 234}, {"euml", 235},
    {"igrave", 236}, {"iacute", 237}, {"icirc", 238}, {"iuml", 239}, {"eth", 240},
    {"ntilde", 241}, {"ograve", 242}, {"oacute", 243}, {"ocirc", 244}, {"otilde", 245},
    {"ouml", 246}, {"divide", 247}, {"oslash", 248}, {"ugrave", 249}, {"uacute", 250},
    {"ucirc", 251}, {"uuml", 252}, {"yacute", 253}, {"thorn", 254}, {"yuml", 255},
};

// The other names of HTML 4 (symbols, Greek letters, arrows, mathematical
// and typographic signs), in code order. Written as they are on pages, and
// read as their numeric forms are: only with their ";", so that "&pi" or
// "&lang=" in a URL stays as it was typed.
const ReferenceRow kWiderReferences[152] = {
    {"OElig", 338}, {"oelig", 339}, {"Scaron", 352}, {"scaron", 353}, {"Yuml", 376}, {"fnof", 402},
    {"circ", 710}, {"tilde", 732}, {"Alpha", 913}, {"Beta", 914}, {"Gamma", 915}, {"Delta", 916},
    {"Epsilon", 917}, {"Zeta", 918}, {"Eta", 919}, {"Theta", 920}, {"Iota", 921}, {"Kappa", 922},
    {"Lambda", 923}, {"Mu", 924}, {"Nu", 925}, {"Xi", 926}, {"Omicron", 927}, {"Pi", 928}, {"Rho", 929},
    {"Sigma", 931}, {"Tau", 932}, {"Upsilon", 933}, {"Phi", 934}, {"Chi", 935}, {"Psi", 936}, {"Omega", 937},
    {"alpha", 945}, {"beta", 946}, {"gamma", 947}, {"delta", 948}, {"epsilon", 949}, {"zeta", 950},
    {"eta", 951}, {"theta", 952}, {"iota", 953}, {"kappa", 954}, {"lambda", 955}, {"mu", 956}, {"nu", 957},
    {"xi", 958}, {"omicron", 959}, {"pi", 960}, {"rho", 961}, {"sigmaf", 962}, {"sigma", 963}, {"tau", 964},
    {"upsilon", 965}, {"phi", 966}, {"chi", 967}, {"psi", 968}, {"omega", 969}, {"thetasym", 977},
    {"upsih", 978}, {"piv", 982}, {"ensp", 8194}, {"emsp", 8195}, {"thinsp", 8201}, {"zwnj", 8204},
    {"zwj", 8205}, {"lrm", 8206}, {"rlm", 8207}, {"ndash", 8211}, {"mdash", 8212}, {"lsquo", 8216},
    {"rsquo", 8217}, {"sbquo", 8218}, {"ldquo", 8220}, {"rdquo", 8221}, {"bdquo", 8222}, {"dagger", 8224},
    {"Dagger", 8225}, {"bull", 8226}, {"hellip", 8230}, {"permil", 8240}, {"prime", 8242}, {"Prime", 8243},
    {"lsaquo", 8249}, {"rsaquo", 8250}, {"oline", 8254}, {"frasl", 8260}, {"euro", 8364}, {"image", 8465},
    {"weierp", 8472}, {"real", 8476}, {"trade", 8482}, {"alefsym", 8501}, {"larr", 8592}, {"uarr", 8593},
    {"rarr", 8594}, {"darr", 8595}, {"harr", 8596}, {"crarr", 8629}, {"lArr", 8656}, {"uArr", 8657},
    {"rArr", 8658}, {"dArr", 8659}, {"hArr", 8660}, {"forall", 8704}, {"part", 8706}, {"exist", 8707},
    {"empty", 8709}, {"nabla", 8711}, {"isin", 8712}, {"notin", 8713}, {"ni", 8715}, {"prod", 8719},
    {"sum", 8721}, {"minus", 8722}, {"lowast", 8727}, {"radic", 8730}, {"prop", 8733}, {"infin", 8734},
    {"ang", 8736}, {"and", 8743}, {"or", 8744}, {"cap", 8745}, {"cup", 8746}, {"int", 8747}, {"there4", 8756},
    {"sim", 8764}, {"cong", 8773}, {"asymp", 8776}, {"ne", 8800}, {"equiv", 8801}, {"le", 8804}, {"ge", 8805},
    {"sub", 8834}, {"sup", 8835}, {"nsub", 8836}, {"sube", 8838}, {"supe", 8839}, {"oplus", 8853},
    {"otimes", 8855}, {"perp", 8869}, {"sdot", 8901}, {"lceil", 8968}, {"rceil", 8969}, {"lfloor", 8970},
    {"rfloor", 8971}, {"lang", 9001}, {"rang", 9002}, {"loz", 9674}, {"spades", 9824}, {"clubs", 9827},
    {"hearts", 9829}, {"diams", 9830},
};

// Changes ASCII letters only, whatever the locale, so bytes of multi-byte characters compare as
// they are.
inline char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

inline bool isHexDigit(char c) { return hexDigit(c) >= 0; }

// The first row (in order) whose name the text begins with, followed by a
// ";" when `semicolon` asks for one.
template <size_t N>
long matchRow(const ReferenceRow (&rows)[N], const char* text, long n, bool semicolon, long& used) {
  for (const ReferenceRow& row : rows) {
    // Case counts here, unlike in charset names: "Agrave" is 192 and "agrave" is 224. Reading
    // text[0] relies on lookUpName having refused an empty text.
    if (row.name[0] != text[0]) continue;
    const long len = static_cast<long>(strnlen(row.name, sizeof row.name));
    // The length test comes first so that memcmp stays within the n bytes; the text need not end
    // in a NUL.
    if (len > n || memcmp(text, row.name, static_cast<size_t>(len)) != 0) continue;
    const bool ended = len < n && text[len] == ';';
    // Also passes over a row that is only the start of a longer name: for "sube;" the row "sub" is
    // followed by "e", so the search goes on to "sube".
    if (semicolon && !ended) continue;
    // A ";" that is present is consumed even when it was not required: "lt;" uses 3 bytes, while
    // "ltx" in the loose reading uses 2.
    used = len + (ended ? 1 : 0);
    return row.value;
  }
  return 0;
}

// Shared by both name lookups: a whole name with its ";" first (so "&notin;"
// is not "&not" and "in;"), then, for the loose reading, the first Latin-1
// row the text begins with.
long lookUpName(const char* text, long n, long& used, bool loose) {
  used = 0;
  if (!text || n <= 0) return 0;
  if (const long value = matchRow(kReferences, text, n, true, used)) return value;
  if (const long value = matchRow(kWiderReferences, text, n, true, used)) return value;
  return loose ? matchRow(kReferences, text, n, false, used) : 0;
}

}  // namespace

int _HTMLCharSet::equalsIgnoreCase(const char* a, const char* b, long n) {
  // Tested before the pointers, so two empty texts are equal even when one is null.
  if (n <= 0) return 1;
  if (!a || !b) return 0;
  for (long i = 0; i < n; ++i)
    if (upper(a[i]) != upper(b[i])) return 0;
  return 1;
}

eumCharsetType _HTMLCharSet::getCharsetID(const char* name, long n) {
  if (!name || n <= 0) return CHARSET_UNKNOWN;
  for (const CharsetRow& row : kCharsets) {
    // Requires equal lengths, so a name that merely begins like a row is not accepted, and the
    // comparison below stays inside both texts.
    if (static_cast<long>(strnlen(row.name, sizeof row.name)) != n) continue;
    if (equalsIgnoreCase(row.name, name, n)) return static_cast<eumCharsetType>(row.id);
  }
  return CHARSET_UNKNOWN;
}

long _HTMLCharSet::getCharReferByName(const char* text, long n, long& used) {
  return lookUpName(text, n, used, false);
}

long _HTMLCharSet::getCharReferByNameSkipSemicolon(const char* text, long n, long& used) {
  return lookUpName(text, n, used, true);
}

long _HTMLCharSet::getCharReferByNumber(const char* text, long n, long& used) {
  used = 0;
  if (!text || n <= 0) return 0;
  // The "x" is no digit, so start moves past it. For "x41;" start is 1, end stops at 3, the value
  // is 65 and used is 4.
  const bool hex = text[0] == 'x' || text[0] == 'X';
  const long start = hex ? 1 : 0;
  long end = start;
  while (end < n && (hex ? isHexDigit(text[end]) : isDigit(text[end]))) ++end;
  // Refuses a reference without digits, such as "&#;" or "&#x;", and one whose text runs out
  // before the ";".
  if (end == start || end >= n || text[end] != ';') return 0;
  // A number beyond any character (more digits than an int holds) is no
  // reference at all, not a wrapped or clipped one.
  long significant = start;
  while (significant < end - 1 && text[significant] == '0') ++significant;
  // INT_MAX has ten decimal digits and eight hexadecimal digits fill 32 bits, so a longer run
  // cannot fit and is refused before conversion. Leading zeros are not counted: "0000000000065"
  // has two significant digits and is still 65.
  if (end - significant > (hex ? 8 : 10)) return 0;
  const long value = hex ? StdTool::hextoi(text + start, end - start) : StdTool::atoi(text + start, end - start);
  // Zero has to be refused because it is the "no reference" result; the upper bound excludes
  // INT_MAX itself.
  if (value <= 0 || value >= INT_MAX) return 0;
  used = end + 1;
  return value;
}

namespace {
// Numeric references are the same in both readings; only named ones differ
// in whether they need their ";".
long referValue(const char* text, long n, long& used, long (*byName)(const char*, long, long&)) {
  used = 0;
  if (!text || n <= 0) return 0;
  long value;
  if (text[0] == '#') {
    value = _HTMLCharSet::getCharReferByNumber(text + 1, n - 1, used);
    // Counts the "#", which the number parser did not see: "#65;" comes back with 3 and becomes 4.
    used += 1;
  } else {
    value = byName(text, n, used);
  }
  // Needed after a failed number, where the "#" has already been counted; without it a caller
  // could skip a byte of ordinary text.
  if (value == 0) used = 0;
  return value;
}
}  // namespace

long _HTMLCharSet::getCharReferValue(const char* text, long n, long& used) {
  return referValue(text, n, used, &getCharReferByName);
}

long _HTMLCharSet::getCharReferValueSkipSemicolon(const char* text, long n, long& used) {
  return referValue(text, n, used, &getCharReferByNameSkipSemicolon);
}

namespace {

// The length of the well-formed UTF-8 sequence at p (at most n bytes), or 0:
// no overlong forms, no surrogates, nothing above U+10FFFF.
long utf8Sequence(const unsigned char* p, long n) {
  // The caller must supply at least one byte. The lead byte fixes the length, and low and high
  // narrow the range of the second byte, where the invalid forms can be told apart.
  const unsigned c = p[0];
  long len = 0;
  unsigned low = 0x80, high = 0xBF;
  // Starts at 0xC2 because 0xC0 and 0xC1 could only encode values below 0x80, which one byte
  // already holds.
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    // A second byte below 0xA0 would give a value under 0x800, which fits in two bytes.
    if (c == 0xE0) low = 0xA0;
    // 0xED 0x9F is the last prefix before the surrogates, which begin at U+D800.
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    // Below 0x90 the value would be under 0x10000 and fit in three bytes; for 0xF4, a second byte
    // above 0x8F would pass U+10FFFF.
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // The length is checked before p[1] is read, so a sequence cut off by the end of the text is not
  // well formed.
  if (len > n || p[1] < low || p[1] > high) return 0;
  for (long i = 2; i < len; ++i)
    if (p[i] < 0x80 || p[i] > 0xBF) return 0;
  return len;
}

}  // namespace

std::string _HTMLCharSet::latin1ToUtf8(const char* text, long n) {
  std::string out;
  if (!text || n <= 0) return out;
  out.reserve(static_cast<size_t>(n));
  // Read as unsigned, since with a signed char the bytes above 0x7F would be negative and fail the
  // range tests and shifts below.
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  for (long i = 0; i < n;) {
    if (p[i] < 0x80) {
      out += static_cast<char>(p[i++]);
      continue;
    }
    // A well-formed sequence wins over the Latin-1 reading: the bytes C3 A9 stay one "é" even if
    // they were meant as two characters.
    if (const long len = utf8Sequence(p + i, n - i)) {
      out.append(text + i, static_cast<size_t>(len));
      i += len;
      continue;
    }
    // The top two bits go into the lead byte and the low six into the second: E9 becomes C3 A9.
    // Only this one byte is consumed, so a valid sequence right after it is still recognised.
    out += static_cast<char>(0xC0 | (p[i] >> 6));
    out += static_cast<char>(0x80 | (p[i] & 0x3F));
    ++i;
  }
  return out;
}
