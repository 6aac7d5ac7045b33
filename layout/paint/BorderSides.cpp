/*
 * Turns a style record into four border widths and colours and hands them to the element's border
 * drawing. borderSidesOf comes first; drawBorderSides then picks the paint-port or view-port
 * version from the context's target, with a box that already includes the drawing offsets.
 */
#include "layout/paint/BorderSides.h"

#include "layout/paint/DrawInfor.h"
#include "layout/tree/TagBeh.h"

namespace {

// A side width that is set wins even when negative: it then gives 0 and does not fall back to the
// all-sides width.
int sideWidth(int16_t side, int16_t all) {
  const int16_t w = side != kStyleUnset16 ? side : all;
  return w == kStyleUnset16 || w < 0 ? 0 : w;
}

unsigned long sideColour(uint32_t side, uint32_t all, uint32_t fallback) {
  if (side != kStyleNoColor) return side;
  return all != kStyleNoColor ? all : fallback;
}

}  // namespace

// Differing fallbacks give a raised look when no colour is set.
BorderSides borderSidesOf(const _StyleInfo& a) {
  BorderSides b;
  b.top = sideWidth(a.m_nBorderTopWidth, a.m_nBorderWidth);
  b.left = sideWidth(a.m_nBorderLeftWidth, a.m_nBorderWidth);
  b.right = sideWidth(a.m_nBorderRightWidth, a.m_nBorderWidth);
  b.bottom = sideWidth(a.m_nBorderBottomWidth, a.m_nBorderWidth);
  b.cTop = sideColour(a.m_dwBorderTopColor, a.m_dwBorderColor, 0xBFBFBF);
  b.cLeft = sideColour(a.m_dwBorderLeftColor, a.m_dwBorderColor, 0xBFBFBF);
  b.cRight = sideColour(a.m_dwBorderRightColor, a.m_dwBorderColor, 0x7F7F7F);
  b.cBottom = sideColour(a.m_dwBorderBottomColor, a.m_dwBorderColor, 0x7F7F7F);
  return b;
}

void drawBorderSides(_TagBeh& e, const _DrawInfor* info, zelRect& box, const BorderSides& b) {
  if (info->toPaintPort())
    e.drawBorderMemDC(info->m_hPaintPort, &box, b.left, b.top, b.right, b.bottom, b.cTop, b.cLeft, b.cRight,
                      b.cBottom);
  else
    e.drawBorder(reinterpret_cast<void*>(info->m_hViewPort), &box, b.left, b.top, b.right, b.bottom, b.cTop, b.cLeft,
                 b.cRight, b.cBottom);
}
