// The browser window's commands as its panel's port delivers them: function
// key texts, the full-screen player's suspension, transaction ids and the
// messages of other applications.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "browser/plugins/PlayerPort.h"
#include "browser/tests/support/BrowserWindowKit.h"
#include "browser/toolbar/ProgressBar.h"
#include "browser/window/BrowserMessages.h"
#include "layout/tree/HtmlView.h"
#include "signage/messages/AppMessage.h"
#include "toolkit/widgets/Label.h"

namespace {

char* urlArray(const char* text) {
  char* copy = new char[strlen(text) + 1];
  strcpy(copy, text);
  return copy;
}

class BrowserCommands : public BrowserWindowKit {};

TEST_F(BrowserCommands, FunctionKeyTexts) {
  catchToolbar();
  struct Case {
    const char* text;
    std::vector<long> toolbar;  // sub-commands posted to the toolbar manager
    bool links;
  };
  const Case cases[] = {
      {"   http://127.0.0.1/a.htm", {}, true},
      {"[BROWSER reload]", {}, false},  // no history: nothing to load
      {"[browser sethomepage]", {}, false},
      {"[channel 3]", {}, false},
      {"[browser stop", {}, false},
      {"[browser stop]", {kCmdStop}, false},
      {"[ browser  inputurl ]", {kCmdInputURL}, false},
      {"[Browser Backward]", {kCmdBack}, false},
      {"[browser forward]", {kCmdForward}, false},
      {"[browser homepage]", {kCmdHomepage}, false},
      {"[browser nothing]", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    recorder::calls().clear();
    win->m_fxnParseFunType(String(c.text));
    pump();
    EXPECT_EQ(toolbarCommands(), c.toolbar);
    EXPECT_EQ(links().size(), c.links ? 1u : 0u);
  }
  recorder::calls().clear();
  win->m_fxnParseFunType(String("  http://127.0.0.1/b.htm"));
  ASSERT_EQ(links().size(), 1u);
  EXPECT_EQ(links()[0], "link " + std::to_string(win->getXctID()) + " http://127.0.0.1/b.htm");
}

TEST_F(BrowserCommands, ReloadLoadsTheHistorysPage) {
  catchToolbar();
  fakeToolbar->m_pHistory->addHistoryNode("http://127.0.0.1/h.htm", "http://127.0.0.1/h.htm");
  win->m_fxnParseFunType(String("[browser RELOAD]"));
  ASSERT_EQ(links().size(), 1u);
  EXPECT_EQ(links()[0], "link " + std::to_string(win->getXctID()) + " http://127.0.0.1/h.htm");
  EXPECT_FALSE(fakeToolbar->m_fAddToHistory.load());
}

TEST_F(BrowserCommands, OnlyHomepageActsUnderTheFullScreenPlayer) {
  catchToolbar();
  lOverlayStatus = 6;
  for (const char* text : {"[browser inputurl]", "[browser backward]", "[browser forward]", "[browser reload]",
                           "[browser stop]", "[browser close]"}) {
    SCOPED_TRACE(text);
    win->m_fxnParseFunType(String(text));
    pump();
    EXPECT_TRUE(toolbarCommands().empty());
    EXPECT_EQ(win->m_fVisible.load(), 1);
  }
  win->m_fxnParseFunType(String("[browser homepage]"));
  EXPECT_EQ(toolbarCommands(), std::vector<long>{kCmdHomepage});
  lOverlayStatus = 1;
  win->m_fxnParseFunType(String("[browser close]"));
  pump();
  EXPECT_EQ(win->m_fVisible.load(), 0);
}

TEST_F(BrowserCommands, PluginCommandHidesPausesAndHandsOverTheFocusedLink) {
  startApp();
  recorder::focusURL() = "http://127.0.0.1/focused.htm";
  win->m_fxnParseFunType(String("[plugin_vrq @ %A_URL app]"));
  EXPECT_EQ(win->m_fVisible.load(), 0);
  EXPECT_EQ(recorder::calls(), std::vector<std::string>{"pause"});
  ASSERT_TRUE(windowkit::waitFor([] {
    std::lock_guard<std::mutex> hold(windowkit::appLock());
    return !windowkit::appMessages().empty();
  }));
  std::lock_guard<std::mutex> hold(windowkit::appLock());
  EXPECT_EQ(windowkit::appMessages(), std::vector<std::string>{"20005 http://127.0.0.1/focused.htm 0 0 0"});
}

TEST_F(BrowserCommands, PluginCommandWithoutANameOnlyHides) {
  recorder::focusURL() = "http://127.0.0.1/focused.htm";
  win->m_fxnParseFunType(String("[plugin_vrq @ %A_URL]"));
  EXPECT_EQ(win->m_fVisible.load(), 0);
  EXPECT_EQ(recorder::calls(), std::vector<std::string>{"pause"});
  // A name without an end is ignored too, and the copy it took is freed.
  win->showPanel(true);
  win->m_fxnParseFunType(String("[plugin_vrq %A_URL app"));
  EXPECT_EQ(win->m_fVisible.load(), 1);
}

TEST_F(BrowserCommands, TransactionIdsWrapToOne) {
  win->m_lXctID = 65534;
  EXPECT_EQ(win->newXctID(), 65535);
  EXPECT_EQ(win->newXctID(), 1);
  EXPECT_EQ(getXctID(), 1);
}

TEST_F(BrowserCommands, AreaMessages) {
  recorder::calls().clear();
  post(BROWSER_MOVE_NOTIFY, 0, 0, 1279, 719);  // the current area
  EXPECT_TRUE(recorder::calls().empty());
  post(BROWSER_HIDE_NOTIFY, 0, 0, -1, 0);
  EXPECT_EQ(win->m_fVisible.load(), 1);
  post(BROWSER_HIDE_NOTIFY, 0, 0, 0, 0);
  EXPECT_EQ(win->m_fVisible.load(), 0);
  post(BROWSER_SHOW_NOTIFY, 0, 0, 1279, 719);  // the current area: only shown
  EXPECT_EQ(win->m_fVisible.load(), 1);
  EXPECT_EQ(recorder::calls(), std::vector<std::string>{"rewind"});
  post(BROWSER_MOVE_NOTIFY, 10, 20, 649, 499);
  EXPECT_EQ(recorder::calls().back(), "resize 0 0 639 463");
  post(BROWSER_MOVE_NOTIFY, -1, 20, 649, 499);  // not an area
  EXPECT_EQ(recorder::calls().back(), "resize 0 0 639 463");
}

TEST_F(BrowserCommands, LinkAndInvokeThenF1HandsBack) {
  startApp();
  ASSERT_TRUE(windowkit::waitFor([] { return zelShell_WaitApHandle("app") != 0; }));
  const long before = win->getXctID();
  post(BROWSER_LINK_NOTIFY, reinterpret_cast<intptr_t>(urlArray("http://127.0.0.1/a.htm")), -1, 1, 1);
  post(BROWSER_INVOKE_NOTIFY, windowkit::appView().load(), 0, 0, 0);
  ASSERT_EQ(links().size(), 1u);
  EXPECT_EQ(links()[0], "link " + std::to_string(before + 1) + " http://127.0.0.1/a.htm");
  post(BROWSER_LINK_NOTIFY, 0, 0, 0, 0);  // no URL: nothing
  EXPECT_EQ(links().size(), 1u);
  post(zelMSG_KEY, 6, 59, 0, 0);  // F1
  EXPECT_EQ(win->m_fVisible.load(), 0);
  ASSERT_TRUE(windowkit::waitFor([] {
    std::lock_guard<std::mutex> hold(windowkit::appLock());
    return !windowkit::appMessages().empty();
  }));
  std::lock_guard<std::mutex> hold(windowkit::appLock());
  EXPECT_EQ(windowkit::appMessages(), std::vector<std::string>{"20005 0 0 0 0"});
}

TEST_F(BrowserCommands, F1LetsThePageGoAndAShowBringsItBack) {
  startApp();
  post(BROWSER_LINK_NOTIFY, reinterpret_cast<intptr_t>(urlArray("http://127.0.0.1/a.htm")), -1, 1, 1);
  post(BROWSER_INVOKE_NOTIFY, windowkit::appView().load(), 0, 0, 0);
  recorder::calls().clear();
  post(zelMSG_KEY, 6, 59, 0, 0);  // F1
  EXPECT_EQ(recorder::calls(), (std::vector<std::string>{"pause", "stopGO", "dropPage"}));
  // Shown again with no page asked for: the page left, loaded anew.
  post(BROWSER_SHOW_NOTIFY, 0, 0, 1279, 719);
  ASSERT_EQ(links().size(), 1u);
  EXPECT_EQ(links()[0], "link " + std::to_string(win->getXctID()) + " http://127.0.0.1/a.htm");
  // Once: hidden and shown again, the page is still there.
  post(BROWSER_HIDE_NOTIFY, 0, 0, 0, 0);
  post(BROWSER_SHOW_NOTIFY, 0, 0, 1279, 719);
  EXPECT_EQ(links().size(), 1u);
  // A page asked for after F1 is what shows; the page left does not come
  // back over it.
  post(zelMSG_KEY, 6, 59, 0, 0);
  post(BROWSER_LINK_NOTIFY, reinterpret_cast<intptr_t>(urlArray("http://127.0.0.1/b.htm")), -1, 0, 0);
  post(BROWSER_SHOW_NOTIFY, 0, 0, 1279, 719);
  ASSERT_EQ(links().size(), 2u);
  EXPECT_EQ(links()[1], "link " + std::to_string(win->getXctID()) + " http://127.0.0.1/b.htm");
}

TEST_F(BrowserCommands, F1WithoutAnInvokerDoesNothing) {
  post(zelMSG_KEY, 6, 59, 0, 0);
  EXPECT_EQ(win->m_fVisible.load(), 1);
}

TEST_F(BrowserCommands, DispatchRoutesKeysAndFreesLoadsOfGoneWindows) {
  // A digit goes to the media plug-in, not to the page.
  pump();
  recorder::viewMessages().clear();
  post(zelMSG_KEY, '5', 0, 0, 0);
  EXPECT_EQ(recorder::calls(), std::vector<std::string>{"play 1005 53"});
  EXPECT_TRUE(recorder::viewMessages().empty());
  // A load result for a window without object is freed (the leak check
  // sees it otherwise); so are URL arrays.
  const zelHVIEW gone = zelView_Create(0, 0, 0, 9, 9, win->m_hPort);
  char* text = static_cast<char*>(malloc(8));
  _BrowserApp::sendNotifyMessage(reinterpret_cast<void*>(gone), BROWSER_LOCATION_NOTIFY,
                                 reinterpret_cast<intptr_t>(text), 0, 0, 0);
  _BrowserApp::sendNotifyMessage(reinterpret_cast<void*>(gone), BROWSER_LINK_NOTIFY,
                                 reinterpret_cast<intptr_t>(urlArray("http://x/")), 0, 0, 0);
  _BrowserApp::sendNotifyMessage(reinterpret_cast<void*>(gone), BROWSER_COMMAND_NOTIFY, -1, kCmdLoadURL,
                                 reinterpret_cast<intptr_t>(urlArray("http://y/")), 1);
  pump();
  zelView_Destroy(gone);
  EXPECT_TRUE(links().empty()) << ::testing::PrintToString(recorder::calls());
}

}  // namespace

namespace {

TEST_F(BrowserCommands, StrayThreadHandlesAreIgnored) {
  // Not a thread this browser started: released never, waited for never.
  post(BROWSER_COMMAND_NOTIFY, 0x1234, 0, 0, 0);
  post(zelMSG_THREADEND, 0x5678, 0, 0, 0);
  EXPECT_EQ(win->m_fVisible.load(), 1);
}

std::string statusText(_BrowserWin* win) {
  WinSysLock lock;
  auto* label = dynamic_cast<Label*>(reinterpret_cast<Pane*>(win->m_pStatusLine->m_hView));
  return label ? label->text() : "(none)";
}

TEST_F(BrowserCommands, MessagesToApplicationsAndTheStatusLine) {
  EXPECT_EQ(_BrowserApp::sendAppMessage("nobody", BROWSER_RETURN_NOTIFY, 0, 0, 0, 0), 0);
  _BrowserApp::showByteMessage(1024, "http://127.0.0.1/a.htm");
  EXPECT_EQ(statusText(win), "recieved 1024 bytes http://127.0.0.1/a.htm");
  _BrowserApp::showMessage(nullptr, "x");
  EXPECT_EQ(statusText(win), "recieved 1024 bytes http://127.0.0.1/a.htm");
}

// A loader thread's texts wait for the window's thread, which shows the
// last of them once; a text the window's thread sets itself is newer than
// any still waiting.
TEST_F(BrowserCommands, StatusTextsFromOtherThreadsWaitForTheWindowsThread) {
  _BrowserApp::setStatus("page");
  std::thread([] {
    _BrowserApp::showMessage("try to connect ", "http://127.0.0.1/p.jpg");
    _BrowserApp::showByteMessage(300, "http://127.0.0.1/p.jpg");
  }).join();
  EXPECT_EQ(statusText(win), "page");
  pump();
  EXPECT_EQ(statusText(win), "recieved 300 bytes http://127.0.0.1/p.jpg");

  std::thread([] { _BrowserApp::showMessage("get ", "http://127.0.0.1/q.jpg"); }).join();
  _BrowserApp::setStatus("");
  pump();
  EXPECT_EQ(statusText(win), "");

  // The waiting text's message went with the pump above: a later text posts
  // again.
  std::thread([] { _BrowserApp::showMessage("get ", "http://127.0.0.1/r.jpg"); }).join();
  pump();
  EXPECT_EQ(statusText(win), "get http://127.0.0.1/r.jpg");
}

// A full-screen video covers the browser while its panel stays in place:
// nothing in it may reach the screen meanwhile (a pane draws only inside its
// visible area), not when a load ends and sets a status text either. Back,
// the page, the status line with the latest text and the progress bar are
// drawn again and the page has the focus; the invoking application's show
// message brings them back too.
TEST_F(BrowserCommands, NothingOfTheBrowserReachesTheScreenUnderAFullScreenVideo) {
  const std::vector<zelHVIEW> panes{win->m_pMainView->m_hView, win->m_pStatusLine->m_hView,
                                    win->m_pProgressBar->m_hView};
  auto drawable = [&panes] {
    WinSysLock lock;
    std::vector<bool> out;
    for (zelHVIEW h : panes) {
      auto* p = reinterpret_cast<Pane*>(h);
      out.push_back(p->IsVisibleWithParent() && !p->visibleRegion()->empty());
    }
    return out;
  };
  const std::vector<bool> all(3, true), none(3, false);
  ASSERT_EQ(drawable(), all);
  zelView_SetFocus(win->m_pMainView->m_hView);
  for (bool byShowMessage : {false, true}) {
    SCOPED_TRACE(byShowMessage ? "show message" : "video ended");
    playerPort().showBrowser(false);
    EXPECT_EQ(win->m_fVisible.load(), 0);
    EXPECT_EQ(drawable(), none);
    std::thread([] { _BrowserApp::setStatus("Homepage data is receive ok!"); }).join();
    pump();
    EXPECT_EQ(drawable(), none);
    if (byShowMessage)
      post(BROWSER_SHOW_NOTIFY, 0, 0, 1279, 719);
    else
      playerPort().showBrowser(true);
    EXPECT_EQ(win->m_fVisible.load(), 1);
    EXPECT_EQ(drawable(), all);
    EXPECT_EQ(statusText(win), "Homepage data is receive ok!");
    WinSysLock lock;
    EXPECT_EQ(WinSys::theWinSys()->Focus(), reinterpret_cast<Pane*>(win->m_pMainView->m_hView));
  }
}

}  // namespace
