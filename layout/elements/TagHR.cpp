/*
 * Places and paints a horizontal rule that stands on a line of its own. layout() closes the open
 * line, then layoutLine() fixes the rule's rectangle and moves the layout position down past its
 * band; drawLine() later paints from those stored numbers alone. The rule's rectangle is kept
 * apart from the base class's position, so move() has to shift both. Arithmetic runs in 64 bits
 * and is clamped when stored.
 */
#include "layout/elements/TagHR.h"

#include <algorithm>
#include <climits>

#include "layout/tree/AttributeWalk.h"
#include "layout/flow/GetWidthStatus.h"
#include "layout/flow/LayoutStatus.h"
#include "layout/paint/DrawTarget.h"
#include "webbase/markup/HTMLColor.h"

namespace {

constexpr uint32_t kLight = 0xBFBFBF, kDark = 0x7F7F7F;

// The lower bound is INT_MIN + 1, so a stored value can be negated without overflow.
int clampInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN + 1, INT_MAX)); }

}  // namespace

_TagHR::_TagHR(_Tag* tag, _HTMLDocument* doc) : _TagBeh(tag, doc) { parseAttribute(); }

void _TagHR::parseAttribute() {
  walkAttributes(m_pTag, [&](const String& name, long& end, const String& attr) {
    auto is = [&](const char* n) { return name.equalsIgnoreCase(String(n)); };
    if (is("align")) {
      char code = 0;
      _HTMLAttr::parseAlign(end, attr, code, 3);
      m_nRuleAlign = static_cast<uint8_t>(code);
    } else if (is("width")) {
      long w = m_nWidthAttr;
      _HTMLAttr::parsePercentage(end, attr, w);
      m_nWidthAttr = static_cast<int>(clampAttrNumber(w));
    } else if (is("size")) {
      long size = m_nSize;
      _HTMLAttr::parseNumber(end, attr, size);
      // Sizes of 3 or less become 4, the smallest that drawLine() paints.
      m_nSize = size <= 3 ? 4 : static_cast<int>(clampAttrNumber(size));
    } else if (is("color")) {
      String v;
      _HTMLAttr::parseString(end, attr, v);
      m_nColor = static_cast<int>(_HTMLCOLOR::colorString2Value(v.data(), v.length()));
    } else if (is("noshade")) {
      m_fShade = 0;
      return false;  // a value, if any, is stepped over
    } else {
      return false;
    }
    return true;
  });
}

// Only a pixel width raises the limits: indent 40 and width 100 give at least 140. A percent width
// is stored as a negative number and adds nothing beyond the indent.
void _TagHR::computeWidth(_GetWidthStatus* w) {
  changeLineForMaxMin(w);
  int64_t b = w->m_lIndent;
  if (m_nWidthAttr > 0 && m_nWidthAttr != kNoWidth) b += m_nWidthAttr + (m_nWidthAttr == 1 ? 2 : 0);
  const long least = static_cast<long>(std::min<int64_t>(b, LONG_MAX));
  w->m_lMinWidth = std::max(w->m_lMinWidth, least);
  w->m_lMaxWidth = std::max(w->m_lMaxWidth, least);
  computeContentWidth(w);
}

// The order matters: the open line must end before layoutLine() reads m_lX and m_lY for the rule.
void _TagHR::layout(_LayoutStatus* s) {
  s->removeHeadSpace();
  makeLine(s);
  layoutLine(s);
  s->m_nCurAlign = m_nAlign ? m_nAlign : static_cast<decltype(m_nAlign)>(kAlignLeft);
  layoutNode(s);
}

