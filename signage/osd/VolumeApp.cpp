// The "volume" application: owns the volume, mute, symbol and bit-rate
// windows, hosts the channel windows on its port and serves their timers.
#include "signage/osd/VolumeApp.h"

#include <initializer_list>

#include "signage/channels/ChannelManager.h"
#include "signage/osd/OsdWindows.h"
#include "toolkit/draw/Font.h"
#include "toolkit/winsys/ViewApi.h"
#include "toolkit/winsys/WinSysApi.h"

namespace {

zelHVIEW createHidden(const OsdRect& r, zelHPORT port) {
  return zelView_Create(1, r.left, r.top, r.right, r.bottom, port);
}

// Only when no hook is drawing; otherwise the windows and the port are left
// to the window system's own end.
void destroyWindows(OsdWindows& w, zelHPORT port) {
  OsdBusy busy;
  if (!busy) return;
  for (std::atomic<zelHVIEW>* window : {&w.mute, &w.symbol, &w.volumeBar}) {
    const zelHVIEW view = window->exchange(0);
    if (view) zelView_Destroy(view);
  }
  w.volumeTimer.store(-1);
  zelMsgPort_Destroy(port);
}

}  // namespace

void zelVolChannelAPP() {
  const zelHPORT port = zelMsgPort_Create();
  OsdWindows& w = osdWindows();
  w.volumeTimer.store(-1);

  w.geo = osdGeometry(zelWinSys_GetMetrics(2), zelWinSys_GetMetrics(3));
  const OsdGeometry& geo = w.geo;
  const int muteSize = geo.m / 2;
  const int tw = zelFont_GetTextWidth(nullptr, "Mute", -1, muteSize, muteSize, 0);
  w.symbolShown = w.muteShown = w.barShown = 0;
  w.barLevel = 0;
  w.symbol.store(createHidden(geo.symbol, port));
  w.mute.store(createHidden(geo.mute(tw), port));
  const zelHVIEW bar = createHidden(geo.volumeBar, port);
  w.volumeBar.store(bar);

  _zel_channel_init(reinterpret_cast<void*>(port), geo.channelRight(tw), geo.channelMiddle());
  _zel_bitrate_init(reinterpret_cast<void*>(port));
  zelShell_RegApp(bar, "volume");

  tagMessage msg;
  for (;;) {
    zelMsgPort_Get(port, &msg);
    if (msg.id == zelMSG_TIMER) {
      if (msg.p1 == w.volumeTimer.load()) hide_volume_bar();
      else _zel_osd_channel_timer(static_cast<int>(msg.p1));
    } else if (msg.id == zelMSG_EXIT) {
      break;
    }
  }
  _zel_bitrate_uninit();
  _zel_channel_uninit();
  destroyWindows(w, port);
}
