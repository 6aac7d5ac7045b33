// The toolbar manager on the simulated screen: the browser commands it
// carries out or passes on to the browser panel, the toolbar's pen
// handling, its message loop, the address dialog and the file chooser.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "browser/entry/BrowserApp.h"
#include "browser/tests/support/BrowserRecorder.h"
#include "browser/tests/support/Poll.h"
#include "browser/toolbar/ToolBar.h"
#include "browser/toolbar/ToolbarManager.h"
#include "browser/toolbar/URLDlg.h"
#include "browser/window/BrowserMessages.h"
#include "browser/window/BrowserWin.h"
#include "layout/forms/FileUpload.h"
#include "layout/tests/support/SimScreen.h"
#include "layout/tree/BrowserServices.h"
#include "toolkit/widgets/WidgetApi.h"
#include "toolkit/winsys/ViewApi.h"

namespace {

using namespace std::chrono_literals;
using polltest::eventually;

struct Posted {
  long p1, p2;
  intptr_t p3;
  long p4;
};

class ToolbarManager : public SimScreen {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SimScreen::SetUp());
    panelPort = zelMsgPort_Create();
    panel = zelView_Create(reinterpret_cast<zelHVIEW>(static_cast<Pane*>(view)), 0, 0, 799, 599, panelPort);
    ASSERT_NE(panel, 0);
    hbwsr_bwserPanel = panel;
    mgr = std::make_unique<_BrwsrTlbrMgr>(nullptr);
    mgr->m_hParent = panel;
    ASSERT_EQ(mgr->create(panel, 140, 486, 253, 599, 0), 1);
    drain(panelPort);
    drain(mgr->m_hPort);
  }
  void TearDown() override {
    mgr.reset();
    hbwsr_bwserPanel = 0;
    zelView_Destroy(panel);
    drain(panelPort);
    zelMsgPort_Destroy(panelPort);
    SimScreen::TearDown();
  }
  static void drain(zelHPORT port) {
    tagMessage m{};
    while (zelMsgPort_Peek(port, &m, 1)) {
    }
  }
  // The messages of one id that reached a port, in order.
  static std::vector<tagMessage> taken(zelHPORT port, int id) {
    std::vector<tagMessage> out;
    tagMessage m{};
    while (zelMsgPort_Peek(port, &m, 1))
      if (m.id == id) out.push_back(m);
    return out;
  }
  std::vector<tagMessage> commands() { return taken(panelPort, BROWSER_COMMAND_NOTIFY); }
  static tagMessage command(zelHVIEW to, long p1, long p2) {
    return tagMessage{to, BROWSER_COMMAND_NOTIFY, p1, p2, 0, 0, 0};
  }

  zelHPORT panelPort = 0;
  zelHVIEW panel = 0;
  std::unique_ptr<_BrwsrTlbrMgr> mgr;
};

TEST_F(ToolbarManager, CommandsCarriedOutOrPassedOn) {
  struct Row {
    long p1, sub;
    int handled;
    bool passed;  // 10010 (p1, sub) reaches the panel
  };
  const Row rows[] = {
      {5, 1, 0, false},      // not a toolbar command
      {-1, 0, 0, false},     {-1, 7, 0, false},  // the cycling button's command
      {-1, 12, 0, false},    {-1, 99, 0, false}, {-1, 101, 0, false},
      {-1, 100, 1, false},   // stops loading without telling the window
      {-1, 1, 1, true},      {-1, 8, 1, true},   {-1, 9, 1, true},
      {-1, 10, 1, true},     {-1, 11, 1, true},
      {-1, 3, 1, false},     // back on the first entry: nothing to go to
      {-1, 5, 1, false},     // forward at the newest entry
  };
  for (const Row& r : rows) {
    mgr->m_fAddToHistory = true;
    tagMessage m = command(mgr->m_hView, r.p1, r.sub);
    EXPECT_EQ(mgr->msgProc(&m), r.handled) << r.p1 << " " << r.sub;
    const auto got = commands();
    ASSERT_EQ(got.size(), r.passed ? 1u : 0u) << r.sub;
    if (r.passed) {
      EXPECT_EQ(got[0].p1, r.p1);
      EXPECT_EQ(got[0].p2, r.sub);
      EXPECT_EQ(got[0].p3, 0);
    }
    EXPECT_TRUE(mgr->m_fAddToHistory.load()) << r.sub;  // only loads change it
  }
}

