/*
 * Nests a block's own layout inside that of its parent. layout() runs the children from the origin
 * in a private state, sizes the box from the space they used plus the style's margins, paddings
 * and borders, lets the base class place it, and last shifts the children to the final corner.
 * Until that shift the children's coordinates are relative to the content, so the steps cannot
 * change places. An absolute box is measured against the view's page instead of the parent's line.
 * Measuring and layout derive alignment and font size by the same precedence: style, then the
 * tag's own value, then the parent.
 */
#include "layout/elements/TagDIV.h"

#include "layout/flow/GetWidthStatus.h"
#include "layout/flow/LayoutStatus.h"
#include "layout/paint/DrawTarget.h"
#include "layout/paint/BorderSides.h"
#include "layout/paint/ZindexPasses.h"
#include "layout/tree/AttributeWalk.h"
#include "layout/tree/BrowserServices.h"
#include "layout/tree/HTMLDocument.h"
#include "webbase/markup/TagNames.h"

namespace {

// These codes are compared with the style's fields and are numbered differently from m_nDivAlign:
// 2 is a left float here, but right in m_nDivAlign.
constexpr uint8_t kPositionAbsolute = 2;
constexpr uint8_t kFloatLeft = 2;
constexpr uint8_t kFloatRight = 3;

// Callers widen the first operand to long long, so the sum is formed in 64 bits before it is
// clamped.
long pageSum(long long value) { return clampPage(value); }

// Only the marker value counts as unset; 0 and negative numbers are set values.
bool isSet(int32_t value) { return value != kStyleUnset32; }
bool isPercent(uint8_t unit) { return unit == kUnitPercent; }

// A style length against a reference: p percent of it with the percent unit.
long lengthOf(int32_t value, uint8_t unit, long reference) {
  // The number is clamped before the 64-bit product: 50 percent of 640 gives 640 * 50 / 100 = 320.
  const long v = clampAttrNumber(value);
  return isPercent(unit) ? pageSum(static_cast<long long>(reference) * v / 100) : v;
}

// The side's own value wins over the shorthand, even when it is 0. With padding 8 and a left
// padding of 2, the left gets 2 and the other sides 8; with both unset the side is 0.
long sideOf(int16_t side, int16_t all = kStyleUnset16) {
  const int16_t v = side != kStyleUnset16 ? side : all;
  return v == kStyleUnset16 ? 0 : v;
}

// What the box adds around its content on each side: margin, padding and
// border width.
struct BoxFrame {
  long left = 0, top = 0, right = 0, bottom = 0;
};

// Margins are read without a shorthand fallback, and a missing style gives zeros.
BoxFrame marginsOf(const _StyleInfo* st) {
  if (!st) return {};
  return {sideOf(st->m_nMarginLeft), sideOf(st->m_nMarginTop), sideOf(st->m_nMarginRight),
          sideOf(st->m_nMarginBottom)};
}

// Adds up per side: margin 10, padding 5 and border 1 give 16. draw() needs the margins alone,
// hence the separate marginsOf().
BoxFrame frameOf(const _StyleInfo* st) {
  BoxFrame f = marginsOf(st);
  if (!st) return f;
  f.left += sideOf(st->m_nPaddingLeft, st->m_nPadding) + sideOf(st->m_nBorderLeftWidth, st->m_nBorderWidth);
  f.top += sideOf(st->m_nPaddingTop, st->m_nPadding) + sideOf(st->m_nBorderTopWidth, st->m_nBorderWidth);
  f.right += sideOf(st->m_nPaddingRight, st->m_nPadding) + sideOf(st->m_nBorderRightWidth, st->m_nBorderWidth);
  f.bottom += sideOf(st->m_nPaddingBottom, st->m_nPadding) + sideOf(st->m_nBorderBottomWidth, st->m_nBorderWidth);
  return f;
}

// Moves direct children only; each child's move() is responsible for what lies inside it. The
// distance is clamped before it is narrowed to 32 bits, and a null node moves nothing.
void moveChildren(const _Tag* node, long long dx, long long dy) {
  const Point d(static_cast<int32_t>(clampPage(dx)), static_cast<int32_t>(clampPage(dy)));
  for (_Tag* c = node ? node->m_pChild : nullptr; c; c = c->m_pNext)
    if (_TagBeh* b = c->getBeh()) b->move(d);
}

struct Size {
  long width = 0;
  long height = 0;
};

// Rectangle edges are inclusive, so left 0 and right 99 make a width of 100.
Size sizeOf(const zelRect& r) {
  return {static_cast<long>(r.right()) - r.left() + 1, static_cast<long>(r.bottom()) - r.top() + 1};
}

}  // namespace

