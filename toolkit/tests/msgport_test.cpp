// The message port: paint merging by containment, one waiting timer per pane
// and slot, ordinary messages first, full queues, removals, and several
// producer threads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "toolkit/core/Message.h"
#include "toolkit/draw/SysCursor.h"
#include "toolkit/draw/ViewPort.h"
#include "toolkit/widgets/ListBox.h"
#include "toolkit/widgets/WidgetApi.h"
#include "toolkit/winsys/ViewApi.h"
#include "toolkit/winsys/RemoteDepute.h"
#include "toolkit/tests/support/CoreWinSys.h"

namespace {

Pane* const kPaneA = reinterpret_cast<Pane*>(0x1000);
Pane* const kPaneB = reinterpret_cast<Pane*>(0x2000);

Event ev(int msg, Pane* pane, intptr_t p1 = 0, intptr_t p2 = 0, intptr_t p3 = 0, intptr_t p4 = 0) {
  Event e(msg, p1, p2, p3, p4);
  e.pane() = pane;
  return e;
}

Event paint(Pane* pane, intptr_t l, intptr_t t, intptr_t r, intptr_t b) {
  return ev(zelMSG_PAINT, pane, l, t, r, b);
}

struct Rect {
  intptr_t l, t, r, b;
  Pane* pane = kPaneA;
};

// Takes every queued message (never blocks: takes only what is counted).
std::vector<Event> drain(RemoteDepute& port) {
  std::vector<Event> out;
  Event e;
  while (port.PeekMessage(e, 1)) out.push_back(e);
  return out;
}

struct PaintCase {
  const char* name;
  std::vector<Rect> posted;
  std::vector<Rect> expected;  // in queue order
};

class PaintMerge : public ::testing::TestWithParam<PaintCase> {};

TEST_P(PaintMerge, LeavesTheExpectedRectanglesInOrder) {
  RemoteDepute port;
  for (const Rect& r : GetParam().posted) port.AddMessage(paint(r.pane, r.l, r.t, r.r, r.b));
  std::vector<Event> got = drain(port);
  ASSERT_EQ(got.size(), GetParam().expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    const Rect& want = GetParam().expected[i];
    EXPECT_EQ(got[i].msg(), zelMSG_PAINT);
    EXPECT_EQ(got[i].pane(), want.pane) << i;
    EXPECT_EQ((std::vector<intptr_t>{got[i][0], got[i][1], got[i][2], got[i][3]}),
              (std::vector<intptr_t>{want.l, want.t, want.r, want.b}))
        << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Port, PaintMerge,
    ::testing::Values(
        PaintCase{"SmallThenCovering", {{10, 10, 20, 20}, {0, 0, 100, 100}}, {{0, 0, 100, 100}}},
        PaintCase{"CoveringThenSmall", {{0, 0, 100, 100}, {10, 10, 20, 20}}, {{0, 0, 100, 100}}},
        PaintCase{"EqualReplaces", {{0, 0, 5, 5}, {0, 0, 5, 5}}, {{0, 0, 5, 5}}},
        PaintCase{"OverlapNeitherInside",
                  {{0, 0, 50, 50}, {40, 40, 90, 90}},
                  {{0, 0, 50, 50}, {40, 40, 90, 90}}},
        PaintCase{"OtherPaneNeverMerges",
                  {{0, 0, 100, 100, kPaneA}, {10, 10, 20, 20, kPaneB}},
                  {{0, 0, 100, 100, kPaneA}, {10, 10, 20, 20, kPaneB}}},
        // Only the first covered one is replaced, in its own place.
        PaintCase{"CoveringTwoReplacesOnlyTheFirst",
                  {{0, 0, 10, 10}, {20, 20, 30, 30}, {0, 0, 40, 40}},
                  {{0, 0, 40, 40}, {20, 20, 30, 30}}},
        PaintCase{"NegativeCoordinatesCompareSigned", {{-5, -5, 5, 5}, {-10, -10, 10, 10}}, {{-10, -10, 10, 10}}}),
    [](const auto& info) { return info.param.name; });

TEST(Port, CountsEachMergedPaintOnce) {
  RemoteDepute port;
  port.AddMessage(paint(kPaneA, 10, 10, 20, 20));
  port.AddMessage(paint(kPaneA, 0, 0, 100, 100));
  Event e;
  port.GetMessage(e);
  EXPECT_EQ(e[2], 100);
  // The counter was posted once: nothing else is counted.
  EXPECT_EQ(port.PeekMessage(e, 1), 0);
}

TEST(Port, TakesOrdinaryMessagesBeforePaintAndTimer) {
  RemoteDepute port;
  port.AddMessage(paint(kPaneA, 0, 0, 1, 1));
  port.AddMessage(ev(zelMSG_TIMER, kPaneA, 3));
  port.AddMessage(ev(zelMSG_KEY, kPaneA, 13));
  std::vector<Event> got = drain(port);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].msg(), zelMSG_KEY);
  EXPECT_EQ(got[1].msg(), zelMSG_PAINT);
  EXPECT_EQ(got[2].msg(), zelMSG_TIMER);
}

