#include "browser/toolbar/ToolbarManager.h"

#include <cstring>

#include "browser/entry/BrowserApp.h"
#include "browser/window/BrowserMessages.h"
#include "browser/window/BrowserWin.h"
#include "browser/window/HistoryServices.h"
#include "browser/window/XPanel.h"
#include "layout/tree/BrowserConfig.h"
#include "layout/tree/BrowserServices.h"
#include "toolkit/winsys/ViewApi.h"
#include "webbase/net/Loader.h"

_BrwsrTlbrMgr::_BrwsrTlbrMgr(_BrowserWin* window) : m_pWindow(window), m_pHistory(new _HISTORY) {}

_BrwsrTlbrMgr::~_BrwsrTlbrMgr() {
  destroyView();
  delete m_pHistory;
}

int _BrwsrTlbrMgr::create(zelHVIEW parent, long left, long top, long right, long bottom, zelHPORT) {
  const int made = _xView::create(parent, left, top, right, bottom, m_hPort);
  bindBrowserObject(this);
  return made;
}

void _BrwsrTlbrMgr::run() {
  tagMessage msg{};
  while (m_fRunning.load()) {
    zelMsgPort_Get(m_hPort, &msg);
    if (!m_fRunning.load()) break;
    _xView* object = browserObjectOf(msg.view);
    if (object == this) msgProc(&msg);
  }
}

int _BrwsrTlbrMgr::msgProc(tagMessage* msg) {
  if (msg->id != BROWSER_COMMAND_NOTIFY || msg->p1 != -1 || !m_pWindow) return 0;
  const zelHVIEW panel = m_pWindow->m_hView;
  switch (msg->p2) {
    case kCmdStop:
      tlbrStop();
      _BrowserApp::sendNotifyMessage(reinterpret_cast<void*>(panel), BROWSER_COMMAND_NOTIFY, -1, kCmdStop, 0, 0);
      return 1;
    case kCmdBack:
    case kCmdForward:
      _BrowserApp::sendNotifyMessage(reinterpret_cast<void*>(panel), BROWSER_COMMAND_NOTIFY, -1, msg->p2, 0,
                                     m_pWindow->newXctID());
      return 1;
    case kCmdHomepage: {
      const size_t n = strlen(_BrowserConfig::m_szHomeURLStr);
      char* url = new char[n + 1];
      memcpy(url, _BrowserConfig::m_szHomeURLStr, n + 1);
      m_fAddToHistory = true;
      tlbrStop();
      _BrowserApp::sendNotifyMessage(reinterpret_cast<void*>(panel), BROWSER_COMMAND_NOTIFY, -1, kCmdLoadURL,
                                     reinterpret_cast<intptr_t>(url), m_pWindow->newXctID());
      return 1;
    }
    default:
      return 0;
  }
}

void _BrwsrTlbrMgr::tlbrStop() {
  if (_BrowserApp::m_pLoader) _BrowserApp::m_pLoader->stop();
  _BrowserApp::setStatus("");
}

long _BrwsrTlbrMgr::connected(char* url, char* text, char* currentURL, char* title) {
  (void)url, (void)text;
  delete[] currentURL;
  delete[] title;
  return 1;
}
