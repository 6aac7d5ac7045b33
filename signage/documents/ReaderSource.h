// What the channel-list and VOD-page readers take from their tokenizer after
// a start tag: its attribute text, and the raw text of an element up to its
// end tag.
#pragma once

#include "webbase/markup/HTMLSource.h"

// The tag's text after the name up to its '>' (empty without a name).
inline String tagAttributeText(const _HTMLSource& src) {
  if (src.m_lNameLen <= 0) return String();
  const long from = src.m_lTagStart + 1 + src.m_lNameLen;
  if (from >= src.m_lTagEnd) return String();
  return src.m_strSource.subString(from, src.m_lTagEnd);
}

// The raw text up to "<" + endTag (ignoring case), which the scan consumes;
// empty, with the source used up, when the end tag never follows.
inline String elementText(_HTMLSource& src, const char* endTag, long n) {
  if (!src.getNextUntilSkipMask(endTag, n)) return String();
  return src.m_strSource.subString(src.m_lTextStart, src.m_lTagStart);
}
