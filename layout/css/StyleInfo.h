// The declaration record of one CSS rule or of one element's effective style:
// the selector that names the rule and every property the browser supports.
// A property is unset while it holds its sentinel; merges only ever fill
// unset fields, so the sentinels decide which record wins.
#pragma once

#include <cstdint>

#include "webbase/text/String.h"

class _ImageRes;
class CSSBytes;

// Colours are 0x00BBGGRR.
constexpr uint32_t kStyleNoColor = 0xFFFFFE;
// 0xCC22 in the 16-bit lengths, 0xFFFFCC22 in the 32-bit ones.
constexpr int16_t kStyleUnset16 = static_cast<int16_t>(-13278);
constexpr int32_t kStyleUnset32 = -13278;
constexpr uint8_t kStyleNoWordSpacing = 255;
// Tag id of a rule whose selector names no element (".c", "#i").
constexpr int32_t kStyleAnyTag = 10;
constexpr int32_t kStyleNoTag = 255;

// Selector kinds, which are also the priorities of merging.
enum : int8_t {
  kSelectorTag = 1,
  kSelectorLink = 2,
  kSelectorClass = 4,
  kSelectorID = 8,
  kSelectorInline = 16,
};

// Unit codes of margins and box offsets.
enum : uint8_t { kUnitAuto = 1, kUnitInherit = 2, kUnitPixel = 3, kUnitPercent = 4 };

// Which border a border shorthand writes.
enum StyleBorder { kBorderAll, kBorderBottom, kBorderLeft, kBorderRight, kBorderTop };

struct _StyleInfo {
  _StyleInfo() = default;

  // Back to exactly the constructed state (image pointers dropped, not
  // released).
  int resetStyle();

  // Reads "name: value; ..." declarations into this record; 0 for a text that
  // is empty or blank, else 1. The selector fields are never touched.
  int parseProperty(const String& text);
  // The same for a sheet's block, whose reader has seen whether it holds a
  // comment.
  int parseProperty(const String& text, bool holdsComment);
  // The border shorthand's value: width, colour and style of one border,
  // always all three.
  void parseBorder(const CSSBytes& value, int which);
  // The margin shorthand's value: one to four lengths.
  void parseMargin(const CSSBytes& value);

  // Multi-part shorthands read from the declaration text; each starts at the
  // end of the property name and returns the last position it read.
  long parseBackground(long pos, const String& text);
  long parseFont(long pos, const String& text);
  long parseListStyle(long pos, const String& text);

 private:
  // parseProperty's loop over a text that holds no comment outside quotes
  // and urls.
  int readDeclarations(const String& text);

 public:
  // Selector.
  int32_t m_nTagID = kStyleNoTag;
  int8_t m_nPriority = 0;
  String m_strID;
  String m_strClass;
  uint8_t m_nLinkType = 0;

  uint8_t m_nFontSize = 0;
  uint8_t m_nFontFamily = 0;
  uint8_t m_nFontWeight = 0;
  uint8_t m_nFontStyle = 0;
  uint8_t m_nFontVariant = 0;
  uint8_t m_nTextDecoration = 0;
  uint8_t m_nTextTransform = 0;
  uint8_t m_nWordSpacing = kStyleNoWordSpacing;
  uint8_t m_nFloat = 0;
  uint8_t m_nBorderStyle = 0;
  uint8_t m_nBorderLeftStyle = 0;
  uint8_t m_nBorderRightStyle = 0;
  uint8_t m_nBorderTopStyle = 0;
  uint8_t m_nBorderBottomStyle = 0;
  int16_t m_nBorderWidth = kStyleUnset16;
  int16_t m_nBorderLeftWidth = kStyleUnset16;
  int16_t m_nBorderRightWidth = kStyleUnset16;
  int16_t m_nBorderTopWidth = kStyleUnset16;
  int16_t m_nBorderBottomWidth = kStyleUnset16;
  uint8_t m_nListStyleType = 0;
  uint8_t m_nListStylePosition = 0;
  uint8_t m_nBackgroundRepeat = 0;
  uint8_t m_nBackgroundAttachment = 0;
  // Bit 0 set when given; bits 2-3 horizontal (left, center, right), bits
  // 4-5 vertical (top, center, bottom).
  int32_t m_nBackgroundPosition = 0;
  String m_strListStyleImage;
  String m_strBackgroundImage;
  int16_t m_nPadding = kStyleUnset16;
  int16_t m_nPaddingLeft = kStyleUnset16;
  int16_t m_nPaddingRight = kStyleUnset16;
  int16_t m_nPaddingTop = kStyleUnset16;
  int16_t m_nPaddingBottom = kStyleUnset16;
  uint32_t m_dwColor = kStyleNoColor;
  uint32_t m_dwBackgroundColor = kStyleNoColor;
  uint32_t m_dwBorderColor = kStyleNoColor;
  uint32_t m_dwBorderTopColor = kStyleNoColor;
  uint32_t m_dwBorderLeftColor = kStyleNoColor;
  uint32_t m_dwBorderRightColor = kStyleNoColor;
  uint32_t m_dwBorderBottomColor = kStyleNoColor;
  uint8_t m_nTextAlign = 0;
  uint8_t m_nVerticalAlign = 0;
  int16_t m_nMarginTop = kStyleUnset16;
  int16_t m_nMarginRight = kStyleUnset16;
  int16_t m_nMarginBottom = kStyleUnset16;
  int16_t m_nMarginLeft = kStyleUnset16;
  uint8_t m_nMarginTopUnit = kUnitAuto;
  uint8_t m_nMarginRightUnit = kUnitAuto;
  uint8_t m_nMarginBottomUnit = kUnitAuto;
  uint8_t m_nMarginLeftUnit = kUnitAuto;
  // Set by the document when it registers the url texts; not owned.
  _ImageRes* m_pListStyleImage = nullptr;
  _ImageRes* m_pBackgroundImage = nullptr;
  int32_t m_lLeft = kStyleUnset32;
  int32_t m_lRight = kStyleUnset32;
  int32_t m_lTop = kStyleUnset32;
  int32_t m_lBottom = kStyleUnset32;
  int32_t m_lWidth = kStyleUnset32;
  int32_t m_lHeight = kStyleUnset32;
  uint8_t m_nLeftUnit = kUnitAuto;
  uint8_t m_nRightUnit = kUnitAuto;
  uint8_t m_nTopUnit = kUnitAuto;
  uint8_t m_nBottomUnit = kUnitAuto;
  uint8_t m_nWidthUnit = kUnitAuto;
  uint8_t m_nHeightUnit = kUnitAuto;
  int32_t m_nZIndex = 0;
  uint8_t m_nPosition = 0;
  uint8_t m_nOverflow = 0;
  uint8_t m_nVisibility = 0;
  uint8_t m_nDirection = 0;
  uint8_t m_nDisplay = 0;
  // Further "." or "#" parts after the first; such rules never match.
  uint8_t m_nSubSelectors = 0;
};

// 16-bit length fields hold 0 .. 32767 or, where signs are allowed, never the
// unset marker itself: a huge value is clamped instead of wrapping.
int16_t narrowLength16(int value);