// A step that reaches an entry stops, clears the record flag and sends the
// entry's address with the step's sub-command.
TEST_F(ToolbarManager, HistoryStepsLoadTheEntry) {
  // Two frame states of one page: back and forward both reach it.
  mgr->m_pHistory->addHistoryNode("http://h/", "http://h/");
  mgr->m_pHistory->addHistoryNode("http://h/f.htm", "http://h/");
  for (long sub : {3L, 5L}) {
    mgr->m_fAddToHistory = true;
    tagMessage m = command(mgr->m_hView, -1, sub);
    EXPECT_EQ(mgr->msgProc(&m), 1);
    const auto got = commands();
    ASSERT_EQ(got.size(), 1u) << sub;
    EXPECT_EQ(got[0].p2, sub);
    EXPECT_STREQ(reinterpret_cast<const char*>(got[0].p3), "http://h/");
    EXPECT_FALSE(mgr->m_fAddToHistory.load());
  }
}

TEST_F(ToolbarManager, HomePageAndHide) {
  strcpy(_BrowserConfig::m_szHomeURLStr, "file:///setup/menu.htm");
  mgr->m_fAddToHistory = false;
  tagMessage home = command(mgr->m_hView, -1, 4);
  EXPECT_EQ(mgr->msgProc(&home), 1);
  auto got = commands();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].p2, kCmdInputURL);
  ASSERT_NE(got[0].p3, 0);
  EXPECT_STREQ(reinterpret_cast<char*>(got[0].p3), "file:///setup/menu.htm");
  delete[] reinterpret_cast<char*>(got[0].p3);
  EXPECT_TRUE(mgr->m_fAddToHistory.load());

  tagMessage hide = command(mgr->m_hView, -1, 6);
  EXPECT_EQ(mgr->msgProc(&hide), 1);
  got = commands();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].p2, 6);
  EXPECT_EQ(zelView_GetValue(panel, 2) & 1, 0);  // hidden
}

TEST_F(ToolbarManager, ProgressTickIsTakenAndItsTextFreed) {
  tagMessage tick{mgr->m_hView, BROWSER_PROGRESS_NOTIFY, reinterpret_cast<intptr_t>(strdup("tick")), 0, 0, 0, 0};
  EXPECT_EQ(mgr->msgProc(&tick), 1);  // the leak check sees the text freed
}

TEST_F(ToolbarManager, ConnectedRecordsOrDropsTheTexts) {
  auto text = [](const char* s) {
    char* c = new char[strlen(s) + 1];
    strcpy(c, s);
    return c;
  };
  EXPECT_EQ(mgr->connected(nullptr, text("buf"), text("top"), text("title")), 0);
  mgr->m_fAddToHistory = false;
  EXPECT_EQ(mgr->connected(text("u"), text("buf"), text("top"), text("title")), 1);
  EXPECT_EQ(mgr->m_szCurURL, nullptr);
  mgr->m_fAddToHistory = true;
  EXPECT_EQ(mgr->connected(text("u"), nullptr, text("http://a/"), nullptr), 0);
  EXPECT_STREQ(mgr->m_szCurURL, "http://a/");
  EXPECT_EQ(mgr->connected(text("u"), nullptr, text("http://b/"), text("B")), 1);
  EXPECT_STREQ(mgr->m_szCurURL, "http://b/");
  EXPECT_STREQ(mgr->m_szTitle, "B");
  EXPECT_EQ(mgr->m_pHistory->size(), 1);
  EXPECT_STREQ(mgr->m_pHistory->getParentURL().data(), "http://b/");
}