_TagDIV::_TagDIV(_Tag* tag, _HTMLDocument* doc) : _TagBlockBeh(tag, doc) { parseAttribute(); }

// True only with a style present; layout() relies on this when it reads st in its absolute
// branches without a null check.
bool _TagDIV::isAbsolute() const { return m_pStyle && m_pStyle->m_info.m_nPosition == kPositionAbsolute; }

bool _TagDIV::styleFloats() const {
  return m_pStyle && (m_pStyle->m_info.m_nFloat == kFloatLeft || m_pStyle->m_info.m_nFloat == kFloatRight);
}

// The callback returns true once it has consumed the value, and false to have walkAttributes step
// over it.
void _TagDIV::parseAttribute() {
  if (!m_pTag || m_pTag->m_strAttr.isEmpty()) return;
  walkAttributes(m_pTag, [&](const String& name, long& end, const String& attr) {
    if (!name.equalsIgnoreCase(String("align"))) return false;
    char code = static_cast<char>(m_nDivAlign);
    _HTMLAttr::parseAlign(end, attr, code, 3);
    m_nDivAlign = static_cast<uint8_t>(code);
    return true;
  });
  // Only the style floats a DIV: "align" neither floats it nor aligns it
  // against the text.
  if (!styleFloats()) m_nImgAlign = kImgAlignNone;
  // With no align given, m_nAlign keeps the value it had.
  if (m_nDivAlign != 0) m_nAlign = m_nDivAlign;
}

void _TagDIV::copyStyleTo(_TagBeh*) {}

// A parent's shift does not reach a positioned or absolute box. Otherwise box and children move by
// the same distance, which keeps the children in place inside it.
void _TagDIV::move(const Point& d) {
  if (m_fPositioned || isAbsolute()) return;
  moveBox(d.x, d.y);
  moveChildren(m_pTag, d.x, d.y);
}

// width and height are both input and output: the space offered on entry, the space used on
// return. s is only read, for the values the children inherit, so their lines and floats never mix
// with the parent's.
void _TagDIV::layoutContent(_LayoutStatus* s, long& width, long& height) {
  const _StyleInfo* st = m_pStyle ? &m_pStyle->m_info : nullptr;
  _LayoutStatus c;
  c.m_lWidth = width;
  c.m_lViewHeight = height;
  if (st && st->m_nTextAlign != 0)
    c.m_nDefAlign = st->m_nTextAlign;
  else
    c.m_nDefAlign = m_nDivAlign != 0 ? m_nAlign : s->m_nDefAlign;
  c.m_nCurAlign = c.m_nDefAlign;
  if (st && st->m_nFontSize != 0)
    c.m_nFontSize = st->m_nFontSize;
  else
    c.m_nFontSize = m_font.m_nLevel != 0 ? static_cast<uint8_t>(m_font.m_nLevel) : s->m_nFontSize;
  c.m_fNoWrap = m_fNoBreak ? 1 : s->m_fLastNoBreak;
  c.m_fLastNoBreak = c.m_fNoWrap;
  for (_Tag* n = m_pTag ? m_pTag->m_pChild : nullptr; n; n = n->m_pNext)
    if (_TagBeh* b = n->getBeh()) b->layout(&c);
  // The last line must be closed before m_lY is read as the content height.
  closeLastLine(&c);
  long contentHeight = c.m_lY;
  // A float can reach below the last line, and the box has to enclose it. With lines ending at 40,
  // the current float at 60 and a saved frame at 90, the height becomes 90.
  if (c.m_lFloatBottom != -1 && c.m_lFloatBottom > contentHeight) contentHeight = c.m_lFloatBottom;
  void* pos = c.m_floatStack.m_pFirst;
  while (pos) {
    const auto* frame = static_cast<const _LayoutStatus*>(c.m_floatStack.getNext(pos));
    if (c.m_lFloatBottom != -1 && frame->m_lFloatBottom > contentHeight) contentHeight = frame->m_lFloatBottom;
  }
  // The loop above reads the saved frames, so they are freed only after it.
  c.deleteFloatFrames();
  c.m_pendingFloats.removeAll();
  width = c.m_lMaxRight;
  height = contentHeight;
}

