/*
 * Parses colour texts into one number with red in the low byte. The CSS entry point handles the
 * short "#rgb" and the "rgb(...)" forms itself and passes longer "#" forms to the attribute
 * parser; both send plain words to the name table, with bare hexadecimal digits as the fallback.
 * Names and digits alike end in hexPairs2Value, which fixes the byte order. Text that fits no form
 * gives kNoColor.
 */
#include "webbase/markup/HTMLColor.h"

#include <cstdint>
#include <cstring>

#include "toolkit/core/HexDigit.h"
#include "webbase/markup/HTMLCharSet.h"

namespace {

struct ColorRow {
  // Nine characters and a NUL, as "lightblue" needs; the colour text beside it is "#", six digits
  // and a NUL.
  char name[10];
  char text[8];
};

// Sorted by name within each letter; the end row closes the last group.
const ColorRow kColors[25] = {
    {"aqua", "#00FFFF"},      {"black", "#000000"},     {"blue", "#0000FF"},
    {"brown", "#A52A2A"},     {"cyan", "#00FFFF"},      {"fuchsia", "#FF00FF"},
    {"green", "#008000"},     {"gray", "#808080"},      {"lightblue", "#ADD8E6"},
    {"lightcyan", "#E0FFFF"}, {"lightgray", "#D3D3D3"}, {"lime", "#00FF00"},
    {"magenta", "#FF00FF"},   {"maroon", "#800000"},    {"navy", "#000080"},
    {"olive", "#808000"},     {"orange", "#FFA500"},    {"pink", "#FFC0CB"},
    {"purple", "#800080"},    {"red", "#FF0000"},       {"silver", "#C0C0C0"},
    {"teal", "#008080"},      {"white", "#FFFFFF"},     {"yellow", "#FFFF00"},
    {{'-', '-', '-', '-', '-', '-', '-', '-', '-', '-'}, {'-', '-', '-', '-', '-', '-', '-', '-'}},
};

// Row where the names of each letter a..z begin; a letter without names
// points at a row that does not begin with it.
const uint8_t kFirstRow[26] = {0, 1, 4, 0, 0, 5, 6, 0, 0, 0, 0, 8, 12,
                               14, 15, 17, 0, 19, 20, 21, 0, 0, 22, 0, 23, 0};

inline char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

inline bool isSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

// Goes through uint32_t because a fourth byte of 0x80 or more makes the int negative, and a wider
// long would then be filled with sign bits.
inline long asColor(int value) { return static_cast<long>(static_cast<uint32_t>(value)); }

// One "rgb(...)" component from text[i]: blanks, digits, an optional "%",
// blanks. Returns false for a malformed component; true at the end of the
// text as well as before the separator.
bool readComponent(const char* text, long n, long& i, long& value) {
  while (i < n && isSpaceOrTab(text[i])) ++i;
  long number = 0;
  bool digits = false;
  while (i < n && isDigit(text[i])) {
    digits = true;
    // Growth stops once the number reaches 1000, so a long run of digits cannot overflow, yet all
    // its digits are still consumed.
    if (number < 1000) number = number * 10 + (text[i] - '0');  // capped below anyway
    ++i;
  }
  if (i < n && text[i] == '%') {
    if (!digits) return false;
    ++i;
    // Integer division rounds down: 50% gives 127 and 100% gives 255.
    value = (number > 100 ? 100 : number) * 255 / 100;
  } else {
    // Without digits the number is still 0, so an empty component counts as 0; a stray character
    // is left for the caller's separator test to refuse.
    value = number > 255 ? 255 : number;
  }
  while (i < n && isSpaceOrTab(text[i])) ++i;
  return true;
}

}  // namespace