TEST_F(ToolbarManager, ToolbarPenCommands) {
  _BToolBar& bar = *mgr->m_pToolBar;
  auto pen = [&](int id, long x, long y) {
    tagMessage m{bar.m_hView, id, x, y, 0, 0, 0};
    EXPECT_EQ(bar.msgProc(&m), 0);
    EXPECT_EQ(bar.msgProcDefault(&m), 1);
  };
  // Button 3 is (3, 41)-(34, 72); button 5 (79, 41)-(110, 72).
  pen(zelMSG_PENDOWN, 10, 50);
  pen(zelMSG_PENUP, 90, 50);
  EXPECT_TRUE(taken(mgr->m_hPort, BROWSER_COMMAND_NOTIFY).empty());
  EXPECT_EQ(bar.m_nCapture, 0);
  pen(zelMSG_PENDOWN, 34, 72);  // edges count
  pen(zelMSG_PENUP, 3, 41);
  auto got = taken(mgr->m_hPort, BROWSER_COMMAND_NOTIFY);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].p1, -1);
  EXPECT_EQ(got[0].p2, 3);
  EXPECT_EQ(got[0].view, mgr->m_hView);
  // A pen up with nothing pressed, and the empty ninth cell: nothing.
  pen(zelMSG_PENUP, 10, 50);
  pen(zelMSG_PENDOWN, 90, 90);
  pen(zelMSG_PENUP, 90, 90);
  EXPECT_TRUE(taken(mgr->m_hPort, BROWSER_COMMAND_NOTIFY).empty());
  // Four presses bring the cycling button round, each sending 7.
  for (int i = 1; i <= 4; ++i) {
    pen(zelMSG_PENDOWN, 50, 90);
    EXPECT_EQ(mgr->getCycleState(), i % 4);
  }
  got = taken(mgr->m_hPort, BROWSER_COMMAND_NOTIFY);
  ASSERT_EQ(got.size(), 4u);
  for (const auto& m : got) EXPECT_EQ(m.p2, 7);
  tagMessage key{bar.m_hView, zelMSG_KEY, 13, 0, 0, 0, 0};
  EXPECT_EQ(bar.msgProcDefault(&key), 0);
}

// The loop passes remote pen downs and function keys to the panel, drops
// remote pen ups, dispatches the rest to the window's object, and frees
// what comes for a window without object.
TEST_F(ToolbarManager, LoopRoutesMessages) {
  std::thread loop([&] { mgr->open(); });
  const zelHVIEW toolbar = mgr->m_pToolBar->m_hView;
  auto send = [](tagMessage m) { zelMsgPort_Send(&m); };
  send({toolbar, zelMSG_PENDOWN, 10, 50, 2, 0, 0});
  send({toolbar, zelMSG_PENUP, 10, 50, 2, 0, 0});
  send({mgr->m_hView, zelMSG_KEY, 6, 59, 0, 0, 0});
  send({mgr->m_hView, BROWSER_COMMAND_NOTIFY, -1, 9, 0, 0, 0});
  std::vector<tagMessage> seen;
  ASSERT_TRUE(eventually([&] {
    tagMessage m{};
    while (zelMsgPort_Peek(panelPort, &m, 1))
      if (m.id == zelMSG_PENDOWN || m.id == zelMSG_KEY || m.id == BROWSER_COMMAND_NOTIFY) seen.push_back(m);
    return seen.size() >= 3;
  }));
  EXPECT_EQ(seen[0].id, zelMSG_PENDOWN);
  EXPECT_EQ(seen[0].p3, 2);
  EXPECT_EQ(seen[1].id, zelMSG_KEY);
  EXPECT_EQ(seen[1].p2, 59);
  EXPECT_EQ(seen[2].id, BROWSER_COMMAND_NOTIFY);
  EXPECT_EQ(seen[2].p2, 9);
  // The remote's pen never reached the toolbar.
  EXPECT_EQ(mgr->m_pToolBar->m_nPressed, -1);
  mgr->m_fRunning = 0;
  _BrowserApp::sendNotifyMessage(reinterpret_cast<void*>(mgr->m_hView), BROWSER_COMMAND_NOTIFY, 0, 0, 0, 0);
  loop.join();
}

