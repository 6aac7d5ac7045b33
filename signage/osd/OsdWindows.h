// The "volume" application's windows and what they show, shared by the
// application's thread (timers, exit) and the hooks the player's, the seek
// bar's and the signage player's threads call.
#pragma once

#include <atomic>

#include "signage/osd/OsdGeometry.h"
#include "toolkit/core/Message.h"
#include "toolkit/draw/ViewPort.h"

// Transparent black: filling with it lets the video layer show through.
inline constexpr int kOsdClear = static_cast<int>(0xff000000u);

struct OsdWindows {
  OsdGeometry geo;
  // Set before the windows are published, so a hook that sees a window sees
  // the geometry too.
  std::atomic<zelHVIEW> symbol{0};
  std::atomic<zelHVIEW> mute{0};
  std::atomic<zelHVIEW> volumeBar{0};
  std::atomic<int> volumeTimer{-1};
  // Changed only while the busy flag is held.
  int symbolShown = 0;
  int muteShown = 0;
  int barShown = 0;
  int barLevel = 0;
};

OsdWindows& osdWindows();

// The OSD busy flag: keeps two hooks from drawing into the OSD windows at the
// same moment. Taking it is one test-and-set; a caller that finds it taken
// drops its call instead of waiting.
class OsdBusy {
 public:
  OsdBusy();
  ~OsdBusy();
  OsdBusy(const OsdBusy&) = delete;
  OsdBusy& operator=(const OsdBusy&) = delete;
  explicit operator bool() const { return m_fHeld; }

 private:
  bool m_fHeld;
};

// A view port on a view for the length of one drawing.
class ScopedViewPort {
 public:
  explicit ScopedViewPort(zelHVIEW view) : m_hVp(view ? zelViewPort_Create(view) : 0) {}
  ~ScopedViewPort() {
    if (m_hVp) zelViewPort_Destroy(m_hVp);
  }
  ScopedViewPort(const ScopedViewPort&) = delete;
  ScopedViewPort& operator=(const ScopedViewPort&) = delete;
  zelHVIEWPORT get() const { return m_hVp; }

 private:
  zelHVIEWPORT m_hVp;
};

// The given view port, or a temporary one on the signage player's main
// window when it is null.
class TargetViewPort {
 public:
  explicit TargetViewPort(zelHVIEWPORT port);
  zelHVIEWPORT get() const { return m_hPort ? m_hPort : m_Temp.get(); }

 private:
  zelHVIEWPORT m_hPort;
  ScopedViewPort m_Temp;
};

// Fill and fore colour `colour`, then the rectangle.
void osdFillRect(zelHVIEWPORT vp, int colour, const OsdRect& r);

// Hides the volume bar (the volume timer and _zel_osd_clearall).
void hide_volume_bar();
