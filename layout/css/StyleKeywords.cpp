/*
 * Checks at compile time that the keyword tables hold the lower-case ASCII words their lookup
 * relies on, and reads the two font properties that take a number as well as a keyword. Both
 * readers try the table first and tell by their result whether the value belongs to the property.
 */
#include "layout/css/StyleKeywords.h"

#include "layout/css/CSSParser.h"
#include "layout/css/CSSText.h"
#include "layout/font/HTMLFont.h"

namespace {

// Every word is lower-case ASCII, which cssIsWord needs.
constexpr bool lowerAscii(const Keyword* table, size_t n) {
  // The cast keeps bytes from 0x80 up from comparing as negative where char is signed.
  for (size_t k = 0; k < n; ++k)
    for (const char* c = table[k].word; *c; ++c)
      if ((*c >= 'A' && *c <= 'Z') || static_cast<unsigned char>(*c) >= 0x80) return false;
  return true;
}

}  // namespace

#define QJN_LOWER_WORDS(table) static_assert(lowerAscii(table, sizeof table / sizeof table[0]), #table)
QJN_LOWER_WORDS(kAttachments);
QJN_LOWER_WORDS(kRepeats);
QJN_LOWER_WORDS(kDirections);
QJN_LOWER_WORDS(kDisplays);
QJN_LOWER_WORDS(kFloats);
QJN_LOWER_WORDS(kFontFamilies);
QJN_LOWER_WORDS(kFontStyles);
QJN_LOWER_WORDS(kFontVariants);
QJN_LOWER_WORDS(kFontWeights);
QJN_LOWER_WORDS(kFontSizes);
QJN_LOWER_WORDS(kListPositions);
QJN_LOWER_WORDS(kListTypes);
QJN_LOWER_WORDS(kOverflows);
QJN_LOWER_WORDS(kPositionKinds);
QJN_LOWER_WORDS(kDecorations);
QJN_LOWER_WORDS(kTransforms);
QJN_LOWER_WORDS(kVisibilities);
QJN_LOWER_WORDS(kBorderThickness);
#undef QJN_LOWER_WORDS

bool readFontSize(const CSSBytes& value, uint8_t& level) {
  // No entry has code 0, so 0 can only mean that no word matched.
  if (const int code = keywordCode(value, kFontSizes)) {
    level = static_cast<uint8_t>(code);
    return true;
  }
  const char first = value[0];
  if (first < '0' || first > '9') return false;
  const int pixels = _CSSParser::parseSizeString(value);
  if (pixels != 0) level = static_cast<uint8_t>(getFontLevel(pixels));
  return true;
}

bool readFontWeight(const CSSBytes& value, uint8_t& weight) {
  if (const int code = keywordCode(value, kFontWeights)) {
    weight = static_cast<uint8_t>(code);
    return true;
  }
  if (value.isEmpty()) return false;
  const int number = _CSSParser::parseNumberString(value);
  if (number < 0) return false;
  // Numbers collapse to two of the table's codes: 500 gives 1 like normal, 600 gives 3 like bold.
  weight = number < 600 ? 1 : 3;
  return true;
}
