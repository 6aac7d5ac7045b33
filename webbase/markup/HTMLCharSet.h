// Character sets a page may declare, and the character references of markup
// text (the 252 names of HTML 4 and the numeric forms). A resolved reference
// is stored as one byte, so they serve Latin-1 text: a character beyond it
// is kept as "?" by the copies that resolve them.
#pragma once

#include <string>

enum eumCharsetType {
  CHARSET_UNKNOWN = 0,
  CHARSET_BIG5 = 1,
  CHARSET_GB2312 = 2,
  CHARSET_SHIFT_JIS = 3,
  CHARSET_EUC_JP = 4,
  CHARSET_ISO_2022_JP = 5,
  CHARSET_UTF8 = 6,
};

class _HTMLCharSet {
 public:
  // 1 when the n bytes are equal, ASCII letters compared without case.
  static int equalsIgnoreCase(const char* a, const char* b, long n);
  // The charset whose name is exactly these n characters (any case).
  static eumCharsetType getCharsetID(const char* name, long n);

  // text starts after the "&". Return the character's value (0: no
  // reference) and set used to the bytes after the "&" the reference takes.
  static long getCharReferValue(const char* text, long n, long& used);
  // The same, but a Latin-1 name (the first 100) needs no ";"; the other
  // names, like numeric references, always do.
  static long getCharReferValueSkipSemicolon(const char* text, long n, long& used);

  static long getCharReferByName(const char* text, long n, long& used);
  static long getCharReferByNameSkipSemicolon(const char* text, long n, long& used);
  // text starts after "&#"; the ";" is always required.
  static long getCharReferByNumber(const char* text, long n, long& used);

  // The n bytes as UTF-8: well-formed UTF-8 sequences are kept, and every
  // other byte above 0x7F (a resolved reference or a typed key, one byte
  // per Latin-1 character) becomes the two bytes of its character.
  static std::string latin1ToUtf8(const char* text, long n);
};
