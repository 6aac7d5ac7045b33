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
  // A delimiter set as a bit per byte value. Scanners that use the same set
  // for every token build it once (constexpr) instead of per call: the
  // style-sheet reader scans every declaration name through one.
  class Delimiters {
   public:
    constexpr Delimiters(const char* delimiters, int count) {
      for (int i = 0; i < count; ++i) {
        const auto c = static_cast<unsigned char>(delimiters[i]);
        m_bits[c >> 6] |= uint64_t{1} << (c & 63);
      }
    }
    bool has(char ch) const {
      const auto c = static_cast<unsigned char>(ch);
      return (m_bits[c >> 6] >> (c & 63)) & 1;
    }

   private:
    uint64_t m_bits[4] = {};
  };
  static int getToken(const char* text, long n, const Delimiters& stops, long& position, long& end);
  // The extension of the last path element (just after its dot), or null.
  // n = -1: up to the NUL.
  static const char* getFileExName(const char* path, long n);
};
