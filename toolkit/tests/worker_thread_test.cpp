// Worker threads: the end message with the handle, release only after the
// function returned, and status values.
#include <gtest/gtest.h>
#include <semaphore.h>

#include "toolkit/core/Message.h"
#include "toolkit/winsys/WorkerThread.h"
#include "toolkit/tests/support/CoreWinSys.h"

namespace {

// Holds a worker inside its function until a test posts it, so the test decides when the thread
// may end.
sem_t g_go;

// The argument is read only after the wait, so the caller's variable has to live until the thread
// has returned.
int waitThenAnswer(void* arg) {
  sem_wait(&g_go);
  return *static_cast<int*>(arg);
}

class WorkerThreads : public CoreWinSys {
 protected:
  void SetUp() override {
    CoreWinSys::SetUp();
    sem_init(&g_go, 0, 0);
    Start();
    view_ = NewView(port_, zelRect(0, 0, 9, 9));
    Event e;
    while (port_.PeekMessage(e, 1)) {
    }
  }
  void TearDown() override {
    CoreWinSys::TearDown();
    // Destroyed after the base class has torn the window system down, so the semaphore outlasts
    // that work.
    sem_destroy(&g_go);
  }

  RemoteDepute port_;
  View* view_ = nullptr;
};

TEST_F(WorkerThreads, EndMessageCarriesTheHandleAndReleaseFreesIt) {
  int answer = 42;
  zelHTHREAD t = zelThread_Create(reinterpret_cast<zelHVIEW>(view_), waitThenAnswer, 0x4000, &answer);
  ASSERT_NE(t, 0);
  // Running: the handle stays valid and cannot be released.
  while (zelThread_GetStatus(t) != ThreadItem::kRunning) usleep(1000);
  // The worker is still held at the semaphore, so the release is refused and the result reads 0.
  EXPECT_EQ(zelThread_Release(t), 0);
  EXPECT_EQ(zelThread_GetResult(t), 0);

  sem_post(&g_go);
  tagMessage msg{};
  // Waits for the worker's message. By the time it arrives the status is already kReturned and the
  // result can be read.
  zelMsgPort_Get(reinterpret_cast<zelHPORT>(&port_), &msg);
  EXPECT_EQ(msg.id, zelMSG_THREADEND);
  EXPECT_EQ(msg.view, reinterpret_cast<zelHVIEW>(view_));
  EXPECT_EQ(msg.p1, t);
  EXPECT_EQ(zelThread_GetStatus(t), ThreadItem::kReturned);
  EXPECT_EQ(zelThread_GetResult(t), 42);
  EXPECT_EQ(zelThread_Release(t), 1);
}

TEST_F(WorkerThreads, WithoutAViewNothingIsSent) {
  int answer = 1;
  // Posted before the thread exists: the semaphore keeps the count, so the worker passes its wait
  // at once.
  sem_post(&g_go);
  zelHTHREAD t = zelThread_Create(0, waitThenAnswer, 0, &answer);
  while (zelThread_GetStatus(t) != ThreadItem::kReturned) usleep(1000);
  EXPECT_EQ(zelThread_Release(t), 1);
  EXPECT_EQ(port_.OrdinaryCount(), 0);
}

TEST_F(WorkerThreads, EndMessageToADestroyedViewIsDropped) {
  int answer = 1;
  zelHTHREAD t = zelThread_Create(reinterpret_cast<zelHVIEW>(view_), waitThenAnswer, 0, &answer);
  {
    // The view goes while the worker is still held, so the end message is certain to find its
    // target destroyed.
    WinSysLock lock;
    desktop_->DestroyChild(view_);
  }
  sem_post(&g_go);
  while (zelThread_GetStatus(t) != ThreadItem::kReturned) usleep(1000);
  EXPECT_EQ(zelThread_Release(t), 1);  // joined: the send is over
  EXPECT_EQ(port_.OrdinaryCount(), 0);
}

TEST(WorkerThreadHandles, NullHandleReadsAsCreated) {
  EXPECT_EQ(zelThread_GetStatus(0), 0);
  EXPECT_EQ(zelThread_GetResult(0), 0);
}

}  // namespace
