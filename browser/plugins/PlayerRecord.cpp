/*
 * Keeps the record of the one media job that may hold the player, and turns its settings, keys and
 * overlay changes into calls on playerPort(). A record is made by WMPPlugin_New, filled by the
 * setters, started by WMPPlugin_doWork and freed by WMPPlugin_Destory. A registered record can
 * lend its place to another job through WMPPlugin_pauseRegistered and take it back through
 * WMPPlugin_rewindRegistered. lOverlayStatus says whether the video is absent, in its window or
 * over the whole screen, and the key functions decide by it. g_mx guards the registry and is not
 * recursive, so it must be released before calling a function that locks it.
 */
#include "browser/plugins/PlayerRecord.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "browser/entry/BrowserApp.h"
#include "browser/media/WMPCtrl.h"
#include "browser/plugins/PlayerPort.h"
#include "browser/window/BrowserMessages.h"
#include "browser/window/BrowserWin.h"
#include "layout/embed/EmbedElements.h"
#include "player/core/MPlayJob.h"
#include "toolkit/winsys/Pane.h"
#include "toolkit/winsys/WinSys.h"
#include "webbase/text/StdTool.h"
#include "webbase/text/ShownHead.h"

namespace {

// The registry. The lock is never held while the player is polled or the
// signage side is called.
std::mutex g_mx;
_WMPPlugin* g_current = nullptr;
int g_count = 0;
// The record that yields the player on request. It stays registered while paused, when g_current
// no longer points to it.
_WMPPlugin* g_registered = nullptr;
int g_pausedForRegister = 0;
// The handler that was in place before playerKeyHook. It is kept after the hook comes off, and
// passOn hands it the keys the hook lets through.
KeyEvtHandler g_savedKeyHandler = nullptr;
bool g_startedPlayer = false;

_WMPPlugin* rec(void* record) { return static_cast<_WMPPlugin*>(record); }

// Takes g_mx itself, so a caller must not hold it.
bool isCurrent(_WMPPlugin* r) {
  std::lock_guard<std::mutex> lock(g_mx);
  return r && g_count > 0 && g_current == r;
}

void playerKeyHook(const Event& e);

// Job types whose keys seek (a local file and the VOD streams).
bool seekable(int type) { return type == 0 || type == 6 || type == 10; }
// Job types whose channel keys go to the channel manager.
bool channelJob(int type) { return type == 3 || type == 5 || type == 9; }

// Keys reach the hook on the window system's thread while the browser
// window belongs to the browser's: the page is shown or hidden there.
void postOverlayPage(_WMPPlugin* r, bool shown) {
  const zelHVIEW view = r->m_hReplyView;
  if (view && Pane::IsPane(reinterpret_cast<void*>(view)))
    _BrowserApp::sendNotifyMessage(reinterpret_cast<void*>(view), BROWSER_OVERLAY_NOTIFY, shown ? 1 : 0, 0, 0, 0);
}

// Switches between window and full screen; with _OVERLAY_NONE neither branch runs. The status
// changes before the page message is posted, because WMPPlugin_showOverlayPage acts only when the
// two agree.
void toggleOverlay(_WMPPlugin* r) {
  PlayerPort& port = playerPort();
  if (lOverlayStatus.load() == _OVERLAY_FULL) {
    std::printf("set _OVERLAY_FREE\n");
    std::fflush(stdout);
    lOverlayStatus = _OVERLAY_FREE;
    port.size(r->m_nX, r->m_nY, r->m_nWidth, r->m_nHeight);
    if (r->ZoomClean) postOverlayPage(r, true);
  } else if (lOverlayStatus.load() == _OVERLAY_FREE) {
    std::printf("set _OVERLAY_FULL\n");
    std::fflush(stdout);
    port.command(PlayerPort::kSizeFull);
    lOverlayStatus = _OVERLAY_FULL;
    if (r->ZoomClean) postOverlayPage(r, false);
  }
}

}  // namespace

// Turns a link code into the player's job type, which later decides the keys that work. Code 51
// gives type 5, whose channel keys go to the channel manager; 55 gives type 0, which can seek; 56
// gives 11, which does neither. An unlisted code counts as type 0.
int WMPPlugin_jobTypeOf(long code) {
  switch (code) {
    case 50: return 7;
    case 51: return 5;
    case 52: return 6;
    case 53: return 9;
    case 54: return 10;
    case 55: return 0;
    case 56: return 11;
    case 60: return 8;
    default: return 0;
  }
}

