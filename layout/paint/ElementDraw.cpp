// Drawing an element's pieces: text with its colour and decorations, and the
// CSS border of the enclosing link.
#include <algorithm>

#include "layout/elements/TagA.h"
#include "layout/paint/DrawInfor.h"
#include "layout/paint/DrawTarget.h"
#include "layout/paint/BorderSides.h"
#include "layout/tree/BrowserConfig.h"
#include "layout/tree/HTMLDocument.h"
#include "layout/tree/TagBeh.h"
#include "webbase/markup/TagNames.h"

namespace {

// Style values of the properties the drawing reads.
constexpr uint8_t kWeightBold = 3;
constexpr uint8_t kStyleItalic = 2;
constexpr uint8_t kDecorationNone = 1;
constexpr uint8_t kDecorationUnderline = 2;
constexpr uint8_t kDecorationOverline = 3;
constexpr uint8_t kDecorationLineThrough = 4;
constexpr uint8_t kDirectionRtl = 9;
constexpr uint8_t kFamilyMonospace = 1;

struct Decorations {
  uint8_t flags = 0;
  bool overline = false;
};

// Merges the font's flags, the link's underline and the style, with the style applied last so that
// it can override the link. Bold and italic from the style are also written back to the element's
// m_font and stay there after the paint.
Decorations decorationsOf(_TagBeh& e) {
  Decorations d;
  d.flags = e.m_font.m_nFlags;
  if (e.m_pLink) d.flags |= kFontUnderline;
  if (!e.m_pStyle) return d;
  const _StyleInfo& s = e.m_pStyle->m_info;
  if (s.m_nFontWeight == kWeightBold) {
    d.flags |= kFontBold;
    e.m_font.m_nFlags |= kFontBold;
  }
  if (s.m_nFontStyle == kStyleItalic) {
    d.flags |= kFontItalic;
    e.m_font.m_nFlags |= kFontItalic;
  }
  if (s.m_nTextDecoration == kDecorationUnderline) d.flags |= kFontUnderline;
  // Takes away the underline whether it came from the link or the font; a line-through flag of the
  // font stays.
  if (s.m_nTextDecoration == kDecorationNone) d.flags &= static_cast<uint8_t>(~kFontUnderline);
  if (s.m_nTextDecoration == kDecorationLineThrough) d.flags |= kFontLineThrough;
  if (s.m_nTextDecoration == kDecorationOverline) d.overline = true;
  if (s.m_nDirection == kDirectionRtl) d.flags |= kFontRightToLeft;
  // The family is tested as a bit, unlike the other properties, which are compared as whole
  // values.
  if (s.m_nFontFamily & kFamilyMonospace) d.flags |= kFontFixedPitch;
  return d;
}

// The element's own colour wins: its style's, else its font's. Inside a link the context's link
// colour comes next, ahead of the link's own style, then the default. A style colour equal to
// kDrawNoColor also counts as unset here.
uint32_t foregroundOf(const _TagBeh& e, const _DrawInfor* info) {
  const uint32_t own = e.m_pStyle && e.m_pStyle->m_info.m_dwColor != kStyleNoColor ? e.m_pStyle->m_info.m_dwColor
                                                                                   : e.m_font.m_dwColor;
  if (e.m_pLink) {
    if (own != kDrawNoColor) return own;
    if (info->m_dwLinkColor != kDrawNoColor) return info->m_dwLinkColor;
    const _Style* a = e.m_pLink->m_pStyle.get();
    if (a && a->m_info.m_dwColor != kStyleNoColor) return a->m_info.m_dwColor;
    return _BrowserConfig::dwDefauleLinkColor;
  }
  if (own != kDrawNoColor) return own;
  if (info->m_dwTextColor != kDrawNoColor) return info->m_dwTextColor;
  return _BrowserConfig::dwDefauleTextColor;
}

// The border of the enclosing link's style around the union of the pieces.
void drawLinkBorder(_TagBeh& e, _DrawInfor* info) {
  if (e.tagID() == TAG_IMG || !e.m_pLink || !e.m_pLink->m_pStyle) return;
  const BorderSides border = borderSidesOf(e.m_pLink->m_pStyle->m_info);
  if (!border.onAnySide()) return;
  // draw has returned already for an empty list, so a first piece exists. getNext moves pos on,
  // and the loop continues with the second piece. Pieces (10,0)-(50,15) and (0,16)-(30,31) give
  // the box (0,0)-(50,31).
  void* pos = e.m_dataList.m_pFirst;
  auto* first = static_cast<const _TextObj*>(e.m_dataList.getNext(pos));
  long l = first->left(), t = first->top(), r = first->right(), b = first->bottom();
  while (pos) {
    const auto* p = static_cast<const _TextObj*>(e.m_dataList.getNext(pos));
    l = std::min<long>(l, p->left());
    t = std::min<long>(t, p->top());
    r = std::max<long>(r, p->right());
    b = std::max<long>(b, p->bottom());
  }
  zelRect box(static_cast<int>(l + info->m_lOffsetX), static_cast<int>(t + info->m_lOffsetY),
              static_cast<int>(r + info->m_lOffsetX), static_cast<int>(b + info->m_lOffsetY));
  drawBorderSides(e, info, box, border);
}

}  // namespace

