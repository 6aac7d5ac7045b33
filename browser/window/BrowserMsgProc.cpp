// The browser window's message procedure: keys, commands, the messages of
// the applications that invoke the browser, and the exit.
#include <unistd.h>

#include <cstdio>

#include "browser/entry/BrowserApp.h"
#include "browser/toolbar/ProgressBar.h"
#include "browser/toolbar/ToolbarManager.h"
#include "browser/window/BrowserMessages.h"
#include "browser/window/BrowserWin.h"
#include "browser/window/Dlg.h"
#include "browser/window/PluginServices.h"
#include "browser/window/XPanel.h"
#include "layout/tree/HtmlView.h"
#include "layout/tree/BrowserConfig.h"
#include "layout/tree/BrowserServices.h"
#include "signage/messages/AppMessage.h"
#include "toolkit/winsys/ViewApi.h"
#include "webbase/net/CookieStore.h"
#include "webbase/net/Loader.h"
#include "webbase/text/ShownHead.h"

namespace {

constexpr long kFunctionKey = 6;
constexpr long kScanF1 = 59;
constexpr long kScanF2 = 60;
constexpr long kScanF8 = 66;
constexpr long kEsc = 27;
// The page keys' scan codes: home, page up, end, page down.
constexpr long kScanHome = 71, kScanPageUp = 73, kScanEnd = 79, kScanPageDown = 81;

bool isPageKey(intptr_t scan) {
  return scan == kScanHome || scan == kScanPageUp || scan == kScanEnd || scan == kScanPageDown;
}

const char* functionKeyCommand(long scan) {
  static char* const commands[] = {_BrowserConfig::m_szFun2, _BrowserConfig::m_szFun3, _BrowserConfig::m_szFun4,
                                   _BrowserConfig::m_szFun5, _BrowserConfig::m_szFun6, _BrowserConfig::m_szFun7,
                                   _BrowserConfig::m_szFun8};
  // The scan code must lie between F2 and F8, which onKey checks: 62 gives index 2 and so
  // m_szFun4.
  return commands[scan - kScanF2];
}

// The left and top edges may be 0 but the right and bottom may not, so a show or move message with
// four zeros leaves the window where it is.
bool validArea(intptr_t a, intptr_t b, intptr_t c, intptr_t d) { return a >= 0 && b >= 0 && c > 0 && d > 0; }

}  // namespace

// Returns 1 for a key used here and 0 for one left to others; a hidden browser uses none.
int _BrowserWin::onKey(tagMessage* msg) {
  if (!m_fVisible.load()) return 0;
  if (msg->p1 == kFunctionKey && msg->p2 == kScanF1) {
    // F1 goes back to the window registered by BROWSER_INVOKE_NOTIFY. With none registered the key
    // is still used up, but the browser stays as it is.
    if (g_nBrowserINVOKE_NOTIFY_AP) {
      showPanel(false);
      WMPPlugin_PauseRegister();
      _BrowserApp::sendNotifyMessage(reinterpret_cast<void*>(g_nBrowserINVOKE_NOTIFY_AP), BROWSER_RETURN_NOTIFY, 0,
                                     0, 0, 0);
      // Keeps the page's address, so that the next BROWSER_SHOW_NOTIFY can load it again through
      // restoreLeftPage.
      dropLeftPage();
    }
    return 1;
  }
  if (msg->p1 == kFunctionKey && msg->p2 >= kScanF2 && msg->p2 <= kScanF8) {
    m_fxnParseFunType(String(functionKeyCommand(static_cast<long>(msg->p2))));
    return 1;
  }
  if (msg->p1 == kEsc) {
    postToolbar(kCmdStop);
    puts("get KEY_ESC...call STOP");
    return 1;
  }
  return 0;
}

