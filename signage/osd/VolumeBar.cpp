// The volume bar: 25 blocks, the first `level` full height and the rest
// small, hidden again 5 s after the last volume step.
#include "player/core/OsdCalls.h"
#include "signage/documents/ChannelState.h"
#include "signage/osd/OsdWindows.h"
#include "signage/vod/XmlUI.h"
#include "toolkit/draw/Colors.h"
#include "toolkit/winsys/ViewApi.h"

namespace {

constexpr int kBlocks = 25;
constexpr int kHideTicks = 500;  // 5 s

const int kGreen = static_cast<int>(zelGREEN);

void drawFull(zelHVIEWPORT vp, const OsdGeometry& geo, int i) {
  osdFillRect(vp, kGreen, fullVolumeBlock(geo, i));
}

void drawSmall(zelHVIEWPORT vp, const OsdGeometry& geo, int i) {
  osdFillRect(vp, kGreen, smallVolumeBlock(geo, i));
}

void stopVolumeTimer(OsdWindows& w, zelHVIEW bar) {
  const int timer = w.volumeTimer.exchange(-1);
  if (timer != -1) zelView_ReleaseTimer(bar, timer);
}

// A step down to `level` leaves block `level` small; a step up fills block
// level - 1. The first level on an empty bar draws all 25.
void stepVolumeBar(int level, bool up) {
  OsdBusy busy;
  if (!busy) return;
  OsdWindows& w = osdWindows();
  const zelHVIEW bar = w.volumeBar.load();
  if (!bar) return;
  const OsdGeometry& geo = w.geo;
  stopVolumeTimer(w, bar);
  if (!w.barShown) {
    zelView_SetVisible(bar, 1);
    w.barShown = 1;
    ScopedViewPort vp(bar);
    osdFillRect(vp.get(), kOsdClear, volumeBlockPlaces(geo));
    w.barLevel = 0;
  }
  if (level != w.barLevel) {
    ScopedViewPort vp(bar);
    if (w.barLevel == 0) {
      for (int i = 0; i < kBlocks; ++i) {
        if (i < level) drawFull(vp.get(), geo, i);
        else drawSmall(vp.get(), geo, i);
      }
    } else if (up) {
      if (level > 0) drawFull(vp.get(), geo, level - 1);
    } else {
      osdFillRect(vp.get(), kOsdClear, fullVolumeBlock(geo, level));
      drawSmall(vp.get(), geo, level);
    }
    w.barLevel = level;
  }
  w.volumeTimer.store(zelView_GetTimer(bar, kHideTicks));
}

}  // namespace

void _zel_osd_add_volumebar(int level) { stepVolumeBar(level, true); }

void _zel_osd_sub_volumebar(int level) { stepVolumeBar(level, false); }

void hide_volume_bar() {
  OsdBusy busy;
  if (!busy) return;
  OsdWindows& w = osdWindows();
  const zelHVIEW bar = w.volumeBar.load();
  if (!bar) return;
  stopVolumeTimer(w, bar);
  if (!w.barShown) return;
  const OsdGeometry& geo = w.geo;
  {
    ScopedViewPort vp(bar);
    osdFillRect(vp.get(), kOsdClear, volumeBlockPlaces(geo));
  }
  w.barLevel = 0;
  zelView_SetVisible(bar, 0);
  w.barShown = 0;
  // Hiding the bar uncovers the VOD menu's picture, which only the menu can
  // paint again.
  if (zelXMLUI_IS_STATUS(2)) {
    Point corner(0, 0);
    zelView_ClientToScreen(bar, &corner, 1);
    zelXMLUI_Draw_Bitmap(corner.x, corner.y, 26 * 2 * geo.e, geo.f);
  }
}
