// The browser application "QTW": builds the configuration, the loader's
// link, the window and the runtimes in order, runs the window's loop until
// the system exits, and tears everything down again.
#include <cstdio>

#include "browser/entry/BrowserApp.h"
#include "browser/entry/ConfigReader.h"
#include "browser/load/DocumentTable.h"
#include "browser/toolbar/ProgressBar.h"
#include "browser/window/BrowserMessages.h"
#include "browser/window/BrowserWin.h"
#include "layout/tree/HtmlView.h"
#include "browser/window/PluginServices.h"
#include "document/page/HTMLPage.h"
#include "layout/font/HTMLFont.h"
#include "layout/setup/SetupBridge.h"
#include "layout/tree/BrowserConfig.h"
#include "signage/startup/PrepareApps.h"
#include "webbase/markup/TagNames.h"
#include "webbase/net/BrowserVersion.h"
#include "webbase/net/Loader.h"
#include "webbase/net/ProxySettings.h"

namespace {

// The bit in m_nUseHomeURL that readBrowserConfigFile sets from the boot setting.
constexpr long kStartEmpty = 2;

void startPage(_BrowserWin* win) {
  const long id = win->newXctID();
  printf("homepage url is %s\n", _BrowserConfig::m_szHomeURLStr);
  if (_BrowserConfig::m_nUseHomeURL & kStartEmpty) {
    // With no main view the handle is null, and the notice is simply not posted.
    void* view = win->m_pMainView ? reinterpret_cast<void*>(win->m_pMainView->m_hView) : nullptr;
    _BrowserApp::sendNotifyMessage(view, BROWSER_EMPTYDOC_NOTIFY, 0, 0, 0, 0);
    return;
  }
  if (win->m_pProgressBar) win->m_pProgressBar->draw();
  win->go(id, _BrowserConfig::m_szHomeURLStr);
}

}  // namespace

void QTW() {
  // The readers make a list only when its pointer is null, so these must be cleared before read().
  _BrowserConfig::m_plsPginPlayer_filetype = nullptr;
  _BrowserConfig::m_plsPginMedia_pro = nullptr;
  _BrowserConfig::m_plsPginMedia_ext = nullptr;
  _BrowserConfig::m_plsPginMedia_key = nullptr;
  // Defaults first, then the files: read() changes flags that init() has set.
  _BrowserConfig::init();
  _BrowserConfig::read();
  br_initMainURL();
  _BrowserVersion::Init_BrowserVersion();
  _BrowserApp::m_fHtmlViewBackground = false;
  _BrowserApp::m_pDocTable = new _DocumentTable;
  _BrowserApp::m_pLoader = zelGetNetWorkLoader();
  // Copied after read(), so that the dialogs get the configured message area.
  _BrowserDlg::m_nHTMLMessageX1 = _BrowserConfig::m_nHTMLMessageX1;
  _BrowserDlg::m_nHTMLMessageY1 = _BrowserConfig::m_nHTMLMessageY1;
  _BrowserDlg::m_nHTMLMessageX2 = _BrowserConfig::m_nHTMLMessageX2;
  _BrowserDlg::m_nHTMLMessageY2 = _BrowserConfig::m_nHTMLMessageY2;
  HTMLFontInitFontSize(_BrowserConfig::m_lFontWidth, _BrowserConfig::m_lFontHeight);
  auto* win = new _BrowserWin(_BrowserConfig::m_nBrowserPosX1, _BrowserConfig::m_nBrowserPosY1,
                              _BrowserConfig::m_nBrowserPosX2, _BrowserConfig::m_nBrowserPosY2);
  // Set before the start page is requested, because the upcalls and form handlers reach the window
  // through this pointer.
  _BrowserApp::m_pBrowserWin = win;
  initPaser();
  brjs_init();
  _ProxyInfor::init();
  _ProxyInfor::load();
  Plugin_Allinit();
  startPage(win);
  win->setFocus();
  // Runs the message loop and returns only when the system exits; what follows is teardown.
  win->browserOpen();

  dropKeptMessages();
  _HTMLPage::removeImgLogo();
  Plugin_AllUninit();
  _ProxyInfor::uninit();
  // Ends the lists and the multicast text made by read(); the plug-ins have been shut down just
  // before.
  freeBrowserConfigLists();
  delete win;
  _BrowserApp::m_pBrowserWin = nullptr;
  // After the window: its pages release their scripts into the engine.
  brjs_uninit();
  // The table was made before the window and goes after it, in reverse order.
  delete _BrowserApp::m_pDocTable;
  _BrowserApp::m_pDocTable = nullptr;
  puts("quit browser");
}
