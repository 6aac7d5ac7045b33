// The window system: "[screen]" reading, metrics, focus moves, input
// handlers, automatic repaint and the main loop's passes.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <thread>

#include "toolkit/core/Message.h"
#include "toolkit/winsys/SysMsgQueue.h"
#include "toolkit/winsys/Timer.h"
#include "toolkit/winsys/WinSysApi.h"
#include "toolkit/tests/support/CoreWinSys.h"

namespace {

// One row of the table: the text written as the configuration file, and the five values that must
// stand in the globals after VeltroWztCfgInit has read it.
struct ScreenCase {
  const char* name;
  const char* config;
  int width;
  int height;
  int visible;
  int keyEnabled;
  uint32_t key;
};

class ScreenSection : public CoreWinSys, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(ScreenSection, ReadsTheValues) {
  const ScreenCase& c = GetParam();
  WriteConfig(c.config);
  VeltroWztCfgInit();
  EXPECT_EQ(_VeltroConfig::nScreenWidth, c.width);
  EXPECT_EQ(_VeltroConfig::nScreenHeight, c.height);
  EXPECT_EQ(_VeltroConfig::nVisible, c.visible);
  EXPECT_EQ(g_nZelEnableColorKey, c.keyEnabled);
  EXPECT_EQ(g_nZelColorKey, c.key);
}

const std::string kLong(85, 'x');

// Rows that leave a value out expect its default: 800 by 600, visible 1, and a disabled key of
// 0xFFFFFFFF. The first pair of hex digits lands in the lowest byte, so "0a0b0c" becomes
// 0x000C0B0A. A pair that is not hex counts as FF, which makes "GG0000" read like "FF0000". A key
// that is too short or unquoted still enables the colour key, but leaves its value at 0xFFFFFFFF.
INSTANTIATE_TEST_SUITE_P(
    WinSys, ScreenSection,
    ::testing::Values(
        ScreenCase{"NoSection", "width=10\n[other]\nheight=5\n", 800, 600, 1, 0, 0xFFFFFFFF},
        ScreenCase{"Values", "[screen]\nwidth=1280\nheight=720\nvisible=0\n", 1280, 720, 0, 0, 0xFFFFFFFF},
        ScreenCase{"KeyInLowByteOrder", "[screen]\ncolor_key=\"FF0000\"\n", 800, 600, 1, 1, 0x000000FF},
        ScreenCase{"KeyLowerCase", "[screen]\ncolor_key=\"0a0b0c\"\n", 800, 600, 1, 1, 0x000C0B0A},
        ScreenCase{"KeyTooShort", "[screen]\ncolor_key=\"FFFF\"\n", 800, 600, 1, 1, 0xFFFFFFFF},
        ScreenCase{"KeyInvalidPair", "[screen]\ncolor_key=\"GG0000\"\n", 800, 600, 1, 1, 0x000000FF},
        ScreenCase{"KeyWithoutQuote", "[screen]\ncolor_key=FF0000\n", 800, 600, 1, 1, 0xFFFFFFFF},
        ScreenCase{"CommentAndEarlierLinesIgnored", "width=1\n[screen]\n;width=2\nheight=3\n", 800, 3, 1, 0,
                   0xFFFFFFFF},
        ScreenCase{"SectionEndsAtBracket", "[screen]\nwidth=640\n[font]\nheight=9\n", 640, 600, 1, 0, 0xFFFFFFFF},
        ScreenCase{"SecondSectionReadToo", "[screen]\n[x]\n[screen]\nwidth=320\n", 320, 600, 1, 0, 0xFFFFFFFF},
        ScreenCase{"KeyFoundAnywhereInTheLine", "[screen]\n  my width=70\n", 70, 600, 1, 0, 0xFFFFFFFF}),
    [](const auto& info) { return info.param.name; });

TEST_F(CoreWinSys, LongLineIsReadInChunks) {
  // What follows the first 79 characters is a line of its own.
  WriteConfig("[screen]\n" + std::string(79, 'x') + "width=33\n");
  VeltroWztCfgInit();
  EXPECT_EQ(_VeltroConfig::nScreenWidth, 33);
}

class WinSysTest : public CoreWinSys {};

// Metrics 2 and 3 follow the configured size, while 6 and 7 stay at 799 and 599, one less than 800
// and 600, although the section asks for 1280 by 720. An index below zero answers 0.
TEST_F(WinSysTest, MetricsUseTheScreenPaneAndTheBuiltInRaster) {
  WriteConfig("[screen]\nwidth=1280\nheight=720\nvisible=0\n");
  Start();
  EXPECT_EQ(zelWinSys_GetMetrics(2), 1280);
  EXPECT_EQ(zelWinSys_GetMetrics(3), 720);
  EXPECT_EQ(zelWinSys_GetMetrics(6), 799);
  EXPECT_EQ(zelWinSys_GetMetrics(7), 599);
  EXPECT_EQ(zelWinSys_GetMetrics(8), 0);
  EXPECT_EQ(zelWinSys_GetMetrics(-1), 0);
}

TEST_F(WinSysTest, MacTextIsTwelveUpperCaseDigits) {
  // The variable has to be set before Start. It is removed again before GetMac is asked, so the
  // text must have been taken while the window system started.
  setenv("QJNBOX_MAC", "00:1a:2b:3c:4d:5e", 1);
  Start();
  unsetenv("QJNBOX_MAC");
  EXPECT_STREQ(zelWinSys_GetMac(), "001A2B3C4D5E");
}

TEST_F(WinSysTest, FocusMovesTellOldBeforeNew) {
  Start();
  RemoteDepute port;
  View* a = NewView(port, zelRect(0, 0, 9, 9));
  View* b = NewView(port, zelRect(20, 0, 29, 9));
  Event e;
  // Creating the views can leave messages in the port. They are drained here so that the list
  // compared below holds nothing but what the focus calls sent.
  while (port.PeekMessage(e, 1)) {
  }
  EXPECT_EQ(winSys_->GetFocus(a), nullptr);
  EXPECT_EQ(winSys_->GetFocus(a), nullptr);  // already has it: nothing sent
  // GetFocus answers with the pane that lost the focus: null on the first call, null when the pane
  // already has it, and a once b takes over.
  EXPECT_EQ(winSys_->GetFocus(b), a);
  std::vector<std::pair<Pane*, int>> got;
  while (port.PeekMessage(e, 1)) got.emplace_back(e.pane(), e.msg());
  EXPECT_EQ(got, (std::vector<std::pair<Pane*, int>>{
                     {a, zelMSG_SETFOCUS}, {a, zelMSG_KILLFOCUS}, {b, zelMSG_SETFOCUS}}));
  // A pane that does not hold the focus cannot give it away: the call answers null and b keeps it.
  EXPECT_EQ(winSys_->ReleaseFocus(a), nullptr);  // not the focus pane
  EXPECT_EQ(winSys_->Focus(), b);
}

// The least a handler must provide to be registered; it reports no input.
struct FakeHandler : DriverEventHandler {
  int HandleEvent() override { return 0; }
  intptr_t get_handle() const override { return 5; }
};

TEST_F(WinSysTest, AFourthInputHandlerIsRefused) {
  Start();
  FakeHandler h[4];
  // There is room for three handlers. Each accepted one answers 1, and the next is turned away
  // with 0.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(winSys_->RegisterHandler(&h[i]), 1);
  EXPECT_EQ(winSys_->RegisterHandler(&h[3]), 0);
}

TEST_F(WinSysTest, AutoRedrawBackOnRepaintsOnce) {
  Start();
  RemoteDepute port;
  NewView(port, zelRect(0, 0, 9, 9));
  Event e;
  // Drained first, so that the paint count starts from zero.
  while (port.PeekMessage(e, 1)) {
  }
  zelWinSys_SetAutoRedraw(false);
  EXPECT_EQ(port.PaintCount(), 0);
  // Nothing was changed while automatic repaint was off, so the one paint counted next comes from
  // the switch itself.
  zelWinSys_SetAutoRedraw(true);
  EXPECT_EQ(port.PaintCount(), 1);
}

// The main loop with a scripted input handler: keys on some passes, then
// requests, then the exit request.
struct ScriptedHandler : DriverEventHandler {
  int passes = 0;
  int HandleEvent() override {
    ++passes;
    // The exit is requested from inside the loop's own pass, so the test needs no second thread to
    // get out of HandleEvent.
    if (passes == 10) WinSys::theWinSys()->SetExit();
    return passes <= 5;  // a key on the first five passes
  }
  intptr_t get_handle() const override { return 1; }
};

// The counters are atomic because the main loop's thread raises them while the requesting thread
// reads them.
struct CountingDevice : RemoterDevice {
  std::atomic<int> opened{0};
  std::atomic<int> closed{0};
  void Open() override { ++opened; }
  void Close() override { ++closed; }
};

// Records the handler's pass at each timer message.
struct TimerLog : Depute {
  // Must be set before the first timer message, since Deliver reads through it without a check.
  const ScriptedHandler* handler = nullptr;
  std::vector<int> passes;
  void Deliver(const Event& e) override {
    if (e.msg() == zelMSG_TIMER) passes.push_back(handler->passes);
  }
};

TEST_F(WinSysTest, MainLoopFiresTimersOnlyAfterPassesWithoutAKey) {
  Start();
  ScriptedHandler handler;
  TimerLog log;
  log.handler = &handler;
  auto* view = new View(zelRect(0, 0, 9, 9), &log);
  {
    // The pane tree and the timers are changed under the window system's lock. The inner scope
    // gives the lock up before the loop starts.
    WinSysLock lock;
    desktop_->Add(view);
    _Timer::GetTimer(view, 0);  // due on every pass that fires timers
  }
  winSys_->RegisterHandler(&handler);
  // Blocks until the handler's tenth pass asks for the exit.
  EXPECT_EQ(winSys_->HandleEvent(), 0);
  EXPECT_EQ(handler.passes, 10);
  EXPECT_FALSE(WinSys::IsRunning());
  // Not after a key (passes 1 to 5), and not in the pass that ends the loop.
  EXPECT_EQ(log.passes, (std::vector<int>{6, 7, 8, 9}));
}

TEST_F(WinSysTest, MainLoopServesRemoteRequestsFromOtherThreads) {
  Start();
  CountingDevice device;
  winSys_->SetRemoterDevice(&device);
  // The requests need a thread of their own: each waits until the main loop, which runs on the
  // test's thread, has served it. That is why the counters can be checked straight after the
  // calls.
  std::thread requester([&] {
    zelWinSys_CloseRemoterDevice();  // returns once served
    zelWinSys_OpenRemoterDevice();
    EXPECT_EQ(device.closed, 1);
    EXPECT_EQ(device.opened, 1);
    // Without this request HandleEvent would not return, and the join below would never be
    // reached.
    zelWinSys_SetExit();
  });
  winSys_->HandleEvent();
  requester.join();
  EXPECT_EQ(zelWinSys_IsRunning(), 0);
}

// A kind 2 event replaces its predecessor only when that is of kind 2 as well. Here 2 replaces 1,
// but the kind 1 event with 3 stands between 2 and 4, so both of those survive.
TEST(SysMsgQueueTest, MergesSuccessiveKindTwoEventsAndDropsWhenFull) {
  SysMsgQueue q;
  q.Add(SysEvent{2, {1, 0, 0, 0}});
  q.Add(SysEvent{2, {2, 0, 0, 0}});  // replaces the one before
  q.Add(SysEvent{1, {3, 0, 0, 0}});
  q.Add(SysEvent{2, {4, 0, 0, 0}});
  SysEvent e{};
  std::vector<int> got;
  for (int i = 0; i < 3; ++i) {
    q.Get(e);
    got.push_back(e.p[0]);
  }
  EXPECT_EQ(got, (std::vector<int>{2, 3, 4}));

  // The three reads above emptied the queue, so exactly kPlaces of these events fit. The last one
  // added, numbered kPlaces, is dropped, and the last one read is therefore kPlaces - 1.
  for (int i = 0; i < SysMsgQueue::kPlaces + 1; ++i) q.Add(SysEvent{1, {i, 0, 0, 0}});
  for (int i = 0; i < SysMsgQueue::kPlaces; ++i) q.Get(e);
  EXPECT_EQ(e.p[0], SysMsgQueue::kPlaces - 1);
}

}  // namespace
