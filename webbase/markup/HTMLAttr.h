// Readers of attribute values out of a tag's attribute text. A reader walks
// the text with a position:
//   long pos = 0, end;
//   while (_HTMLAttr::getLToken(pos, end, attr)) {
//     if (the name [pos, end) is one it knows) call the value parser with end;
//     pos = end + 1;
//   }
// The value parsers move their position to the end of the value and leave
// an output unchanged when the text holds no value for it.
#pragma once

#include "webbase/text/String.h"

class _HTMLAttr {
 public:
  // The next attribute name in [pos, end); 0 when none is left.
  static int getLToken(long& pos, long& end, const String& text);
  // The next value token in [pos, end) (quotes removed); 0 at the end.
  static int getRToken(long& pos, long& end, const String& text);

  static void parseNumber(long& pos, const String& text, long& value);
  // A percentage comes back negative (50% gives -50).
  static void parsePercentage(long& pos, const String& text, long& value);
  // "+n" and "-n" change value, a bare number replaces it.
  static void parseRelativeNumber(long& pos, const String& text, long& value);
  static void parseCoordFormat(long& pos, const String& text, long values[4]);
  // "hh:mm:ss" and optionally "~hh:mm:ss", in seconds (-1 for "x" digits).
  static void parseTimeFormat(long& pos, const String& text, long& from, long& to);
  static void parseString(long& pos, const String& text, String& out);
  // parseString with character references resolved and line breaks dropped.
  static void parseURLString(long& pos, const String& text, String& out);
  // parseString with character references resolved and line breaks kept
  // (an event attribute's script, where a break ends a "//" comment).
  static void parseScriptString(long& pos, const String& text, String& out);
  // Only the first n of left, right, center, justify, char are tried.
  static void parseAlign(long& pos, const String& text, char& code, char n);
  static void parseAlign2(long& pos, const String& text, char& code, char n);
  static void parseIAlign(long& pos, const String& text, char& code);
  static void parseVAlign(long& pos, const String& text, char& code);
  static void parseBrClear(long& pos, const String& text, char& code);
};
