// Where a tag ends: shared by the tokenizer's inline path for the common
// tags and its full path for the rest.
#pragma once

#include "webbase/markup/ByteScan.h"

namespace tagscan {

inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The ">" that ends a tag, sought from j: the first one not inside a
// double-quoted value (a quote counts only right after "=" and its blanks).
// len when a value left open runs to the end; -1 when the text ends first.
inline long findTagEnd(const char* s, long len, long j) {
  for (;;) {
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
    // Plain bytes are passed a word at a time; a byte of 0x80 or more and a
    // backslash take the byte after them along, which may hide the quote.
    for (;;) {
      j = bytescan::findQuoteStop(s, j, len);
      if (j >= len || s[j] == '"') break;
      j += 2;
    }
    if (j >= len) return len;  // a value left open runs to the end, and so does the tag
    ++j;
    if (j < len && s[j] == '>') return j;  // the usual last value
  }
}

}  // namespace tagscan
