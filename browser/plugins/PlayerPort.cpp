/*
 * Carries out what the media views ask by passing it to the player's zelMPLAY calls, the channel
 * manager, the bit-rate window, the window system and the browser window. Callers go through
 * playerPort(), which returns the object that g_port points to. The methods keep no state of their
 * own: waitIdle, for one, reads the player's status afresh on every turn.
 */
#include "browser/plugins/PlayerPort.h"

#include <unistd.h>

#include <chrono>

#include "browser/entry/BrowserApp.h"
#include "browser/window/BrowserWin.h"
#include "layout/tree/HtmlView.h"
#include "player/core/PlayerControl.h"
#include "signage/channels/ChannelManager.h"
#include "signage/osd/VolumeApp.h"
#include "toolkit/winsys/WinSysApi.h"

namespace {

PlayerPort g_boxPort;
PlayerPort* g_port = &g_boxPort;

constexpr auto kBusyLimit = std::chrono::seconds(10);

}  // namespace

bool PlayerPort::start(zelHVIEW owner) {
  // A player that already runs keeps its owner; the false tells this caller that ending it is not
  // its business.
  if (zelMPLAY_isStarted()) return false;
  zelMPLAY_init(owner);
  return true;
}

void PlayerPort::end() { zelMPLAY_uninit(); }

int PlayerPort::run(const _VRQMPLAY_MPlay_Obj& job) { return zelMPLAY_run(&job); }

// Blocks the calling thread, asking every 5 ms. The limit is looked at only after a busy answer,
// so an idle player returns true at once.
bool PlayerPort::waitIdle() {
  const auto until = std::chrono::steady_clock::now() + kBusyLimit;
  while (zelMPLAY_getStatus() == 2) {
    if (std::chrono::steady_clock::now() >= until) return false;
    usleep(5 * 1000);
  }
  return true;
}

bool PlayerPort::lastJobPlayed() { return zelMPLAY_lastJobPlayed(); }

void PlayerPort::command(Command c) {
  switch (c) {
    case kClean: zelMPLAY_mono_command_clean(); break;
    case kStop: zelMPLAY_mono_stop(); break;
    case kPause: zelMPLAY_mono_pause(); break;
    case kPlay: zelMPLAY_mono_play(); break;
    case kFastForward: zelMPLAY_mono_FAST_FWD(); break;
    case kIframeBackward: zelMPLAY_mono_IFRAME_BWD(); break;
    case kVolumeUp: zelMPLAY_mono_volume_increase(); break;
    case kVolumeDown: zelMPLAY_mono_volume_decrease(); break;
    case kMute: zelMPLAY_mono_volume_mute(); break;
    case kSizeFull: zelMPLAY_mono_size_full(); break;
  }
}

void PlayerPort::size(int x, int y, int width, int height) { zelMPLAY_size(x, y, width, height); }

void PlayerPort::channelKey(int message, int code, int key) { doChannelKey(message, code, key); }

void PlayerPort::bitrateWindow() { openclose_Bitrate_window(); }

void PlayerPort::clearScreen() { zelWinSys_ClearScreen(0xFF000000u); }

void PlayerPort::showBrowser(bool shown) {
  // Without a browser window there is nothing to show or hide, so the call does nothing.
  _BrowserWin* win = _BrowserApp::m_pBrowserWin;
  if (!win) return;
  win->setShown(shown);
  if (shown && win->m_pMainView) win->m_pMainView->redraw();
}

PlayerPort& playerPort() { return *g_port; }

// The pointer is kept, not owned: a port set here must live until another one, or null, replaces
// it.
void setPlayerPort(PlayerPort* port) { g_port = port ? port : &g_boxPort; }