void _TagDIV::layout(_LayoutStatus* s) {
  if (!m_fVisible || styleHidden()) return;
  // While the box waits for the next line, only the base class handles it; the children are not
  // laid out in this call.
  if (waitsForNextLine(s)) {
    _TagBeh::layout(s);
    return;
  }
  const _StyleInfo* st = m_pStyle ? &m_pStyle->m_info : nullptr;
  const bool absolute = isAbsolute();
  long W, H, ox = 0, oy = 0;
  if (absolute) {
    // Without a document or view the reference size is 0 by 0.
    const Size page = m_pDoc && m_pDoc->m_pView ? sizeOf(htmlViewPageRect(m_pDoc->m_pView)) : Size{};
    W = page.width;
    H = page.height;
    // The offsets also narrow the width available: on a page 800 wide, left 100 and right 50 leave
    // 650. It never drops below 0.
    if (isSet(st->m_lLeft)) {
      ox = lengthOf(st->m_lLeft, st->m_nLeftUnit, W);
      W = W - ox < 0 ? 0 : W - ox;
    }
    if (isSet(st->m_lRight) && !isPercent(st->m_nRightUnit)) {
      const long right = clampAttrNumber(st->m_lRight);
      W = W - right < 0 ? 0 : W - right;
    }
    if (isSet(st->m_lTop)) oy = lengthOf(st->m_lTop, st->m_nTopUnit, H);
    // Starting from 0 keeps a repeated layout from adding its offset to the previous one.
    m_rcBox.left() = m_rcBox.top() = 0;
  } else {
    W = s->m_lWidth;
    H = s->m_lFloatBottom != -1 ? s->m_lFloatBottom : s->m_lViewHeight;
  }
  // Without a style width the box takes the whole reference width.
  long w = st && isSet(st->m_lWidth) ? lengthOf(st->m_lWidth, st->m_nWidthUnit, W) : W;
  long h = st && isSet(st->m_lHeight) ? lengthOf(st->m_lHeight, st->m_nHeightUnit, H) : H;
  const long left = m_rcBox.left(), top = m_rcBox.top();
  // The -1 turns a size into an inclusive edge.
  m_rcBox.right() = static_cast<int32_t>(pageSum(static_cast<long long>(left) + w - 1));
  m_rcBox.bottom() = static_cast<int32_t>(pageSum(static_cast<long long>(top) + h - 1));
  if (w < 0) w = 0;
  if (h < 0) h = 0;
  long contentWidth = w, contentHeight = h;
  layoutContent(s, contentWidth, contentHeight);

  const BoxFrame f = frameOf(st);
  // The box grows to wide content but does not shrink to narrow content: width 200 with content
  // 350 becomes 350, then a frame of 16 on each side makes it 382.
  if (boxWidth() < contentWidth) m_rcBox.right() = static_cast<int32_t>(pageSum(static_cast<long long>(left) + contentWidth - 1));
  m_rcBox.right() = static_cast<int32_t>(pageSum(static_cast<long long>(m_rcBox.right()) + f.left + f.right));
  // An unset height is replaced by the content height, while a set one only grows: height 100 with
  // content 60 stays 100, unset gives 60.
  if (!(st && isSet(st->m_lHeight)) || boxHeight() < contentHeight)
    m_rcBox.bottom() = static_cast<int32_t>(pageSum(static_cast<long long>(top) + contentHeight - 1));
  m_rcBox.bottom() = static_cast<int32_t>(pageSum(static_cast<long long>(m_rcBox.bottom()) + f.top + f.bottom));

  if (absolute) {
    if (!isSet(st->m_lTop) && isSet(st->m_lBottom) && !isPercent(st->m_nBottomUnit))
      oy = pageSum(static_cast<long long>(H) - contentHeight - clampAttrNumber(st->m_lBottom));
    if (!isSet(st->m_lLeft) && isSet(st->m_lRight) && !isPercent(st->m_nRightUnit))
      ox = pageSum(static_cast<long long>(W) - contentWidth - clampAttrNumber(st->m_lRight));
    // moveBox() is called directly because move() returns at once for an absolute box.
    moveBox(ox, oy);
    // The content stands inside the frame also at offset 0.
    moveChildren(m_pTag, static_cast<long long>(ox) + f.left, static_cast<long long>(oy) + f.top);
    if (m_pDoc) {
      // Right and bottom are inclusive, so the page extent needed is one more: an edge at 499 asks
      // for 500.
      if (m_rcBox.right() + 1L > m_pDoc->m_lExtraRight) m_pDoc->m_lExtraRight = m_rcBox.right() + 1L;
      if (m_rcBox.bottom() + 1L > m_pDoc->m_lExtraBottom) m_pDoc->m_lExtraBottom = m_rcBox.bottom() + 1L;
    }
    return;
  }

  const bool floats = styleFloats();
  const uint8_t defAlign = s->m_nDefAlign;
  bool lead = false;
  // A box in the flow closes the line before it and the line after it; a floating one leaves the
  // current line open.
  if (!floats) {
    s->removeHeadSpace();
    makeLine(s);
    // Without a style, the DIV's align becomes the parent's default while its own line is made.
    // The old default returns once that line is closed, so later siblings are not affected.
    if (!m_pStyle && m_nDivAlign != 0) {
      s->m_nDefAlign = m_nDivAlign;
      lead = true;
    }
  }
  _TagBeh::layout(s);
  if (!floats) {
    makeLine(s);
    if (lead) s->m_nDefAlign = defAlign;
  }
  // Reads the corner only after the base class has placed the box, and adds the frame so that the
  // children start inside margin, border and padding.
  moveChildren(m_pTag, static_cast<long long>(m_rcBox.left()) + f.left, static_cast<long long>(m_rcBox.top()) + f.top);
}

