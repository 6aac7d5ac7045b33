#include "layout/css/CSSParser.h"

#include <climits>
#include <cstring>
#include <memory>

#include "layout/css/CSSText.h"
#include "webbase/markup/HTMLCDATA.h"
#include "webbase/markup/HTMLCharSet.h"
#include "webbase/text/StdTool.h"

namespace {

inline char at(const String& text, long i) { return cssCharAt(text, i); }

inline bool isSpaceOrTab(char c) { return c == ' ' || c == '\t'; }
inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
inline bool isLineEnd(char c) { return c == '\r' || c == '\n'; }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

inline long clampPos(long pos, long len) {
  if (pos < 0) return 0;
  return pos > len ? len : pos;
}

// A run of decimal digits from i, saturating at INT_MAX; i moves past it.
int readDigits(const String& text, long& i) {
  const long len = text.length();
  int value = 0;
  while (i < len && isDigit(at(text, i))) {
    const int digit = at(text, i) - '0';
    value = value > (INT_MAX - digit) / 10 ? INT_MAX : value * 10 + digit;
    ++i;
  }
  return value;
}

bool equalsWord(const String& text, const char* word) {
  const long n = static_cast<long>(strlen(word));
  return text.length() == n && text.nequalsIgnoreCase(word, n);
}

int scanToken(long& pos, long& end, const String& text, const StdTool::Delimiters& stops) {
  return StdTool::getToken(text.data(), text.length(), stops, pos, end);
}

// Built once, not per token.
constexpr StdTool::Delimiters kDotStops(".#:{, \r\n\t", 9);
constexpr StdTool::Delimiters kColonStops(";:= \r\n\t", 7);
constexpr StdTool::Delimiters kBlankStops(" \t;", 3);
constexpr StdTool::Delimiters kBlankSlashStops(" \t;/", 4);

// The value after a ":" up to ";" or the line end, as the alignment
// properties read it (trailing blanks kept).
bool alignValue(long& pos, const String& text, String& value) {
  const long colon = text.indexOf(':', clampPos(pos, text.length()));
  if (colon < 0) return false;
  long start = colon, end = colon;
  if (!_CSSParser::getColonRToken(start, end, text)) {
    pos = end;
    return false;
  }
  value.viewOf(text, start, end);
  pos = end;
  return true;
}

// getValuebyUnit of the unit text[from, end) without a view of it.
int scaleByUnit(int value, const String& text, long from) {
  if (text.length() - from == 2 && at(text, from) == 'p' && at(text, from + 1) == 'c') {
    if (value > INT_MAX / 16) return INT_MAX;
    if (value < INT_MIN / 16) return INT_MIN;
    return value * 16;
  }
  return value;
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

// The scanners below move a local position and store it once at the end:
// stores through the references would alias the text's bytes and be
// repeated for every byte.

int _CSSParser::skipSpace(long& pos, long& end, const String& text) {
  const long len = text.length();
  long i = pos;
  if (i < 0 || i >= len || !isBlank(at(text, i))) return 0;
  while (i < len && isBlank(at(text, i))) ++i;
  pos = end = i;
  return 1;
}

void _CSSParser::skipComment(long& pos, long& end, const String& text) {
  const long len = text.length();
  long i = clampPos(pos, len);
  while (true) {
    while (i < len && isBlank(at(text, i))) ++i;
    if (!(at(text, i) == '/' && at(text, i + 1) == '*')) break;
    long k = i + 2;
    while (k < len && !(at(text, k) == '*' && at(text, k + 1) == '/')) ++k;
    i = k < len ? k + 2 : len;
  }
  pos = end = i;
}

int _CSSParser::getDotLToken(long& pos, long& end, const String& text) {
  const char c = at(text, pos);
  if (c == '.' || c == '#' || c == ':' || c == '{' || c == ',') return 0;
  return scanToken(pos, end, text, kDotStops);
}

int _CSSParser::getDotRToken(long& pos, long& nameEnd, long& end, const String& text) {
  const long len = text.length();
  const bool stopAtComma = end == -1;
  pos = clampPos(pos, len);
  if (pos < len && isSpaceOrTab(at(text, pos))) ++pos;
  nameEnd = end = pos;
  if (pos >= len) return 0;
  int result = 1;
  bool broken = false, comma = false, second = at(text, pos) == ',', after = false;
  while (true) {
    long& index = broken ? end : nameEnd;
    if (index >= len) break;
    const char c = at(text, index);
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

int _CSSParser::getLinkType(const String& text) {
  if (equalsWord(text, "link")) return 1;
  if (equalsWord(text, "visited")) return 2;
  if (equalsWord(text, "active")) return 3;
  if (equalsWord(text, "hover")) return 4;
  return 0;
}

int _CSSParser::getProperty(long& pos, long& end, const String& text, String& out) {
  const long len = text.length();
  pos = clampPos(pos, len);
  while (pos < len && isBlank(at(text, pos))) ++pos;
  if (pos >= len) {
    end = len;
    return 0;
  }
  if (at(text, pos) == '{') {
    ++pos;
    while (pos < len && at(text, pos) == ' ') ++pos;
    const long close = text.indexOf('}', pos);
    end = close < 0 ? len : close;
  } else {
    end = pos;
    while (end < len && !isBlank(at(text, end))) ++end;
  }
  out.viewOf(text, pos, end);
  return 1;
}

int _CSSParser::crossColon(long& pos, long& end, const String& text) {
  const long len = text.length();
  auto skippable = [](char c) { return isBlank(c) || c == ':' || c == '='; };
  long i = pos;
  if (i < 0 || i >= len || !skippable(at(text, i))) return 0;
  while (i < len && skippable(at(text, i))) ++i;
  pos = end = i;
  return 1;
}

int _CSSParser::getColonLToken(long& pos, long& end, const String& text) {
  return scanToken(pos, end, text, kColonStops);
}

int _CSSParser::getPropertySubString(long& pos, long& end, const String& text, int slash) {
  return scanToken(pos, end, text, slash ? kBlankSlashStops : kBlankStops);
}

int _CSSParser::getColonRToken(long& pos, long& end, const String& text) {
  const long len = text.length();
  pos = clampPos(pos, len);
  crossColon(pos, end, text);
  end = pos;
  if (pos >= len) return 0;
  while (pos < len && isSpaceOrTab(at(text, pos))) ++pos;
  end = pos;
  while (end < len && at(text, end) != ';' && !isLineEnd(at(text, end))) ++end;
  return 1;
}

int _CSSParser::getValueToken(long& pos, long& end, const String& text) {
  const long len = text.length();
  pos = clampPos(pos, len);
  crossColon(pos, end, text);
  end = pos;
  if (pos >= len) return 0;
  long i = pos;
  while (i < len) {
    const char c = at(text, i);
    if (c == '\'' || c == '"') {
      // The first quote opens a quoted value that runs to its partner.
      pos = pos + 1 > len ? len : pos + 1;
      long close = i + 1;
      while (close < len && at(text, close) != c) ++close;
      end = close < pos ? pos : close;
      return 1;
    }
    if (c == ';' || c == ')' || isLineEnd(c)) break;
    ++i;
  }
  const long from = pos;
  while (i > from && isSpaceOrTab(at(text, i - 1))) --i;
  end = i;
  return 1;
}

int _CSSParser::getParenthesesRToken(long& pos, long& end, const String& text) {
  const long len = text.length();
  pos = clampPos(pos, len);
  crossColon(pos, end, text);
  end = pos;
  if (pos >= len) return 0;
  while (pos < len && isSpaceOrTab(at(text, pos))) ++pos;
  const char quote = at(text, pos);
  if (quote == '\'' || quote == '"') {
    ++pos;
    end = pos;
    while (end < len && at(text, end) != quote) ++end;
    return 1;
  }
  end = pos;
  while (end < len) {
    const char c = at(text, end);
    if (c == ')' || c == ';' || isLineEnd(c)) break;
    ++end;
  }
  return 1;
}

void _CSSParser::parsePropertyString(long& pos, const String& text, String& out) {
  const long len = text.length();
  pos = clampPos(pos, len);
  while (pos < len && isBlank(at(text, pos))) ++pos;
  const char c = at(text, pos);
  long start = pos + 1, end = pos + 1;
  if (pos >= len || (c != ':' && c != '=') || !getValueToken(start, end, text)) {
    out = String();
    if (pos < len && (c == ':' || c == '=')) pos = end;
    return;
  }
  // A view moved in place: no temporary and, when out already views this
  // text, no counter change.
  out.viewOf(text, start, end);
  pos = end;
}

int _CSSParser::parseNumberString(const String& text) { return StdTool::atoi(text.data(), text.length()); }

int _CSSParser::getValuebyUnit(int value, const String& unit) { return scaleByUnit(value, unit, 0); }

int _CSSParser::parseCoordString(const String& text, signed char& unit) {
  if (equalsWord(text, "auto")) {
    unit = 1;
    return 0;
  }
  // "inherit" holds no digits: its number is 0.
  if (equalsWord(text, "inherit")) {
    unit = 2;
    return 0;
  }
  unit = 3;
  long i = 0;
  const bool negative = at(text, 0) == '-';
  if (negative) ++i;
  const int number = readDigits(text, i);
  if (text.length() - i == 1 && at(text, i) == '%') unit = 4;
  const int value = scaleByUnit(number, text, i);
  return negative ? -value : value;
}

int _CSSParser::parseSizeString(const String& text) {
  if (!isDigit(at(text, 0))) return 0;
  long i = 0;
  const int number = readDigits(text, i);
  if (at(text, i) == '.' && isDigit(at(text, i + 1))) {
    ++i;
    readDigits(text, i);
  }
  return scaleByUnit(number, text, i);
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
  int space = 0;
  while (space < length && text[space] != ' ') ++space;
  const int first = getBGPostion(text, space);
  int second = 0;
  if (space < length) {
    const char* word = text + space + 1;
    int n = 0;
    while (space + 1 + n < length && word[n] != ' ') ++n;
    second = column(getBGPostion(word, n));
  }
  const Position p = kPositions[first][second];
  return 1 + 4 * p.h + 16 * p.v;
}

void _CSSParser::parseStyleVAlign(long& pos, const String& text, char& code) {
  String value;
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
  String value;
  if (!alignValue(pos, text, value)) return;
  for (int k = 0; k < count && k < 5; ++k) {
    if (equalsWord(value, kAligns[k].word)) {
      code = kAligns[k].code;
      return;
    }
  }
}

void _CSSParser::parseURLString(long& pos, const String& text, String& out, bool direct) {
  const long len = text.length();
  pos = clampPos(pos, len);
  if (!direct) {
    while (pos < len && isBlank(at(text, pos))) ++pos;
    out = String();
    if (at(text, pos) == ':' && pos < len) {
      ++pos;
    } else if (at(text, pos + 1) == '=') {
      pos = clampPos(pos + 2, len);
    } else {
      pos = clampPos(pos + 2, len);
      return;
    }
  }
  while (pos < len && isBlank(at(text, pos))) ++pos;
  if (len - pos < 3) return;
  if (!text.subString(pos, pos + 3).nequalsIgnoreCase("url", 3)) return;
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
  if (out.isEmpty()) return;
  // The buffer belongs to this call whatever it finds.
  std::unique_ptr<char[]> decoded(_HTMLCDATA::create(out.data(), out.length(), false));
  if (decoded && static_cast<long>(strlen(decoded.get())) != out.length()) out = String(decoded.get());
}
