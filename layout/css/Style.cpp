/*
 * Merges CSS properties from one style record into another, field by field, filling a field only
 * while it still holds its unset marker. SelectwriteStyle makes one priority test, fills the
 * background, border, box and display fields through the small helpers, then passes the same
 * source and kind to InheritStyle for the text and list fields. InheritStyle repeats the test, so
 * it also works when called alone. The order in which sources are merged therefore decides the
 * result.
 */
#include "layout/css/Style.h"

#include "webbase/markup/HTMLColor.h"

namespace {

// Writes target from source when the target is unset, the source is set and
// the priority test passed.
template <typename T>
void fill(T& target, const T& source, T unset, bool allowed) {
  // With 0 as the marker, target 0 and source 3 give 3, while target 2 and source 3 stay at 2. A
  // value equal to the marker counts as unset, so a later source can still replace it.
  if (allowed && target == unset && source != unset) target = source;
}

void fillColor(uint32_t& target, uint32_t source, bool allowed) {
  fill(target, source, kStyleNoColor, allowed);
}
// The type is spelled out because the literal 0 is an int and would clash with uint8_t when T is
// deduced.
void fillByte(uint8_t& target, uint8_t source, bool allowed) { fill<uint8_t>(target, source, 0, allowed); }
void fillLength(int16_t& target, int16_t source, bool allowed) {
  fill(target, source, kStyleUnset16, allowed);
}

// One box offset with its unit: "inherit" in the target takes whatever the
// rule holds, priority or not; "auto" is filled like any unset field.
void fillOffset(int32_t& length, uint8_t& unit, int32_t ruleLength, uint8_t ruleUnit, bool allowed) {
  // Length and unit move together, since a number means nothing without its unit. This branch may
  // also copy an unset length with unit auto; the target is then open again for the next rule
  // through the branch below.
  if (unit == kUnitInherit) {
    length = ruleLength;
    unit = ruleUnit;
  } else if (unit == kUnitAuto && allowed && ruleLength != kStyleUnset32) {
    length = ruleLength;
    unit = ruleUnit;
  }
}

// Rules with the same selector have equal priorities, so the strict comparison would refuse a
// sheet merge entirely; that kind skips it. For the other kinds a source of equal priority adds
// nothing.
bool priorityAllows(const _StyleInfo& target, const _StyleInfo& source, int kind) {
  return kind == kMergeSheet || target.m_nPriority < source.m_nPriority;
}

}  // namespace

void _Style::copyStyle(const _Style* from) {
  if (!from || from == this) return;
  m_info = from->m_info;
}

