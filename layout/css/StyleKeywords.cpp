#include "layout/css/StyleKeywords.h"

#include <cstring>

#include "layout/css/CSSParser.h"
#include "layout/css/CSSText.h"
#include "layout/font/HTMLFont.h"

namespace {
inline char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
}  // namespace

int keywordCode(const String& value, const Keyword* table, size_t n) {
  // Words are plain ASCII, so a first byte that differs ignoring case rules a
  // word out before its length is measured.
  const char first = fold(cssCharAt(value, 0));
  for (size_t k = 0; k < n; ++k) {
    if (fold(table[k].word[0]) != first) continue;
    const long len = static_cast<long>(strlen(table[k].word));
    if (value.length() == len && value.nequalsIgnoreCase(table[k].word, len)) return table[k].code;
  }
  return 0;
}

bool readFontSize(const String& value, uint8_t& level) {
  if (const int code = keywordCode(value, kFontSizes)) {
    level = static_cast<uint8_t>(code);
    return true;
  }
  if (cssCharAt(value, 0) < '0' || cssCharAt(value, 0) > '9') return false;
  const int pixels = _CSSParser::parseSizeString(value);
  if (pixels != 0) level = static_cast<uint8_t>(getFontLevel(pixels));
  return true;
}

bool readFontWeight(const String& value, uint8_t& weight) {
  if (const int code = keywordCode(value, kFontWeights)) {
    weight = static_cast<uint8_t>(code);
    return true;
  }
  if (value.isEmpty()) return false;
  const int number = _CSSParser::parseNumberString(value);
  if (number < 0) return false;
  weight = number < 600 ? 1 : 3;
  return true;
}
