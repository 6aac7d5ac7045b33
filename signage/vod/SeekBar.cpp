/*
 * Owns the single seek bar, which the first Run() creates with the player's calls and which stays
 * for later seeks until uninit() deletes it.
 */
#include "signage/vod/SeekBar.h"

#include "player/core/OsdCalls.h"
#include "player/core/SeekCalls.h"
#include "signage/state/SignageState.h"
#include "signage/vod/PlayerBar.h"

_PlayerBar* g_pBar = nullptr;

namespace {

const SeekBarHost& playerHost() {
  static const SeekBarHost host{tvHostApp_SeekPause_Command, tvHostApp_SeekPause_WaitOK,
                                tvHostApp_getTotalTime,      tvHostApp_getCurTime,
                                tvHostApp_SeekTo,            _zel_osd_drawSymbol};
  return host;
}

}  // namespace

int zelSeekProgress_Run(bool forward) {
  if (!g_pBar) g_pBar = new _PlayerBar(playerHost(), g_hAdplayMsgPort);
  return g_pBar->run(forward);
}

int zelSeekProgress_Play() { return g_pBar ? g_pBar->play() : 0; }

void zelSeekProgress_Quit() {
  // Calls cancel() rather than the bar's own quit(), so that a stream paused for the seek is sent
  // back to its start position.
  if (g_pBar) g_pBar->cancel();
}

void zelSeekProgress_uninit() {
  if (!g_pBar) return;
  g_pBar->m_bHold = 1;
  delete g_pBar;
  g_pBar = nullptr;
}