// Serves two kinds of message: p1 of -1 brings a sub-command in p2, while another p1 is the handle
// of a thread that has ended.
int _BrowserWin::onCommand(tagMessage* msg) {
  if (msg->p1 != -1) {
    // Only threads this browser started are released; anything else would
    // be waited for without end.
    const zelHTHREAD thread = static_cast<zelHTHREAD>(msg->p1);
    if (!thread || thread != gs_hThrd_BrwsrTlbrMgr) return 0;
    // Tried again every millisecond until the release succeeds. The handle is then cleared, so
    // stopToolbarThread does not release the same thread twice.
    while (!zelThread_Release(thread)) {
      printf("thread release 0x%lx fail\n", static_cast<unsigned long>(thread));
      usleep(1000);
    }
    printf("thread  0x%lx release ok\n", static_cast<unsigned long>(thread));
    gs_hThrd_BrwsrTlbrMgr = 0;
    return 0;
  }
  switch (msg->p2) {
    case kCmdLoadURL:
    case kCmdInputURL: {
      char* url = reinterpret_cast<char*>(msg->p3);
      endHistoryWalk();
      stop();
      if (m_pMainView && url) m_pMainView->link(static_cast<long>(msg->p4), String(url));
      // The address buffer in p3 belongs to this message and is freed even when there is no main
      // view; link was given a String made from it.
      delete[] url;
      return 1;
    }
    case kCmdStop:
      stop();
      return 1;
    case kCmdBack:
      back(msg);
      return 1;
    case kCmdForward:
      forward(msg);
      return 1;
    case kCmdHide:
      showPanel(false);
      return 1;
    default:
      return 1;
  }
}

// Does not load by itself: it stops the toolbar manager, takes a new transaction id and sends the
// address on to this same window as kCmdInputURL. The buffer goes along in p3, so onCommand frees
// it and this method must not.
int _BrowserWin::onLink(tagMessage* msg) {
  char* url = reinterpret_cast<char*>(msg->p1);
  if (!url) {
    puts("no url ");
    return 1;
  }
  puts("get BROWSER_LINK_NOTIFY");
  _BrwsrTlbrMgr* mgr = m_pTlbrMgr.load();
  // A p2 of -1 leaves the recording flag as it stands, so the sender can load a page without
  // switching recording on.
  if (msg->p2 != -1 && mgr) {
    mgr->m_fAddToHistory = true;
    puts("add  To History");
  }
  if (mgr) mgr->tlbrStop();
  const long id = newXctID();
  printf("QTW get BROWSER_LINK_NOTIFY message %s \n", shownHead(url).c_str());
  _BrowserApp::sendNotifyMessage(reinterpret_cast<void*>(m_hView), BROWSER_COMMAND_NOTIFY, -1, kCmdInputURL,
                                 msg->p1, id);
  if (msg->p3 == 1 && !m_fVisible.load()) {
    showPanel(true);
    WMPPlugin_RewindRegister();
  }
  // Comes after the panel is shown, because setFocus does nothing while the browser is hidden.
  if (msg->p4 == 1) setFocus();
  return 1;
}

void _BrowserWin::pageFocusedView(tagMessage* msg) {
  if (!m_fVisible.load() || _BrowserApp::m_fHtmlViewBackground.load()) return;
  // The key was sent to the focused window; a window that is no view (a
  // widget) leaves it to the view that last took the focus.
  auto* view = dynamic_cast<_HtmlView*>(browserObjectOf(msg->view));
  if (!view) view = dynamic_cast<_HtmlView*>(browserObjectOf(m_hFocusView));
  if (!view) return;
  // The message is const to nobody else's benefit here: the copy is addressed to the view found,
  // which may differ from the window that got the key, and the original stays unchanged.
  tagMessage key = *msg;
  key.view = view->m_hView;
  deliverToObject(view, &key);
}

