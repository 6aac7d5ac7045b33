// Keyword values of the CSS properties and their codes in the style record,
// shared by the single properties and the shorthands. Internal to css/.
#pragma once

#include <cstddef>
#include <cstdint>

#include "layout/css/CSSText.h"

struct Keyword {
  constexpr Keyword(const char* w, uint8_t c) : word(w), code(c), length(lengthOf(w)) {}
  const char* word;
  uint8_t code;
  // The word's length, so most words are ruled out before a byte is read.
  uint8_t length;

 private:
  static constexpr uint8_t lengthOf(const char* w) {
    uint8_t n = 0;
    while (w[n]) ++n;
    return n;
  }
};

// The code of the keyword equal to the whole value (any case), else 0.
// Inline: the shorthands try several tables for every part.
inline int keywordCode(const CSSBytes& value, const Keyword* table, size_t n) {
  const char* text = value.data();
  const long length = value.length();
  if (length == 0) return 0;
  // A length or first byte that differs rules a word out at once; the words
  // are lower-case ASCII (checked where the tables are).
  const char first = (text[0] >= 'A' && text[0] <= 'Z') ? static_cast<char>(text[0] + 32) : text[0];
  for (size_t k = 0; k < n; ++k) {
    const Keyword& w = table[k];
    if (w.length == length && w.word[0] == first && cssIsWord(text, length, w.word)) return w.code;
  }
  return 0;
}
template <size_t N>
int keywordCode(const CSSBytes& value, const Keyword (&table)[N]) {
  return keywordCode(value, table, N);
}

inline constexpr Keyword kAttachments[] = {{"scroll", 1}, {"fixed", 2}};
inline constexpr Keyword kRepeats[] = {{"repeat", 1}, {"repeat-x", 2}, {"repeat-y", 3}, {"no-repeat", 4}};
inline constexpr Keyword kDirections[] = {{"ltr", 8}, {"rtl", 9}};
inline constexpr Keyword kDisplays[] = {{"block", 1},   {"inline", 2}, {"list-item", 3}, {"run-in", 4},
                                        {"compact", 5}, {"marker", 6}, {"table", 7},     {"none", 8}};
inline constexpr Keyword kFloats[] = {{"none", 1}, {"left", 2}, {"right", 3}};
inline constexpr Keyword kFontFamilies[] = {
    {"monospace", 1}, {"serif", 2}, {"sans-serif", 4}, {"cursive", 8}, {"fantasy", 16}};
inline constexpr Keyword kFontStyles[] = {{"normal", 1}, {"italic", 2}, {"oblique", 2}};
inline constexpr Keyword kFontVariants[] = {{"small-caps", 4}, {"normal", 4}};
inline constexpr Keyword kFontWeights[] = {{"normal", 1}, {"bold", 3}, {"bolder", 3}};
inline constexpr Keyword kFontSizes[] = {{"xx-small", 1}, {"x-small", 2}, {"small", 3},   {"medium", 4},
                                         {"large", 5},    {"x-large", 6}, {"xx-large", 7}};
inline constexpr Keyword kListPositions[] = {{"outside", 11}, {"inside", 12}};
inline constexpr Keyword kListTypes[] = {{"none", 2},        {"disc", 3},        {"circle", 4},
                                         {"square", 5},      {"decimal", 6},     {"lower-roman", 7},
                                         {"upper-roman", 8}, {"lower-alpha", 9}, {"upper-alpha", 10}};
inline constexpr Keyword kOverflows[] = {{"visible", 1}, {"hidden", 2}, {"scroll", 3}};
inline constexpr Keyword kPositionKinds[] = {{"static", 1}, {"absolute", 2}, {"relative", 3}, {"fixed", 4}};
inline constexpr Keyword kDecorations[] = {
    {"none", 1}, {"underline", 2}, {"overline", 3}, {"line-through", 4}};
inline constexpr Keyword kTransforms[] = {{"none", 1}, {"capitalize", 5}, {"uppercase", 6}, {"lowercase", 7}};
inline constexpr Keyword kVisibilities[] = {{"inherit", 1}, {"hidden", 2}, {"visible", 3}, {"auto", 4}};
inline constexpr Keyword kBorderThickness[] = {{"thin", 1}, {"medium", 2}, {"thick", 3}};

// font-size: a keyword level, or a pixel size (leading digits) turned into a
// level. True when the value is a size at all, even one that sets nothing.
bool readFontSize(const CSSBytes& value, uint8_t& level);
// font-weight: a keyword, or digits only (600 and more are bold). True when
// the value is a weight.
bool readFontWeight(const CSSBytes& value, uint8_t& weight);
