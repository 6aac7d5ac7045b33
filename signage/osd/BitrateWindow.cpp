// The bit-rate window: opened and closed by the browser's full-screen
// player, written by the player's stream monitor.
#include <cstdio>
#include <mutex>

#include "player/core/OsdCalls.h"
#include "signage/osd/OsdWindows.h"
#include "signage/osd/VolumeApp.h"
#include "toolkit/draw/Colors.h"
#include "toolkit/winsys/ViewApi.h"
#include "toolkit/winsys/WinSysApi.h"

namespace {

// Three threads reach the window (open/close, the monitor, the exit); the
// lock keeps its state whole.
struct BitrateWindow {
  std::mutex lock;
  zelHVIEW view = 0;
  int open = 0;
  int last = 0;
  int g = 0;
};

BitrateWindow& bitrate() {
  static BitrateWindow window;
  return window;
}

void openLocked(BitrateWindow& b) {
  if (!b.view || b.open) return;
  zelView_SetVisible(b.view, 1);
  b.open = 1;
}

// The next rate is drawn whatever it is.
void closeLocked(BitrateWindow& b) {
  if (!b.view || !b.open) return;
  zelView_SetVisible(b.view, 0);
  b.open = 0;
  b.last = -1;
}

}  // namespace

void _zel_bitrate_init(void* port) {
  BitrateWindow& b = bitrate();
  const OsdGeometry geo = osdGeometry(zelWinSys_GetMetrics(2), zelWinSys_GetMetrics(3));
  const OsdRect& r = geo.bitrate;
  const zelHVIEW view = zelView_Create(1, r.left, r.top, r.right, r.bottom, reinterpret_cast<zelHPORT>(port));
  std::lock_guard<std::mutex> hold(b.lock);
  b.g = geo.g;
  b.view = view;
  b.open = 0;
  b.last = 0;
}

void _zel_bitrate_uninit() {
  BitrateWindow& b = bitrate();
  std::lock_guard<std::mutex> hold(b.lock);
  b.open = 0;
  if (b.view) zelView_Destroy(b.view);
  b.view = 0;
}

void open_Bitrate_window() {
  BitrateWindow& b = bitrate();
  std::lock_guard<std::mutex> hold(b.lock);
  openLocked(b);
}

void close_Bitrate_window() {
  BitrateWindow& b = bitrate();
  std::lock_guard<std::mutex> hold(b.lock);
  closeLocked(b);
}

void openclose_Bitrate_window() {
  BitrateWindow& b = bitrate();
  std::lock_guard<std::mutex> hold(b.lock);
  if (b.open) closeLocked(b);
  else openLocked(b);
}

int _zel_set_bitrate(int kbps) {
  BitrateWindow& b = bitrate();
  std::lock_guard<std::mutex> hold(b.lock);
  if (!b.view || !b.open || kbps == b.last) return 0;
  b.last = kbps;
  // Seven digits fit the window; a larger rate keeps its lowest seven.
  char digits[16];
  snprintf(digits, sizeof digits, "%d", kbps % 10000000);
  ScopedViewPort vp(b.view);
  zelViewPort_FillBackground(vp.get(), kOsdClear);
  zelViewPort_SetValue(vp.get(), 0, static_cast<int>(zelYELLOW));
  zelViewPort_MoveTo(vp.get(), 0, 0);
  zelViewPort_SizeText(vp.get(), digits, -1, b.g, b.g, nullptr);
  zelViewPort_SizeText(vp.get(), "k bps", -1, b.g, b.g, nullptr);
  return 0;
}
