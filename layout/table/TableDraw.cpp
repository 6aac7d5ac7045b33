// Drawing tables, rows and cells: background colours passed down through the
// drawing context (a row colours its cells, a picture under them leaves
// them unfilled), tiled pictures, raised table and sunken cell borders, and
// the cell's content in z-index passes.
#include <algorithm>
#include <climits>
#include <vector>

#include "layout/paint/DrawInfor.h"
#include "layout/paint/DrawTarget.h"
#include "layout/paint/ZindexPasses.h"
#include "layout/table/TableElements.h"
#include "layout/tree/BrowserConfig.h"
#include "layout/tree/HTMLDocument.h"

namespace {

constexpr uint32_t kUnset = 0xFFFFFE;

// What a table element changes in the context, put back when it is done.
class SavedContext {
 public:
  explicit SavedContext(_DrawInfor* info)
      : m_info(info), m_bk(info->m_dwBkColor), m_text(info->m_dwTextColor), m_size(info->m_nFontSize) {}
  ~SavedContext() {
    m_info->m_dwBkColor = m_bk;
    m_info->m_dwTextColor = m_text;
    m_info->m_nFontSize = m_size;
  }
  SavedContext(const SavedContext&) = delete;
  SavedContext& operator=(const SavedContext&) = delete;

