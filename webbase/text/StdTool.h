// Small helpers over counted character ranges: numbers in text, byte copies,
// tokens and file extensions. Every range is (text, n) and may also end early
// at a NUL byte.
#pragma once

#include <cstdint>

class StdTool {
 public:
  // Decimal value of the first n characters; 0 for n <= 0 or an empty text,
  // -1 at the first character that is not a digit (no sign, no blanks).
  // Values beyond the int range saturate at INT_MAX.
  static int atoi(const char* text, long n);
  // Hexadecimal value of up to n characters; -1 at a non-hex character.
  // Saturates like atoi.
  static int hextoi(const char* text, long n);
  // Writes value (0 or more) as decimal text into out, which holds width + 1
  // bytes; only the last width digits are kept. Nothing for width < 1.
  static void itoa10(int value, char* out, int width);
  static void memcpy(void* destination, const void* source, long n);
  // Compares as signed chars: -1, 0 or 1.
  static int memcmp(const void* a, const void* b, long n);
  // Finds the next token at or after position: on 1, text[position .. end)
  // is the token; 0 when none is left.
  static int getToken(const char* text, long n, const char* delimiters, int count, long& position,
                      long& end);
  // A delimiter set as a byte table. Scanners that use the same set for
  // every token build it once (constexpr) instead of per call: the
  // style-sheet reader scans every declaration name through one. The NUL
  // byte is always in the set: it ends a token as a delimiter does, and
  // getToken tells the two apart only where a token would start.
  class Delimiters {
   public:
    constexpr Delimiters(const char* delimiters, int count) : m_stop{} {
      m_stop[0] = true;
      for (int i = 0; i < count; ++i) m_stop[static_cast<unsigned char>(delimiters[i])] = true;
    }
    bool has(char ch) const { return m_stop[static_cast<unsigned char>(ch)]; }

   private:
    bool m_stop[256];
  };
  // Inline: the style-sheet reader scans every declaration name and
  // shorthand part through it.
  static int getToken(const char* text, long n, const Delimiters& stops, long& position, long& end);
  // Where the token from `from` starts, past the stops before it; n or
  // more where a NUL or the text's end comes first.
  static long passStops(const char* text, long n, const Delimiters& stops, long from);
  // The extension of the last path element (just after its dot), or null.
  // n = -1: up to the NUL.
  static const char* getFileExName(const char* path, long n);
};

inline long StdTool::passStops(const char* text, long n, const Delimiters& stops, long from) {
  long at = from < 0 ? 0 : from;
  if (at >= n) return at;
  while (true) {
    const char c = text[at];
    if (!stops.has(c)) return at;
    if (c == '\0') return n;
    if (++at >= n) return n;
  }
}

inline int StdTool::getToken(const char* text, long n, const Delimiters& stops, long& position, long& end) {
  if (!text || n <= 0) return 0;
  // Scanned in locals: stores through the references would alias the text.
  const long at = passStops(text, n, stops, position);
  if (at >= n) {
    position = at;
    end = n;
    return 0;
  }
  long stop = at + 1;
  while (stop < n && !stops.has(text[stop])) ++stop;
  position = at;
  end = stop;
  return 1;
}
