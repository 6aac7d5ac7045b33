// The deadline's bookkeeping: a paused run never expires, a run started
// while another waits has its own budget, and its stop is its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "browser/script/ScriptContext.h"
#include "browser/script/ScriptEngine.h"
#include "browser/script/ScriptWatchdog.h"
#include "toolkit/tests/support/LoadWait.h"

namespace {

class ScriptDeadline : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(brjs_init(), 0); }
  void TearDown() override { brjs_uninit(); }
};

bool pollExpired(ScriptWatchdog& dog) {
  return loadwait::eventually([&dog] { return dog.expired(); }, std::chrono::seconds(10),
                              std::chrono::milliseconds(10));
}

TEST_F(ScriptDeadline, PausedAndNestedRuns) {
  const auto budget = std::chrono::milliseconds(100);
  ScriptWatchdog dog(scriptContext(), budget);
  dog.beginRun();
  dog.pause();
  // Waiting in a box is no script time, however long.
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < 3 * budget) usleep(10 * 1000);
  EXPECT_FALSE(dog.expired());
  // A run inside the box's loop gets a budget of its own and is stopped
  // alone.
  dog.beginRun();
  EXPECT_TRUE(pollExpired(dog));
  EXPECT_TRUE(dog.endRun());
  dog.resume();
  EXPECT_FALSE(dog.endRun());
  // Outside any run nothing expires.
  EXPECT_FALSE(dog.expired());
}

// The memory samples come every 50 ms of a run going on, not at each
// run's start or end: a burst of short runs (a link's onclick pressed over
// and over) is sampled no more often than the time it lasts allows, and a
// long run is sampled.
TEST_F(ScriptDeadline, SamplesComeEvery50MsOfRunsNotEveryRun) {
  using Clock = std::chrono::steady_clock;
  std::atomic<int> samples{0};
  ScriptWatchdog dog(scriptContext(), std::chrono::seconds(10), [&] { ++samples; });
  const auto start = Clock::now();
  for (int i = 0; i < 3000; ++i) {
    dog.beginRun();
    const auto begun = Clock::now();
    while (Clock::now() - begun < std::chrono::microseconds(20)) {
    }
    dog.endRun();
  }
  const auto periods = (Clock::now() - start) / std::chrono::milliseconds(50);
  EXPECT_LE(samples.load(), periods + 1) << "in " << periods << " periods of 50 ms";
  samples = 0;
  dog.beginRun();
  loadwait::eventually([&] { return samples.load() > 0; }, std::chrono::seconds(5), std::chrono::milliseconds(10));
  dog.endRun();
  EXPECT_GE(samples.load(), 1);
}

TEST_F(ScriptDeadline, BudgetFromTheEnvironment) {
  struct Row {
    const char* value;  // null: unset
    double seconds;
  } rows[] = {{nullptr, 10}, {"2", 2}, {"0.5", 0.5}, {"0", 10}, {"-1", 10}, {"x", 10}, {"", 10}};
  for (const Row& r : rows) {
    if (r.value)
      setenv("QJNBOX_SCRIPT_SECONDS", r.value, 1);
    else
      unsetenv("QJNBOX_SCRIPT_SECONDS");
    const auto got = std::chrono::duration<double>(ScriptWatchdog::budgetFromEnvironment()).count();
    EXPECT_DOUBLE_EQ(got, r.seconds) << (r.value ? r.value : "unset");
  }
  unsetenv("QJNBOX_SCRIPT_SECONDS");
}

TEST_F(ScriptDeadline, ScriptsRunOnlyOnTheEngineThread) {
  void* context = brjs_createDocumentObject(nullptr, nullptr);
  int offThread = -1;
  std::thread([&] { offThread = zel_jsProcess(context, "1", 1); }).join();
  EXPECT_EQ(offThread, 0);
  brjs_removeDocumentObject(context);
}

}  // namespace