// The browser may end before the toolbar thread reaches its loop: the loop
// then ends on the wake-up message instead of waiting for good.
TEST_F(ToolbarManager, EndBeforeTheLoopStarts) {
  mgr->m_fRunning = 0;
  _BrowserApp::sendNotifyMessage(reinterpret_cast<void*>(mgr->m_hView), BROWSER_COMMAND_NOTIFY, 0, 0, 0, 0);
  std::atomic<bool> ended{false};
  std::thread loop([&] {
    mgr->open();
    ended = true;
  });
  const bool done = eventually([&] { return ended.load(); }, 5s);
  EXPECT_TRUE(done);
  if (!done) {
    mgr->m_fRunning = 0;
    _BrowserApp::sendNotifyMessage(reinterpret_cast<void*>(mgr->m_hView), BROWSER_COMMAND_NOTIFY, 0, 0, 0, 0);
  }
  loop.join();
}

class URLDialog : public ToolbarManager {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ToolbarManager::SetUp());
    _BrowserConfig::m_lUrldlgX = 150;
    _BrowserConfig::m_lUrldlgY = 180;
    _BrowserConfig::m_lUrldlgW = 420;
    _BrowserConfig::m_lUrldlgH = 100;
    _BrowserConfig::m_lUrldlgFont_W = 8;
    _BrowserConfig::m_lUrldlgFont_H = 16;
  }
  static tagMessage key(const _URLDlg& d, int id, long p1) { return tagMessage{d.m_hView, id, p1, 0, 0, 0, 0}; }
};

TEST_F(URLDialog, ButtonsCentredInTheHalvesBelowTheField) {
  _URLDlg dlg(reinterpret_cast<void*>(panel), "http://x/");
  const long w = zelFont_GetTextWidth(nullptr, "W", 1, 8, 16, 0);
  ASSERT_GT(w, 0);
  EXPECT_EQ(dlg.m_lWidth, 420);
  EXPECT_EQ(dlg.m_ok.m_lWidth, 6 * w + 1);
  EXPECT_EQ(dlg.m_cancel.m_lWidth, 6 * w + 1);
  EXPECT_EQ(dlg.m_ok.m_lLeft, (210 - 6 * w) / 2);
  EXPECT_EQ(dlg.m_cancel.m_lLeft, 210 + (210 - 6 * w) / 2);
  EXPECT_EQ(dlg.m_ok.m_lTop, dlg.m_cancel.m_lTop);
  EXPECT_GT(dlg.m_ok.m_lTop, dlg.m_text.m_lTop + dlg.m_text.m_lHeight - 1);
  char text[64] = {};
  zelWidget_GetText(dlg.m_text.m_hView, text, sizeof text);
  EXPECT_STREQ(text, "http://x/");
}

TEST_F(URLDialog, KeysCycleTheFocus) {
  _URLDlg dlg(reinterpret_cast<void*>(panel), nullptr);
  struct Step {
    int id;
    long p1;
    int focus;
  };
  const Step steps[] = {
      {zelMSG_SETFOCUS, 0, 1}, {zelMSG_KEY, 9, 2},      {zelMSG_KEY, 3, 3},  {zelMSG_KEY, 2, 1},
      {zelMSG_KEYSHIFT, 9, 3}, {zelMSG_KEY, 4, 2},      {zelMSG_KEY, 1, 1},  {zelMSG_KEY, 1, 3},
      {zelMSG_KEY, 'a', 3},    {zelMSG_CREATE, 0, 1},
  };
  for (const Step& s : steps) {
    tagMessage m = key(dlg, s.id, s.p1);
    EXPECT_EQ(dlg.msgProc(&m), 0) << s.id << " " << s.p1;
    EXPECT_EQ(_URLDlg::s_nFocus, s.focus) << s.id << " " << s.p1;
  }
  EXPECT_EQ(dlg.m_fRunning.load(), 1);
}

