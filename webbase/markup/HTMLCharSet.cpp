#include "webbase/markup/HTMLCharSet.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "toolkit/core/HexDigit.h"
#include "webbase/text/StdTool.h"

namespace {

struct CharsetRow {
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
  char name[8];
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

inline char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

inline bool isHexDigit(char c) { return hexDigit(c) >= 0; }

// Shared by both name lookups: the first row (in order) whose name the text
// begins with and that `accept` takes.
template <typename Accept>
long lookUpName(const char* text, long n, long& used, Accept accept) {
  used = 0;
  if (!text || n <= 0) return 0;
  for (const ReferenceRow& row : kReferences) {
    const long len = static_cast<long>(strnlen(row.name, sizeof row.name));
    if (len > n || memcmp(text, row.name, static_cast<size_t>(len)) != 0) continue;
    const bool semicolon = len < n && text[len] == ';';
    if (!accept(semicolon)) continue;
    used = len + (semicolon ? 1 : 0);
    return row.value;
  }
  return 0;
}

}  // namespace

int _HTMLCharSet::equalsIgnoreCase(const char* a, const char* b, long n) {
  if (n <= 0) return 1;
  if (!a || !b) return 0;
  for (long i = 0; i < n; ++i)
    if (upper(a[i]) != upper(b[i])) return 0;
  return 1;
}

eumCharsetType _HTMLCharSet::getCharsetID(const char* name, long n) {
  if (!name || n <= 0) return CHARSET_UNKNOWN;
  for (const CharsetRow& row : kCharsets) {
    if (static_cast<long>(strnlen(row.name, sizeof row.name)) != n) continue;
    if (equalsIgnoreCase(row.name, name, n)) return static_cast<eumCharsetType>(row.id);
  }
  return CHARSET_UNKNOWN;
}

long _HTMLCharSet::getCharReferByName(const char* text, long n, long& used) {
  return lookUpName(text, n, used, [](bool semicolon) { return semicolon; });
}

long _HTMLCharSet::getCharReferByNameSkipSemicolon(const char* text, long n, long& used) {
  return lookUpName(text, n, used, [](bool) { return true; });
}

long _HTMLCharSet::getCharReferByNumber(const char* text, long n, long& used) {
  used = 0;
  if (!text || n <= 0) return 0;
  const bool hex = text[0] == 'x' || text[0] == 'X';
  const long start = hex ? 1 : 0;
  long end = start;
  while (end < n && (hex ? isHexDigit(text[end]) : isDigit(text[end]))) ++end;
  if (end == start || end >= n || text[end] != ';') return 0;
  // A number beyond any character (more digits than an int holds) is no
  // reference at all, not a wrapped or clipped one.
  long significant = start;
  while (significant < end - 1 && text[significant] == '0') ++significant;
  if (end - significant > (hex ? 8 : 10)) return 0;
  const long value = hex ? StdTool::hextoi(text + start, end - start) : StdTool::atoi(text + start, end - start);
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
    used += 1;
  } else {
    value = byName(text, n, used);
  }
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
  const unsigned c = p[0];
  long len = 0;
  unsigned low = 0x80, high = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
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
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  for (long i = 0; i < n;) {
    if (p[i] < 0x80) {
      out += static_cast<char>(p[i++]);
      continue;
    }
    if (const long len = utf8Sequence(p + i, n - i)) {
      out.append(text + i, static_cast<size_t>(len));
      i += len;
      continue;
    }
    out += static_cast<char>(0xC0 | (p[i] >> 6));
    out += static_cast<char>(0x80 | (p[i] & 0x3F));
    ++i;
  }
  return out;
}
