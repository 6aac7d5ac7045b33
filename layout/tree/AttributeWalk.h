// The attribute walk of the element classes: each name of the start tag in
// turn; read(name, end, text) reads the value of a name it knows (moving end
// past it) and returns true, any other value is stepped over, so that a
// value such as title="size=7" is never taken for names. A name without a
// value ("noshade") leaves the next name whole.
#pragma once

#include "layout/tree/Tag.h"
#include "webbase/markup/HTMLAttr.h"
#include "webbase/markup/HTMLSource.h"

// True when "=" follows the name that ends at end (blanks between).
inline bool valueFollows(long end, const String& attr) {
  long p = end;
  while (p < attr.length() && (attr.data()[p] == ' ' || attr.data()[p] == '\t' || attr.data()[p] == '\r' ||
                               attr.data()[p] == '\n'))
    ++p;
  return p < attr.length() && attr.data()[p] == '=';
}

// Steps over "= value" after a name; nothing when no "=" follows.
inline void skipAttributeValue(long& end, const String& attr) {
  if (!valueFollows(end, attr)) return;
  String skipped;
  _HTMLAttr::parseString(end, attr, skipped);
}

// The walk over an attribute text of its own (records read from a start
// tag's text without a node).
template <typename Read>
void walkAttributeText(const String& text, Read read) {
  if (text.isEmpty()) return;
  const String attr = text;
  long pos = 0, end = 0;
  while (_HTMLAttr::getLToken(pos, end, attr)) {
    const String name = attr.subString(pos, end);
    if (!read(name, end, attr)) skipAttributeValue(end, attr);
    pos = end + 1;
  }
}

template <typename Read>
void walkAttributes(const _Tag* tag, Read read) {
  if (tag) walkAttributeText(tag->m_strAttr, read);
}

// The attribute text of the start tag a source just read: after its name up
// to '>'.
inline String startTagAttributes(const _HTMLSource& src) {
  const long from = src.m_lTagStart + 1 + src.m_lNameLen;
  return from < src.m_lTagEnd ? src.slice(from, src.m_lTagEnd) : String();
}