void _TagBeh::draw(_DrawInfor* info) {
  if (!info || !m_fVisible || styleHidden() || !m_dataList.m_pFirst) return;
  const DrawTarget port(info);
  const uint32_t fore = foregroundOf(*this, info);
  port.setValue(kPortBack, static_cast<long>(zelTRANSPARENT));
  port.setValue(kPortFore, static_cast<long>(fore));

  // Must run before the cell size is taken, because it can add bold to m_font, which getWidth is
  // asked about below.
  const Decorations d = decorationsOf(*this);
  // The bits add up: bold proportional text gives 0x11. Plain fixed-pitch text gives 0 and sets
  // nothing, relying on the reset at the end of the previous draw.
  long fontStyle = 0;
  if (d.flags & kFontItalic) fontStyle += 2;
  if (d.flags & kFontBold) fontStyle += 1;
  if (!(d.flags & kFontFixedPitch)) fontStyle += 0x10;
  if (fontStyle) port.setValue(kPortFontStyle, fontStyle);

  const int level = static_cast<int>(info->m_nFontSize);
  int w = m_font.getWidth(level);
  int h = m_font.getHeight(level);
  int lower = 0;
  // Subscript with h 16 becomes 8 high and starts 9 below the piece's top; superscript is also 8
  // high but stays at the top.
  if (d.flags & kFontSubscript) {
    h /= 2;
    lower = h + 1;
  } else if (d.flags & kFontSuperscript) {
    h /= 2;
  }
  if (m_pStyle && m_pStyle->m_info.m_nFontSize != 0) {
    _HTMLFont sized = m_font;
    // A style size beyond the known levels is brought to the nearest one; 0 means no size and
    // never gets here.
    sized.m_nLevel = std::clamp<int>(m_pStyle->m_info.m_nFontSize, 1, kFontLevels);
    w = sized.getWidth(level);
    h = sized.getHeight(level);
  }
  // Bold text is drawn at the width it was measured with (the bold
  // increment included): the bold glyphs then fill the room the line
  // layout gave them.
  const int half = h / 2;
  const int lineH = m_font.getHeight(level);
  const long dx = info->m_lOffsetX, dy = info->m_lOffsetY;
  const bool rtl = (d.flags & kFontRightToLeft) != 0;
  const int charset = m_pDoc ? m_pDoc->m_metaInfo.m_nCharset : 0;

  // Each decoration is two pixels thick: row y and the one below it.
  auto rows = [&](const _TextObj& p, long y) {
    port.line(static_cast<int>(p.left() + dx), static_cast<int>(y), static_cast<int>(p.right() + dx),
              static_cast<int>(y));
    port.line(static_cast<int>(p.left() + dx), static_cast<int>(y + 1), static_cast<int>(p.right() + dx),
              static_cast<int>(y + 1));
  };
  void* pos = m_dataList.m_pFirst;
  while (pos) {
    const auto* p = static_cast<const _TextObj*>(m_dataList.getNext(pos));
    // pos has already moved on, so skipping cannot stall the loop. An empty piece gets no
    // decoration either.
    if (!intersectsClip(*p, info->m_pClip) || p->m_strText.isEmpty()) continue;
    port.text(p->m_strText.data(), p->m_strText.length(), p->left() + dx, p->top() + dy + lower, w, h, rtl, charset,
              m_fPreformat != 0);
    const long Y = p->bottom() + dy, T = p->top() + dy;
    // With bottom at 100 the underline takes rows 99 and 100. Superscript has it right under the
    // halved text instead, at T + h.
    if (d.flags & kFontUnderline) rows(*p, (d.flags & kFontSuperscript) ? T + h : Y - 1);
    if (d.flags & kFontLineThrough) {
      if (d.flags & kFontSubscript)
        rows(*p, Y - 1 - half);
      else if (d.flags & kFontSuperscript)
        rows(*p, T + half);
      else
        rows(*p, Y - 1 - lineH / 2);
    }
    // For a subscript with h 8 the rows are T + 7 and T + 8, just above its text, which starts at
    // T + 9.
    if (d.overline) rows(*p, (d.flags & kFontSubscript) ? T - 1 + h : T - 1);
  }
  // Comes after the pieces because the border sets its own foreground colours, which would
  // otherwise tint the text and its decorations.
  drawLinkBorder(*this, info);
  port.setValue(kPortFontStyle, 0);
}
