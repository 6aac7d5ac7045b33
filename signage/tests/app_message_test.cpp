// Messages to an application by its registered name: at once to a running
// application's view, after a start for one that has not run, and not at all
// for unknown names and applications that never show a view.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "signage/messages/AppMessage.h"
#include "toolkit/tests/support/CoreWinSys.h"
#include "toolkit/tests/support/LoadWait.h"
#include "toolkit/winsys/ViewApi.h"

namespace {

std::atomic<int> g_starts{0};
std::atomic<int> g_got{0};
std::atomic<intptr_t> g_p1{0};
std::atomic<intptr_t> g_p4{0};

std::atomic<bool> g_sendReturned{false};

// Registers a view, then records SYNC_START_NOTIFY until told to exit.
void registerAndReceive() {
  zelHPORT port = zelMsgPort_Create();
  zelHVIEW view = zelView_Create(0, 0, 0, 9, 9, port);
  zelShell_RegApp(view, nullptr);
  tagMessage m;
  for (;;) {
    zelMsgPort_Get(port, &m);
    if (m.id == SYNC_START_NOTIFY) {
      g_p1 = m.p1;
      g_p4 = m.p4;
      ++g_got;
    }
    if (m.id == zelMSG_EXIT) break;
  }
  zelView_Destroy(view);
  zelMsgPort_Destroy(port);
}

// Registers a view after `delayMs`.
template <int delayMs>
void receiver() {
  ++g_starts;
  usleep(delayMs * 1000);
  registerAndReceive();
}

// Registers a view only once the sender has given up on it.
void lateReceiver() {
  ++g_starts;
  loadwait::eventually([] { return g_sendReturned.load(); }, std::chrono::seconds(30));
  registerAndReceive();
}

// Never makes a view.
void viewless() { ++g_starts; }

class AppMessage : public CoreWinSys {
 protected:
  void SetUp() override {
    CoreWinSys::SetUp();
    g_starts = 0;
    g_got = 0;
    g_p1 = 0;
    g_p4 = 0;
    Start();
    WinSys::s_fRunning = 1;
  }
  void TearDown() override {
    zelShell_Exit();
    shell_->ExitApps();
    CoreWinSys::TearDown();
  }
  static bool waitForMessage() {
    loadwait::eventually([] { return g_got.load() != 0; }, std::chrono::seconds(5));
    return g_got.load() == 1;
  }
};

TEST_F(AppMessage, UnknownNameIsRefusedAtOnce) {
  EXPECT_EQ(sendAppMessage("QTW", SYNC_START_NOTIFY, 0, 0, 0, 0), 0);
  EXPECT_EQ(sendAppMessage(nullptr, SYNC_START_NOTIFY, 0, 0, 0, 0), 0);
}

TEST_F(AppMessage, ANamedApplicationThatHasNotRunIsStartedAndGetsTheMessage) {
  zelShell_ManualStartWithName(receiver<50>, 0, 0, 0, 0, "signage_sync_media_files");
  EXPECT_EQ(g_starts, 0);
  EXPECT_EQ(sendAppMessage("signage_sync_media_files", SYNC_START_NOTIFY, 7, 0, 0, -1), 1);
  ASSERT_TRUE(waitForMessage());
  EXPECT_EQ(g_p1, 7);
  EXPECT_EQ(g_p4, -1);
  // A null view reaches nobody (zelMsgPort_Send would give it to every
  // pane); a second message finds the view at once, without a second start.
  sendNotifyMessage(0, SYNC_START_NOTIFY, 5, 0, 0, 0);
  EXPECT_EQ(sendAppMessage("signage_sync_media_files", SYNC_START_NOTIFY, 11, 0, 0, 0), 1);
  loadwait::eventually([] { return g_p1.load() == 11; }, std::chrono::seconds(5));
  EXPECT_EQ(g_p1, 11);
  EXPECT_EQ(g_got, 2);
  EXPECT_EQ(g_starts, 1);
}

TEST_F(AppMessage, AnApplicationWithoutAViewInTimeGetsNothing) {
  zelShell_ManualStartWithName(viewless, 0, 0, 0, 0, "viewless");
  EXPECT_EQ(sendAppMessage("viewless", SYNC_START_NOTIFY, 0, 0, 0, 0), 0);
  EXPECT_EQ(g_starts, 1);
  // Its entry returned: it is not started again, and still has no view.
  EXPECT_EQ(sendAppMessage("viewless", SYNC_START_NOTIFY, 0, 0, 0, 0), 0);
  EXPECT_EQ(g_starts, 1);

  // One whose view comes only after the polls: the message is not posted.
  g_sendReturned = false;
  zelShell_ManualStartWithName(lateReceiver, 0, 0, 0, 0, "late");
  EXPECT_EQ(sendAppMessage("late", SYNC_START_NOTIFY, 0, 0, 0, 0), 0);
  g_sendReturned = true;
  // Once its view is there, a message posted to it would arrive at once.
  EXPECT_TRUE(loadwait::eventually([] {
    const int id = zelShell_GetApId("late");
    return id >= 0 && zelShell_GetApHandle(id) != 0;
  }, std::chrono::seconds(5)));
  std::this_thread::sleep_for(loadwait::scaled(std::chrono::milliseconds(300)));
  EXPECT_EQ(g_got, 0);
}

}  // namespace