TEST_F(URLDialog, EndingsAndTheirResults) {
  struct Row {
    int id;
    long p1;
    int focus;  // where the focus is when it comes
    long result;
    uint8_t running;
  };
  const Row rows[] = {
      {zelMSG_TEXTENTER, 1, 1, 1, 0},  // Enter in the field, even empty
      {zelMSG_KEY, 27, 1, 0, 0},       {zelMSG_KEY, 27, 2, 0, 0}, {zelMSG_KEY, 27, 3, 0, 0},
      {zelMSG_CLICKED, 3, 2, 1, 0},    {zelMSG_CLICKED, 4, 3, 0, 0},
      {zelMSG_CLICKED, 1, 1, 7, 1},    // another id: consumed, nothing else
  };
  for (const Row& r : rows) {
    _URLDlg dlg(reinterpret_cast<void*>(panel), nullptr);
    _URLDlg::s_nFocus = r.focus;
    dlg.m_lResult = 7;
    dlg.m_fRunning = 1;
    tagMessage m = key(dlg, r.id, r.p1);
    EXPECT_EQ(dlg.msgProc(&m), 1) << r.id << " " << r.p1;
    EXPECT_EQ(dlg.m_lResult, r.result) << r.id << " " << r.p1;
    EXPECT_EQ(dlg.m_fRunning.load(), r.running) << r.id << " " << r.p1;
  }
}

// The manager runs the dialog on its thread and loads only an accepted,
// non-empty address; a reopened dialog starts on the text field.
TEST_F(URLDialog, ManagerLoadsOnlyAnAcceptedAddress) {
  mgr->m_pURLDlg = new _URLDlg(reinterpret_cast<void*>(panel), nullptr);
  _URLDlg& dlg = *mgr->m_pURLDlg;
  struct Row {
    const char* typed;
    tagMessage ending;
    const char* loaded;  // null: nothing sent
  };
  const Row rows[] = {
      {"http://a/", {dlg.m_hView, zelMSG_TEXTENTER, 1, 0, 0, 0, 0}, "http://a/"},
      {"http://b/", {dlg.m_hView, zelMSG_CLICKED, 4, 0, 0, 0, 0}, nullptr},
      {"http://c/", {dlg.m_hView, zelMSG_KEY, 27, 0, 0, 0, 0}, nullptr},
      {"", {dlg.m_hView, zelMSG_CLICKED, 3, 0, 0, 0, 0}, nullptr},
      {"http://d/", {dlg.m_hView, zelMSG_CLICKED, 3, 0, 0, 0, 0}, "http://d/"},
  };
  for (const Row& r : rows) {
    _URLDlg::s_nFocus = 3;
    zelWidget_SetText(dlg.m_text.m_hView, r.typed);
    drain(dlg.m_hPort);
    tagMessage end = r.ending;
    tagMessage cmd = command(mgr->m_hView, -1, 2);
    dlg.m_fRunning = 0;
    ::testing::internal::CaptureStdout();
    std::thread toolbarThread([&] { EXPECT_EQ(mgr->msgProc(&cmd), 1); });
    // The user answers once the dialog is up.
    EXPECT_TRUE(eventually([&] { return dlg.m_fRunning.load() == 1; }));
    zelMsgPort_Send(&end);
    toolbarThread.join();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("_BrwsrTlbrMgr::tlbrUrldlg call zelView_SetFocus 0x"), std::string::npos);
    EXPECT_EQ(_URLDlg::s_nFocus, 1) << r.typed;  // the dialog took the focus on opening
    EXPECT_FALSE(_BrowserApp::m_fHtmlViewBackground.load());
    const auto got = commands();
    if (!r.loaded) {
      EXPECT_TRUE(got.empty()) << r.typed;
      continue;
    }
    ASSERT_EQ(got.size(), 1u) << r.typed;
    EXPECT_EQ(got[0].p2, kCmdInputURL);
    EXPECT_STREQ(reinterpret_cast<char*>(got[0].p3), r.loaded);
    delete[] reinterpret_cast<char*>(got[0].p3);
  }
}

