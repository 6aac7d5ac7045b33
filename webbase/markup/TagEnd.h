// Where a tag ends: shared by the tokenizer's inline path for the common
// tags and its full path for the rest.
#pragma once

#include "webbase/markup/ByteScan.h"

namespace tagscan {

inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Inside a quoted value, where the byte after a backslash or a lead byte at
// j goes on. A backslash takes the next byte along. A byte of 0x80 or more
// takes it only when it is 0x40 or more: a trail byte of GB2312, Big5 or
// Shift_JIS is never lower, while the quote, ">", "=" and the blanks all
// are, so the quote after an accented Latin-1 or UTF-8 letter ("Café")
// still closes the value. Out of line: such bytes are rare in a tag, and the
// scan that meets them is inlined into every reader's token loop.
[[gnu::cold, gnu::noinline]] inline long pastTakenByte(const char* s, long j, long len) {
  if (s[j] == '\\' || (j + 1 < len && static_cast<unsigned char>(s[j + 1]) >= 0x40)) return j + 2;
  return j + 1;
}

// findTagEnd by its scans, which read a tag of any length; with `quoted`,
// j lies inside a double-quoted value.
inline long findTagEndByScans(const char* s, long len, long j, bool quoted) {
  for (;; quoted = false) {
    if (!quoted) {
      // The next "=" or ">": a ">" before any "=" ends the tag.
      const long at = bytescan::findEqualsOrClose(s, j, len);
      if (at >= len) return -1;
      if (s[at] == '>') return at;
      j = at + 1;
      while (j < len && isBlank(s[j])) ++j;
      if (j >= len) return -1;
      if (s[j] == '>') return j;
      if (s[j] != '"') {
        ++j;  // the value's first character is an ordinary one, even "="
        continue;
      }
      ++j;
    }
    // Plain bytes are passed a word at a time; a backslash, and a lead byte
    // before a trail byte, take the byte after them along.
    for (;;) {
      j = bytescan::findQuoteStop(s, j, len);
      if (j >= len || s[j] == '"') break;
      j = pastTakenByte(s, j, len);
    }
    if (j >= len) return len;  // a value left open runs to the end, and so does the tag
    ++j;
    if (j < len && s[j] == '>') return j;  // the usual last value
  }
}

#if defined(__SSE2__)
// findTagEnd over the sixteen bytes from j alone, each kind of byte flagged
// once: most tags' attributes (` class="n">`) end there, and no scan then
// waits on the one before it. -1 when the block does not decide, with where
// the scans go on: `resume`, inside a quoted value when `quoted`.
inline long tagEndInBlock(const char* s, long j, long& resume, bool& quoted) {
  using bytescan::bits16;
  using bytescan::same16;
  const __m128i v = bytescan::load16(s + j);
  const unsigned closes = bits16(same16(v, '>'));
  const unsigned stops = bits16(same16(v, '=')) | closes;
  const unsigned quotes = bits16(same16(v, '"'));
  const unsigned quoteStops = quotes | bits16(_mm_or_si128(same16(v, '\\'), v));
  auto from = [](unsigned bits, int at) { return bits & (~0u << at); };
  quoted = false;
  for (int at = 0;;) {
    const unsigned stop = from(stops, at);
    if (!stop) {
      resume = j + 16;  // no "=" or ">" before it
      return -1;
    }
    const int eq = __builtin_ctz(stop);
    if (closes & (1u << eq)) return j + eq;
    int first = eq + 1;
    if (first == 16 || isBlank(s[j + first])) {
      resume = j + eq;  // blanks after the "=": the scans take them
      return -1;
    }
    if (closes & (1u << first)) return j + first;
    if (!(quotes & (1u << first))) {
      at = first + 1;  // the value's first character is an ordinary one, even "="
      continue;
    }
    const unsigned quoteEnd = from(quoteStops, first + 1);
    const int end = quoteEnd ? __builtin_ctz(quoteEnd) : 16;
    if (end == 16 || !(quotes & (1u << end))) {
      resume = j + end;
      quoted = true;
      return -1;
    }
    if (end == 15) {
      resume = j + 16;
      return -1;
    }
    if (closes & (1u << (end + 1))) return j + end + 1;  // the usual last value
    at = end + 1;
  }
}
#endif

// The ">" that ends a tag, sought from j: the first one not inside a
// double-quoted value (a quote counts only right after "=" and its blanks).
// len when a value left open runs to the end; -1 when the text ends first.
inline long findTagEnd(const char* s, long len, long j) {
  bool quoted = false;
#if defined(__SSE2__)
  while (j + 16 <= len) {
    long resume = j;
    const long gt = tagEndInBlock(s, j, resume, quoted);
    if (gt >= 0) return gt;
    const bool wholeBlock = resume == j + 16 && !quoted;
    j = resume;
    if (!wholeBlock) break;
  }
#endif
  return findTagEndByScans(s, len, j, quoted);
}

}  // namespace tagscan
