#include "layout/css/CSSParser.h"

#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "layout/css/CSSText.h"
#include "webbase/markup/HTMLCDATA.h"
#include "webbase/markup/HTMLCharSet.h"
#include "webbase/text/StdTool.h"

namespace {

using css_scan::clampPos;
using css_scan::isBlank;
using css_scan::isLineEnd;
using css_scan::isSpaceOrTab;

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A run of decimal digits from i, saturating at INT_MAX; i moves past it.
int readDigits(const CSSBytes& b, long& i) {
  const long len = b.length();
  long k = i;
  int value = 0;
  while (k < len && isDigit(b[k])) {
    const int digit = b[k] - '0';
    value = value > (INT_MAX - digit) / 10 ? INT_MAX : value * 10 + digit;
    ++k;
  }
  i = k;
  return value;
}

bool equalsWord(const CSSBytes& text, const char* word) {
  return cssIsWord(text.data(), text.length(), word);
}

int scanToken(long& pos, long& end, const CSSBytes& b, const StdTool::Delimiters& stops) {
  return StdTool::getToken(b.data(), b.length(), stops, pos, end);
}

// Built once, not per token.
constexpr StdTool::Delimiters kDotStops(".#:{, \r\n\t", 9);

// The value after a ":" up to ";", as the alignment properties read it.
// Blanks before the ";" or the rule's "}" are no part of the keyword:
// authors write "{ text-align: center }" as often as "{text-align:center;}",
// and a value on a line of its own ends with the line break.
bool alignValue(long& pos, const String& text, CSSBytes& value) {
  const long colon = text.indexOf(':', clampPos(pos, text.length()));
  if (colon < 0) return false;
  long start = colon, end = colon;
  if (!_CSSParser::getColonRToken(start, end, text)) {
    pos = end;
    return false;
  }
  const CSSBytes bytes(text);
  long last = end;
  while (last > start && isBlank(bytes[last - 1])) --last;
  value = bytes.part(start, last);
  pos = end;
  return true;
}

// getValuebyUnit of the unit text[from, end) without a view of it.
int scaleByUnit(int value, const CSSBytes& b, long from) {
  if (b.length() - from == 2 && b[from] == 'p' && b[from + 1] == 'c') {
    if (value > INT_MAX / 16) return INT_MAX;
    if (value < INT_MIN / 16) return INT_MIN;
    return value * 16;
  }
  return value;
}

// Whether _HTMLCDATA::create (breaks dropped) could give a shorter text: only
// a reference, a line break or a NUL byte (where the copy's text ends) do.
// Urls mostly hold none, and then the copy is not made.
bool shortenedByDecoding(const char* text, long n) {
  for (long i = 0; i < n; ++i) {
    const char c = text[i];
    if (c == '&' || c == '\r' || c == '\n' || c == '\0') return true;
  }
  return false;
}

// Horizontal and vertical code of two background-position words; the rows
// are the first word, the columns the second.
struct Position {
  unsigned char h, v;
};
// getBGPostion codes 0 other, 1 center, 2 left, 3 right, 4 top, 5 bottom.
const Position kPositions[6][7] = {
    //  none      center    left      right     top       bottom    other
    {{0, 0}, {1, 0}, {0, 0}, {2, 0}, {0, 0}, {0, 2}, {0, 0}},  // other
    {{1, 1}, {1, 1}, {0, 1}, {2, 1}, {1, 0}, {1, 2}, {0, 1}},  // center
    {{0, 0}, {0, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 2}, {0, 0}},  // left
    {{2, 0}, {2, 1}, {2, 0}, {2, 0}, {2, 0}, {2, 2}, {2, 0}},  // right
    {{0, 0}, {1, 0}, {0, 0}, {2, 0}, {0, 0}, {0, 2}, {0, 0}},  // top
    {{0, 2}, {1, 2}, {0, 2}, {2, 2}, {1, 0}, {1, 2}, {0, 2}},  // bottom
};
// Column of a getBGPostion code; column 0 stands for a missing second word.
int column(int code) { return code == 0 ? 6 : code; }

}  // namespace

// The String forms take the text's bytes once (CSSBytes) and scan those; the
// busiest scanners also move a local position and store it once at the end.