// Null while another record holds the place. The new record is current at once, but the overlay
// stays _OVERLAY_NONE until WMPPlugin_doWork, so player keys do nothing before that.
void* WMPPlugin_New() {
  std::lock_guard<std::mutex> lock(g_mx);
  if (g_count != 0) return nullptr;
  auto* r = new _WMPPlugin();
  g_current = r;
  g_count = 1;
  lOverlayStatus = _OVERLAY_NONE;
  return r;
}

void WMPPlugin_Destory(void* record) {
  _WMPPlugin* r = rec(record);
  if (!r) return;
  // Only the current record stops the player; one that is paused or replaced is just freed,
  // leaving another record's job running. The lock taken in this block ends with it, before the
  // next one is taken.
  if (isCurrent(r)) {
    playerPort().command(PlayerPort::kStop);
    playerPort().waitIdle();
    std::lock_guard<std::mutex> lock(g_mx);
    lOverlayStatus = _OVERLAY_NONE;
    g_count = 0;
    g_current = nullptr;
  }
  std::lock_guard<std::mutex> lock(g_mx);
  if (g_registered == r) g_registered = nullptr, g_pausedForRegister = 0;
  delete r;
}

void WMPPlugin_Register(void* record) {
  std::lock_guard<std::mutex> lock(g_mx);
  // The first registration holds: a later record is ignored until the first is unregistered or
  // destroyed.
  if (record && !g_registered) g_registered = rec(record);
}

void WMPPlugin_UnRegister(void* record) {
  std::lock_guard<std::mutex> lock(g_mx);
  if (record && g_registered == record) {
    g_registered = nullptr;
    g_pausedForRegister = 0;
  }
}

int WMPPlugin_isPauseForRegister() {
  std::lock_guard<std::mutex> lock(g_mx);
  return g_pausedForRegister;
}

void WMPPlugin_setView(void* record, zelHVIEW view) {
  if (record) rec(record)->m_hReplyView = view;
}

// Right and bottom are the last pixels inside the range, hence the + 1: left 10 and right 329 give
// a width of 320. Setting a range also enables key 66, which needs a window to return to.
void WMPPlugin_setRange(void* record, int left, int top, int right, int bottom) {
  _WMPPlugin* r = rec(record);
  if (!r) return;
  r->m_nX = left;
  r->m_nY = top;
  r->m_nWidth = right - left + 1;
  r->m_nHeight = bottom - top + 1;
  r->m_fRangeSet = 1;
}

void WMPPlugin_setMode(void* record, int mode) {
  if (record) rec(record)->m_nMode = mode;
}

_URL* WMPPlugin_getURL(void* record) { return record ? rec(record)->m_pURL.get() : nullptr; }

void WMPPlugin_setURL(void* record, String src, String base) {
  if (!record || src.isEmpty()) return;
  rec(record)->m_pURL = std::make_unique<_URL>(base, src);
}

namespace {

// The first parameter of that name decides, whatever its case. A missing one and an empty one both
// come back empty, so callers can't tell them apart.
String valueOf(_ObList* params, const char* name) {
  if (!params) return String();
  for (_ListNode* node = params->m_pFirst; node; node = node->m_pNext) {
    auto* param = static_cast<_TagPARAM*>(node->m_pObject);
    if (param && param->m_strName.equalsIgnoreCase(String(name))) return param->m_strValue;
  }
  return String();
}

}  // namespace

// "url" wins over "Filename". An absent or empty ZoomClean leaves the record's setting as it was;
// a number above 0 turns it on, so "2" gives 1 and "0" gives 0.
void WMPPlugin_setParamAttribute(void* record, _ObList* params, String base) {
  _WMPPlugin* r = rec(record);
  if (!r) return;
  String v = valueOf(params, "url");
  if (v.isEmpty()) v = valueOf(params, "Filename");
  if (!v.isEmpty()) r->m_pURL = std::make_unique<_URL>(base, v);
  const String z = valueOf(params, "ZoomClean");
  if (z.isEmpty()) return;
  if (z.equalsIgnoreCase(String("true")))
    r->ZoomClean = 1;
  else if (z.equalsIgnoreCase(String("false")))
    r->ZoomClean = 0;
  else
    // Text that is no number (StdTool::atoi gives -1) counts as 0.
    r->ZoomClean = StdTool::atoi(z.data(), z.length()) > 0 ? 1 : 0;
}

// Takes over text, which must come from malloc or be null: it is freed here on both paths, so the
// caller must not use it again.
void WMPPlugin_setPlayURL(void* record, char* text, int code, bool sendLogin) {
  _WMPPlugin* r = rec(record);
  if (!r) {
    std::free(text);
    return;
  }
  r->m_strPlay = text ? text : "";
  std::free(text);
  r->m_nJobType = WMPPlugin_jobTypeOf(code);
  r->m_fSendLogin = sendLogin;
}

