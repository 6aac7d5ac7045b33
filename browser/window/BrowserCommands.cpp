// The browser commands: function-key texts and the commands they name.
#include <cctype>
#include <cstring>
#include <string>

#include "browser/entry/BrowserApp.h"
#include "browser/toolbar/ToolbarManager.h"
#include "browser/window/BrowserMessages.h"
#include "browser/window/BrowserWin.h"
#include "browser/window/FrameInfo.h"
#include "browser/window/HistoryServices.h"
#include "browser/window/PageViewServices.h"
#include "browser/window/PluginServices.h"
#include "layout/tree/BrowserServices.h"
#include "signage/messages/AppMessage.h"
#include "toolkit/winsys/ViewApi.h"
#include "webbase/text/StringBytes.h"

namespace {

constexpr long kFullScreenVideo = 6;

bool fullScreenVideo() { return lOverlayStatus.load() == kFullScreenVideo; }

// Compares without regard to case. Lengths must match, so a mere prefix fails; the casts matter
// because tolower is undefined for negative char values.
bool sameWord(const std::string& a, const char* b) {
  if (a.size() != strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (tolower(static_cast<unsigned char>(a[i])) != tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

size_t skipBlanks(const std::string& s, size_t i) {
  while (i < s.size() && s[i] == ' ') ++i;
  return i;
}

}  // namespace

// Recording is switched on and a history walk ended before the running load is stopped; the link
// then carries the new id from stopAtOnce. Without a toolbar window or an address nothing is
// touched and the result is 0.
int _BrowserWin::m_fxnBr_LinkURL(const char* url) {
  _BrwsrTlbrMgr* mgr = m_pTlbrMgr.load();
  if (!mgr || !mgr->m_hView || !url || !*url) return 0;
  mgr->m_fAddToHistory = true;
  endHistoryWalk();
  const long id = stopAtOnce();
  if (m_pMainView) m_pMainView->link(id, String(url));
  return 1;
}

int _BrowserWin::m_fxnBr_Reload() {
  _BrwsrTlbrMgr* mgr = m_pTlbrMgr.load();
  if (fullScreenVideo() || !mgr) return 0;
  // The running load is stopped before the address is looked up, so it ends even when the history
  // has none and 0 is returned.
  const long id = startReload();
  const String url = mgr->m_pHistory ? mgr->m_pHistory->getParentURL() : String("");
  if (url.length() == 0) return 0;
  if (m_pMainView) m_pMainView->link(id, url);
  return 1;
}

// A reload counts as a history walk with direction 0: nothing is recorded, and saveHistoryFocus
// keeps no focus for it. The returned id belongs to the link that follows.
long _BrowserWin::startReload() {
  if (_BrwsrTlbrMgr* mgr = m_pTlbrMgr.load()) mgr->m_fAddToHistory = false;
  const long id = stopAtOnce();
  m_fHistoryWalk = 1;
  m_lHistoryDirection = 0;
  _FrameInfo::ms_lSeqFrameNodeID = 1;
  return id;
}

void _BrowserWin::dropLeftPage() {
  if (!m_pMainView) return;
  // The address is read before the page is dropped and stored only at the end, because stopAtOnce
  // reaches stop(), which clears m_strLeftURL.
  std::string url = stdString(htmlViewURL(m_pMainView));
  htmlViewDropPage(m_pMainView, stopAtOnce());
  // An empty page's address is a blank.
  if (url.find_first_not_of(' ') == std::string::npos) url.clear();
  m_strLeftURL = std::move(url);
}

void _BrowserWin::restoreLeftPage() {
  if (m_strLeftURL.empty()) return;
  // The local copy is needed because startReload also reaches stop(), which clears the member.
  // Clearing it at once makes a second call do nothing.
  const String url(m_strLeftURL.c_str());
  m_strLeftURL.clear();
  const long id = startReload();
  if (m_pMainView) m_pMainView->link(id, url);
}

int _BrowserWin::m_fxnBr_Stop() {
  if (!toolbarWindow() || fullScreenVideo()) return 0;
  // The stop is posted to the toolbar manager's window, so a result of 1 means that it was sent,
  // not that the load has ended.
  postToolbar(kCmdStop);
  return 1;
}

int _BrowserWin::m_fxnBr_InputURL() {
  if (!toolbarWindow() || fullScreenVideo()) return 0;
  postToolbar(kCmdInputURL);
  return 1;
}

int _BrowserWin::m_fxnBr_Backward() {
  if (!toolbarWindow() || fullScreenVideo()) return 0;
  postToolbar(kCmdBack);
  return 1;
}

int _BrowserWin::m_fxnBr_Forward() {
  if (!toolbarWindow() || fullScreenVideo()) return 0;
  postToolbar(kCmdForward);
  return 1;
}

int _BrowserWin::m_fxnBr_LoadHomepage() {
  if (!toolbarWindow()) return 0;
  postToolbar(kCmdHomepage);
  return 1;
}

int _BrowserWin::m_fxnBr_AppClose() {
  if (fullScreenVideo()) return 0;
  // The message comes back to this window's msgProc, which hides the panel because p3 is 0 and not
  // -1; the window itself lives on.
  _BrowserApp::sendNotifyMessage(reinterpret_cast<void*>(m_hView), BROWSER_CLOSE_NOTIFY, 0, 0, 0, 0);
  return 1;
}

// Reads the words after the group name, from offset `from`. In "[plugin_vrq @ player %A_URL ]" the
// "@" asks to hide the browser, "player" is the application and "%A_URL" stands for the address
// under the focus. Only the first plain word names the application.
void _BrowserWin::runPluginCommand(const String& cmd, long from) {
  const std::string text(cmd.data() ? cmd.data() : "", static_cast<size_t>(cmd.length()));
  bool hide = false;
  char* url = nullptr;
  std::string app;
  size_t i = static_cast<size_t>(from);
  for (;;) {
    i = skipBlanks(text, i);
    if (i >= text.size() || text[i] == ']') break;
    const size_t end = text.find_first_of(" ]", i);
    if (end == std::string::npos) break;  // a last word without an end
    const std::string word = text.substr(i, end - i);
    if (word[0] == '@') {
      hide = true;
    } else if (word[0] == '%') {
      // The test of url keeps a repeated word from replacing, and so leaking, the text already
      // fetched.
      if (word.size() >= 6 && word.compare(1, 5, "A_URL") == 0 && !url) {
        _HtmlView* view = getCurFocusView();
        url = view ? htmlViewFocusURL(view) : nullptr;
      }
    } else if (app.empty()) {
      app = word;
    }
    i = end;
  }
  if (hide) {
    zelView_SetVisible(m_hView, 0);
    WMPPlugin_PauseRegister();
    m_fVisible = 0;
  }
  if (!app.empty()) {
    // The address travels as a bare pointer in the message: once sent it belongs to the receiver,
    // and only a failed send frees it here.
    if (!_BrowserApp::sendAppMessage(app.c_str(), BROWSER_RETURN_NOTIFY, reinterpret_cast<intptr_t>(url), 0, 0, 0))
      delete[] url;
  } else {
    delete[] url;
  }
}

void _BrowserWin::m_fxnParseFunType(String cmd) {
  const std::string text(cmd.data() ? cmd.data() : "", static_cast<size_t>(cmd.length()));
  const size_t start = skipBlanks(text, 0);
  const size_t open = text.find('[', start);
  if (open == std::string::npos) {
    // When the text is all blanks this points at the closing NUL, and m_fxnBr_LinkURL turns down
    // the empty address.
    m_fxnBr_LinkURL(text.c_str() + start);
    return;
  }
  size_t i = skipBlanks(text, open + 1);
  size_t end = text.find(' ', i);
  // Only a blank ends the group name, so "[browser]" yields "browser]" and matches nothing, while
  // "[browser reload]" yields "browser" and then "reload".
  if (end == std::string::npos) end = text.size();
  const std::string group = text.substr(i, end - i);
  if (sameWord(group, "plugin_vrq")) {
    runPluginCommand(cmd, static_cast<long>(end));
    return;
  }
  if (!sameWord(group, "browser")) return;  // "channel" and others: nothing
  i = skipBlanks(text, end);
  const size_t wordEnd = text.find_first_of(" ]", i);
  // The command word needs a blank or a bracket after it: "[browser stop" is ignored.
  if (i >= text.size() || wordEnd == std::string::npos || wordEnd == i) return;
  const std::string word = text.substr(i, wordEnd - i);
  if (sameWord(word, "homepage")) {
    m_fxnBr_LoadHomepage();
  } else if (sameWord(word, "inputurl")) {
    if (!fullScreenVideo()) m_fxnBr_InputURL();
  } else if (sameWord(word, "backward")) {
    m_fxnBr_Backward();
  } else if (sameWord(word, "forward")) {
    m_fxnBr_Forward();
  } else if (sameWord(word, "reload")) {
    m_fxnBr_Reload();
  } else if (sameWord(word, "stop")) {
    m_fxnBr_Stop();
  } else if (sameWord(word, "close")) {
    m_fxnBr_AppClose();
  }
}