int _CSSParser::skipSpace(long& pos, long& end, const String& text) {
  const CSSBytes b(text);
  const long len = b.length();
  long i = pos;
  if (i < 0 || i >= len || !isBlank(b[i])) return 0;
  while (i < len && isBlank(b[i])) ++i;
  pos = end = i;
  return 1;
}

void _CSSParser::skipComment(long& pos, long& end, const String& text) {
  skipComment(pos, end, CSSBytes(text));
}

int _CSSParser::getDotLToken(long& pos, long& end, const String& text) {
  const CSSBytes b(text);
  const char c = b[pos];
  if (c == '.' || c == '#' || c == ':' || c == '{' || c == ',') return 0;
  return scanToken(pos, end, b, kDotStops);
}

int _CSSParser::getDotRToken(long& pos, long& nameEnd, long& end, const String& text) {
  const CSSBytes b(text);
  const long len = b.length();
  const bool stopAtComma = end == -1;
  pos = clampPos(pos, len);
  if (pos < len && isSpaceOrTab(b[pos])) ++pos;
  nameEnd = end = pos;
  if (pos >= len) return 0;
  int result = 1;
  bool broken = false, comma = false, second = b[pos] == ',', after = false;
  while (true) {
    long& index = broken ? end : nameEnd;
    if (index >= len) break;
    const char c = b[index];
    if (isBlank(c) || c == ':') {
      if (!broken) {
        end = nameEnd;
        broken = true;
      }
    } else if (c == ',' && !comma) {
      if (!broken) {
        end = nameEnd;
        broken = true;
      }
      const long k = end > INT_MAX - 3 ? INT_MAX - 3 : end;
      result = second ? -static_cast<int>(3 + k) : static_cast<int>(3 + k);
      if (stopAtComma) return result;
      comma = true;
    } else if (isLetter(c) || c == '.' || c == '#') {
      if (broken && !comma && !second) {
        result = -result;
        second = true;
      } else if (broken && comma) {
        after = true;
      }
    } else if (c == '{') {
      if (comma) return after ? result : 1;
      if (!second) end = nameEnd;
      return result;
    }
    // The index may have switched from nameEnd to end above.
    ++(broken ? end : nameEnd);
  }
  // No brace: end moves past the text, so a caller resuming there stops.
  if (!broken) end = nameEnd;
  return result;
}

int _CSSParser::getLinkType(const String& text) { return getLinkType(text.data(), text.length()); }

int _CSSParser::getLinkType(const char* text, long n) {
  static const char* const kStates[4] = {"link", "visited", "active", "hover"};
  for (int k = 0; k < 4; ++k)
    if (cssIsWord(text, n, kStates[k])) return k + 1;
  return 0;
}

int _CSSParser::getProperty(long& pos, long& end, const String& text, String& out) {
  const CSSBytes b(text);
  const long len = b.length();
  pos = clampPos(pos, len);
  while (pos < len && isBlank(b[pos])) ++pos;
  if (pos >= len) {
    end = len;
    return 0;
  }
  if (b[pos] == '{') {
    ++pos;
    while (pos < len && b[pos] == ' ') ++pos;
    end = blockEnd(b, pos);
  } else {
    end = pos;
    while (end < len && !isBlank(b[end])) ++end;
  }
  out.viewOf(text, pos, end);
  return 1;
}

long _CSSParser::blockEnd(const CSSBytes& b, long pos, bool* commentSeen) {
  const long len = b.length();
  return css_scan::scanTo<css_scan::kQuotes | css_scan::kComments>(b, clampPos(pos, len), len, '}', commentSeen);
}

long _CSSParser::nestedBlockEnd(const CSSBytes& b, long pos) {
  const long len = b.length();
  return css_scan::scanTo<css_scan::kQuotes | css_scan::kComments | css_scan::kBraces>(b, clampPos(pos, len), len,
                                                                                          '}');
}

bool _CSSParser::hasComment(const CSSBytes& b) {
  const char* const data = b.data();
  const long len = b.length();
  for (long i = 0; i + 1 < len;) {
    const void* slash = memchr(data + i, '/', static_cast<size_t>(len - 1 - i));
    if (!slash) return false;
    i = static_cast<const char*>(slash) - data + 1;
    if (data[i] == '*') return true;
  }
  return false;
}