// An absolute box adds nothing to its parent's widths. A pixel width settles both limits without
// asking the children; a percent width is measured from the children like an unset one.
void _TagDIV::computeWidth(_GetWidthStatus* w) {
  if (!m_fVisible || styleHidden() || isAbsolute()) return;
  changeLineForMaxMin(w);
  const _StyleInfo* st = m_pStyle ? &m_pStyle->m_info : nullptr;
  if (st && isSet(st->m_lWidth) && !isPercent(st->m_nWidthUnit)) {
    const long width = clampAttrNumber(st->m_lWidth);
    if (w->m_lMaxWidth < width) w->m_lMaxWidth = width;
    if (w->m_lMinWidth < width) w->m_lMinWidth = width;
    return;
  }
  // The children are measured in a state of their own, and only the larger limits are carried over
  // to the parent.
  _GetWidthStatus inner;
  if (st && st->m_nTextAlign != 0)
    inner.m_nAlign = st->m_nTextAlign;
  else
    inner.m_nAlign = m_nDivAlign != 0 ? m_nAlign : w->m_nAlign;
  if (st && st->m_nFontSize != 0)
    inner.m_nFontSize = st->m_nFontSize;
  else
    inner.m_nFontSize = m_font.m_nLevel != 0 ? static_cast<uint8_t>(m_font.m_nLevel) : w->m_nFontSize;
  inner.m_fNoWrap = m_fNoBreak ? 1 : w->m_fNoWrap;
  for (_Tag* n = m_pTag ? m_pTag->m_pChild : nullptr; n; n = n->m_pNext)
    if (_TagBeh* b = n->getBeh()) b->computeWidth(&inner);
  // Closes the last inner line so that it counts in the maxima read next.
  changeLineForMaxMin(&inner);
  if (w->m_lMaxWidth < inner.m_lMaxWidth) w->m_lMaxWidth = inner.m_lMaxWidth;
  if (w->m_lMinWidth < inner.m_lMinWidth) w->m_lMinWidth = inner.m_lMinWidth;
}

