// The focus outline the remote moves, its removal from the page picture and
// the pressed-state highlight.
#include "layout/paint/DrawTarget.h"
#include "layout/tree/BrowserConfig.h"
#include "layout/tree/TagBeh.h"

namespace {

constexpr long kRasterCopy = 0;
// With XOR, drawing the same shape a second time brings back the former pixels.
constexpr long kRasterXor = 3;

// Outlines are frames only: no fill left over from an earlier call.
void outlinePen(const DrawTarget& port) {
  port.setValue(kPortFill, static_cast<long>(zelTRANSPARENT));
  port.setValue(kPortFore, static_cast<long>(_BrowserConfig::dwDefauleFocusColor));
}

}  // namespace

void copyFromPage(const _DrawInfor* info, long x, long y, long sx, long sy, long w, long h) {
  // Without a page picture there is nothing to copy back, and the screen stays as it is.
  if (!info->m_hPaintPort || w <= 0 || h <= 0) return;
  // The page's canvas may hold only a part of the page.
  const Point at = info->m_hPaintPort->origin();
  zelViewPort_MoveTo(info->m_hViewPort, static_cast<int>(x), static_cast<int>(y));
  // sx and sy are page coordinates: with the canvas origin at y 1000, page row 1200 is read from
  // canvas row 200.
  zelViewPort_TailorBitmap(info->m_hViewPort, static_cast<int>(sx - at.x), static_cast<int>(sy - at.y),
                           static_cast<int>(w), static_cast<int>(h), info->m_hPaintPort);
}

// Always draws on the view port, whatever the context's target. The XOR mode remains set
// afterwards, so outline drawing has to select the copy mode itself.
void _TagBeh::highLight(_DrawInfor* info) {
  if (!info) return;
  zelViewPort_SetValue(info->m_hViewPort, kPortRaster, kRasterXor);
  void* pos = m_dataList.m_pFirst;
  while (pos) {
    const auto* p = static_cast<const _TextObj*>(m_dataList.getNext(pos));
    if (!intersectsClip(*p, info->m_pClip)) continue;
    zelViewPort_Rectangle(info->m_hViewPort, static_cast<int>(p->left() + info->m_lOffsetX),
                          static_cast<int>(p->top() + info->m_lOffsetY - 1),
                          static_cast<int>(p->right() + info->m_lOffsetX),
                          static_cast<int>(p->bottom() + info->m_lOffsetY - 1));
  }
}

// Returns 0 only when the element has no pieces; a missing context or a paint-port target counts
// as done.
int _TagBeh::drawFocusRegion(_DrawInfor* info, bool show) {
  if (!info || info->toPaintPort()) return 1;
  if (!m_dataList.m_pFirst) return 0;
  const DrawTarget port(info);
  const long n = _BrowserConfig::m_lFocusBorderSize, dx = info->m_lOffsetX, dy = info->m_lOffsetY;
  void* pos = m_dataList.m_pFirst;
  while (pos) {
    const auto* p = static_cast<const _TextObj*>(m_dataList.getNext(pos));
    if (!intersectsClip(*p, info->m_pClip)) continue;
    port.setValue(kPortRaster, kRasterCopy);
    if (show) {
      outlinePen(port);
      // Frames grow outwards by one pixel and sit one row higher than the piece. With n 2, a piece
      // (10,20)-(50,40) gets frames (9,18)-(51,40) and (8,17)-(52,41).
      for (long i = 1; i <= n; ++i)
        port.rectangle(static_cast<int>(p->left() + dx - i), static_cast<int>(p->top() + dy - i - 1),
                       static_cast<int>(p->right() + dx + i), static_cast<int>(p->bottom() + dy + i - 1));
    } else {
      // Must cover exactly what the frames covered: for that piece, 45 x 25 pixels from (8,17).
      // Changing the frame offsets means changing this area too.
      copyFromPage(info, p->left() + dx - n, p->top() + dy - n - 1, p->left() - n, p->top() - n - 1,
                   p->right() - p->left() + 2 * n + 1, p->bottom() - p->top() + 2 * n + 1);
    }
  }
  return 1;
}

// Copies back the pieces without the outline's margin: rows top - 1 to bottom - 1, the same
// rectangle that highLight inverts.
int _TagBeh::restoreFocusRegion(_DrawInfor* info) {
  if (!info || info->toPaintPort()) return 1;
  if (!m_dataList.m_pFirst) return 0;
  void* pos = m_dataList.m_pFirst;
  while (pos) {
    const auto* p = static_cast<const _TextObj*>(m_dataList.getNext(pos));
    if (!intersectsClip(*p, info->m_pClip)) continue;
    copyFromPage(info, p->left() + info->m_lOffsetX, p->top() + info->m_lOffsetY - 1, p->left(), p->top() - 1,
                 p->right() - p->left() + 1, p->bottom() - p->top() + 1);
  }
  return 1;
}

void _TagBeh::drawFocusRect(_DrawInfor* info, int x, int y, int width, int height, int show) {
  if (!info) return;
  if (info->toPaintPort()) {
    paintFocusRect(info, x, y, width, height, show);
    return;
  }
  const long n = _BrowserConfig::m_lFocusBorderSize, dx = info->m_lOffsetX, dy = info->m_lOffsetY;
  if (!show) {
    // Here the box is given by its size, so there is no extra pixel as for pieces: x 10, width 40
    // and n 2 erase columns 8 to 51, the extent of the outermost frame.
    copyFromPage(info, x + dx - n, y + dy - n, x - n, y - n, width + 2 * n, height + 2 * n);
    return;
  }
  const DrawTarget port(info);
  port.setValue(kPortRaster, kRasterCopy);
  outlinePen(port);
  for (long i = 1; i <= n; ++i)
    port.rectangle(static_cast<int>(x + dx - i), static_cast<int>(y + dy - i), static_cast<int>(x + dx + width + i - 1),
                   static_cast<int>(y + dy + height + i - 1));
}

void _TagBeh::paintFocusRect(_DrawInfor* info, int x, int y, int width, int height, int show) {
  // Removing leaves the page picture as it is: the page is repainted.
  if (!info || !show) return;
  // Goes to the paint port regardless of m_nTarget, with the same frame geometry as drawFocusRect
  // uses on the screen.
  const DrawTarget port(true, info->m_hPaintPort);
  outlinePen(port);
  const long n = _BrowserConfig::m_lFocusBorderSize, dx = info->m_lOffsetX, dy = info->m_lOffsetY;
  for (long i = 1; i <= n; ++i)
    port.rectangle(static_cast<int>(x + dx - i), static_cast<int>(y + dy - i), static_cast<int>(x + dx + width + i - 1),
                   static_cast<int>(y + dy + height + i - 1));
}