String _CSSParser::withoutComments(const String& text) {
  const CSSBytes b(text);
  const long len = b.length();
  std::string out;
  out.reserve(static_cast<size_t>(len));
  long i = 0;
  while (i < len) {
    // Quoted texts and unquoted urls are kept as they are.
    const long slash = css_scan::scan<css_scan::kQuotes | css_scan::kComments>(
        b, i, len, [](char c, bool, int) { return c == '/'; });
    out.append(b.data() + i, static_cast<size_t>(slash - i));
    i = slash;
    if (i >= len) break;
    if (b[i + 1] == '*') {
      out += ' ';
      i = css_scan::commentEnd(b, i);
    } else {
      out += '/';
      ++i;
    }
  }
  return String(out.data(), 0, static_cast<long>(out.size()));
}

int _CSSParser::crossColon(long& pos, long& end, const String& text) {
  return crossColon(pos, end, CSSBytes(text));
}

int _CSSParser::getColonLToken(long& pos, long& end, const String& text) {
  return getColonLToken(pos, end, CSSBytes(text));
}

int _CSSParser::getPropertySubString(long& pos, long& end, const String& text, int slash) {
  return getPropertySubString(pos, end, CSSBytes(text), slash);
}

int _CSSParser::getColonRToken(long& pos, long& end, const String& text) {
  return getColonRToken(pos, end, CSSBytes(text));
}

int _CSSParser::getColonRToken(long& pos, long& end, const CSSBytes& b) {
  const long len = b.length();
  pos = clampPos(pos, len);
  crossColon(pos, end, b);
  end = pos;
  if (pos >= len) return 0;
  while (pos < len && isSpaceOrTab(b[pos])) ++pos;
  end = pos;
  while (end < len && b[end] != ';') ++end;
  return 1;
}

int _CSSParser::getValueToken(long& pos, long& end, const String& text) {
  return getValueToken(pos, end, CSSBytes(text));
}

int _CSSParser::getParenthesesRToken(long& pos, long& end, const String& text) {
  const CSSBytes b(text);
  const long len = b.length();
  pos = clampPos(pos, len);
  crossColon(pos, end, b);
  end = pos;
  if (pos >= len) return 0;
  while (pos < len && isSpaceOrTab(b[pos])) ++pos;
  const char quote = b[pos];
  if (quote == '\'' || quote == '"') {
    ++pos;
    end = pos;
    while (end < len && b[end] != quote) ++end;
    return 1;
  }
  end = pos;
  while (end < len) {
    const char c = b[end];
    if (c == ')' || c == ';' || isLineEnd(c)) break;
    ++end;
  }
  return 1;
}

void _CSSParser::parsePropertyString(long& pos, const String& text, String& out) {
  long start = 0, end = 0;
  if (!valueSpan(pos, CSSBytes(text), start, end)) {
    out = String();
    return;
  }
  // A view moved in place: no temporary and, when out already views this
  // text, no counter change.
  out.viewOf(text, start, end);
}

int _CSSParser::parseNumberString(const String& text) { return parseNumberString(CSSBytes(text)); }

int _CSSParser::parseNumberString(const CSSBytes& text) { return StdTool::atoi(text.data(), text.length()); }

int _CSSParser::getValuebyUnit(int value, const String& unit) {
  return scaleByUnit(value, CSSBytes(unit), 0);
}

int _CSSParser::parseCoordString(const String& text, signed char& unit) {
  return parseCoordString(CSSBytes(text), unit);
}

int _CSSParser::parseCoordString(const CSSBytes& b, signed char& unit) {
  if (cssIsWord(b.data(), b.length(), "auto")) {
    unit = 1;
    return 0;
  }
  // "inherit" holds no digits: its number is 0.
  if (cssIsWord(b.data(), b.length(), "inherit")) {
    unit = 2;
    return 0;
  }
  unit = 3;
  long i = 0;
  const bool negative = b[0] == '-';
  if (negative) ++i;
  const int number = readDigits(b, i);
  if (b.length() - i == 1 && b[i] == '%') unit = 4;
  const int value = scaleByUnit(number, b, i);
  return negative ? -value : value;
}