// The browser thread records arriving pages (a new address, title and
// dialog text each time) while the toolbar thread opens and closes the
// address dialog: neither frees or replaces a text the other is using, and
// the last address recorded is the one kept and shown.
TEST_F(URLDialog, PagesArriveWhileTheToolbarRunsTheDialog) {
  auto copy = [](const std::string& s) {
    char* c = new char[s.size() + 1];
    memcpy(c, s.c_str(), s.size() + 1);
    return c;
  };
  constexpr int kDialogs = 60;
  std::atomic<int> opened{0};
  std::atomic<bool> done{false};
  ::testing::internal::CaptureStdout();
  std::thread toolbarThread([&] {
    for (int i = 0; i < kDialogs && mgr->m_fRunning.load(); ++i) {
      tagMessage cmd = command(mgr->m_hView, -1, 2);
      mgr->msgProc(&cmd);
      ++opened;
    }
    done = true;
  });
  std::thread browserThread([&] {
    for (long n = 0; !done.load(); ++n) {
      const std::string page = "http://page/" + std::to_string(n % 7) + ".htm";
      mgr->connected(copy(page), nullptr, copy(page), copy("title " + std::to_string(n)));
    }
  });
  // Every dialog is answered with ESC once it is up.
  const bool finished = eventually(
      [&] {
        mgr->endModalBoxes();
        return done.load();
      },
      120s);
  if (!finished) {
    mgr->m_fRunning = 0;
    mgr->endModalBoxes();
  }
  toolbarThread.join();
  browserThread.join();
  ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(finished);
  EXPECT_EQ(opened.load(), kDialogs);
  ASSERT_NE(mgr->m_szCurURL, nullptr);
  EXPECT_STREQ(mgr->m_szCurURL, mgr->m_pHistory->getParentURL().data());
  ASSERT_NE(mgr->m_pURLDlg, nullptr);
  char shown[256] = {};
  zelWidget_GetText(mgr->m_pURLDlg->m_text.m_hView, shown, sizeof shown);
  EXPECT_STREQ(shown, mgr->m_szCurURL);
  EXPECT_TRUE(commands().empty());  // nothing was accepted
}

class FileChooser : public ToolbarManager {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ToolbarManager::SetUp());
    write("/user/b.png", "png");
    write("/user/a.txt", "text");
    write("/user/sub/c.txt", "deeper");
    ASSERT_EQ(symlink(root_.host("/user/a.txt").c_str(), root_.host("/user/link.txt").c_str()), 0);
    ASSERT_EQ(mkfifo(root_.host("/user/fifo").c_str(), 0600), 0);
    strcpy(_BrowserConfig::m_szUserFolder, "/user");
  }
};

TEST_F(FileChooser, ListsTheUserFoldersRegularFilesByName) {
  EXPECT_EQ(listUploadFiles("/user"), (std::vector<std::string>{"a.txt", "b.png"}));
  EXPECT_TRUE(listUploadFiles("/missing").empty());
  EXPECT_TRUE(listUploadFiles("/user/link.txt").empty());
}

