#include "webbase/markup/HTMLCDATA.h"

#include <cstddef>
#include <new>

#include "webbase/markup/HTMLCharSet.h"

namespace {

enum class Blanks { KeepBreaks, DropBreaks, Collapse };

inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The text is stored one byte a character: a character beyond Latin-1
// shows as the replacement '?', not as whatever its low byte would be.
inline char latin1Byte(long value) { return value <= 0xFF ? static_cast<char>(value) : '?'; }

typedef long (*ReferenceLookup)(const char* text, long n, long& used);

// Feeds the bytes of the converted text to `put`, one at a time, in order.
template <typename Put>
void convert(const char* text, long n, Blanks blanks, ReferenceLookup lookup, Put put) {
  if (!text) return;
  bool previousBlank = false;
  for (long i = 0; i < n; ++i) {
    const char c = text[i];
    const bool blank = isBlank(c);
    if (blanks == Blanks::Collapse && blank) {
      if (!previousBlank) put(' ');
    } else if (blanks != Blanks::KeepBreaks && (c == '\r' || c == '\n')) {
      // dropped
    } else if (blanks != Blanks::KeepBreaks && c == '\t') {
      put(' ');
    } else if (c == '&' && i + 1 < n) {
      long used = 0;
      const long value = lookup(text + i + 1, n - i - 1, used);
      if (value != 0) {
        put(latin1Byte(value));
        i += used;
      } else {
        put('&');
      }
    } else {
      put(c);
    }
    previousBlank = blank;
  }
}

char* createCopy(const char* text, long n, bool keepBreaks, ReferenceLookup lookup) {
  if (n < 0 || !text) n = 0;
  // The copy never grows: a reference becomes one byte, a break one or none.
  char* out = new (std::nothrow) char[static_cast<size_t>(n) + 1];
  if (!out) return nullptr;
  long k = 0;
  convert(text, n, keepBreaks ? Blanks::KeepBreaks : Blanks::DropBreaks, lookup, [&](char c) { out[k++] = c; });
  out[k] = '\0';
  return out;
}

char* translate(const char* text, char* out, int n, bool reverse, Blanks blanks) {
  if (!out) return nullptr;
  if (n < 0 || !text) n = 0;
  if (!reverse) {
    long k = 0;
    convert(text, n, blanks, _HTMLCharSet::getCharReferValueSkipSemicolon, [&](char c) { out[k++] = c; });
    out[k] = '\0';
    return out;
  }
  long k = n;
  out[n] = '\0';
  convert(text, n, blanks, _HTMLCharSet::getCharReferValueSkipSemicolon, [&](char c) { out[--k] = c; });
  return out + k;
}

}  // namespace

char* _HTMLCDATA::create(const char* text, long n, bool keepBreaks) {
  return createCopy(text, n, keepBreaks, _HTMLCharSet::getCharReferValue);
}

char* _HTMLCDATA::createSkipSemicolon(const char* text, long n, bool keepBreaks) {
  return createCopy(text, n, keepBreaks, _HTMLCharSet::getCharReferValueSkipSemicolon);
}

char* _HTMLCDATA::trans_killspace(const char* text, char* out, int n, bool reverse, int charset) {
  return translate(text, out, n, reverse, Blanks::Collapse);
}

char* _HTMLCDATA::trans_preformat(const char* text, char* out, int n, bool reverse, int charset) {
  return translate(text, out, n, reverse, Blanks::DropBreaks);
}