int hexPairs2Value(const char* text, int pairs) {
  uint32_t value = 0;
  if (!text) return 0;
  // The text must hold two characters for each pair read. Pairs after the fourth are ignored, as
  // the result has 32 bits.
  for (int i = 0; i < pairs && i < 4; ++i) {
    const int high = hexDigit(text[2 * i]);
    const int low = high < 0 ? -1 : hexDigit(text[2 * i + 1]);
    const uint32_t byte = (high < 0 || low < 0) ? 0xFF : static_cast<uint32_t>(high * 16 + low);
    // The first pair lands lowest, which turns the written order round: "A52A2A" becomes 0x2A2AA5.
    value |= byte << (8 * i);
  }
  return static_cast<int>(value);
}

int colorName2Value(const char* text, int n) {
  if (!text || n <= 0) return static_cast<int>(kNoColor);
  const char first = lower(text[0]);
  if (first >= 'a' && first <= 'z') {
    // The rows of one letter are adjacent, so the scan ends at the first row with another initial.
    // For "d" it starts at "aqua" and ends at once; for "y" the end row stops it.
    for (int r = kFirstRow[first - 'a']; kColors[r].name[0] == first; ++r) {
      const ColorRow& row = kColors[r];
      if (static_cast<int>(strnlen(row.name, sizeof row.name)) == n &&
          _HTMLCharSet::equalsIgnoreCase(row.name, text, n))
        return hexPairs2Value(row.text + 1, 3);
    }
  }
  const bool hexStart = isDigit(first) || (first >= 'a' && first <= 'f');
  // Reached only when no name matched. "FF0000" begins like "fuchsia" but differs in length, so it
  // is read as digits and gives 0x0000FF. A text starting with a digit may have any length, and an
  // odd last character is dropped.
  if (((n == 6 || n == 8) && hexStart) || isDigit(first)) return hexPairs2Value(text, n / 2);
  return static_cast<int>(kNoColor);
}

long _HTMLCOLOR::colorString2Value(const char* text, long n) {
  if (!text || n <= 0) return kNoColor;
  if (text[0] == '#') {
    if (n == 7) return asColor(hexPairs2Value(text + 1, 3));
    // The fourth pair goes into bits 24 to 31, above blue.
    if (n == 9) return asColor(hexPairs2Value(text + 1, 4));
    return kNoColor;
  }
  // The length is capped before narrowing, as a plain cast of a huge long could turn negative.
  return asColor(colorName2Value(text, n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(n)));
}

long _HTMLCOLOR::CSScolorString2Value(const char* text, long n) {
  if (!text || n <= 0) return kNoColor;
  if (text[0] == '#') {
    if (n == 4) {
      // Each digit is written twice: "#f80" is read as "ff8800" and gives 0x0088FF. There is no
      // NUL, so exactly three pairs may be read.
      const char doubled[6] = {text[1], text[1], text[2], text[2], text[3], text[3]};
      return asColor(hexPairs2Value(doubled, 3));
    }
    return colorString2Value(text, n);
  }
  // No colour name in the table begins with "rgb", so taking this branch first hides none.
  if (n > 3 && lower(text[0]) == 'r' && lower(text[1]) == 'g' && lower(text[2]) == 'b')
    return RGBSet2Value(text, n);
  return asColor(colorName2Value(text, n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(n)));
}

long _HTMLCOLOR::RGBSet2Value(const char* text, long n) {
  // Checks only the parenthesis; the letters before it are the caller's concern.
  if (!text || n < 4 || text[3] != '(') return kNoColor;
  long rgb[3] = {0, 0, 0};
  long i = 4;
  for (int c = 0; c < 3 && i < n; ++c) {
    if (!readComponent(text, n, i, rgb[c])) return kNoColor;
    // Components not reached keep their initial 0: "rgb(10,20" gives 10 | 20 << 8, which is
    // 0x140A.
    if (i >= n) break;  // cut short: what was read so far counts
    if (text[i] != (c < 2 ? ',' : ')')) return kNoColor;
    ++i;
  }
  // The parts cannot overlap because readComponent limits each to 255. Text after the ")" has not
  // been looked at.
  return rgb[0] | (rgb[1] << 8) | (rgb[2] << 16);
}
