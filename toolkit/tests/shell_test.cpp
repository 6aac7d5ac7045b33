// The application shell: registration and ids, start on demand, bringing a
// running application forward, names, pen starts and the shut-down.
#include <gtest/gtest.h>

#include <atomic>

#include "toolkit/core/Message.h"
#include "toolkit/winsys/ViewApi.h"
#include "toolkit/tests/support/CoreWinSys.h"
#include "toolkit/tests/support/LoadWait.h"

namespace {

std::atomic<int> g_started{0};
std::atomic<int> g_activates{0};
std::atomic<int> g_exits{0};
std::atomic<zelHVIEW> g_view{0};
std::atomic<int> g_regId{-1};

// A typical application: port, hidden view, registration, message loop.
void viewApp() {
  ++g_started;
  zelHPORT port = zelMsgPort_Create();
  zelHVIEW view = zelView_Create(0, 0, 0, 99, 99, port);
  g_regId = zelShell_RegApp(view, "viewapp");
  g_view = view;
  tagMessage msg;
  for (;;) {
    zelMsgPort_Get(port, &msg);
    if (msg.id == zelMSG_ACTIVATE) ++g_activates;
    if (msg.id == zelMSG_EXIT) break;
  }
  ++g_exits;
  zelView_Destroy(view);
  zelMsgPort_Destroy(port);
}

void plainApp() { ++g_started; }

// Bounded: 5 s on an idle machine, longer on a busy one.
template <class F>
bool waitFor(F condition) {
  return loadwait::eventually(condition, std::chrono::seconds(5), std::chrono::milliseconds(10));
}

class ShellTest : public CoreWinSys {
 protected:
  void SetUp() override {
    CoreWinSys::SetUp();
    g_started = 0;
    g_activates = 0;
    g_exits = 0;
    g_view = 0;
    g_regId = -1;
    Start();
    WinSys::s_fRunning = 1;
  }
  void ShutDown() {
    zelShell_Exit();
    shell_->ExitApps();
  }
};

TEST_F(ShellTest, NamedApplicationStartsOnceThenComesForward) {
  int id = zelShell_ManualStartWithName(viewApp, 0, 0, 0, 0, "viewapp");
  EXPECT_EQ(zelShell_GetApId("viewapp"), id);
  EXPECT_EQ(g_started, 0);

  zelShell_WakeUpAppbyName("viewapp");
  ASSERT_TRUE(waitFor([] { return g_view.load() != 0; }));
  EXPECT_EQ(g_regId, id);
  EXPECT_EQ(zelShell_GetApHandle(id), g_view.load());
  EXPECT_EQ(zelView_GetValue(g_view, Pane::kValueFlags) & Pane::kVisible, 0);

  zelShell_WakeUpAppbyName("viewapp");
  ASSERT_TRUE(waitFor([] { return g_activates.load() == 1; }));
  EXPECT_EQ(g_started, 1);
  EXPECT_NE(zelView_GetValue(g_view, Pane::kValueFlags) & Pane::kVisible, 0);

  ShutDown();
  EXPECT_EQ(g_exits, 1);
  EXPECT_FALSE(WinSys::IsRunning());
  EXPECT_FALSE(shell_->AbandonedApps());
  // Names go with the shut-down.
  EXPECT_EQ(zelShell_GetApId("viewapp"), -1);
}

TEST_F(ShellTest, IdsCountEveryRegistration) {
  int first = zelShell_ManualStart(plainApp, 0, 0, 0, 0);
  int second = zelShell_ManualStartWithName(plainApp, 0, 0, 0, 0, "b");
  EXPECT_EQ(second, first + 1);
  EXPECT_EQ(zelShell_GetApId("unknown"), -1);
  EXPECT_EQ(zelShell_GetApId(nullptr), -1);
  EXPECT_EQ(zelShell_GetApHandle(first), 0);
  // Only an application's own thread registers.
  EXPECT_EQ(zelShell_RegApp(0, "x"), 0);
}

TEST_F(ShellTest, PenReleaseStartsOnlyInsideARealIconRectangle) {
  zelShell_ManualStart(plainApp, 0, 0, 0, 0);
  int boxed = zelShell_ManualStart(plainApp, 10, 10, 20, 20);
  Event pen(zelMSG_PENUP, 0, 0, 0, 0);
  shell_->Deliver(pen);
  pen[0] = 25;
  pen[1] = 15;
  shell_->Deliver(pen);
  // Time for a start that should not come (a busy machine gets longer).
  std::this_thread::sleep_for(loadwait::scaled(std::chrono::milliseconds(50)));
  EXPECT_EQ(g_started, 0);
  pen[0] = 20;
  shell_->Deliver(pen);
  ASSERT_TRUE(waitFor([] { return g_started.load() == 1; }));
  (void)boxed;
  ShutDown();
}

TEST_F(ShellTest, ExitIsSentOnceAndNothingStartsAfterIt) {
  zelShell_AutoStart(viewApp, 0, 0, 0, 0);
  ASSERT_TRUE(waitFor([] { return g_view.load() != 0; }));
  int late = zelShell_ManualStartWithName(plainApp, 0, 0, 0, 0, "late");
  zelShell_Exit();
  zelShell_Exit();
  zelShell_WakeUpApp(late);
  EXPECT_NE(zelShell_AutoStart(plainApp, 0, 0, 0, 0), 0);
  shell_->ExitApps();
  EXPECT_EQ(g_exits, 1);
  EXPECT_EQ(g_started, 1);
}

TEST_F(ShellTest, ReturnedApplicationIsNotStartedAgain) {
  int id = zelShell_ManualStart(plainApp, 0, 0, 0, 0);
  zelShell_WakeUpApp(id);
  ASSERT_TRUE(waitFor([] { return g_started.load() == 1; }));
  ASSERT_TRUE(waitFor([&] { return shell_->RunningCount() == 0; }));
  zelShell_WakeUpApp(id);
  // Time for a start that should not come (a busy machine gets longer).
  std::this_thread::sleep_for(loadwait::scaled(std::chrono::milliseconds(50)));
  EXPECT_EQ(g_started, 1);
  ShutDown();
}

}  // namespace
