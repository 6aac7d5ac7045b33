/*
 * Measures a node's text in pixels by word, by line and as a whole. The stepping methods share a
 * position passed by reference: each reads from it and moves it past what it used, so calling them
 * in turn walks the text. A piece that may hold references or line breaks is converted first, and
 * its result measured, so that widths agree with what is drawn. Positions outside the text give 0
 * and stay where they are.
 */
#include "layout/text/TextOfTag.h"

#include <cstring>
#include <memory>
#include <new>

#include "toolkit/draw/Font.h"
#include "webbase/markup/HTMLCDATA.h"

namespace {

// Conversion output: length + 1 bytes, or none when memory runs out.
std::unique_ptr<char[]> workBuffer(long length) {
  return std::unique_ptr<char[]>(new (std::nothrow) char[static_cast<size_t>(length) + 1]);
}

// Measures what a conversion wrote: a reference shrinks to one byte and a
// dropped line break to nothing, so the source length would overstate it.
int measureConverted(const char* text, long length, bool preformat, char level, const _HTMLFont* font) {
  auto buffer = workBuffer(length);
  // Without memory the text counts as 0 wide.
  if (!buffer) return 0;
  const int n = static_cast<int>(length);
  const char* out = preformat ? _HTMLCDATA::trans_preformat(text, buffer.get(), n, false, 0)
                              : _HTMLCDATA::trans_killspace(text, buffer.get(), n, false, 0);
  if (!out) return 0;
  // Takes the length from the converted text, which may be shorter than n.
  return measureText(out, static_cast<long>(std::strlen(out)), level, font);
}

}  // namespace

int measureText(const char* text, long length, char level, const _HTMLFont* font) {
  if (!text || length <= 0) return 0;
  return zelFont_GetTextWidth(nullptr, text, static_cast<int>(length), font->getWidth(level),
                              font->getHeight(level), 0);
}

// Passes a whole run of white space and returns 1, or returns 0 and leaves pos alone when none
// starts there.
int _TextOfTag::skipSpace(long& pos) const {
  const char* p = data();
  const long n = length();
  if (!p || pos < 0 || pos >= n || !isSpace(p[pos])) return 0;
  while (pos < n && isSpace(p[pos])) ++pos;
  return 1;
}

// Unlike skipSpace, returns 1 only when the text ends within the run. Otherwise the result is 0
// and pos tells what is left of the run.
int _TextOfTag::skipSpaces(long& pos) const {
  const char* p = data();
  const long n = length();
  if (!p || pos < 0 || pos >= n || !isSpace(p[pos])) return 0;
  long end = pos;
  bool blank = false;
  while (end < n && isSpace(p[end])) {
    if (p[end] == ' ') blank = true;
    ++end;
  }
  if (end >= n) {
    pos = n;
    return 1;
  }
  // Leaves the last byte of the run as the one gap before the word; a run of breaks or tabs
  // without a blank leaves no gap.
  pos = blank ? end - 1 : end;
  return 0;
}

// Gives 0 without moving when pos is on white space, so a loop has to call skipSpace first or it
// would never end.
int _TextOfTag::getNextWord(char level, const _HTMLFont* font, long& pos) const {
  const char* p = data();
  const long n = length();
  if (!p || pos < 0 || pos >= n) return 0;
  const long start = pos;
  bool reference = false;
  while (pos < n && !isSpace(p[pos])) {
    if (p[pos] == '&') reference = true;
    ++pos;
  }
  // Only a word with "&" can change in conversion; others are measured in place, without a buffer.
  if (reference) return measureConverted(p + start, pos - start, false, level, font);
  return measureText(p + start, pos - start, level, font);
}

int _TextOfTag::getSpaceWidth(char level, const _HTMLFont* font) const {
  if (m_nSpaceWidth != -1) return m_nSpaceWidth;
  return measureText(" ", 1, level, font);
}

// White space at the end of the text still counts as a gap, followed by a word of width 0.
int _TextOfTag::getWidth_NextWord(char level, const _HTMLFont* font, long& pos) const {
  if (!data() || pos >= length()) return 0;
  int width = 0;
  if (skipSpace(pos)) width += getSpaceWidth(level, font);
  return width + getNextWord(level, font, pos);
}

int _TextOfTag::getWidth_NextLine(char level, const _HTMLFont* font, long& pos) const {
  const char* p = data();
  const long n = length();
  if (!p || pos < 0 || pos >= n) return 0;
  long end = pos;
  while (end < n && p[end] != '\n' && p[end] != '\r') ++end;
  if (end < n) {
    // CR LF is one break; taken apart it would yield an extra empty line.
    if (p[end] == '\r' && end + 1 < n && p[end + 1] == '\n') ++end;
    ++end;
  }
  const long start = pos;
  pos = end;
  // The break is passed along with the line, and the conversion drops it.
  return measureConverted(p + start, end - start, true, level, font);
}

int _TextOfTag::getMinWidth(char level, const _HTMLFont* font) const {
  int widest = 0;
  long pos = 0;
  // Each turn moves pos, over white space or over a word, so the loop ends.
  while (pos < length()) {
    skipSpace(pos);
    const int w = getNextWord(level, font, pos);
    if (w > widest) widest = w;
  }
  return widest;
}

int _TextOfTag::getWidth(char level, const _HTMLFont* font) const {
  if (!data() || isEmpty()) return 0;
  return measureConverted(data(), length(), false, level, font);
}