// The order matters: the panel is hidden and the loads are stopped while the bars and the main
// view still exist, then the toolbar thread is ended, and only then are they deleted. The pointers
// are set to null because the destructor deletes them too. Clearing m_fRunning comes last.
void _BrowserWin::onExit() {
  showPanel(false);
  newXctID();
  _BrwsrTlbrMgr* mgr = m_pTlbrMgr.load();
  if (mgr) mgr->tlbrStop();
  // The loader may already have ended with its application: only a live
  // one is stopped.
  zelNetWorkLoader_StopJobProcessor();
  stop();
  stopToolbarThread();
  delete m_pStatusLine;
  m_pStatusLine = nullptr;
  delete m_pProgressBar;
  m_pProgressBar = nullptr;
  delete m_pMainView;
  m_pMainView = nullptr;
  clearCookie();
  m_lsFrame.removeAll();
  m_posCurFrame = nullptr;
  m_lResult = 0;
  m_fRunning = 0;
}

int _BrowserWin::msgProc(tagMessage* msg) {
  switch (msg->id) {
    case zelMSG_KEY:
      return onKey(msg);
    case zelMSG_KEYCTRL:
      // With zelMSG_KEYCTRL, F2 stops the load; as a plain key it runs the configured command
      // instead.
      if (msg->p1 == kFunctionKey && msg->p2 == kScanF2) {
        puts("get SCAN_F2...call STOP");
        postToolbar(kCmdStop);
        return 1;
      }
      if (msg->p1 == kFunctionKey && isPageKey(msg->p2)) {
        pageFocusedView(msg);
        return 1;
      }
      return 0;
    case zelMSG_SETFOCUS:
      printf("_BrowserWin::msgProc :: VIEW_GOTFOCUS \n");
      if (!m_fVisible.load()) return 1;
      if (m_hFocusView) {
        // The window does not keep the focus itself but passes it to the view that last had it, or
        // lets setFocus choose one.
        zelView_SetFocus(m_hFocusView);
        printf("call  zelView_SetFocus 0x%lx\n", static_cast<unsigned long>(m_hFocusView));
      } else {
        setFocus();
        printf("m_hFocusView is zero, call this->setFocus() 0x%lx \n", static_cast<unsigned long>(m_hView));
      }
      return 1;
    case zelMSG_ACTIVATE:
      return 1;
    case zelMSG_THREADEND:
      onCommand(msg);
      return 0;
    case BROWSER_PROGRESS_NOTIFY:
      // The sender's buffer ends here and must come from malloc; nothing of it is displayed.
      free(reinterpret_cast<void*>(msg->p1));
      return 1;
    case BROWSER_STATUS_NOTIFY:
      showWaitingStatus();
      return 1;
    case BROWSER_COMMAND_NOTIFY:
      return onCommand(msg);
    case BROWSER_MOVE_NOTIFY:
      if (validArea(msg->p1, msg->p2, msg->p3, msg->p4) && areaDiffers(msg->p1, msg->p2, msg->p3, msg->p4))
        m_fxnBr_NewPosSize(msg->p1, msg->p2, msg->p3, msg->p4);
      return 1;
    case BROWSER_HIDE_NOTIFY:
    case BROWSER_CLOSE_NOTIFY:
      // A p3 of -1 turns the hide or close request into one that changes nothing.
      if (msg->p3 != -1 && m_fVisible.load()) showPanel(false);
      return 1;
    case BROWSER_SHOW_NOTIFY:
      if (validArea(msg->p1, msg->p2, msg->p3, msg->p4) && areaDiffers(msg->p1, msg->p2, msg->p3, msg->p4))
        m_fxnBr_NewPosSize(msg->p1, msg->p2, msg->p3, msg->p4);
      // An area sent along is applied first, so the panel appears at its new place. The left page
      // is loaded again only when the browser was hidden and an address was kept.
      if (!m_fVisible.load()) {
        showPanel(true);
        WMPPlugin_RewindRegister();
        restoreLeftPage();
      }
      return 1;
    case BROWSER_LINK_NOTIFY:
      return onLink(msg);
    case BROWSER_FOCUS_NOTIFY:
      setFocus();
      return 1;
    case BROWSER_INVOKE_NOTIFY:
      g_nBrowserINVOKE_NOTIFY_AP = msg->p1;
      return 1;
    case zelMSG_EXIT:
      onExit();
      return 1;
    default:
      return 0;
  }
}