void _TagDIV::draw(_DrawInfor* info) {
  if (!info || !m_fVisible || styleHidden()) return;
  const _StyleInfo* st = m_pStyle ? &m_pStyle->m_info : nullptr;
  const long fontSize = info->m_nFontSize;
  const uint32_t textColour = info->m_dwTextColor;
  // The style is applied after the tag's font, so it wins where both are set. Both values are
  // restored before the clip test below can return, so siblings see the parent's.
  if (m_font.m_nLevel != 0) info->m_nFontSize = m_font.m_nLevel;
  if (m_font.m_dwColor != kDrawNoColor) info->m_dwTextColor = m_font.m_dwColor;
  if (st && st->m_nFontSize != 0) info->m_nFontSize = st->m_nFontSize;
  if (st && st->m_dwColor != kStyleNoColor) info->m_dwTextColor = st->m_dwColor;
  // The DIV itself was drawn in its parent's pass; its children take the
  // passes of their own z-index.
  drawInZindexPasses(m_pDoc, m_pTag ? m_pTag->m_pChild : nullptr, info);
  info->m_nFontSize = fontSize;
  info->m_dwTextColor = textColour;
  // Comes after the children are drawn, so the clip test on this box skips only its border, not a
  // child standing outside it.
  if (!st || !intersectsClipBox(m_rcBox, info->m_pClip)) return;
  // The border runs inside the margin: a box from 0 to 99 with margins of 10 has its border from
  // 10 to 89.
  const BoxFrame m = marginsOf(st);
  const long left = pageSum(static_cast<long long>(info->m_lOffsetX) + m_rcBox.left() + m.left);
  const long top = pageSum(static_cast<long long>(info->m_lOffsetY) + m_rcBox.top() + m.top);
  const long right = pageSum(static_cast<long long>(info->m_lOffsetX) + m_rcBox.right() - m.right);
  const long bottom = pageSum(static_cast<long long>(info->m_lOffsetY) + m_rcBox.bottom() - m.bottom);
  if (info->toPaintPort())
    drawBorderMemDC(left, top, right, bottom, info->m_hPaintPort);
  else
    drawBorder(left, top, right, bottom, info->m_hViewPort);
}

// Both targets take the border's own colours, so that the screen after a
// focus move shows what the page picture holds.
void _TagDIV::drawBorder(long left, long top, long right, long bottom, zelHVIEWPORT viewPort) {
  if (!m_pStyle) return;
  // Nothing is drawn unless onEverySide() holds. The base call takes the widths left first but the
  // colours top first, so the two groups of arguments differ in order.
  const BorderSides b = borderSidesOf(m_pStyle->m_info);
  if (!b.onEverySide()) return;
  zelRect box(left, top, right, bottom);
  _TagBeh::drawBorder(reinterpret_cast<void*>(viewPort), &box, b.left, b.top, b.right, b.bottom, b.cTop, b.cLeft,
                      b.cRight, b.cBottom);
}

void _TagDIV::drawBorderMemDC(long left, long top, long right, long bottom, PaintPort* paintPort) {
  if (!m_pStyle) return;
  const BorderSides b = borderSidesOf(m_pStyle->m_info);
  if (!b.onEverySide()) return;
  zelRect box(left, top, right, bottom);
  _TagBeh::drawBorderMemDC(paintPort, &box, b.left, b.top, b.right, b.bottom, b.cTop, b.cLeft, b.cRight,
                           b.cBottom);
}