int _CSSParser::parseSizeString(const String& text) { return parseSizeString(CSSBytes(text)); }

int _CSSParser::parseSizeString(const CSSBytes& b) {
  if (!isDigit(b[0])) return 0;
  long i = 0;
  const int number = readDigits(b, i);
  if (b[i] == '.' && isDigit(b[i + 1])) {
    ++i;
    readDigits(b, i);
  }
  return scaleByUnit(number, b, i);
}

int _CSSParser::getBGPostion(const char* text, int length) {
  static const char* const kWords[5] = {"center", "left", "right", "top", "bottom"};
  if (length < 0) length = 0;
  for (int k = 0; k < 5; ++k) {
    const int n = static_cast<int>(strlen(kWords[k]));
    // Only a leading part of the keyword can match; the empty text is center.
    if (length <= n && (length == 0 || _HTMLCharSet::equalsIgnoreCase(kWords[k], text, length))) return k + 1;
  }
  return 0;
}

int _CSSParser::parseStyleBGPosition(const char* text, int length) {
  if (!text || length < 0) length = 0;
  if (length > 0 && text[0] == 'i') return 0;
  // The words are apart by blanks, a line break or several among them.
  int space = 0;
  while (space < length && !isBlank(text[space])) ++space;
  const int first = getBGPostion(text, space);
  int second = 0;
  if (space < length) {
    int from = space + 1;
    while (from < length && isBlank(text[from])) ++from;
    const char* word = text + from;
    int n = 0;
    while (from + n < length && !isBlank(word[n])) ++n;
    second = column(getBGPostion(word, n));
  }
  const Position p = kPositions[first][second];
  return 1 + 4 * p.h + 16 * p.v;
}

void _CSSParser::parseStyleVAlign(long& pos, const String& text, char& code) {
  CSSBytes value;
  if (!alignValue(pos, text, value)) return;
  if (equalsWord(value, "top"))
    code = 2;
  else if (equalsWord(value, "bottom"))
    code = 1;
  else if (equalsWord(value, "middle"))
    code = 3;
}

void _CSSParser::parseStyleAlign(long& pos, const String& text, char& code, char count) {
  static const struct {
    const char* word;
    char code;
  } kAligns[5] = {{"left", 1}, {"center", 3}, {"right", 2}, {"justify", 4}, {"char", 5}};
  CSSBytes value;
  if (!alignValue(pos, text, value)) return;
  for (int k = 0; k < count && k < 5; ++k) {
    if (equalsWord(value, kAligns[k].word)) {
      code = kAligns[k].code;
      return;
    }
  }
}

void _CSSParser::parseURLString(long& pos, const String& text, String& out, bool direct) {
  const CSSBytes b(text);
  const long len = b.length();
  pos = clampPos(pos, len);
  if (!direct) {
    while (pos < len && isBlank(b[pos])) ++pos;
    out = String();
    if (b[pos] == ':' && pos < len) {
      ++pos;
    } else if (b[pos + 1] == '=') {
      pos = clampPos(pos + 2, len);
    } else {
      pos = clampPos(pos + 2, len);
      return;
    }
  }
  while (pos < len && isBlank(b[pos])) ++pos;
  if (len - pos < 3) return;
  if (!cssIsWord(b.data() + pos, 3, "url")) return;
  pos += 3;
  const long open = text.indexOf('(', pos);
  if (open < 0) {
    pos = len;
    return;
  }
  long start = open + 1, end = open + 1;
  if (!getParenthesesRToken(start, end, text)) {
    pos = end;
    return;
  }
  out = text.subString(start, end);
  pos = end;
  if (out.isEmpty() || !shortenedByDecoding(out.data(), out.length())) return;
  // The buffer belongs to this call whatever it finds.
  std::unique_ptr<char[]> decoded(_HTMLCDATA::create(out.data(), out.length(), false));
  if (decoded && static_cast<long>(strlen(decoded.get())) != out.length()) out = String(decoded.get());
}
