/*
 * Holds the one shared window record and the busy flag, and carries out the guards and the fill
 * that OSD drawing relies on.
 */
#include "signage/osd/OsdWindows.h"

#include "signage/state/SignageState.h"

namespace {
std::atomic<int> g_nOsdBusy{0};
}  // namespace

OsdWindows& osdWindows() {
  static OsdWindows windows;
  return windows;
}

// exchange returns the old value, so only the caller that turned 0 into 1 holds the flag and later
// clears it.
OsdBusy::OsdBusy() : m_fHeld(g_nOsdBusy.exchange(1) == 0) {}

OsdBusy::~OsdBusy() {
  if (m_fHeld) g_nOsdBusy.store(0);
}

TargetViewPort::TargetViewPort(zelHVIEWPORT port) : m_hPort(port), m_Temp(port ? 0 : g_hAdplayMainWindow) {}

void osdFillRect(zelHVIEWPORT vp, int colour, const OsdRect& r) {
  zelViewPort_SetValue(vp, 2, colour);
  zelViewPort_SetValue(vp, 0, colour);
  zelViewPort_Rectangle(vp, r.left, r.top, r.right, r.bottom);
}
