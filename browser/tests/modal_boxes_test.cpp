// The browser's modal boxes with keys pressed on the focused control, as the
// remote delivers them: results, the box's width for a long text, and the
// messages that arrive while a box is up.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>

#include "browser/script/HostServices.h"
#include "browser/tests/support/BrowserWindowKit.h"
#include "browser/window/BrowserMessages.h"
#include "browser/window/ModalBoxes.h"
#include "layout/tests/support/CellFont.h"
#include "layout/tree/HtmlView.h"
#include "layout/views/XWidget.h"
#include "toolkit/draw/Font.h"
#include "toolkit/core/Event.h"
#include "toolkit/widgets/Button.h"
#include "toolkit/widgets/TextField.h"
#include "toolkit/widgets/WidgetApi.h"
#include "toolkit/winsys/ViewApi.h"
#include "webbase/net/FileJob.h"

namespace {

constexpr long kEsc = 27, kTab = 9, kEnter = 13;

class ModalBoxes : public BrowserWindowKit {
 protected:
  void SetUp() override {
    BrowserWindowKit::SetUp();
    // Added to the registry the window system keeps (its live windows stay
    // known), as the system font.
    if (!FNT_SysFont) {
      FNT_SysFont = new Font;
      ownFonts = true;
    }
    zelGUI_AddFont(makeCellFont(), "cell");
    zelFont_SetSysFont("cell");
    zelWinSys_SetSystemFontSize(8, 16);
    pump();
  }
  void TearDown() override {
    BrowserWindowKit::TearDown();
    if (ownFonts) {
      delete FNT_SysFont;
      FNT_SysFont = nullptr;
    }
  }

  // Waits until a box has the focus on a control of kind T: one of the
  // box's own. A box is marked up before its panel is made and takes the
  // focus, so until then the focus may still be on the page's control (a
  // button too, when a button opened the box), where a key would go.
  template <class T>
  bool boxFocusedOn() {
    return windowkit::waitFor([this] {
      WinSysLock lock;
      Pane* focus = WinSys::theWinSys()->Focus();
      const zelHVIEW page = win->m_pMainView->m_hView;
      return _BrowserApp::m_fHtmlViewBackground.load() && dynamic_cast<T*>(focus) &&
             zelView_GetValue(reinterpret_cast<zelHVIEW>(focus), 0) != page;
    });
  }
  // A key on the focused control; a key that moves the focus (Tab, Enter
  // in the text field) waits until the box has moved it.
  void press(long key) {
    Pane* before = nullptr;
    bool moves = false;
    {
      WinSysLock lock;
      before = WinSys::theWinSys()->Focus();
      ASSERT_TRUE(before);
      // Asked before the key: a key that ends the box takes the control away.
      moves = key == kTab || (key == kEnter && dynamic_cast<TextField*>(before));
      before->Deliver(Event(zelMSG_KEY, key, 0, 0, 0));
    }
    if (moves) {
      EXPECT_TRUE(windowkit::waitFor([before] {
        WinSysLock lock;
        return WinSys::theWinSys()->Focus() != before;
      }));
    }
  }
  // The box's panel on the screen: the focused control's parent.
  zelRect boxRect() {
    WinSysLock lock;
    Pane* focus = WinSys::theWinSys()->Focus();
    auto* panel = reinterpret_cast<Pane*>(zelView_GetValue(reinterpret_cast<zelHVIEW>(focus), 0));
    return panel ? panel->absRect() : zelRect();
  }
  bool ownFonts = false;

  // Waits (bounded) for a box to end; one that stays up is ended with
  // ESC on "OK" so that a failing case does not hang the test.
  template <class T>
  bool closes(std::future<T>& box) {
    if (windowkit::waitFor([&box] { return box.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }))
      return true;
    bool inField = false;
    {
      WinSysLock lock;
      inField = dynamic_cast<TextField*>(WinSys::theWinSys()->Focus()) != nullptr;
    }
    if (inField) press(kTab);
    press(kEsc);
    box.wait();
    return false;
  }