Event pagePost(intptr_t p1) { return ev(30000, kPaneA, p1); }

// An application that is to end acts on its exit message before the page
// posts ahead of it (each may cost a whole page's layout and paint), but
// after everything else posted ahead of it: a key pressed before POWER (an
// OK on a save) or another application's notice is still acted on.
TEST(Port, TakesAWaitingExitMessageAheadOfPagePostsOnly) {
  constexpr int kKey = zelMSG_KEY, kExit = zelMSG_EXIT, kNotice = 30001, kPage = 30000;
  struct Case {
    const char* name;
    std::vector<int> posted;  // kPage is posted as a page post
    std::vector<int> taken;
  } cases[] = {
      {"page posts", {kPage, kPage, kPage, kExit, kPage}, {kExit, kPage, kPage, kPage, kPage}},
      {"a key before the exit", {kPage, kKey, kPage, kExit, kNotice}, {kPage, kKey, kExit, kPage, kNotice}},
      {"a notice before the exit", {kNotice, kPage, kExit}, {kNotice, kExit, kPage}},
      {"no exit", {kPage, kNotice, kKey, kPage}, {kPage, kNotice, kKey, kPage}},
  };
  for (const Case& c : cases) {
    for (const bool peek : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (peek ? ", peeked" : ", got"));
      RemoteDepute port;
      for (int id : c.posted) {
        if (id == kPage)
          port.AddMerged(pagePost(0), 0, nullptr);
        else
          port.AddMessage(ev(id, kPaneA));
      }
      std::vector<int> taken;
      Event e;
      if (peek) {
        ASSERT_EQ(port.PeekMessage(e, 0), 1);
        const int first = e.msg();
        ASSERT_EQ(port.PeekMessage(e, 1), 1);
        EXPECT_EQ(e.msg(), first);
      } else {
        port.GetMessage(e);
      }
      taken.push_back(e.msg());
      for (const Event& rest : drain(port)) taken.push_back(rest.msg());
      EXPECT_EQ(taken, c.taken);
    }
  }
}

TEST(Port, KeepsOneWaitingTimerPerPaneAndSlot) {
  RemoteDepute port;
  port.AddMessage(ev(zelMSG_TIMER, kPaneA, 1));
  port.AddMessage(ev(zelMSG_TIMER, kPaneA, 1));
  port.AddMessage(ev(zelMSG_TIMER, kPaneA, 2));
  port.AddMessage(ev(zelMSG_TIMER, kPaneB, 1));
  EXPECT_EQ(drain(port).size(), 3u);
  // Once taken, the slot may queue again.
  port.AddMessage(ev(zelMSG_TIMER, kPaneA, 1));
  EXPECT_EQ(drain(port).size(), 1u);
}

TEST(Port, DropsWhatFindsItsQueueFull) {
  RemoteDepute port;
  for (int i = 0; i < 257; ++i) port.AddMessage(ev(zelMSG_KEY, kPaneA, i));
  // 65 paints that do not contain one another.
  for (int i = 0; i < 65; ++i) port.AddMessage(paint(kPaneA, i, 0, i, 0));
  std::vector<Event> got = drain(port);
  ASSERT_EQ(got.size(), 256u + 64u);
  EXPECT_EQ(got[255][0], 255);  // the 257th key was the one lost
  EXPECT_EQ(got.back()[0], 63);
}

