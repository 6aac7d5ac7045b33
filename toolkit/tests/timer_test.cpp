// Timer slots: taking and freeing them, firing when due with the phase kept,
// the 32-bit clock's wrap, and a released slot's waiting message.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "toolkit/core/Message.h"
#include "toolkit/winsys/Timer.h"
#include "toolkit/tests/support/CoreWinSys.h"

namespace {

uint32_t g_now = 0;
uint32_t testClock() { return g_now; }

class TimerSlots : public CoreWinSys {
 protected:
  void SetUp() override {
    CoreWinSys::SetUp();
    g_now = 1000;
    _Timer::SetClockForTest(testClock);
    Start();
    view_ = NewView(port_, zelRect(0, 0, 9, 9));
    Drain();
  }
  void TearDown() override {
    CoreWinSys::TearDown();
    _Timer::SetClockForTest(nullptr);
  }

  // Timer slots of the messages taken now.
  std::vector<intptr_t> Drain() {
    std::vector<intptr_t> slots;
    Event e;
    while (port_.PeekMessage(e, 1)) {
      if (e.msg() == zelMSG_TIMER) slots.push_back(e[0]);
    }
    return slots;
  }
  int Get(int ticks) {
    WinSysLock lock;
    return _Timer::GetTimer(view_, ticks);
  }
  int ReleaseSlot(int id) {
    WinSysLock lock;
    return _Timer::ReleaseTimer(view_, id);
  }

  RemoteDepute port_;
  View* view_ = nullptr;
};

TEST_F(TimerSlots, SixteenSlotsAtMost) {
  for (int i = 0; i < 16; ++i) EXPECT_EQ(Get(10), i);
  EXPECT_EQ(Get(10), -1);
  EXPECT_EQ(ReleaseSlot(5), 1);
  EXPECT_EQ(Get(10), 5);
}

TEST_F(TimerSlots, ADeadPaneGetsNoSlot) {
  Pane* gone = reinterpret_cast<Pane*>(0x1000);
  WinSysLock lock;
  EXPECT_EQ(_Timer::GetTimer(gone, 10), -1);
}

TEST_F(TimerSlots, FiresWhenDueAndKeepsThePhase) {
  int id = Get(10);  // 100 ms, due at 1100
  g_now = 1099;
  _Timer::Kick();
  EXPECT_TRUE(Drain().empty());
  // 250 ms late: fires once, next due 50 ms later (missed periods are not made up).
  g_now = 1350;
  _Timer::Kick();
  EXPECT_EQ(Drain(), std::vector<intptr_t>{id});
  EXPECT_EQ(_Timer::s_pItems[id].due, 1400u);
}

TEST_F(TimerSlots, ClockWrapDoesNotFireEarly) {
  g_now = 0xFFFFFFF0u;
  int id = Get(10);  // due 0x54, after the wrap
  g_now = 0xFFFFFFFFu;
  _Timer::Kick();
  EXPECT_TRUE(Drain().empty());
  g_now = 0x54;
  _Timer::Kick();
  EXPECT_EQ(Drain(), std::vector<intptr_t>{id});
}

TEST_F(TimerSlots, PeriodZeroFiresOnEveryKick) {
  int id = Get(0);
  for (int i = 0; i < 3; ++i) {
    _Timer::Kick();
    EXPECT_EQ(Drain(), std::vector<intptr_t>{id});
  }
}

TEST_F(TimerSlots, ReleasedSlotStopsAndItsWaitingMessageGoes) {
  int id = Get(0);
  _Timer::Kick();  // a timer message waits
  tagMessage key{reinterpret_cast<zelHVIEW>(view_), zelMSG_KEY, 13, 0, 0, 0, 0};
  zelMsgPort_Send(&key);
  EXPECT_EQ(ReleaseSlot(id), 1);
  _Timer::Kick();

  zelHPORT port = reinterpret_cast<zelHPORT>(&port_);
  tagMessage got{};
  zelMsgPort_Get(port, &got);
  EXPECT_EQ(got.id, zelMSG_KEY);
  // The count of the removed timer message is still there: an empty record.
  got = tagMessage{1, 1, 1, 1, 1, 1, 1};
  zelMsgPort_Get(port, &got);
  EXPECT_EQ(got.view, 0);
  EXPECT_EQ(got.id, 0);
  EXPECT_EQ(port_.PaintCount() + port_.OrdinaryCount(), 0);
}

TEST_F(TimerSlots, ReleasingEverySlotOfAPaneLeavesWaitingMessages) {
  Get(0);
  Get(0);
  _Timer::Kick();
  EXPECT_EQ(ReleaseSlot(-1), 1);
  EXPECT_EQ(ReleaseSlot(-1), 0);
  EXPECT_EQ(Drain().size(), 2u);
  _Timer::Kick();
  EXPECT_TRUE(Drain().empty());
}

TEST_F(TimerSlots, ADestroyedViewFreesItsSlots) {
  Get(0);
  {
    WinSysLock lock;
    desktop_->DestroyChild(view_);
  }
  for (int i = 0; i < _Timer::Num; ++i) EXPECT_EQ(_Timer::s_pItems[i].pane, nullptr);
}

// An application thread takes and frees a slot (as a media view watches a
// start) while the main loop fires the slots: every look at a slot, a free
// one included, is under the window-system lock (ThreadSanitizer).
TEST_F(TimerSlots, SlotsTakenOnAnotherThreadWhileTheLoopFires) {
  const zelHVIEW view = reinterpret_cast<zelHVIEW>(view_);
  std::atomic<bool> done{false};
  std::thread app([&] {
    for (int i = 0; i < 2000; ++i) {
      const int id = zelView_GetTimer(view, 0);
      if (id >= 0) zelView_ReleaseTimer(view, id);
    }
    done = true;
  });
  while (!done.load()) _Timer::Kick();
  app.join();
  Drain();
  for (int i = 0; i < _Timer::Num; ++i) EXPECT_EQ(_Timer::s_pItems[i].pane, nullptr);
}

}  // namespace
