// The buffering notice: drawn and cleared by the player's stream threads,
// replaced by the signage player at each connect. One lock keeps a notice
// from being freed while a hook draws it.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "player/core/OsdCalls.h"
#include "signage/osd/OsdWindows.h"
#include "signage/osd/VolumeApp.h"
#include "signage/state/SignageState.h"
#include "toolkit/draw/Colors.h"
#include "toolkit/draw/Font.h"
#include "toolkit/draw/PaintPort.h"
#include "toolkit/winsys/WinSysApi.h"

namespace {

// Built on first use, which C++ makes thread-safe, so it exists whichever thread comes first.
std::mutex& noticeLock() {
  static std::mutex lock;
  return lock;
}

int textWidth(const char* text, int n, int size) { return zelFont_GetTextWidth(nullptr, text, n, size, size, 0); }

// The longest start of the text no wider than `limit`: widths grow with
// every character, so a binary search finds the cut.
int fittingLength(const char* text, int length, int size, int limit) {
  if (textWidth(text, length, size) <= limit) return length;
  // lo = 0 is assumed, not measured, so 0 comes back when not even one character fits. With length
  // 10 and room for 6, mid goes 5, 7, 6 and the result is 6.
  int lo = 0, hi = length;  // lo fits, hi does not
  while (hi - lo > 1) {
    const int mid = lo + (hi - lo) / 2;
    if (textWidth(text, mid, size) <= limit) lo = mid;
    else hi = mid;
  }
  return lo;
}

}  // namespace

int zel_osd_glyph_size(int size) { return std::min(size, zelWinSys_GetMetrics(3)); }

// Returns 1 only once a new canvas is in place; each 0 leaves the notice as it was. It takes no
// lock, so render before handing the notice to _zel_set_buffering_osd, after which the hooks may
// be reading it.
int zel_osd_render_buffering_text(_BUFFERING_OSD* notice, const char* text, int length, int fontsize, int x,
                                  int y) {
  if (!notice || !text) return 0;
  if (length < 0) length = static_cast<int>(strlen(text));
  const int screenW = zelWinSys_GetMetrics(2);
  const int screenH = zelWinSys_GetMetrics(3);
  const int size = zel_osd_glyph_size(fontsize);
  if (length == 0 || size <= 0) return 0;
  const int shown = fittingLength(text, length, size, screenW);
  const int width = textWidth(text, shown, size);
  const int height = std::min(zelFont_GetHeight(nullptr, size, size, 0), screenH);
  if (shown == 0 || width <= 0 || height <= 0) return 0;
  PaintPort* canvas = zelPaintPort_Create(width, height);
  if (!canvas) return 0;
  zelPaintPort_FillBackground(canvas, kOsdClear);
  zelPaintPort_SetValue(canvas, 1, kOsdClear);
  zelPaintPort_SetValue(canvas, 0, static_cast<int>(zelYELLOW));
  zelPaintPort_MoveTo(canvas, 0, 0);
  zelPaintPort_SizeText(canvas, text, shown, size, size, nullptr);
  // The old canvas goes only now that its replacement is complete.
  if (notice->m_pCanvas) zelPaintPort_Destroy(notice->m_pCanvas);
  notice->m_pCanvas = canvas;
  notice->m_nWidth = width;
  notice->m_nHeight = height;
  // -1 asks for centring, so it cannot serve as a real position: a 300 wide text on a 1280 wide
  // screen starts at 490.
  notice->m_nX = x == -1 ? (screenW - width) / 2 : x;
  notice->m_nY = y == -1 ? (screenH - height) / 2 : y;
  return 1;
}

// Takes ownership of the notice; null just removes the current one. Never pass the notice already
// installed, as it would be deleted while still in use.
void _zel_set_buffering_osd(_BUFFERING_OSD* notice) {
  _BUFFERING_OSD* old;
  {
    std::lock_guard<std::mutex> hold(noticeLock());
    old = g_pBuffering_Osd;
    g_pBuffering_Osd = notice;
  }
  // Hooks hold the lock for their whole draw, so after the swap none can still reach the old
  // notice, and freeing it need not block them.
  delete old;
}

int _zel_draw_buffering_osd() {
  std::lock_guard<std::mutex> hold(noticeLock());
  const _BUFFERING_OSD* notice = g_pBuffering_Osd;
  if (!notice) return 0;
  // A picture takes precedence over the rendered text.
  Bitmap* bitmap = notice->m_pPicture;
  if (!bitmap) bitmap = notice->m_pCanvas;
  if (!bitmap) return 0;
  TargetViewPort vp(current_osd_viewport());
  if (!vp.get()) return 0;
  zelViewPort_MoveTo(vp.get(), notice->m_nX, notice->m_nY);
  zelViewPort_Bitmap(vp.get(), bitmap);
  return 0;
}

// The area comes from the installed notice, so clear before replacing it or its pixels can no
// longer be located.
int _zel_clearn_buffering_osd() {
  std::lock_guard<std::mutex> hold(noticeLock());
  const _BUFFERING_OSD* notice = g_pBuffering_Osd;
  if (!notice) return 0;
  TargetViewPort vp(current_osd_viewport());
  if (!vp.get()) return 0;
  const int x = notice->m_nX, y = notice->m_nY;
  osdFillRect(vp.get(), kOsdClear, {x, y, x + notice->m_nWidth - 1, y + notice->m_nHeight - 1});
  return 0;
}