  int messageBox(int kind, const std::vector<long>& keys, const char* text = "Sure?") {
    auto box = std::async(std::launch::async, [=] {
      return brMessageDlg(zelRect(150, 180, 430, 330), "Title", text, kind, nullptr, nullptr);
    });
    EXPECT_TRUE(boxFocusedOn<Button>());
    for (long key : keys) press(key);
    return box.get();
  }
};

TEST_F(ModalBoxes, MessageBoxResults) {
  struct Case {
    int kind;
    std::vector<long> keys;
    int result;
  };
  const Case cases[] = {
      {1, {kEsc}, 0}, {1, {kEnter}, 1}, {1, {kTab, kEnter}, 0}, {1, {kTab, kTab, kEnter}, 1},
      {0, {kEsc}, 1}, {0, {kEnter}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + " keys " + ::testing::PrintToString(c.keys));
    EXPECT_EQ(messageBox(c.kind, c.keys), c.result);
    EXPECT_FALSE(_BrowserApp::m_fHtmlViewBackground.load());
  }
}

TEST_F(ModalBoxes, ALongTextSpansTheBrowserArea) {
  int gw = 0, gh = 0;
  zelWinSys_GetSystemFontSize(&gw, &gh);
  int tw = 0, th = 0;
  const std::string text(2000, 'w');
  brTextExtent(text.c_str(), tw, th, gw, gh);
  ASSERT_GE(tw, 1279 - 4);
  zelRect rect;
  auto box = std::async(std::launch::async, [&] {
    return brMessageDlg(zelRect(150, 180, 430, 330), nullptr, text.c_str(), 0, nullptr, nullptr);
  });
  ASSERT_TRUE(boxFocusedOn<Button>());
  rect = boxRect();
  press(kEsc);
  EXPECT_EQ(box.get(), 1);
  EXPECT_EQ(rect.left(), 0);
  EXPECT_EQ(rect.right(), 1278);
}

TEST_F(ModalBoxes, PromptResults) {
  struct Case {
    const char* value;
    std::vector<long> keys;
    const char* result;  // null: none
  };
  const Case cases[] = {
      {nullptr, {'a', 'b', 'c', kEnter, kEnter}, "abc"},
      {nullptr, {kTab, kEnter}, ""},
      {"xyz", {kTab, kTab, kEnter}, nullptr},
      {"xyz", {kTab, kEsc}, nullptr},  // ESC on "OK"
      {"xyz", {kEsc}, nullptr},        // ESC in the text field
      {nullptr, {'a', kEsc}, nullptr},
      {"xyz", {kTab, kTab, kEsc}, nullptr},  // ESC on "Cancel"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.keys));
    auto box = std::async(std::launch::async, [&] { return brPromptDlg("Title", "Your name?", c.value); });
    ASSERT_TRUE(boxFocusedOn<TextField>());
    for (long key : c.keys) press(key);
    ASSERT_TRUE(closes(box));
    char* got = box.get();
    if (c.result) {
      ASSERT_TRUE(got);
      EXPECT_STREQ(got, c.result);
    } else {
      EXPECT_FALSE(got);
    }
    free(got);
  }
}

TEST_F(ModalBoxes, ALoadResultArrivingDuringABoxReachesItsViewAfterwards) {
  auto* package = new _FilePackage;
  auto box = std::async(std::launch::async, [&] {
    return brMessageDlg(zelRect(150, 180, 430, 330), "Title", "Wait", 0, nullptr, nullptr);
  });
  ASSERT_TRUE(boxFocusedOn<Button>());
  recorder::viewMessages().clear();
  _BrowserApp::sendNotifyMessage(reinterpret_cast<void*>(win->m_pMainView->m_hView), BROWSER_HTMLDOC_NOTIFY,
                                 reinterpret_cast<intptr_t>(package), kLoadRoadFile, 0, win->getXctID());
  press(kEnter);
  EXPECT_EQ(box.get(), 1);
  // Kept by the box, not seen yet; the browser's loop hands it on.
  EXPECT_TRUE(recorder::viewMessages().empty());
  dispatchKeptMessages(win);
  ASSERT_EQ(recorder::viewMessages().size(), 1u);
  EXPECT_EQ(recorder::viewMessages()[0].rfind("10013 ", 0), 0u);
}

TEST_F(ModalBoxes, ScriptBoxesAnswerAndGiveTheFocusBack) {
  win->showPanel(true);
  struct Case {
    const char* kind;
    std::vector<long> keys;
    std::string answer;
  };
  const Case cases[] = {
      {"alert", {kEnter}, ""},          {"confirm", {kEnter}, "true"},
      {"confirm", {kEsc}, "false"},     {"confirm", {kTab, kEnter}, "false"},
      {"prompt", {'o', 'k', kEnter, kEnter}, "ok"}, {"prompt", {kTab, kTab, kEnter}, ""},
      {"prompt", {'o', 'k', kEsc}, ""},  // ESC in the text field
      {"prompt", {'o', 'k', kTab, kEsc}, ""},  // ESC on "OK"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + ::testing::PrintToString(c.keys));
    const std::string kind = c.kind;
    auto box = std::async(std::launch::async, [kind] {
      if (kind == "alert") {
        brjs_alertBox("Look");
        return std::string();
      }
      if (kind == "confirm") return std::string(brjs_confirmBox("Sure?") ? "true" : "false");
      return brjs_promptBox("Name?", "");
    });
    if (kind == "prompt")
      ASSERT_TRUE(boxFocusedOn<TextField>());
    else
      ASSERT_TRUE(boxFocusedOn<Button>());
    for (long key : c.keys) press(key);
    ASSERT_TRUE(closes(box));
    EXPECT_EQ(box.get(), c.answer);
    if (kind != "alert") {
      WinSysLock lock;
      EXPECT_EQ(reinterpret_cast<zelHVIEW>(WinSys::theWinSys()->Focus()), win->m_pMainView->m_hView);
    }
  }
}

// A script box opened from a page's button (the button has the focus) gives
// the focus back to that button, the control the page's focus is on: taken
// to the view, the page's next TAB moved its mark while OK still pressed
// the button that opened the box.
TEST_F(ModalBoxes, AScriptBoxGivesTheFocusBackToThePageControlThatHadIt) {
  win->showPanel(true);
  const zelHVIEW page = win->m_pMainView->m_hView;
  const zelHVIEW button = zelWidget_Create(kWidgetButton, page, 10, 10, 90, 30, 0, 0, 7, 8, 16, nullptr);
  ASSERT_TRUE(button);
  for (const char* kind : {"confirm", "prompt"}) {
    SCOPED_TRACE(kind);
    zelWidget_SetFocus(button);
    const std::string k = kind;
    auto box = std::async(std::launch::async, [k] {
      return k == "confirm" ? std::string(brjs_confirmBox("Sure?") ? "true" : "false") : brjs_promptBox("Name?", "x");
    });
    if (k == "prompt") {
      ASSERT_TRUE(boxFocusedOn<TextField>());
      press(kEnter);
    } else {
      ASSERT_TRUE(boxFocusedOn<Button>());
    }
    press(kEnter);
    ASSERT_TRUE(closes(box));
    EXPECT_EQ(box.get(), k == "confirm" ? "true" : "x");
    WinSysLock lock;
    EXPECT_EQ(reinterpret_cast<zelHVIEW>(WinSys::theWinSys()->Focus()), button);
  }
  zelView_Destroy(button);
}

}  // namespace