void _TagHR::layoutLine(_LayoutStatus* s) {
  int64_t w = s->m_lWidth;
  if (m_nWidthAttr != kNoWidth) w = m_nWidthAttr < 0 ? -static_cast<int64_t>(m_nWidthAttr) * s->m_lWidth / 100 : m_nWidthAttr;
  m_nLineWidth = clampInt(w);
  // A rule of width 0 takes no band, and drawLine() skips it because the stored width is below 2.
  if (w == 0) return;
  if (w < 2) w = m_nLineWidth = 2;
  m_nLineLeft = clampInt(s->m_lX);
  // A rule 300 wide on a 600 line at x 0 starts at 150 when centred, which is also the default,
  // and at 300 when aligned right. One as wide as the line or wider starts at the line's left.
  if (w < s->m_lWidth) {
    if (m_nRuleAlign == 0 || m_nRuleAlign == kAlignCenter)
      m_nLineLeft = clampInt(s->m_lX + (s->m_lWidth - w) / 2);
    else if (m_nRuleAlign == kAlignRight)
      m_nLineLeft = clampInt(s->m_lX + s->m_lWidth - w);
  }
  // Rules up to 16 high are centred in a band of 16: size 10 gets offset 3. Higher ones get 2
  // pixels above and below: size 20 takes a band of 24.
  int64_t offset, band;
  if (m_nSize <= 3) {
    m_nSize = 4;
    offset = 6, band = 16;
  } else if (m_nSize <= 16) {
    offset = (16 - m_nSize) / 2, band = 16;
  } else {
    offset = 2, band = static_cast<int64_t>(m_nSize) + 4;
  }
  m_nLineTop = static_cast<int>(clampPage(s->m_lY + offset));
  // This edge is exclusive: left 150 and width 300 reach 450.
  s->m_lMaxRight = std::max<long>(s->m_lMaxRight, clampPage(static_cast<int64_t>(m_nLineLeft) + w));
  s->m_lY = clampPage(s->m_lY + band);
}

void _TagHR::draw(_DrawInfor* info) {
  drawLine(info);
  _TagBeh::draw(info);
}

void _TagHR::drawLine(_DrawInfor* info) {
  // The grooves are two pixels thick, so smaller rules are not painted.
  if (!info || m_nLineWidth < 2 || m_nSize < 4) return;
  // The grooves lie a pixel or two inside the corners: reckoned in 64 bits
  // and held in the port's range per rectangle, so a rule at the ends of
  // the coordinates does not overflow.
  const int64_t L = clampInt(info->m_lOffsetX + int64_t{m_nLineLeft});
  const int64_t T = clampInt(info->m_lOffsetY + int64_t{m_nLineTop});
  const int64_t R = clampInt(L + m_nLineWidth - 1), B = clampInt(T + m_nSize - 1);
  uint32_t light = kLight, dark = kDark, inner = 0xFFFFFE;
  // A style colour replaces all three shades, which flattens the grooves; otherwise the style's
  // background fills the middle.
  if (m_pStyle) {
    if (m_pStyle->m_info.m_dwColor != kStyleNoColor)
      light = dark = inner = m_pStyle->m_info.m_dwColor;
    else
      inner = m_pStyle->m_info.m_dwBackgroundColor;
  }
  const DrawTarget port(info);
  auto pen = [&](uint32_t c) {
    port.setValue(kPortFore, static_cast<long>(c));
    port.setValue(kPortFill, static_cast<long>(c));
  };
  auto rect = [&](int64_t l, int64_t t, int64_t r, int64_t b) {
    port.rectangle(clampInt(l), clampInt(t), clampInt(r), clampInt(b));
  };
  // A colour from the attribute wins over the style and the shading and gives a solid bar.
  if (m_nColor != 0xFFFFFE) {
    pen(static_cast<uint32_t>(m_nColor));
    rect(L, T, R, B);
    return;
  }
  pen(light);
  if (!m_fShade) {
    rect(L, T, R, B);
    return;
  }
  // At height 4 the light and dark grooves fill the rule and leave no middle.
  if (m_nSize == 4) {
    rect(L, T, R, T + 1);
    pen(dark);
    rect(L, B - 1, R, B);
    return;
  }
  rect(L, T, R, T + 1);
  rect(L, T, L + 1, B);
  pen(dark);
  // The dark edges start two pixels in, so the light corners stay. At size 10 the light groove has
  // rows 0 and 1, the dark one rows 8 and 9, and the middle rows 2 to 7.
  rect(R - 1, T + 2, R, B);
  rect(L + 2, B - 1, R, B);
  pen(inner);
  rect(L + 2, T + 2, R - 2, B - 2);
}

void _TagHR::move(const Point& d) {
  if (m_fPositioned) return;
  m_nLineLeft = clampInt(int64_t{m_nLineLeft} + d.x);
  m_nLineTop = clampInt(int64_t{m_nLineTop} + d.y);
  movePosition(d);
}