void _Style::SelectwriteStyle(const _Style* rule, int kind) {
  if (!rule || rule == this) return;
  _StyleInfo& t = m_info;
  const _StyleInfo& s = rule->m_info;
  // One result serves the whole merge, as nothing below changes m_nPriority.
  const bool ok = priorityAllows(t, s, kind);

  fillColor(t.m_dwBackgroundColor, s.m_dwBackgroundColor, ok);
  fillByte(t.m_nBackgroundRepeat, s.m_nBackgroundRepeat, ok);
  fillByte(t.m_nBackgroundAttachment, s.m_nBackgroundAttachment, ok);
  fill<int32_t>(t.m_nBackgroundPosition, s.m_nBackgroundPosition, 0, ok);

  fillColor(t.m_dwBorderColor, s.m_dwBorderColor, ok);
  fillColor(t.m_dwBorderTopColor, s.m_dwBorderTopColor, ok);
  fillColor(t.m_dwBorderBottomColor, s.m_dwBorderBottomColor, ok);
  fillColor(t.m_dwBorderRightColor, s.m_dwBorderRightColor, ok);
  fillColor(t.m_dwBorderLeftColor, s.m_dwBorderLeftColor, ok);

  fillByte(t.m_nFloat, s.m_nFloat, ok);

  fillLength(t.m_nPadding, s.m_nPadding, ok);
  fillLength(t.m_nPaddingLeft, s.m_nPaddingLeft, ok);
  fillLength(t.m_nPaddingRight, s.m_nPaddingRight, ok);
  fillLength(t.m_nPaddingTop, s.m_nPaddingTop, ok);
  fillLength(t.m_nPaddingBottom, s.m_nPaddingBottom, ok);

  fillByte(t.m_nBorderStyle, s.m_nBorderStyle, ok);
  fillByte(t.m_nBorderLeftStyle, s.m_nBorderLeftStyle, ok);
  fillByte(t.m_nBorderTopStyle, s.m_nBorderTopStyle, ok);
  fillByte(t.m_nBorderRightStyle, s.m_nBorderRightStyle, ok);
  fillByte(t.m_nBorderBottomStyle, s.m_nBorderBottomStyle, ok);

  fillLength(t.m_nBorderWidth, s.m_nBorderWidth, ok);
  fillLength(t.m_nBorderLeftWidth, s.m_nBorderLeftWidth, ok);
  fillLength(t.m_nBorderRightWidth, s.m_nBorderRightWidth, ok);
  fillLength(t.m_nBorderTopWidth, s.m_nBorderTopWidth, ok);
  fillLength(t.m_nBorderBottomWidth, s.m_nBorderBottomWidth, ok);

  fillByte(t.m_nVerticalAlign, s.m_nVerticalAlign, ok);
  // Only the pointer is copied, so both records then refer to the same image.
  fill<_ImageRes*>(t.m_pBackgroundImage, s.m_pBackgroundImage, nullptr, ok);

  // An enclosing element never places or sizes the boxes inside it.
  if (kind != kMergeEnclose) {
    fillByte(t.m_nPosition, s.m_nPosition, ok);
    fillOffset(t.m_lLeft, t.m_nLeftUnit, s.m_lLeft, s.m_nLeftUnit, ok);
    fillOffset(t.m_lRight, t.m_nRightUnit, s.m_lRight, s.m_nRightUnit, ok);
    fillOffset(t.m_lTop, t.m_nTopUnit, s.m_lTop, s.m_nTopUnit, ok);
    fillOffset(t.m_lBottom, t.m_nBottomUnit, s.m_lBottom, s.m_nBottomUnit, ok);
    fillOffset(t.m_lWidth, t.m_nWidthUnit, s.m_lWidth, s.m_nWidthUnit, ok);
    fillOffset(t.m_lHeight, t.m_nHeightUnit, s.m_lHeight, s.m_nHeightUnit, ok);
  }

  // These two stand outside the test above, so an enclosing element's visibility and display do
  // reach the inner element.
  fillByte(t.m_nVisibility, s.m_nVisibility, ok);
  fillByte(t.m_nDisplay, s.m_nDisplay, ok);

  InheritStyle(rule, kind);
}

void _Style::InheritStyle(const _Style* from, int kind) {
  if (!from || from == this) return;
  _StyleInfo& t = m_info;
  const _StyleInfo& s = from->m_info;
  const bool ok = priorityAllows(t, s, kind);

  fillByte(t.m_nTextAlign, s.m_nTextAlign, ok);
  fillColor(t.m_dwColor, s.m_dwColor, ok);
  fillByte(t.m_nFontSize, s.m_nFontSize, ok);
  fillByte(t.m_nFontStyle, s.m_nFontStyle, ok);
  fillByte(t.m_nFontWeight, s.m_nFontWeight, ok);
  fillByte(t.m_nFontVariant, s.m_nFontVariant, ok);
  fillByte(t.m_nFontFamily, s.m_nFontFamily, ok);
  fillByte(t.m_nTextTransform, s.m_nTextTransform, ok);
  fill<uint8_t>(t.m_nWordSpacing, s.m_nWordSpacing, kStyleNoWordSpacing, ok);
  fillByte(t.m_nListStyleType, s.m_nListStyleType, ok);
  fill<_ImageRes*>(t.m_pListStyleImage, s.m_pListStyleImage, nullptr, ok);
  fillByte(t.m_nListStylePosition, s.m_nListStylePosition, ok);
  fillByte(t.m_nTextDecoration, s.m_nTextDecoration, ok);
  // Left to right is the default anyway; only right to left is passed on.
  if (s.m_nDirection == 9) fillByte(t.m_nDirection, s.m_nDirection, ok);
}

// Unlike the merges, this overwrites a colour that is already set and ignores priority. Parsed
// values are compared, not texts, so another spelling of the present colour returns 0.
int _Style::setColor(const char* text, int length) {
  const auto color = static_cast<uint32_t>(_HTMLCOLOR::CSScolorString2Value(text, length));
  if (color == m_info.m_dwColor) return 0;
  m_info.m_dwColor = color;
  return 1;
}
