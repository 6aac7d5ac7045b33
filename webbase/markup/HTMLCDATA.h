// Copies of element text with white space handled and character references
// resolved (each to one byte).
#pragma once

class _HTMLCDATA {
 public:
  // A new NUL-terminated array (free with delete[]); references need their
  // ";". Unless keepBreaks, TAB becomes a space and CR/LF are dropped.
  // Null only when memory runs out.
  static char* create(const char* text, long n, bool keepBreaks);
  // The same, but a named reference needs no ";".
  static char* createSkipSemicolon(const char* text, long n, bool keepBreaks);

  // Into out (room for n + 1 bytes): every run of blanks becomes one space.
  // With reverse the result is written backwards ending at out[n - 1], for
  // right-to-left text, and its first byte's address is returned. The
  // charset is not used.
  static char* trans_killspace(const char* text, char* out, int n, bool reverse, int charset);
  // The same for preformatted text: TAB becomes a space, CR/LF are dropped,
  // spaces stay as they are.
  static char* trans_preformat(const char* text, char* out, int n, bool reverse, int charset);
};