 private:
  _DrawInfor* m_info;
  uint32_t m_bk, m_text;
  long m_size;
};

zelRect offsetBox(const zelRect& box, const _DrawInfor* info) {
  return zelRect(static_cast<int>(box.left() + info->m_lOffsetX), static_cast<int>(box.top() + info->m_lOffsetY),
                 static_cast<int>(box.right() + info->m_lOffsetX), static_cast<int>(box.bottom() + info->m_lOffsetY));
}

// The style's picture or the element's own, with the style's repeat and
// position (tiled without a style); a drawn picture leaves the cells below
// it unfilled.
void drawBackground(_TagBeh& e, _DrawInfor* info, const zelRect& box, _ImageRes* own) {
  int drawn = 0;
  if (e.m_pStyle) {
    const _StyleInfo& s = e.m_pStyle->m_info;
    drawn = e.drawBackImage(info, box, s.m_pBackgroundImage ? s.m_pBackgroundImage : own, s.m_nBackgroundRepeat,
                            s.m_nBackgroundPosition);
  } else {
    drawn = e.drawBackImage(info, box, own);
  }
  if (drawn) info->m_dwBkColor = kUnset;
}

void applyTextColor(const _TagBeh& e, _DrawInfor* info) {
  if (e.m_font.m_dwColor != kUnset) info->m_dwTextColor = e.m_font.m_dwColor;
  if (e.m_pStyle && e.m_pStyle->m_info.m_dwColor != kStyleNoColor) info->m_dwTextColor = e.m_pStyle->m_info.m_dwColor;
}

void applyFontSize(const _TagBeh& e, _DrawInfor* info) {
  const long size = e.m_pStyle && e.m_pStyle->m_info.m_nFontSize ? e.m_pStyle->m_info.m_nFontSize : e.m_font.m_nLevel;
  if (size != 0) info->m_nFontSize = size;
}

// The colour a row or cell passes on: its style's, else its own, else the
// one it was given.
uint32_t backColorOver(const _TagBeh& e, uint32_t own, uint32_t given) {
  if (e.m_pStyle && e.m_pStyle->m_info.m_dwBackgroundColor != kStyleNoColor)
    return e.m_pStyle->m_info.m_dwBackgroundColor;
  return own != kUnset ? own : given;
}

void applyBackColor(const _TagBeh& e, uint32_t own, _DrawInfor* info) {
  info->m_dwBkColor = backColorOver(e, own, info->m_dwBkColor);
}

// Whether drawBackground may draw a picture (which also stops the fills
// below it).
bool mayDrawPicture(const _TagBeh& e, const _ImageRes* own) {
  return own || (e.m_pStyle && e.m_pStyle->m_info.m_pBackgroundImage);
}

bool rowDraws(const _TagTR& r, const _DrawInfor* info) {
  return r.m_fVisible && !r.styleHidden() && intersectsClipBox(r.box(), info->m_pClip);
}

bool cellDraws(const _TagTD& c, const _DrawInfor* info) {
  return c.m_fVisible && !c.styleHidden() && c.m_pTable && c.m_lBoxWidth > 0 &&
         intersectsClipBox(c.box(), info->m_pClip);
}

bool opaque(uint32_t colour) { return colour != kUnset && !zelIsNoColor(colour); }

// The boxes of the table's cells that fill themselves with an opaque colour
// into the paint port when the table draws, by the same rules their draw
// follows: the table's colour under them is always painted over. Rows or a
// table with a picture are left out (a drawn picture stops the fills).
std::vector<zelRect> selfFilledCells(const _TagTABLE& t, const _DrawInfor* info) {
  std::vector<zelRect> cells;
  if (!info->toPaintPort() || mayDrawPicture(t, t.m_pBackImage)) return cells;
  for (_Tag* c = t.m_pTag ? t.m_pTag->m_pChild : nullptr; c; c = c->m_pNext) {
    const auto* row = dynamic_cast<const _TagTR*>(c->getBeh());
    if (!row || !rowDraws(*row, info) || mayDrawPicture(*row, row->m_pBackImage)) continue;
    const uint32_t rowBack = backColorOver(*row, row->m_dwBgColor, t.m_dwBgColor);
    for (_Tag* d = row->m_pTag ? row->m_pTag->m_pChild : nullptr; d; d = d->m_pNext) {
      const auto* cell = dynamic_cast<const _TagTD*>(d->getBeh());
      if (cell && cellDraws(*cell, info) && opaque(backColorOver(*cell, cell->m_dwBgColor, rowBack)))
        cells.push_back(offsetBox(cell->box(), info));
    }
  }
  return cells;
}

void setFillPen(const DrawTarget& port, uint32_t color, bool paint) {
  port.setValue(kPortBack, paint ? static_cast<long>(zelTRANSPARENT) : -1L);
  port.setValue(kPortFill, static_cast<long>(color));
  port.setValue(kPortFore, static_cast<long>(color));
}

void fill(const DrawTarget& port, const zelRect& r, uint32_t color, bool paint) {
  setFillPen(port, color, paint);
  port.rectangle(r.left(), r.top(), r.right(), r.bottom());
}

void drawChildren(const _TagBeh& e, _DrawInfor* info) {
  for (_Tag* c = e.m_pTag ? e.m_pTag->m_pChild : nullptr; c; c = c->m_pNext)
    if (_TagBeh* b = c->getBeh()) b->draw(info);
}

// The border of a table or cell by its own widths and colours.
template <typename Element>
void drawElementBorder(Element& e, _DrawInfor* info, bool paint) {
  if (!info) return;
  const long l = e.getCellBorderWidth(kSideLeft), t = e.getCellBorderWidth(kSideTop);
  const long r = e.getCellBorderWidth(kSideRight), b = e.getCellBorderWidth(kSideBottom);
  if (l <= 0 && t <= 0 && r <= 0 && b <= 0) return;
  uint32_t cl = 0, ct = 0, cr = 0, cb = 0;
  e.getBorderColor(cl, ct, cr, cb);
  zelRect box = offsetBox(e.box(), info);
  // Border lines past the far edge of what is drawn are never seen: a huge
  // border costs only its shown part.
  long reachL = LONG_MAX, reachR = LONG_MAX, reachT = LONG_MAX, reachB = LONG_MAX;
  if (const zelRect* c = info->m_pClip) {
    reachL = c->right() + info->m_lOffsetX - box.left() + 1;
    reachR = box.right() - c->left() - info->m_lOffsetX + 1;
    reachT = c->bottom() + info->m_lOffsetY - box.top() + 1;
    reachB = box.bottom() - c->top() - info->m_lOffsetY + 1;
  }
  auto shown = [](long width, long reach) { return static_cast<int>(std::clamp(width, 0L, std::max(0L, reach))); };
  int L = shown(l, reachL), R = shown(r, reachR), T = shown(t, reachT), B = shown(b, reachB);
  if (const zelRect* c = info->m_pClip) {
    // Sides far outside what is drawn are cut back to just beyond it (a cut
    // side is wholly unseen), so no line runs the length of a huge box.
    const long m = std::max({L, R, T, B}) + 1L;
    const long cl = c->left() + info->m_lOffsetX - m, cr = c->right() + info->m_lOffsetX + m;
    const long ct = c->top() + info->m_lOffsetY - m, cb = c->bottom() + info->m_lOffsetY + m;
    if (box.left() < cl) box.left() = static_cast<int>(cl), L = 0;
    if (box.right() > cr) box.right() = static_cast<int>(cr), R = 0;
    if (box.top() < ct) box.top() = static_cast<int>(ct), T = 0;
    if (box.bottom() > cb) box.bottom() = static_cast<int>(cb), B = 0;
  }
  if (paint) {
    if (info->m_hPaintPort) e._TagBeh::drawBorderMemDC(info->m_hPaintPort, &box, L, T, R, B, ct, cl, cr, cb);
  } else {
    e._TagBeh::drawBorder(reinterpret_cast<void*>(info->m_hViewPort), &box, L, T, R, B, ct, cl, cr, cb);
  }
}

template <typename Element>
void drawBorderByTarget(Element& e, _DrawInfor* info) {
  if (info->toPaintPort()) e.drawBorderMemDC(info);
  else e.drawBorder(info);
}

}  // namespace

