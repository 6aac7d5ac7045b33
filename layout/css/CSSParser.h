// The character-level scanners of CSS text and the small value parsers,
// shared by the declaration parser and the style-sheet reader. Positions are
// indexes into the text; nothing is read at or beyond its length, and no
// position is ever left beyond it. Spans are [pos, end).
#pragma once

#include "webbase/text/String.h"

class _CSSParser {
 public:
  // Selector and block scanning.
  static int skipSpace(long& pos, long& end, const String& text);
  static void skipComment(long& pos, long& end, const String& text);
  static int getDotLToken(long& pos, long& end, const String& text);
  // One selector of a group up to its "{" or ","; end = -1 on entry stops at
  // the first comma. 0 nothing left; 1 one name; -1 two parts; 3 + k (or
  // -(3 + k) with two parts) when it ends at a comma at k.
  static int getDotRToken(long& pos, long& nameEnd, long& end, const String& text);
  // "link" 1, "visited" 2, "active" 3, "hover" 4, else 0.
  static int getLinkType(const String& text);
  static int getProperty(long& pos, long& end, const String& text, String& out);

  // Declaration scanning.
  static int crossColon(long& pos, long& end, const String& text);
  static int getColonLToken(long& pos, long& end, const String& text);
  static int getPropertySubString(long& pos, long& end, const String& text, int slash);
  static int getColonRToken(long& pos, long& end, const String& text);
  static int getValueToken(long& pos, long& end, const String& text);
  static int getParenthesesRToken(long& pos, long& end, const String& text);
  static void parsePropertyString(long& pos, const String& text, String& out);

  // Values.
  static int parseNumberString(const String& text);
  static int getValuebyUnit(int value, const String& unit);
  static int parseCoordString(const String& text, signed char& unit);
  static int parseSizeString(const String& text);
  static int getBGPostion(const char* text, int length);
  static int parseStyleBGPosition(const char* text, int length);
  static void parseStyleVAlign(long& pos, const String& text, char& code);
  static void parseStyleAlign(long& pos, const String& text, char& code, char count);
  static void parseURLString(long& pos, const String& text, String& out, bool direct);
};