// Undoes what a start may have set up: the overlay status, the key hook and the hidden browser
// window. A record that is not current changes nothing, as those may belong to another job.
void WMPPlugin_refuse(void* record) {
  _WMPPlugin* r = rec(record);
  if (!isCurrent(r)) return;
  lOverlayStatus = _OVERLAY_NONE;
  WMPPlugin_setKeyHandler(0);
  playerPort().showBrowser(true);
  std::printf("media player refused %s\n", shownHead(r->m_strPlay).c_str());
  std::fflush(stdout);
}

bool WMPPlugin_doWork(void* record) {
  _WMPPlugin* r = rec(record);
  if (!isCurrent(r) || r->m_strPlay.empty()) return false;
  _VRQMPLAY_MPlay_Obj job(r->m_strPlay.data());
  job.m_nID = 1;
  job.m_nDisplayMode = r->m_nMode;
  job.m_nJobType = r->m_nJobType;
  job.m_bSendLogin = r->m_fSendLogin ? 1 : 0;
  job.m_nX = r->m_nX;
  job.m_nY = r->m_nY;
  job.m_nWidth = r->m_nWidth;
  job.m_nHeight = r->m_nHeight;
  job.m_pReplyWin = r->m_hReplyView;
  PlayerPort& port = playerPort();
  // The player drops a job while one is pending, so the previous one must end first; if it stays
  // busy, the start is refused.
  if (!port.waitIdle()) {
    WMPPlugin_refuse(r);
    return false;
  }
  port.command(PlayerPort::kClean);
  // Mode 6 starts over the whole screen, any other mode in the window. The status is set before
  // the job runs, and WMPPlugin_refuse resets it if the player turns the job down.
  if (r->m_nMode == 6) {
    port.clearScreen();
    lOverlayStatus = _OVERLAY_FULL;
  } else {
    lOverlayStatus = _OVERLAY_FREE;
  }
  if (port.run(job) != 0) {
    WMPPlugin_refuse(r);
    return false;
  }
  return true;
}

void WMPPlugin_setKeyHandler(int on) {
  WinSys* ws = WinSys::theWinSys();
  if (!ws) return;
  std::lock_guard<std::mutex> lock(g_mx);
  if (on) {
    // Hooking twice would save playerKeyHook as its own predecessor, and passOn would then call it
    // without end.
    if (ws->GetKeyEvtHandler() == playerKeyHook) return;
    g_savedKeyHandler = ws->GetKeyEvtHandler();
    // The hook comes off only while it is still the handler in place, so a handler set over it
    // later is left alone.
    ws->SetKeyEvtHandler(playerKeyHook);
  } else if (ws->GetKeyEvtHandler() == playerKeyHook && g_savedKeyHandler) {
    ws->SetKeyEvtHandler(g_savedKeyHandler);
  }
}

// Checks the status again because the request comes by message: after two quick toggles, an
// outdated one no longer matches and is dropped.
void WMPPlugin_showOverlayPage(bool shown) {
  PlayerPort& port = playerPort();
  const long status = lOverlayStatus.load();
  if (shown && status == _OVERLAY_FREE) {
    port.showBrowser(true);
  } else if (!shown && status == _OVERLAY_FULL) {
    port.showBrowser(false);
    port.clearScreen();
  }
}

// Stops the registered record's job and frees its place, so that WMPPlugin_New can succeed for
// another. Returns 0, changing nothing, unless the registered record is the current one.
int WMPPlugin_pauseRegistered() {
  _WMPPlugin* r = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_mx);
    if (!g_registered || g_count <= 0 || g_current != g_registered) return 0;
    r = g_registered;
  }
  WMPPlugin_setKeyHandler(0);
  {
    std::lock_guard<std::mutex> lock(g_mx);
    // Raised before the stop, so that WMPPlugin_isPauseForRegister already answers 1 while the job
    // is ending.
    g_pausedForRegister = 1;
  }
  playerPort().command(PlayerPort::kStop);
  playerPort().waitIdle();
  std::lock_guard<std::mutex> lock(g_mx);
  if (g_current == r) g_current = nullptr;
  g_count = 0;
  lOverlayStatus = _OVERLAY_NONE;
  return 1;
}

int WMPPlugin_rewindRegistered() {
  _WMPPlugin* r = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_mx);
    if (!g_registered || g_count != 0) return 0;
    r = g_registered;
    // The place is claimed under the lock before the work starts, since WMPPlugin_doWork accepts
    // only the current record and takes the lock itself to check.
    g_count = 1;
    g_current = r;
  }
  WMPPlugin_doWork(r);
  WMPPlugin_setKeyHandler(1);
  std::lock_guard<std::mutex> lock(g_mx);
  g_pausedForRegister = 0;
  return 1;
}

