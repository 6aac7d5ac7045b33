// Page-script timers: their delays in toolkit ticks, functions and texts,
// clearing, a full timer table, and a new page dropping the old timers.
#include <gtest/gtest.h>

#include "browser/tests/support/ScriptPageKit.h"

namespace {

using ScriptTimers = ScriptPageKit;

const char kPage[] = "<html><body><div id=d>a</div></body></html>";

TEST_F(ScriptTimers, DelaysBecomeTicks) {
  // The rows expect a delay to be cut down to a multiple of 10 ms, but never below 10: 25 fires
  // after 20, while 0 and 9 both fire after 10.
  struct Row {
    int delay;
    uint32_t firesAfter;  // ms of the timer clock
  } rows[] = {{0, 10}, {9, 10}, {10, 10}, {25, 20}, {100, 100}};
  for (const Row& r : rows) {
    load(kPage);
    ASSERT_EQ(value("setTimeout(\"location.href='fired'\", " + std::to_string(r.delay) + ") >= 0"), "true");
    // Stopping 1 ms short and then stepping 1 ms pins the exact moment: for a delay of 25, nothing
    // at 19 and the jump at 20.
    EXPECT_TRUE(locations(advance(r.firesAfter - 1)).empty()) << r.delay;
    EXPECT_EQ(locations(advance(1)), std::vector<std::string>{"fired"}) << r.delay;
    // Once only.
    EXPECT_TRUE(locations(advance(r.firesAfter * 3)).empty()) << r.delay;
    EXPECT_TRUE(view->m_jsTimers.empty());
  }
}

TEST_F(ScriptTimers, FunctionsAndTexts) {
  load(kPage);
  // The text is compiled when it fires; the function keeps its closure.
  ASSERT_EQ(run("var late = 'early'; setTimeout('location.href = late', 50);"
                "(function () { var mine = 'closure'; setTimeout(function () { location.href = mine; }, 100); })();"
                "late = 'late';"),
            1);
  EXPECT_EQ(locations(advance(50)), std::vector<std::string>{"late"});
  // Both timers were set at the same moment, so this second 50 ms brings the clock to the
  // function's 100.
  EXPECT_EQ(locations(advance(50)), std::vector<std::string>{"closure"});
}

TEST_F(ScriptTimers, ClearedTimersNeverRun) {
  load(kPage);
  // All three share one delay, so only the clearing can tell them apart: one text and one function
  // are cleared, and the text left between them in time must still run.
  ASSERT_EQ(run("var a = setTimeout(\"location.href='a'\", 20);"
                "var b = setTimeout(function () { location.href = 'b'; }, 20);"
                "var c = setTimeout(\"location.href='c'\", 20);"
                "clearTimeout(a); clearTimeout(b);"),
            1);
  EXPECT_EQ(locations(advance(20)), std::vector<std::string>{"c"});
}

TEST_F(ScriptTimers, NoFreeSlotGivesMinusOneAndKeepsNothing) {
  load(kPage);
  std::vector<int> taken;
  // Takes timers straight from the view until it returns a negative id, so that setTimeout finds
  // none left; the ids are kept to be released below.
  for (int id; (id = zelView_GetTimer(view->m_hView, 1000)) >= 0;) taken.push_back(id);
  ASSERT_FALSE(taken.empty());
  EXPECT_EQ(value("setTimeout(\"location.href='never'\", 10)"), "-1");
  EXPECT_EQ(value("setTimeout(function () { location.href = 'never'; }, 10)"), "-1");
  EXPECT_TRUE(view->m_jsTimers.empty());
  // The slots must be free again before the setTimeout further down can succeed.
  for (int id : taken) zelView_ReleaseTimer(view->m_hView, id);
  EXPECT_TRUE(locations(advance(100)).empty());
  // A slot again: timers work.
  EXPECT_NE(value("setTimeout(\"location.href='now'\", 10)"), "-1");
  EXPECT_EQ(locations(advance(10)), std::vector<std::string>{"now"});
}

TEST_F(ScriptTimers, ANewPageDropsTheOldTimers) {
  load(kPage);
  ASSERT_EQ(run("setTimeout(\"location.href='old'\", 10); setTimeout(function () { location.href = 'old'; }, 10);"),
            1);
  ASSERT_EQ(view->m_jsTimers.size(), 2u);
  load(kPage);
  EXPECT_TRUE(view->m_jsTimers.empty());
  // 100 ms is well past the 10 ms both old timers asked for, so a survivor would show up here as a
  // jump to 'old'.
  EXPECT_TRUE(locations(advance(100)).empty());
}

TEST_F(ScriptTimers, TimerChangesThePage) {
  load(kPage);
  ASSERT_EQ(run("setTimeout(function () { document.d.innerHTML = '<b id=t>timer</b>'; }, 10);"), 1);
  advance(10);
  EXPECT_NE(page()->getTagObjById("t"), nullptr);
}

}  // namespace
