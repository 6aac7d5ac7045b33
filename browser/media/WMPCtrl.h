// The full-screen player: a hidden view in the browser panel that plays a
// media link or a playlist page over the whole screen, pausing the page's
// embedded player meanwhile and bringing the page back at the job's end.
#pragma once

#include <string>

#include "layout/views/XView.h"

class _WMPCtrl : public _xView {
 public:
  _WMPCtrl();
  ~_WMPCtrl() override;
  int msgProc(tagMessage* msg) override;
  // Ends the job's record (stopping the player when it still owns it).
  void Destory();

  void* m_pRecord = nullptr;
  // When the media link of the job being started was activated
  // (traceClock, carried by its message; 0 unknown), for the trace line of
  // its start. Browser thread only.
  long long m_llLinkAt = 0;

 private:
  void play(char* text, long code, bool sendLogin);
  void jobEnded();
  void watchStart(bool on);
  int m_nStartTimer = -1;
  // What the running job plays, for the status line when it plays nothing.
  std::string m_strPlaying;
};

extern _WMPCtrl* g_pWmpCtrl;
// The full-screen player, made on first use (browser thread).
_WMPCtrl* WMPCtrl_get();
void WMPCtrl_uninit();
