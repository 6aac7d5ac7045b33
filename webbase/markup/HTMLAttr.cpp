#include "webbase/markup/HTMLAttr.h"

#include <climits>
#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "webbase/markup/ByteScan.h"
#include "webbase/markup/HTMLCDATA.h"
#include "webbase/markup/HTMLCharSet.h"
#include "webbase/text/StdTool.h"

namespace {

inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The range [pos, end) of a value: bytes and length.
struct Value {
  const char* bytes;
  long length;
};

// Strict lookup: only blanks may stand between pos and the "=". Inline, as
// the value token's scan: every element reads its values through both.
[[gnu::always_inline]] inline bool strictEquals(long& pos, const char* s, long len) {
  if (pos < 0) pos = 0;
  if (pos > len) pos = len;
  while (pos < len && isBlank(s[pos])) ++pos;
  if (pos >= len || s[pos] != '=') return false;
  ++pos;
  return true;
}

bool strictEquals(long& pos, const String& text) { return strictEquals(pos, text.data(), text.length()); }

// The value token from pos on (quotes removed) in [pos, end); false at the
// text's end.
[[gnu::always_inline]] inline bool valueToken(long& pos, long& end, const char* s, long len) {
  if (pos < 0) pos = 0;
  while (pos < len && isBlank(s[pos])) ++pos;
  if (pos >= len) {
    pos = end = len;
    return false;
  }
  const char first = s[pos];
  if (first == '"' || first == '\'') {
    ++pos;
    end = bytescan::findByte(s, pos, len, first);
    return true;
  }
  end = pos;
  while (end < len && !isBlank(s[end])) ++end;
  return true;
}

// Searching lookup: the first "=" anywhere from pos on, even a later
// attribute's.
bool searchEquals(long& pos, const String& text) {
  const char* s = text.data();
  const long len = text.length();
  const long from = pos < 0 ? 0 : pos;
  if (from >= len) return false;
  const void* eq = memchr(s + from, '=', static_cast<size_t>(len - from));
  if (!eq) return false;
  pos = static_cast<const char*>(eq) - s + 1;
  return true;
}

// After the "=": reads the value token and leaves pos at its end.
bool readValue(long& pos, const String& text, Value& value) {
  long end;
  if (!_HTMLAttr::getRToken(pos, end, text)) return false;
  value.bytes = text.data() + pos;
  value.length = end - pos;
  pos = end;
  return true;
}

bool strictValue(long& pos, const String& text, Value& value) {
  return strictEquals(pos, text) && readValue(pos, text, value);
}

bool searchedValue(long& pos, const String& text, Value& value) {
  return searchEquals(pos, text) && readValue(pos, text, value);
}

// The leading digits of a value, saturating at INT_MAX; `used` is the count
// of digits and `overflow` tells whether they went past INT_MAX.
long leadingDigits(const char* s, long n, long& used, bool& overflow) {
  long number = 0;
  overflow = false;
  used = 0;
  while (used < n && isDigit(s[used])) {
    const int digit = s[used] - '0';
    if (number > (INT_MAX - digit) / 10) {
      overflow = true;
      number = INT_MAX;
    } else if (!overflow) {
      number = number * 10 + digit;
    }
    ++used;
  }
  return number;
}

struct Keyword {
  const char* word;
  char code;
};

template <size_t N>
void matchKeyword(long& pos, const String& text, char& code, const Keyword (&table)[N], size_t tried) {
  Value v;
  if (!searchedValue(pos, text, v)) return;
  for (size_t k = 0; k < tried && k < N; ++k) {
    const long len = static_cast<long>(strlen(table[k].word));
    if (len == v.length && _HTMLCharSet::equalsIgnoreCase(v.bytes, table[k].word, len)) {
      code = table[k].code;
      return;
    }
  }
}

const Keyword kAlign[] = {{"left", 1}, {"right", 2}, {"center", 3}, {"justify", 4}, {"char", 5}};
const Keyword kAlign2[] = {{"left", 1}, {"right", 2}, {"center", 3}, {"middle", 3}};
const Keyword kIAlign[] = {{"left", 1},    {"right", 2},  {"bottom", 3},    {"top", 4},        {"texttop", 4},
                           {"middle", 5},  {"center", 5}, {"abscenter", 5}, {"absbottom", 3}};
const Keyword kVAlign[] = {{"top", 2}, {"bottom", 1}, {"middle", 3}};
const Keyword kBrClear[] = {{"none", 0}, {"left", 1}, {"right", 2}, {"all", 3}};

// "hh:mm:ss" where any digit may be "x": the seconds, -1 with an "x";
// false when the shape is wrong.
bool readClock(const char* s, long& seconds) {
  bool unknown = false;
  long field[3];
  for (int f = 0; f < 3; ++f) {
    const char a = s[3 * f];
    const char b = s[3 * f + 1];
    if ((!isDigit(a) && a != 'x') || (!isDigit(b) && b != 'x')) return false;
    if (f < 2 && s[3 * f + 2] != ':') return false;
    if (a == 'x' || b == 'x') unknown = true;
    field[f] = unknown ? 0 : (a - '0') * 10 + (b - '0');
  }
  seconds = unknown ? -1 : field[0] * 3600 + field[1] * 60 + field[2];
  return true;
}

}  // namespace