// Whatever other threads post, the remote's keys and the exit message
// still find a place.
TEST(Port, KeysAndTheExitMessageOutlastAFloodOfPosts) {
  struct Case {
    const char* name;
    int posts;  // ordinary posts of another kind, first
    int keys;   // then keys
    int exits;  // then exit messages
    size_t keysKept;
  } cases[] = {
      {"a page's flood, then keys and the exit", 1000, 8, 1, 8},
      {"a flood, then more keys than the queue holds", 1000, 40, 1, 15},
      {"keys fill the queue, then the exit takes the newest key's place", 0, 300, 2, 255},
      {"a page posts in a loop, then keys and the exit", -1000, 8, 1, 8},
      {"a page posts in a loop, then keys fill the queue and the exit comes", -1000, 300, 1, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RemoteDepute port;
    for (int i = 0; i < c.posts; ++i) port.AddMessage(ev(30000, kPaneA, i));
    // Page posts (negative counts) take no place of keys.
    for (int i = 0; i < -c.posts; ++i) port.AddMerged(ev(30000, kPaneA, i), 0, nullptr);
    for (int i = 0; i < c.keys; ++i) port.AddMessage(ev(zelMSG_KEY, kPaneA, i));
    for (int i = 0; i < c.exits; ++i) port.AddMessage(ev(zelMSG_EXIT, kPaneA));
    std::vector<intptr_t> keys;
    int exits = 0;
    for (const Event& e : drain(port)) {
      if (e.msg() == zelMSG_KEY) keys.push_back(e[0]);
      if (e.msg() == zelMSG_EXIT) ++exits;
    }
    EXPECT_EQ(exits, 1);
    ASSERT_EQ(keys.size(), c.keysKept);
    // The keys kept are the first ones pressed, in order.
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(keys[i], static_cast<intptr_t>(i));
  }
}

// A page's own posts are never dropped for room: however many other posts
// and page posts wait, each is queued, in order, and the storage they grew
// goes once they are taken. Merged ones keep only `keep` waiting.
TEST(Port, PagePostsFindAPlaceWhateverWaits) {
  RemoteDepute port;
  for (int i = 0; i < RemoteDepute::kOrdinaryPlaces; ++i) port.AddMessage(ev(30001, kPaneA, i));
  ASSERT_EQ(port.OrdinaryCount(), RemoteDepute::kPostPlaces);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    for (int i = 0; i < 3000; ++i) {
      EXPECT_EQ(port.AddMerged(pagePost(i), 0, nullptr), RemoteDepute::kQueued);
      // A notice a loop posts each time: one waits, the newest values in it.
      Event old;
      const RemoteDepute::Merge merged = port.AddMerged(ev(30002, kPaneA, i), 1, &old);
      EXPECT_EQ(merged, i == 0 ? RemoteDepute::kQueued : RemoteDepute::kMerged);
      if (i > 0) EXPECT_EQ(old[0], i - 1);
    }
    // Neither took a place of the other posts or of keys.
    port.AddMessage(ev(30001, kPaneA, -1));
    port.AddMessage(ev(zelMSG_KEY, kPaneA, 7));
    const std::vector<Event> got = drain(port);
    // Other posts: the first round's 240 (the 241st was dropped), the
    // second round's 2.
    const size_t others = round == 0 ? RemoteDepute::kPostPlaces : 2;
    ASSERT_EQ(got.size(), others + 3000 + 1 + 1);
    int page = 0;
    for (const Event& e : got) {
      if (e.msg() == 30000) EXPECT_EQ(e[0], page++);
      if (e.msg() == 30002) EXPECT_EQ(e[0], 2999);
    }
    EXPECT_EQ(page, 3000);
    EXPECT_EQ(got.back().msg(), zelMSG_KEY);
    port.AddMessage(ev(30001, kPaneA, 0));
  }
}

TEST(Port, RemovesMatchingOrdinaryMessagesAndOneTimer) {
  RemoteDepute port;
  port.AddMessage(ev(30000, kPaneA, 1));
  port.AddMessage(ev(30000, kPaneB, 1));
  port.AddMessage(ev(30000, kPaneA, 2));
  port.AddMessage(ev(zelMSG_TIMER, kPaneA, 4));
  port.RemoveMessage(ev(30000, nullptr, 1));  // a null pane matches any pane
  port.RemoveMessage(ev(zelMSG_TIMER, kPaneA, 4));
  EXPECT_EQ(port.OrdinaryCount(), 1);
  EXPECT_EQ(port.PaintCount(), 0);
}