// A view's request runs the chooser on the manager's thread; each way out
// answers the view with 10072, the empty text when nothing was chosen.
TEST_F(FileChooser, EveryEndingAnswersTheView) {
  const zelHPORT viewPort = zelMsgPort_Create();
  const zelHVIEW requester = zelView_Create(panel, 0, 0, 10, 10, viewPort);
  struct Row {
    int id;
    long p1;
    const char* answer;
  };
  const Row rows[] = {
      {zelMSG_KEY, 27, ""},
      {zelMSG_CLICKED, 301, ""},
      {zelMSG_CAPTIONUP, 0, ""},
      {zelMSG_LISTTOGGLE, 101, "b.png"},
  };
  for (const Row& r : rows) {
    mgr->m_fRunning = 1;
    std::thread loop([&] { mgr->open(); });
    _BrowserApp::sendNotifyMessage(reinterpret_cast<void*>(mgr->m_hView), BROWSER_FILESELECT_NOTIFY,
                                   static_cast<long>(requester), 42, 0, 0);
    if (!eventually([] { return fileChooserList() != 0; })) {
      ADD_FAILURE() << "no chooser";
      loop.detach();
      return;
    }
    const zelHVIEW list = fileChooserList();
    EXPECT_EQ(zelView_GetValue(list, 6), 2);  // a.txt and b.png only
    if (r.id == zelMSG_LISTTOGGLE) {
      // Down from the first item and OK: the list notifies the chosen one.
      for (long k : {2L, 13L}) {
        tagMessage press{list, zelMSG_KEY, k, 0, 0, 0, 0};
        zelMsgPort_Send(&press);
      }
    } else {
      // As the list's passed-on keys and the panel's buttons come: to the panel.
      tagMessage end{reinterpret_cast<zelHVIEW>(zelView_GetValue(list, 0)), r.id, r.p1, 0, 0, 0, 0};
      zelMsgPort_Send(&end);
    }
    std::vector<tagMessage> got;
    ASSERT_TRUE(eventually([&] {
      for (const auto& m : taken(viewPort, BROWSER_FILESELECTED_NOTIFY)) got.push_back(m);
      return !got.empty();
    }));
    ASSERT_NE(got[0].p1, 0);
    EXPECT_STREQ(reinterpret_cast<char*>(got[0].p1), r.answer) << r.id;
    EXPECT_EQ(got[0].p2, 42);
    free(reinterpret_cast<void*>(got[0].p1));
    mgr->m_fRunning = 0;
    _BrowserApp::sendNotifyMessage(reinterpret_cast<void*>(mgr->m_hView), BROWSER_COMMAND_NOTIFY, 0, 0, 0, 0);
    loop.join();
    EXPECT_EQ(fileChooserList(), 0);
  }
  zelView_Destroy(requester);
  drain(viewPort);
  zelMsgPort_Destroy(viewPort);
}

// The browser's end closes an open chooser; the view gets no answer.
TEST_F(FileChooser, BrowsersEndClosesIt) {
  const zelHPORT viewPort = zelMsgPort_Create();
  const zelHVIEW requester = zelView_Create(panel, 0, 0, 10, 10, viewPort);
  std::thread loop([&] { mgr->open(); });
  _BrowserApp::sendNotifyMessage(reinterpret_cast<void*>(mgr->m_hView), BROWSER_FILESELECT_NOTIFY,
                                 static_cast<long>(requester), 42, 0, 0);
  const bool open = eventually([] { return fileChooserList() != 0; });
  EXPECT_TRUE(open);
  mgr->m_fRunning = 0;
  mgr->endModalBoxes();
  _BrowserApp::sendNotifyMessage(reinterpret_cast<void*>(mgr->m_hView), BROWSER_COMMAND_NOTIFY, 0, 0, 0, 0);
  loop.join();
  EXPECT_EQ(fileChooserList(), 0);
  EXPECT_TRUE(taken(viewPort, BROWSER_FILESELECTED_NOTIFY).empty());
  zelView_Destroy(requester);
  drain(viewPort);
  zelMsgPort_Destroy(viewPort);
}

}  // namespace
