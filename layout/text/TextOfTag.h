// The text of a node (the bytes between its tag and the next tag, references
// still in it) with the word and line measures the width pass and the line
// layout are built on. White space is blank, tab, line feed and carriage
// return; a word is a run of other bytes, two-byte characters included.
// Every measure uses the system font's text width at the font's cell size.
#pragma once

#include "layout/font/HTMLFont.h"
#include "webbase/text/String.h"

class _TextOfTag : public String {
 public:
  _TextOfTag() = default;
  explicit _TextOfTag(const String& text) : String(text) {}
  _TextOfTag& operator=(const String& text) {
    String::operator=(text);
    return *this;
  }

  static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

  int skipSpace(long& pos) const;
  int skipSpaces(long& pos) const;
  int getNextWord(char level, const _HTMLFont* font, long& pos) const;
  int getSpaceWidth(char level, const _HTMLFont* font) const;
  int getWidth_NextWord(char level, const _HTMLFont* font, long& pos) const;
  int getWidth_NextLine(char level, const _HTMLFont* font, long& pos) const;
  int getMinWidth(char level, const _HTMLFont* font) const;
  int getWidth(char level, const _HTMLFont* font) const;

  // The gap between two words; -1 measures a blank.
  signed char m_nSpaceWidth = -1;
};

// Width of bytes in the system font at the font's cell size for the level.
int measureText(const char* text, long length, char level, const _HTMLFont* font);
