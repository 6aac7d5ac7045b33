// The VOD menu's full-screen view: shown and hidden by the signage player,
// repainted from the menu's canvas, guarded by the view lock.
#include <atomic>
#include <mutex>

#include "signage/documents/ChannelState.h"
#include "signage/vod/VodMenuControl.h"
#include "signage/vod/VodMenuState.h"
#include "signage/vod/XmlUI.h"
#include "toolkit/draw/Colors.h"
#include "toolkit/draw/PaintPort.h"
#include "toolkit/winsys/ViewApi.h"
#include "toolkit/winsys/WinSysApi.h"

namespace {

// The view lock. It outlives every caller; `s_bViewMade` (under it) says
// whether the view exists, which is what callers test instead of the lock.
std::mutex& viewLock() {
  // Never deleted, so no destructor at process exit can end the mutex while another thread still
  // locks it.
  static auto* lock = new std::mutex;
  return *lock;
}
bool s_bViewMade = false;
// Atomic: the show/hide calls and the view-port getter read them without
// the lock.
std::atomic<zelHVIEW> g_hXMLUIView{0};
std::atomic<zelHVIEWPORT> g_hXMLUIViewPort{0};
std::atomic<bool> g_bXMLUIShown{false};

}  // namespace

// The first call makes the view and its port; later calls only show the view again if it was
// hidden.
void zelXMLUI_Enable() {
  std::lock_guard<std::mutex> lock(viewLock());
  s_bViewMade = true;
  if (!g_hXMLUIView) {
    g_hXMLUIView = zelView_Create(0, 0, 0, zelWinSys_GetMetrics(2), zelWinSys_GetMetrics(3),
                                  reinterpret_cast<zelHPORT>(_zel_get_channel_port()));
    // The port is created on the view, so the view has to exist first.
    if (!g_hXMLUIViewPort) g_hXMLUIViewPort = zelViewPort_Create(g_hXMLUIView);
    // Makes the test below true for a new view, so it gets its SetVisible call.
    g_bXMLUIShown = false;
  }
  if (!g_bXMLUIShown) {
    zelView_SetVisible(g_hXMLUIView, 1);
    g_bXMLUIShown = true;
  }
}

// With keepView only the flag changes: (false, true) leaves the view itself alone, yet the draw
// calls return early from then on.
void zelXMLUI_Set_Visible(bool visible, bool keepView) {
  if (!g_hXMLUIView) return;
  g_bXMLUIShown = visible;
  if (!keepView) zelView_SetVisible(g_hXMLUIView, visible ? 1 : 0);
}

// The flag falls before the lock is taken, so a draw that was waiting for the lock finds it false.
// The port goes before the view it was made on, and the zeroed handles let zelXMLUI_Enable build
// both again.
void zelXMLUI_uninitial() {
  clearBackList();
  g_bXMLUIShown = false;
  {
    std::lock_guard<std::mutex> lock(viewLock());
    zelViewPort_Destroy(g_hXMLUIViewPort);
    g_hXMLUIViewPort = 0;
    zelView_Destroy(g_hXMLUIView);
    g_hXMLUIView = 0;
    s_bViewMade = false;
  }
  destroyConfirmButtons();
}

// The same x, y serve as target and as source offset, so canvas and view share one coordinate
// system.
void zelXMLUI_Draw_Bitmap(int x, int y, int w, int h) {
  std::lock_guard<std::mutex> lock(viewLock());
  if (!s_bViewMade || !g_bXMLUIShown) return;
  _RSSChannelVODUI_Control* control = g_pRSSChannelUIControl;
  if (!control || !control->m_pPaintPort) return;
  zelViewPort_MoveTo(g_hXMLUIViewPort, x, y);
  zelViewPort_TailorBitmap(g_hXMLUIViewPort, x, y, w, h, control->m_pPaintPort);
}

// Unlike zelXMLUI_Draw_Bitmap, the source offset sx, sy is separate from the target x, y.
void zelXMLUI_Draw_Picture(int x, int y, Bitmap* picture, int sx, int sy, int w, int h) {
  std::lock_guard<std::mutex> lock(viewLock());
  if (!s_bViewMade || !g_bXMLUIShown || !picture) return;
  zelViewPort_MoveTo(g_hXMLUIViewPort, x, y);
  zelViewPort_TailorBitmap(g_hXMLUIViewPort, sx, sy, w, h, picture);
}

bool zelXMLUI_Is_Shown() {
  std::lock_guard<std::mutex> lock(viewLock());
  return s_bViewMade && g_bXMLUIShown && g_hXMLUIViewPort;
}

void zelXMLUI_Draw_Clear(int l, int t, int r, int b) {
  std::lock_guard<std::mutex> lock(viewLock());
  if (!s_bViewMade || !g_bXMLUIShown || !g_hXMLUIViewPort) return;
  const long black = static_cast<long>(zelBLACK | 0xFF000000u);
  // Four zeros ask for a background fill, so they cannot name the single pixel at the origin.
  if (l == 0 && t == 0 && r == 0 && b == 0) {
    zelViewPort_FillBackground(g_hXMLUIViewPort, static_cast<int>(black));
    return;
  }
  // Set before the rectangle, whose call carries no colour.
  zelViewPort_SetValue(g_hXMLUIViewPort, 2, black);
  zelViewPort_SetValue(g_hXMLUIViewPort, 0, black);
  zelViewPort_Rectangle(g_hXMLUIViewPort, l, t, r, b);
}

// The view lock is held while the control paints. It is not recursive, so nothing called from
// there may use a function here that takes it.
void zelXMLUI_Draw() {
  std::lock_guard<std::mutex> lock(viewLock());
  if (!s_bViewMade || !g_bXMLUIShown) return;
  channel_xml_draw(reinterpret_cast<void*>(g_hXMLUIViewPort.load()));
}

void channel_xml_draw(void* viewPort) {
  if (_RSSChannelVODUI_Control* control = g_pRSSChannelUIControl) control->drawTo(viewPort);
}

// Takes no lock: the answer is 0 before zelXMLUI_Enable, and a handle kept past zelXMLUI_uninitial
// is stale.
zelHVIEWPORT zelXMLUI_GetViewport() { return g_hXMLUIViewPort; }

int zelXMLUI_key(int key) {
  if (_RSSChannelVODUI_Control* control = g_pRSSChannelUIControl) control->onKey(key);
  return 0;
}

void zelXMLUI_confirm_key(int key) {
  if (_RSSChannelVODUI_Control* control = g_pRSSChannelUIControl) control->onConfirmKey(key);
}

bool zelXMLUI_confirm_ok() {
  _RSSChannelVODUI_Control* control = g_pRSSChannelUIControl;
  return control && control->m_nConfirmState == 1;
}

// Uses the menu's lock, not the view's. It is released on return, so it does not cover the
// caller's use of the link.
_URL* zelXMLUI_GetLink() {
  std::lock_guard<std::mutex> lock(vodMenuLock());
  _RSSChannelVODUI_Control* control = g_pRSSChannelUIControl;
  return control ? control->getCurLink() : nullptr;
}