void WMPPlugin_playKey(long message, long value, long code) {
  _WMPPlugin* r = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_mx);
    r = g_count > 0 ? g_current : nullptr;
  }
  if (!r || lOverlayStatus.load() == _OVERLAY_NONE) return;
  PlayerPort& port = playerPort();
  const int type = r->m_nJobType;
  // Plain keys matter to channel jobs alone; for other types they end here.
  if (message == zelMSG_KEY) {
    if (channelJob(type)) port.channelKey(zelMSG_KEY, static_cast<int>(value), 0);
    return;
  }
  if (value != 6) return;
  switch (code) {
    case 59: port.command(PlayerPort::kPause); break;
    case 60: port.command(PlayerPort::kStop); break;
    case 61:
      // Seeking keys are ignored for job types other than 0, 6 and 10.
      if (seekable(type)) port.command(PlayerPort::kFastForward);
      break;
    case 62:
      if (seekable(type)) port.command(PlayerPort::kIframeBackward);
      break;
    case 63: port.command(PlayerPort::kVolumeUp); break;
    case 64: port.command(PlayerPort::kVolumeDown); break;
    case 65: port.command(PlayerPort::kPlay); break;
    case 66:
      if (r->m_fRangeSet) toggleOverlay(r);
      break;
    case 67: port.command(PlayerPort::kMute); break;
    case 68:
      if (type != 0) port.bitrateWindow();
      break;
    case 73:
    case 81:
      if (channelJob(type)) port.channelKey(zelMSG_KEYCTRL, 6, static_cast<int>(code));
      break;
    default: break;
  }
}

void WMPPlugin_init() {
  std::lock_guard<std::mutex> lock(g_mx);
  // Remembers whether this call started the player, so that WMPPlugin_uninit leaves one started
  // elsewhere running.
  g_startedPlayer = playerPort().start(static_cast<zelHVIEW>(hbwsr_bwserPanel.load()));
}

void* WMPPlugin_current() {
  std::lock_guard<std::mutex> lock(g_mx);
  return g_count > 0 ? g_current : nullptr;
}

void WMPPlugin_uninit() {
  // Comes before the player is ended and outside g_mx, which the record functions lock themselves.
  WMPCtrl_uninit();
  bool started = false;
  {
    std::lock_guard<std::mutex> lock(g_mx);
    // Taking and clearing the flag in one locked step makes a second call end nothing.
    started = g_startedPlayer;
    g_startedPlayer = false;
  }
  if (started) playerPort().end();
}

namespace {

// A stop key while the video covers the screen ends full screen even when
// the player has no job to end (a dropped job would leave the screen
// cleared and every key swallowed): the reply view hears the job's end.
void stopFullScreen() {
  zelHVIEW view = 0;
  {
    std::lock_guard<std::mutex> lock(g_mx);
    if (g_count > 0 && g_current) view = g_current->m_hReplyView;
  }
  playerPort().command(PlayerPort::kStop);
  if (view && Pane::IsPane(reinterpret_cast<void*>(view)))
    _BrowserApp::sendNotifyMessage(reinterpret_cast<void*>(view), ZELMPLAY_PLAY_MESSAGE, 1, 0, 0, 0);
}

// The saved handler runs after the lock is released, so it may itself call functions that take
// g_mx.
void passOn(const Event& e) {
  KeyEvtHandler saved = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_mx);
    saved = g_savedKeyHandler;
  }
  if (saved) saved(e);
}

// Over the full screen, control key 60 and plain key 61 end the job, other control keys go to
// WMPPlugin_playKey, and the remaining events are swallowed. Otherwise events also reach the
// earlier handler.
void playerKeyHook(const Event& e) {
  const bool full = lOverlayStatus.load() == _OVERLAY_FULL;
  if (e.msg() == zelMSG_KEYCTRL && e[0] == 6) {
    if (full && e[1] == 60) {
      stopFullScreen();
      return;
    }
    WMPPlugin_playKey(zelMSG_KEYCTRL, 6, static_cast<long>(e[1]));
    // Read again because the key may just have switched the overlay: key 66 pressed in full screen
    // leaves it and is passed on, while pressed in the window it enters full screen and stops
    // here.
    if (lOverlayStatus.load() != _OVERLAY_FULL) passOn(e);
    return;
  }
  if (e.msg() == zelMSG_KEY && e[0] == 6 && e[1] == 61) {
    if (full)
      stopFullScreen();
    else
      passOn(e);
    return;
  }
  if (!full) passOn(e);
}

}  // namespace