void _TagTABLE::drawBorder(_DrawInfor* info) { drawElementBorder(*this, info, false); }
void _TagTABLE::drawBorderMemDC(_DrawInfor* info) { drawElementBorder(*this, info, true); }
void _TagTD::drawBorder(_DrawInfor* info) { drawElementBorder(*this, info, false); }
void _TagTD::drawBorderMemDC(_DrawInfor* info) { drawElementBorder(*this, info, true); }

bool _TagTABLE::draws(const _DrawInfor* info) const {
  return info && m_fVisible && !styleHidden() && intersectsClipBox(box(), info->m_pClip);
}

bool _TagTABLE::fillsBox(const _DrawInfor* info) const {
  return draws(info) && info->m_hPaintPort && opaque(backColorOver(*this, m_dwBgColor, kUnset));
}

zelRect _TagTABLE::drawnBox(const _DrawInfor* info) const { return offsetBox(box(), info); }

void _TagTABLE::draw(_DrawInfor* info) {
  if (!draws(info)) return;
  const SavedContext saved(info);
  // The style's colour (a sheet's or the style attribute's) over bgcolor,
  // as for rows and cells.
  const uint32_t colour = backColorOver(*this, m_dwBgColor, kUnset);
  info->m_dwBkColor = colour;
  // The table's colour always goes into the page picture; without one,
  // nothing is filled. Cells that fill themselves are left to do so.
  if (colour != kUnset && info->m_hPaintPort) {
    const DrawTarget page(true, info->m_hPaintPort);
    setFillPen(page, colour, true);
    const zelRect b = drawnBox(info);
    zelPaintPort_FillRectangleAround(info->m_hPaintPort, b.left(), b.top(), b.right(), b.bottom(),
                                     static_cast<int>(colour), selfFilledCells(*this, info));
  }
  if (m_font.m_dwColor != kUnset) info->m_dwTextColor = m_font.m_dwColor;
  drawBackground(*this, info, box(), m_pBackImage);
  if (m_pStyle && m_pStyle->m_info.m_dwColor != kStyleNoColor) info->m_dwTextColor = m_pStyle->m_info.m_dwColor;
  applyFontSize(*this, info);
  drawChildren(*this, info);
  drawBorderByTarget(*this, info);
}

void _TagTR::draw(_DrawInfor* info) {
  if (!info || !rowDraws(*this, info)) return;
  const SavedContext saved(info);
  applyBackColor(*this, m_dwBgColor, info);
  drawBackground(*this, info, box(), m_pBackImage);
  applyTextColor(*this, info);
  applyFontSize(*this, info);
  drawChildren(*this, info);
}

void _TagTD::draw(_DrawInfor* info) {
  if (!info || !cellDraws(*this, info)) return;
  const SavedContext saved(info);
  applyBackColor(*this, m_dwBgColor, info);
  applyTextColor(*this, info);
  const DrawTarget port(info);
  const uint32_t style = m_pStyle ? m_pStyle->m_info.m_dwColor : kStyleNoColor;
  const uint32_t pen = style != kStyleNoColor            ? style
                       : info->m_dwTextColor != kUnset ? info->m_dwTextColor
                                                         : _BrowserConfig::dwDefauleTextColor;
  port.setValue(kPortFore, static_cast<long>(pen));
  if (info->m_dwBkColor != kUnset) fill(port, offsetBox(box(), info), info->m_dwBkColor, info->toPaintPort());
  drawBackground(*this, info, box(), m_pBackImage);
  drawBorderByTarget(*this, info);
  applyFontSize(*this, info);
  _TagBeh::draw(info);
  drawInZindexPasses(m_pDoc, m_pTag ? m_pTag->m_pChild : nullptr, info);
}

int _TagTABLE::restoreFocusRegion(_DrawInfor* info) {
  if (!info || info->toPaintPort()) return 1;
  const int x = static_cast<int>(m_lBoxX + info->m_lOffsetX), y = static_cast<int>(m_lBoxY + info->m_lOffsetY);
  zelViewPort_MoveTo(info->m_hViewPort, x, y);
  zelViewPort_TailorBitmap(info->m_hViewPort, x, y, static_cast<int>(m_lBoxWidth), static_cast<int>(m_lBoxHeight),
                           info->m_hPaintPort);
  return 1;
}
