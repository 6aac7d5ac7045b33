// The play-state symbol and the "Mute" window, and clearing all three OSD
// windows when a job ends.
#include "player/core/OsdCalls.h"
#include "signage/osd/OsdWindows.h"
#include "toolkit/draw/Colors.h"
#include "toolkit/winsys/ViewApi.h"

namespace {

const int kGreen = static_cast<int>(zelGREEN);

void row(zelHVIEWPORT vp, int y, int x1, int x2) {
  if (x2 >= x1) zelViewPort_Line(vp, x1, y, x2, y);
}

// Fills the whole symbol window, not the centred square: m = 80 gives bars in columns 0 to 31 and
// 48 to 79, with a fifth of the width between them.
void drawPause(zelHVIEWPORT vp, const OsdGeometry& geo) {
  const int bar = 2 * geo.m / 5;
  const int gap = 3 * geo.m / 5;
  osdFillRect(vp, kGreen, {0, 0, bar - 1, geo.sh - 1});
  osdFillRect(vp, kGreen, {gap, 0, gap + bar - 1, geo.sh - 1});
}

// Two triangles pointing left in the symbol square.
void drawBackward(zelHVIEWPORT vp, const OsdGeometry& geo) {
  const int x0 = geo.x0, y0 = geo.y0, s = geo.s, h = geo.s / 2;
  zelViewPort_SetValue(vp, 0, kGreen);
  // Each row reaches one pixel further left from a fixed right edge; the second loop shortens the
  // rows again, so both tips lie on the left at half height.
  for (int i = 0; i < h; ++i) {
    row(vp, y0 + i, x0 + h - i, x0 + h);
    row(vp, y0 + i, x0 + s - i, x0 + s);
  }
  for (int j = 0; j < h; ++j) {
    row(vp, y0 + h + j, x0 + j, x0 + h - 1);
    row(vp, y0 + h + j, x0 + h + j, x0 + s - 1);
  }
}

// Two triangles pointing right, 2c high, with the speed beside them.
void draw_forward_symbol(zelHVIEWPORT vp, const OsdGeometry& geo, int c, const char* text) {
  const int x0 = geo.x0, y0 = geo.y0;
  zelViewPort_SetValue(vp, 0, kGreen);
  for (int i = 0; i < c; ++i) {
    row(vp, y0 + i, x0, x0 + i);
    row(vp, y0 + i, x0 + c, x0 + c + i);
  }
  for (int j = 0; j < c; ++j) {
    row(vp, y0 + c + j, x0, x0 + c - j - 1);
    row(vp, y0 + c + j, x0 + c, x0 + 2 * c - j - 1);
  }
  if (!text) return;
  // The speed variants pass c = s / 4, so the triangles end just before half the square and the
  // text starts there: s = 45 gives c = 11, last column 21, text at 22.
  zelViewPort_MoveTo(vp, x0 + geo.s / 2, y0);
  zelViewPort_SizeText(vp, text, -1, geo.m / 4, geo.m / 4, nullptr);
}

// Kinds 3 and 4 look the same. A kind without a case leaves the window visible but cleared, since
// the caller has already shown and filled it.
void drawKind(zelHVIEWPORT vp, const OsdGeometry& geo, unsigned kind) {
  switch (kind) {
    case 1: drawPause(vp, geo); break;
    case 2: drawBackward(vp, geo); break;
    case 3:
    case 4: draw_forward_symbol(vp, geo, geo.s / 2, nullptr); break;
    case 5: draw_forward_symbol(vp, geo, geo.s / 4, "X2"); break;
    case 6: draw_forward_symbol(vp, geo, geo.s / 4, "X4"); break;
    default: break;  // the empty window
  }
}

// Clears a shown window and hides it; the caller holds the busy flag.
void clearAndHide(zelHVIEW view, int& shown) {
  if (!shown) return;
  {
    // The inner scope destroys the view port before the view is hidden.
    ScopedViewPort vp(view);
    zelViewPort_FillBackground(vp.get(), kOsdClear);
  }
  zelView_SetVisible(view, 0);
  shown = 0;
}

}  // namespace

// A call that finds the flag taken is dropped, as is one made while there is no symbol window. A
// shown window is cleared and drawn again each time, because the kind may have changed.
void _zel_osd_drawSymbol(unsigned kind) {
  OsdBusy busy;
  if (!busy) return;
  OsdWindows& w = osdWindows();
  const zelHVIEW view = w.symbol.load();
  if (!view) return;
  if (kind == 0) {
    clearAndHide(view, w.symbolShown);
    return;
  }
  if (!w.symbolShown) {
    zelView_SetVisible(view, 1);
    w.symbolShown = 1;
  }
  ScopedViewPort vp(view);
  zelViewPort_FillBackground(vp.get(), kOsdClear);
  drawKind(vp.get(), w.geo, kind);
}

void _zel_osd_drawMute(unsigned on) {
  OsdBusy busy;
  if (!busy) return;
  OsdWindows& w = osdWindows();
  const zelHVIEW view = w.mute.load();
  if (!view) return;
  // Only the low byte counts, so 0x100 means off.
  const bool wanted = (on & 0xff) != 0;
  if (!wanted) {
    clearAndHide(view, w.muteShown);
    return;
  }
  // The text is fixed, so a window already shown needs no new drawing.
  if (w.muteShown) return;
  zelView_SetVisible(view, 1);
  w.muteShown = 1;
  ScopedViewPort vp(view);
  zelViewPort_FillBackground(vp.get(), kOsdClear);
  zelViewPort_SetValue(vp.get(), 0, kGreen);
  zelViewPort_MoveTo(vp.get(), 0, 0);
  const int size = w.geo.m / 2;
  zelViewPort_SizeText(vp.get(), "Mute", -1, size, size, nullptr);
}

void _zel_osd_clearall() {
  hide_volume_bar();
  _zel_osd_drawMute(0);
  // Taken only now because the two calls above take the flag themselves: held any earlier, it
  // would make both drop their work.
  OsdBusy busy;
  if (!busy) return;
  OsdWindows& w = osdWindows();
  const zelHVIEW view = w.symbol.load();
  if (view) clearAndHide(view, w.symbolShown);
}
