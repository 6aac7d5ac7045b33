#include "browser/media/WMPCtrl.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "browser/entry/BrowserApp.h"
#include "browser/load/PageLoad.h"
#include "browser/plugins/PlayerPort.h"
#include "browser/plugins/PlayerRecord.h"
#include "browser/window/BrowserMessages.h"
#include "browser/window/BrowserWin.h"
#include "browser/window/XPanel.h"
#include "player/core/MPlayJob.h"
#include "toolkit/winsys/ViewApi.h"

_WMPCtrl* g_pWmpCtrl = nullptr;

namespace {

// A job the player took must report its start within 10 s (timer ticks of
// 10 ms).
constexpr int kStartWatchTicks = 1000;

}  // namespace

_WMPCtrl::_WMPCtrl() {
  _BrowserWin* win = _BrowserApp::m_pBrowserWin;
  const zelHVIEW panel = hbwsr_bwserPanel.load();
  if (!panel) return;
  create(panel, 0, 0, 10, 10, win ? win->m_hPort : 0);
  if (!m_hView) return;
  bindBrowserObject(this);
  zelView_SetVisible(m_hView, 0);
}

_WMPCtrl::~_WMPCtrl() {
  watchStart(false);
  if (m_pRecord) Destory();
}

void _WMPCtrl::Destory() {
  if (!m_pRecord) return;
  WMPPlugin_setKeyHandler(0);
  WMPPlugin_Destory(m_pRecord);
  m_pRecord = nullptr;
}

void _WMPCtrl::watchStart(bool on) {
  if (m_nStartTimer > 0) zelView_ReleaseTimer(m_hView, m_nStartTimer);
  m_nStartTimer = -1;
  if (on && m_hView) m_nStartTimer = zelView_GetTimer(m_hView, kStartWatchTicks);
}

void _WMPCtrl::play(char* text, long code, bool sendLogin) {
  WMPPlugin_pauseRegistered();
  if (!m_pRecord) m_pRecord = WMPPlugin_New();
  if (!m_pRecord) {
    std::free(text);
    return;
  }
  m_strPlaying = text ? text : "";
  WMPPlugin_setPlayURL(m_pRecord, text, static_cast<int>(code), sendLogin);
  WMPPlugin_setKeyHandler(1);
  if (_BrowserApp::m_pBrowserWin) _BrowserApp::m_pBrowserWin->setShown(false);
  WMPPlugin_setView(m_pRecord, m_hView);
  WMPPlugin_setMode(m_pRecord, 6);
  if (!WMPPlugin_doWork(m_pRecord)) {
    // Refused: the page is back already, and no start will come.
    m_llLinkAt = 0;
    Destory();
    WMPPlugin_rewindRegistered();
    return;
  }
  watchStart(true);
}

void _WMPCtrl::jobEnded() {
  watchStart(false);
  Destory();
  playerPort().showBrowser(true);
  std::printf("open browser window\n");
  std::fflush(stdout);
  // The page is back; a job that played nothing says so where the user
  // looks, as a page that could not be loaded does.
  if (!playerPort().lastJobPlayed()) showLoadStatus("failed to play ", String(m_strPlaying.c_str()));
  WMPPlugin_rewindRegistered();
}

int _WMPCtrl::msgProc(tagMessage* msg) {
  if (!msg) return 0;
  switch (msg->id) {
    case BROWSER_MEDIAPLAY_NOTIFY:
      m_llLinkAt = static_cast<long long>(msg->p4);
      play(reinterpret_cast<char*>(msg->p1), msg->p2, msg->p3 != 0);
      return 1;
    case ZELMPLAY_PLAY_MESSAGE:
      if (msg->p1 == 3) {
        watchStart(false);
        const long long linkAt = std::exchange(m_llLinkAt, 0);
        if (linkAt && loadTraceOn()) {
          std::printf("trace media start %lld\n", traceClock() - linkAt);
          std::fflush(stdout);
        }
      }
      // Only the job this view runs ends here (a stop key may already
      // have ended full screen).
      if (msg->p1 == 1 && m_pRecord) jobEnded();
      return 1;
    case zelMSG_TIMER:
      if (msg->p1 != m_nStartTimer || !m_pRecord) return 0;
      watchStart(false);
      WMPPlugin_refuse(m_pRecord);
      Destory();
      WMPPlugin_rewindRegistered();
      return 1;
    default:
      return 0;
  }
}

_WMPCtrl* WMPCtrl_get() {
  if (!g_pWmpCtrl) g_pWmpCtrl = new _WMPCtrl();
  return g_pWmpCtrl;
}

void WMPCtrl_uninit() {
  delete g_pWmpCtrl;
  g_pWmpCtrl = nullptr;
}
