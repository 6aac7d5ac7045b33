// A browser window in the window system (core only, 1280 x 720) for the
// window's and the boxes' tests: the window's panel port pumped by hand,
// the toolbar manager's messages caught on a port of the test's own, and an
// application "app" that records what the browser posts it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "browser/entry/BrowserApp.h"
#include "browser/tests/support/BrowserRecorder.h"
#include "browser/tests/support/ConfigReset.h"
#include "browser/tests/support/Poll.h"
#include "browser/toolbar/ToolbarManager.h"
#include "browser/window/BrowserWin.h"
#include "layout/tree/BrowserConfig.h"
#include "layout/tree/BrowserServices.h"
#include "signage/messages/AppMessage.h"
#include "toolkit/tests/support/CoreWinSys.h"
#include "toolkit/winsys/ViewApi.h"

namespace windowkit {

// Messages the application "app" received, as "id p1text p2 p3 p4".
inline std::vector<std::string>& appMessages() {
  static std::vector<std::string> list;
  return list;
}
inline std::mutex& appLock() {
  static std::mutex lock;
  return lock;
}
inline std::atomic<zelHVIEW>& appView() {
  static std::atomic<zelHVIEW> view{0};
  return view;
}

inline void recordingApp() {
  const zelHPORT port = zelMsgPort_Create();
  const zelHVIEW view = zelView_Create(0, 0, 0, 9, 9, port);
  zelShell_RegApp(view, "app");
  appView() = view;
  tagMessage msg;
  for (;;) {
    zelMsgPort_Get(port, &msg);
    if (msg.id == zelMSG_EXIT) break;
    if (msg.id != BROWSER_RETURN_NOTIFY) continue;
    char* url = reinterpret_cast<char*>(msg.p1);
    std::lock_guard<std::mutex> hold(appLock());
    appMessages().push_back(std::to_string(msg.id) + " " + (url ? url : "0") + " " + std::to_string(msg.p2) + " " +
                            std::to_string(msg.p3) + " " + std::to_string(msg.p4));
    delete[] url;
  }
  zelView_Destroy(view);
  zelMsgPort_Destroy(port);
}

template <class F>
bool waitFor(F condition) {
  return polltest::eventually(condition, std::chrono::seconds(10));
}

}  // namespace windowkit

class BrowserWindowKit : public CoreWinSys {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(CoreWinSys::SetUp());
    _VeltroConfig::nScreenWidth = 1280;
    _VeltroConfig::nScreenHeight = 720;
    Start();
    WinSys::s_fRunning = 1;
    resetBrowserConfig();
    _BrowserConfig::m_nBrowserPosX2 = 1279;
    _BrowserConfig::m_nBrowserPosY2 = 719;
    recorder::calls().clear();
    recorder::viewMessages().clear();
    recorder::focusURL().clear();
    recorder::pageURL().clear();
    windowkit::appMessages().clear();
    lOverlayStatus = 1;
    g_nBrowserINVOKE_NOTIFY_AP = 0;
    win = new _BrowserWin(0, 0, 1279, 719);
    _BrowserApp::m_pBrowserWin = win;
  }
  void TearDown() override {
    if (realToolbar) win->m_pTlbrMgr = realToolbar;
    fakeToolbar.reset();
    tagMessage exit{win->m_hView, zelMSG_EXIT, 0, 0, 0, 0, 0};
    win->m_fxnBrDispatchMsg(exit);
    delete win;
    _BrowserApp::m_pBrowserWin = nullptr;
    drain();
    zelShell_Exit();
    shell_->ExitApps();
    windowkit::appView() = 0;
    resetBrowserConfig();
    lOverlayStatus = 1;
    CoreWinSys::TearDown();
  }

  // Dispatches what waits on the panel's port, as the browser's loop does.
  void pump() {
    tagMessage msg;
    while (zelMsgPort_Peek(win->m_hPort, &msg, 1)) win->m_fxnBrDispatchMsg(msg);
  }
  void drain() {
    tagMessage msg;
    while (fakeToolbar && zelMsgPort_Peek(fakeToolbar->m_hPort, &msg, 1)) {
    }
  }
  // Puts a manager of the test's own in the toolbar manager's place, whose
  // messages toolbarCommands() reads.
  void catchToolbar() {
    realToolbar = win->m_pTlbrMgr.load();
    fakeToolbar = std::make_unique<_BrwsrTlbrMgr>(win);
    fakeToolbar->create(win->m_hView, 140, 600, 253, 719, 0);
    win->m_pTlbrMgr = fakeToolbar.get();
  }
  // The sub-commands posted to the toolbar manager since the last call.
  std::vector<long> toolbarCommands() {
    std::vector<long> out;
    tagMessage msg;
    while (zelMsgPort_Peek(fakeToolbar->m_hPort, &msg, 1))
      if (msg.id == BROWSER_COMMAND_NOTIFY) out.push_back(static_cast<long>(msg.p2));
    return out;
  }
  void post(long id, intptr_t a, intptr_t b, intptr_t c, intptr_t d) {
    _BrowserApp::sendNotifyMessage(reinterpret_cast<void*>(win->m_hView), id, a, b, c, d);
    pump();
  }
  // Starts the recording application and waits until it is registered and
  // its view recorded (it registers first), so messages by name reach it.
  void startApp() {
    zelShell_ManualStartWithName(windowkit::recordingApp, 0, 0, 0, 0, "app");
    ASSERT_TRUE(windowkit::waitFor([] { return zelShell_WaitApHandle("app") != 0 && windowkit::appView().load() != 0; }));
  }
  std::vector<std::string> links() {
    std::vector<std::string> out;
    for (const std::string& c : recorder::calls())
      if (c.rfind("link ", 0) == 0) out.push_back(c);
    return out;
  }

  _BrowserWin* win = nullptr;
  _BrwsrTlbrMgr* realToolbar = nullptr;
  std::unique_ptr<_BrwsrTlbrMgr> fakeToolbar;
};
