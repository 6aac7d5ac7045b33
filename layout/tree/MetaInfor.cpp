/*
 * Reads a content type into a charset id and a refresh value into a delay and a target. Both
 * readers look for the first ";" and then the first "=" after it, without checking the name
 * between them.
 */
#include "layout/tree/MetaInfor.h"

#include "webbase/markup/HTMLCharSet.h"
#include "webbase/text/StdTool.h"

namespace {

long skipBlanks(const String& text, long from) {
  while (from < text.length() && text.data()[from] == ' ') ++from;
  return from;
}

long find(const String& text, char c, long from) {
  for (long i = from; i < text.length(); ++i)
    if (text.data()[i] == c) return i;
  return -1;
}

}  // namespace

void _MetaInfor::parseContentType(const String& value) {
  const long start = skipBlanks(value, 0);
  const long semicolon = find(value, ';', start);
  if (semicolon < 0) return;
  const long equals = find(value, '=', semicolon + 1);
  if (equals < 0) return;
  // The name runs to the next blank or the end: "text/html; charset=utf-8" has "=" at 18 and end
  // at 24, so 5 characters are looked up.
  long end = equals + 1;
  while (end < value.length() && value.data()[end] != ' ') ++end;
  m_nCharset = _HTMLCharSet::getCharsetID(value.data() + equals + 1, end - equals - 1);
}

void _MetaInfor::parseRefresh(const String& value) {
  if (!m_pRefresh) m_pRefresh = std::make_unique<_RefreshInfor>();
  const long start = skipBlanks(value, 0);
  const long semicolon = find(value, ';', start);
  const long end = semicolon < 0 ? value.length() : semicolon;
  // An empty value or one such as ";url=a" has no delay text; the target is left unchanged.
  if (end <= start) {
    m_pRefresh->m_lSeconds = -1;
    return;
  }
  m_pRefresh->m_lSeconds = StdTool::atoi(value.data() + start, end - start);
  if (semicolon < 0) return;
  const long equals = find(value, '=', semicolon + 1);
  if (equals >= 0) m_pRefresh->m_strURL = value.subString(equals + 1, value.length());
}