// A page script held in a loop of boxes: F1 (on the box's button) and the
// exit message (to the browser window) close the box as cancelled, every
// box opened before the browser's loop runs again closes at once, and the
// loop then acts on the key or the exit as without a box.
TEST_F(ModalBoxes, F1AndTheExitMessageLeaveEveryBoxUntilTheLoopRuns) {
  startApp();
  post(BROWSER_INVOKE_NOTIFY, windowkit::appView().load(), 0, 0, 0);
  win->showPanel(true);
  for (const bool exit : {false, true}) {
    SCOPED_TRACE(exit ? "exit message" : "F1");
    ASSERT_FALSE(brBoxesLeft());
    auto box = std::async(std::launch::async, [] { return brjs_confirmBox("Again?"); });
    ASSERT_TRUE(boxFocusedOn<Button>());
    if (exit) {
      _BrowserApp::sendNotifyMessage(reinterpret_cast<void*>(win->m_hView), zelMSG_EXIT, 0, 0, 0, 0);
    } else {
      WinSysLock lock;
      WinSys::theWinSys()->Focus()->Deliver(Event(zelMSG_KEY, 6, 59, 0, 0));
    }
    ASSERT_TRUE(closes(box));
    EXPECT_FALSE(box.get());
    EXPECT_TRUE(brBoxesLeft());
    EXPECT_EQ(brMessageDlg(zelRect(150, 180, 430, 330), "Title", "Next", 0, nullptr, nullptr), 1);
    EXPECT_EQ(brPromptDlg("Title", "Next", "x"), nullptr);
    if (exit) {
      // The browser's loop ends on it.
      win->m_fRunning = 1;
      EXPECT_EQ(win->browserOpen(), 0);
      EXPECT_EQ(win->m_pMainView, nullptr);
    } else {
      // F1 gives the screen back: the window hides.
      brClearBoxesLeft();
      dispatchKeptMessages(win);
      EXPECT_FALSE(win->m_fVisible.load());
      win->showPanel(true);
    }
  }
}