namespace {

// What ends an attribute name: a blank, "=", a double quote, and the NUL
// that ends the text early. One table look-up a byte: every element reads
// its attributes this way, name after name.
struct NameStops {
  bool stop[256] = {};
  NameStops() {
    for (unsigned char c : {' ', '=', '"', '\r', '\n', '\t', '\0'}) stop[c] = true;
  }
};
const NameStops kNameStops;

inline bool stopsName(char c) { return kNameStops.stop[static_cast<unsigned char>(c)]; }

}  // namespace

int _HTMLAttr::getLToken(long& pos, long& end, const String& text) {
  const long len = text.length();
  const char* s = text.data();
  if (pos < 0) pos = 0;
  if (pos >= len || !s) {
    pos = end = len;
    return 0;
  }
  // Delimiters before the name are skipped; a NUL ends the text.
  while (pos < len && stopsName(s[pos])) {
    if (s[pos] == '\0') break;
    ++pos;
  }
  if (pos >= len || s[pos] == '\0') {
    pos = end = len;
    return 0;
  }
  end = pos + 1;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // Every byte that stops a name is below "=" + 1: a word without such a
  // byte is name throughout.
  while (end + 8 <= len) {
    const uint64_t low = bytescan::bytesBelow(bytescan::load(s + end), '=' + 1);
    if (!low) {
      end += 8;
      continue;
    }
    end += __builtin_ctzll(low) >> 3;
    if (stopsName(s[end])) return 1;
    ++end;
  }
#endif
  while (end < len && !stopsName(s[end])) ++end;
  return 1;
}

int _HTMLAttr::getRToken(long& pos, long& end, const String& text) {
  return valueToken(pos, end, text.data(), text.length()) ? 1 : 0;
}

void _HTMLAttr::parseNumber(long& pos, const String& text, long& value) {
  Value v;
  if (!strictValue(pos, text, v)) return;
  long run = 0;
  while (run < v.length && (isDigit(v.bytes[run]) || v.bytes[run] == '-')) ++run;
  value = StdTool::atoi(v.bytes, run);
}

void _HTMLAttr::parsePercentage(long& pos, const String& text, long& value) {
  Value v;
  if (!searchedValue(pos, text, v)) return;
  long used;
  bool overflow;
  const long number = leadingDigits(v.bytes, v.length, used, overflow);
  if (overflow)
    value = -13278;  // the unset length
  else
    value = (used < v.length && v.bytes[used] == '%') ? -number : number;
}