TEST(Port, SeveralProducersKeepTheirOrderAndMergeTheirPaints) {
  constexpr int kProducers = 4;
  constexpr int kEach = 60;  // all fit: nothing is dropped
  RemoteDepute port;
  Pane* panes[kProducers] = {kPaneA, kPaneB, reinterpret_cast<Pane*>(0x3000), reinterpret_cast<Pane*>(0x4000)};
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&, p] {
      for (int i = 0; i < kEach; ++i) {
        port.AddMessage(ev(30000, panes[p], p, i));
        port.AddMessage(paint(panes[p], 0, 0, i, i));  // each covers the one before
        port.AddMessage(ev(zelMSG_TIMER, panes[p], 5));
      }
    });
  }
  for (auto& t : producers) t.join();

  std::vector<Event> got = drain(port);
  ASSERT_EQ(got.size(), size_t(kProducers * kEach + 2 * kProducers));
  int next[kProducers] = {};
  for (int i = 0; i < kProducers * kEach; ++i) {
    ASSERT_EQ(got[i].msg(), 30000);
    int p = static_cast<int>(got[i][0]);
    EXPECT_EQ(got[i][1], next[p]++);
  }
  int paints = 0;
  int timers = 0;
  for (size_t i = kProducers * kEach; i < got.size(); ++i) {
    if (got[i].msg() == zelMSG_PAINT) {
      ++paints;
      EXPECT_EQ(got[i][2], kEach - 1);
    } else {
      EXPECT_EQ(got[i].msg(), zelMSG_TIMER);
      ++timers;
    }
  }
  EXPECT_EQ(paints, kProducers);
  EXPECT_EQ(timers, kProducers);
}

// The flat functions, with the window system running.
class MessagePortFlat : public CoreWinSys {};

TEST_F(MessagePortFlat, GetFillsTheRecordWithTheViewsUserValue) {
  Start();
  RemoteDepute port;
  View* view = NewView(port, zelRect(0, 0, 9, 9));
  view->Value(Pane::kValueUser, 77);
  drain(port);

  tagMessage msg{reinterpret_cast<zelHVIEW>(view), 30000, 1, 2, 3, 4, 0};
  zelMsgPort_Send(&msg);
  tagMessage got{};
  zelMsgPort_Get(reinterpret_cast<zelHPORT>(&port), &got);
  EXPECT_EQ(got.view, msg.view);
  EXPECT_EQ(got.id, 30000);
  EXPECT_EQ((std::vector<intptr_t>{got.p1, got.p2, got.p3, got.p4, got.user}),
            (std::vector<intptr_t>{1, 2, 3, 4, 77}));
}

TEST_F(MessagePortFlat, SendToADestroyedViewDoesNothing) {
  Start();
  RemoteDepute port;
  View* view = NewView(port, zelRect(0, 0, 9, 9));
  zelHVIEW handle = reinterpret_cast<zelHVIEW>(view);
  {
    WinSysLock lock;
    desktop_->DestroyChild(view);
  }
  drain(port);
  tagMessage msg{handle, 30000, 0, 0, 0, 0, 0};
  zelMsgPort_Send(&msg);
  EXPECT_EQ(port.OrdinaryCount(), 0);
}

TEST_F(MessagePortFlat, MergedSendsKeepAFewWaitingAndHandBackWhatTheyReplace) {
  Start();
  RemoteDepute port;
  View* view = NewView(port, zelRect(0, 0, 9, 9));
  const zelHVIEW handle = reinterpret_cast<zelHVIEW>(view);
  drain(port);
  struct Step {
    int id;
    intptr_t p1;
    int result;
    intptr_t handedBack;  // p1 of the message it replaced
  } steps[] = {
      {30000, 1, 1, 0}, {30001, 9, 1, 0},  // another id waits apart
      {30000, 2, 1, 0}, {30000, 3, 2, 2}, {30000, 4, 2, 3},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.p1);
    const tagMessage msg{handle, st.id, st.p1, 0, 0, 0, 0};
    tagMessage old{};
    EXPECT_EQ(zelMsgPort_SendMerged(&msg, 2, &old), st.result);
    EXPECT_EQ(old.p1, st.handedBack);
  }
  std::vector<std::pair<int, intptr_t>> got;
  for (const Event& e : drain(port)) got.emplace_back(e.msg(), e[0]);
  EXPECT_EQ(got, (std::vector<std::pair<int, intptr_t>>{{30000, 1}, {30001, 9}, {30000, 4}}));

  // No place left for other posts: a merged one still finds its place. A
  // dead view: the sender keeps what it sent.
  for (int i = 0; i < RemoteDepute::kOrdinaryPlaces; ++i) port.AddMessage(ev(30002, view, i));
  const tagMessage late{handle, 30003, 1, 0, 0, 0, 0};
  EXPECT_EQ(zelMsgPort_SendMerged(&late, 1, nullptr), 1);
  EXPECT_EQ(port.OrdinaryCount(), RemoteDepute::kPostPlaces + 1);
  {
    WinSysLock lock;
    desktop_->DestroyChild(view);
  }
  EXPECT_EQ(zelMsgPort_SendMerged(&late, 1, nullptr), 0);
}

