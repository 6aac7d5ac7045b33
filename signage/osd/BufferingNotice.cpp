// The buffering notice: drawn and cleared by the player's stream threads,
// replaced by the signage player at each connect. One lock keeps a notice
// from being freed while a hook draws it.
#include <mutex>

#include "player/core/OsdCalls.h"
#include "signage/osd/OsdWindows.h"
#include "signage/osd/VolumeApp.h"
#include "signage/state/SignageState.h"
#include "toolkit/draw/PaintPort.h"

namespace {

std::mutex& noticeLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

void _zel_set_buffering_osd(_BUFFERING_OSD* notice) {
  _BUFFERING_OSD* old;
  {
    std::lock_guard<std::mutex> hold(noticeLock());
    old = g_pBuffering_Osd;
    g_pBuffering_Osd = notice;
  }
  delete old;
}

int _zel_draw_buffering_osd() {
  std::lock_guard<std::mutex> hold(noticeLock());
  const _BUFFERING_OSD* notice = g_pBuffering_Osd;
  if (!notice) return 0;
  Bitmap* bitmap = notice->m_pPicture;
  if (!bitmap) bitmap = notice->m_pCanvas;
  if (!bitmap) return 0;
  TargetViewPort vp(current_osd_viewport());
  if (!vp.get()) return 0;
  zelViewPort_MoveTo(vp.get(), notice->m_nX, notice->m_nY);
  zelViewPort_Bitmap(vp.get(), bitmap);
  return 0;
}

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