void _HTMLAttr::parseRelativeNumber(long& pos, const String& text, long& value) {
  Value v;
  if (!strictValue(pos, text, v)) return;
  long at = 0;
  int sign = 0;
  if (v.length > 0 && (v.bytes[0] == '+' || v.bytes[0] == '-')) {
    sign = v.bytes[0] == '+' ? 1 : -1;
    at = 1;
  } else {
    value = 0;
  }
  long used;
  bool overflow;
  const long number = leadingDigits(v.bytes + at, v.length - at, used, overflow);
  long result;
  if (sign < 0 ? __builtin_sub_overflow(value, number, &result) : __builtin_add_overflow(value, number, &result))
    result = sign < 0 ? LONG_MIN : LONG_MAX;
  value = result;
}

void _HTMLAttr::parseCoordFormat(long& pos, const String& text, long values[4]) {
  Value v;
  if (!strictValue(pos, text, v)) return;
  long out[4] = {0, 0, 0, 0};
  char field[5];
  long fieldLen = 0;
  int f = 0;
  for (long k = 0; k < v.length && f < 4; ++k) {
    const char c = v.bytes[k];
    if (c == '\n') continue;
    if (c == (f < 3 ? ',' : ' ')) {
      out[f++] = StdTool::atoi(field, fieldLen);
      fieldLen = 0;
      continue;
    }
    if (fieldLen == 5) {
      // A longer run goes on as the next field, starting with this byte.
      out[f++] = StdTool::atoi(field, fieldLen);
      fieldLen = 0;
      --k;
      continue;
    }
    field[fieldLen++] = c;
  }
  if (f < 4) out[f] = StdTool::atoi(field, fieldLen);
  for (int i = 0; i < 4; ++i) values[i] = out[i];
}

void _HTMLAttr::parseTimeFormat(long& pos, const String& text, long& from, long& to) {
  Value v;
  if (!strictValue(pos, text, v)) return;
  if (v.length < 8 || !readClock(v.bytes, from)) return;
  if (v.length >= 17 && v.bytes[8] == '~') {
    long seconds;
    if (readClock(v.bytes + 9, seconds)) to = seconds;
  }
}

void _HTMLAttr::parseString(long& pos, const String& text, String& out) {
  const char* s = text.data();
  const long len = text.length();
  long end;
  if (!strictEquals(pos, s, len) || !valueToken(pos, end, s, len)) {
    out = String();
    return;
  }
  out.viewOf(text, pos, end);
  pos = end;
}

namespace {

void resolveReferences(String& out, bool keepBreaks) {
  if (out.isEmpty()) return;
  char* resolved = _HTMLCDATA::create(out.data(), out.length(), keepBreaks);
  if (!resolved) return;
  const long len = static_cast<long>(strlen(resolved));
  if (len != out.length()) out = String(resolved, 0, len);
  delete[] resolved;
}

}  // namespace

void _HTMLAttr::parseURLString(long& pos, const String& text, String& out) {
  parseString(pos, text, out);
  resolveReferences(out, false);
}

void _HTMLAttr::parseScriptString(long& pos, const String& text, String& out) {
  parseString(pos, text, out);
  resolveReferences(out, true);
}

void _HTMLAttr::parseAlign(long& pos, const String& text, char& code, char n) {
  matchKeyword(pos, text, code, kAlign, n < 0 ? 0 : static_cast<size_t>(n));
}

void _HTMLAttr::parseAlign2(long& pos, const String& text, char& code, char n) {
  matchKeyword(pos, text, code, kAlign2, 4);
}

void _HTMLAttr::parseIAlign(long& pos, const String& text, char& code) {
  matchKeyword(pos, text, code, kIAlign, 9);
}

void _HTMLAttr::parseVAlign(long& pos, const String& text, char& code) {
  matchKeyword(pos, text, code, kVAlign, 3);
}

void _HTMLAttr::parseBrClear(long& pos, const String& text, char& code) {
  matchKeyword(pos, text, code, kBrClear, 4);
}