TEST_F(MessagePortFlat, BroadcastReachesEveryLivePane) {
  Start();
  RemoteDepute portA;
  RemoteDepute portB;
  NewView(portA, zelRect(0, 0, 9, 9));
  NewView(portB, zelRect(0, 0, 9, 9));
  drain(portA);
  drain(portB);
  tagMessage msg{0, 30000, 5, 0, 0, 0, 0};
  zelMsgPort_Send(&msg);
  EXPECT_EQ(portA.OrdinaryCount(), 1);
  EXPECT_EQ(portB.OrdinaryCount(), 1);
}

// A broadcast key reaches a list box, which redraws its rows at once; the
// redraw asks whether the list box is still a live pane. With a second
// thread drawing at the same time, that thread holds the cursor lock while it
// asks the same. Each run happens in a child process that ends itself after a
// bound, so a hang fails the test instead of stopping the test program.
TEST_F(MessagePortFlat, BroadcastKeyReachesAListBoxThatRedrawsOnIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* name;
    bool drawingThread;
  } cases[] = {{"alone", false}, {"beside a thread that draws", true}};
  Start();
  RemoteDepute port;
  View* view = NewView(port, zelRect(0, 0, 399, 299));
  zelHVIEW list = zelWidget_Create(4, reinterpret_cast<zelHVIEW>(view), 10, 10, 200, 100, 0, 0, 7, 8, 16, nullptr);
  ASSERT_NE(list, 0);
  for (const char* row : {"one", "two", "three"}) zelWidget_AddText(list, row);
  drain(port);
  tagMessage down{0, zelMSG_KEY, 2, 0xE050, 0, 0, 0};

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          alarm(20);
          SysCursor cursor;
          std::atomic<bool> done{false};
          std::thread drawer;
          if (c.drawingThread) {
            drawer = std::thread([&] {
              while (!done) {
                ViewPort vp(*view);
                vp.Rectangle(0, 0, 5, 5);
              }
            });
          }
          for (int i = 0; i < 200; ++i) zelMsgPort_Send(&down);
          done = true;
          if (drawer.joinable()) drawer.join();
          _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
  }

  if (HasFailure()) return;
  // Every live pane gets it once: the view's port one message per broadcast,
  // and the list box steps its cursor once (three rows: two steps from none
  // land on the second row, which Enter selects).
  tagMessage enter{0, zelMSG_KEY, 13, 13, 0, 0, 0};
  zelMsgPort_Send(&down);
  zelMsgPort_Send(&down);
  zelMsgPort_Send(&enter);
  std::vector<std::tuple<int, Pane*, intptr_t>> got;
  for (const Event& e : drain(port)) got.emplace_back(e.msg(), e.pane(), e[0]);
  EXPECT_EQ(got, (std::vector<std::tuple<int, Pane*, intptr_t>>{{zelMSG_KEY, view, 2},
                                                                {zelMSG_KEY, view, 2},
                                                                {zelMSG_KEY, view, 13},
                                                                {zelMSG_LISTTOGGLE, view, 7}}));
  EXPECT_EQ(zelView_GetValue(list, ListBox::kValueSingleSel), 1);
}

// A pane that one delivery destroys is not reached later in the same
// broadcast (ASan reports it when it is).
TEST_F(MessagePortFlat, BroadcastSkipsAPaneDestroyedOnTheWay) {
  struct Destroyer : RemoteDepute {
    void Deliver(const Event& e) override {
      if (e.msg() != 30000 || !victim) return;
      desktop->DestroyChild(victim);  // under the broadcast's window-system lock
      victim = nullptr;
    }
    Desktop* desktop = nullptr;
    View* victim = nullptr;
  } first;
  Start();
  RemoteDepute second;
  first.desktop = desktop_.get();
  NewView(first, zelRect(0, 0, 9, 9));
  first.victim = NewView(second, zelRect(0, 0, 9, 9));
  drain(second);
  tagMessage msg{0, 30000, 0, 0, 0, 0, 0};
  zelMsgPort_Send(&msg);
  EXPECT_EQ(first.victim, nullptr);
  EXPECT_EQ(second.OrdinaryCount(), 0);
}

}  // namespace
