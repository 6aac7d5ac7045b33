// The page model's calls up into the browser that the window answers.
#include "browser/entry/BrowserApp.h"
#include "browser/script/PagePosts.h"
#include "browser/window/BrowserWin.h"
#include "layout/tree/BrowserServices.h"

intptr_t g_nBrowserINVOKE_NOTIFY_AP = 0;

// Lets the page model post without knowing _BrowserApp; a null handle is ignored there.
void sendNotifyMessage(void* handle, long id, long p1, long p2, long p3, long p4) {
  _BrowserApp::sendNotifyMessage(handle, id, p1, p2, p3, p4);
}

void postPageNotice(void* handle, long id, long p1) { pageposts::postNotice(handle, id, p1); }

// Answers 0 without a window, as after QTW has deleted it, so callers need no test of their own.
long getXctID() {
  _BrowserWin* win = _BrowserApp::m_pBrowserWin;
  return win ? win->getXctID() : 0;
}

intptr_t browserWinView() {
  _BrowserWin* win = _BrowserApp::m_pBrowserWin;
  return win ? win->m_hView : 0;
}

// Does nothing without a window; any value but 0 shows the panel.
void browserWinSetShown(int shown) {
  if (_BrowserApp::m_pBrowserWin) _BrowserApp::m_pBrowserWin->showPanel(shown != 0);
}

intptr_t browserToolbarPanel() { return hbwsr_toolbarmgr.load(); }

bool browserViewsInBackground() { return _BrowserApp::m_fHtmlViewBackground.load(); }

