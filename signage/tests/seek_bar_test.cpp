// The seek bar: its step arithmetic, the time texts, and the bar driven
// through a stand-in player (pause for the seek, the position, the seek
// itself and the OSD symbol are recorded).
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "signage/vod/PlayerBar.h"
#include "signage/vod/SeekSteps.h"
#include "toolkit/tests/support/CoreWinSys.h"
#include "toolkit/tests/support/LoadWait.h"

namespace {

// The rows fix two regimes. When the total fits the room, a step is one second and as many whole
// pixels as fit: 570 / 100 gives 5, so the bar is 500 long. When it does not fit, a step is one
// pixel and the seconds are rounded up: 3600 / 570 gives 7, and 3600 / 7 leaves 514. Rounding this
// way keeps the bar within its room; 571 seconds in 570 pixels already need 2-second steps and so
// only 285 pixels.
TEST(SeekSteps, StepsFollowTotalTimeAndRoom) {
  struct Case {
    int room, total, secs, pixels, length;
  } cases[] = {
      {570, 3600, 7, 1, 514},  // a 720-wide screen, one hour
      {570, 300, 1, 1, 300},
      {570, 100, 1, 5, 500},
      {570, 570, 1, 1, 570},
      {570, 571, 2, 1, 285},
      {1130, 3600, 4, 1, 900},  // a 1280-wide screen
  };
  for (const Case& c : cases) {
    const SeekSteps s = seekStepsFor(c.room, c.total);
    EXPECT_EQ(s.stepSecs, c.secs) << c.room << " " << c.total;
    EXPECT_EQ(s.stepPixels, c.pixels) << c.room << " " << c.total;
    EXPECT_EQ(s.length, c.length) << c.room << " " << c.total;
    EXPECT_LE(s.length, c.room);
  }
  const SeekSteps hour = seekStepsFor(570, 3600);
  // Speed 3 multiplies seconds and pixels alike by eight (7 to 56, 1 to 8), so the fill keeps its
  // scale at a higher speed.
  EXPECT_EQ(seekStepAtSpeed(hour.stepSecs, 3), 56);
  EXPECT_EQ(seekStepAtSpeed(hour.stepPixels, 3), 8);
}

TEST(SeekSteps, PressesCycleTheSpeed) {
  std::vector<int> speeds;
  int speed = 0;
  for (int i = 0; i < 4; ++i) speeds.push_back(speed = nextSeekSpeed(speed));
  EXPECT_EQ(speeds, (std::vector<int>{1, 2, 3, 0}));
}

// The hours appear only from 3600 seconds on and may grow past two digits; a negative time reads
// as zero.
TEST(SeekSteps, PlayTimeTexts) {
  struct Case {
    int seconds;
    const char* text;
  } cases[] = {{0, "00:00"}, {59, "00:59"}, {61, "01:01"}, {3599, "59:59"}, {3600, "01:00:00"},
               {359999, "99:59:59"}, {360000, "100:00:00"}, {-5, "00:00"}};
  for (const Case& c : cases) {
    char text[32];
    format_play_time(c.seconds, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.seconds;
  }
  // A short buffer is never overrun.
  char small[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
  // The full text would be 555555:33:20. With a size of 4, three characters and the terminating
  // NUL fit, so the byte at index 4 must keep its 'x'.
  format_play_time(2000000000, small, 4);
  EXPECT_EQ(std::strlen(small), 3u);
  EXPECT_EQ(small[4], 'x');
}

// The stand-in player.
std::atomic<int> g_total{3600};
std::atomic<int> g_position{0};
std::atomic<int> g_pauseCommands{0};
std::atomic<int> g_pausable{1};
std::vector<int> g_seeks;
std::vector<unsigned> g_symbols;

// Returning g_pausable lets a test refuse the pause: with 0, run() gives up and returns 0.
int pauseCommand() {
  ++g_pauseCommands;
  return g_pausable.load();
}
int pauseWaitOK() { return 1; }
int totalTime() { return g_total; }
int curTime() { return g_position; }
void seekTo(int seconds) { g_seeks.push_back(seconds); }
void drawSymbol(unsigned kind) { g_symbols.push_back(kind); }

// The entries go by position, and the first four functions share the signature int(), so a swapped
// pair would still compile.
const SeekBarHost kHost{pauseCommand, pauseWaitOK, totalTime, curTime, seekTo, drawSymbol};

class SeekBar : public CoreWinSys {
 protected:
  void SetUp() override {
    CoreWinSys::SetUp();
    _VeltroConfig::nScreenWidth = 720;
    _VeltroConfig::nScreenHeight = 576;
    Start();
    g_total = 3600;
    g_position = 700;
    g_pauseCommands = 0;
    g_pausable = 1;
    g_seeks.clear();
    g_symbols.clear();
  }

  // Waits (bounded) until the bar's thread reports `state`.
  static bool waitState(const _PlayerBar& bar, int state) {
    return loadwait::eventually([&] { return bar.m_nState == state; }, std::chrono::seconds(3));
  }

  RemoteDepute port_;
};

// The total time is checked before the player is paused, so a stream without one plays on
// undisturbed. No thread is started, and play() then has nothing to confirm.
TEST_F(SeekBar, NoTotalTimeShowsNoBarAndPostsNoPause) {
  for (int total : {0, -1}) {
    g_total = total;
    _PlayerBar bar(kHost, reinterpret_cast<zelHPORT>(&port_));
    EXPECT_EQ(bar.run(true), 0);
    EXPECT_EQ(g_pauseCommands, 0);
    EXPECT_EQ(bar.m_hThread, 0);
    EXPECT_EQ(g_symbols.back(), 0u);
    EXPECT_EQ(bar.play(), 0);
  }
  EXPECT_TRUE(g_seeks.empty());
}

TEST_F(SeekBar, NoSeekPossibleHidesTheSymbol) {
  g_pausable = 0;
  _PlayerBar bar(kHost, reinterpret_cast<zelHPORT>(&port_));
  EXPECT_EQ(bar.run(false), 0);
  // The symbol is drawn before the pause is tried, then taken away with 0 when the pause is
  // refused.
  EXPECT_EQ(g_symbols, (std::vector<unsigned>{2, 0}));
  EXPECT_EQ(bar.m_hThread, 0);
}

TEST_F(SeekBar, PressesChangeSpeedThenDirection) {
  _PlayerBar bar(kHost, reinterpret_cast<zelHPORT>(&port_));
  ASSERT_EQ(bar.run(true), 1);
  EXPECT_EQ(bar.m_nFullWidth, 570);
  EXPECT_EQ(bar.m_nLength, 514);
  EXPECT_EQ(bar.m_nStartTime, 700);
  EXPECT_GE(bar.m_nFill, 100);  // 700 s at 7 s per pixel, moving on at once
  // The first run() put the bar up at speed 0. Each further press the same way moves the speed on,
  // doubling the steps from 7 to 14, 28 and 56 seconds before wrapping to 0. The press the other
  // way only turns the direction and does not raise the speed to 1.
  struct Press {
    bool forward;
    int speed, secs, pixels;
    bool forwardAfter;
  } presses[] = {{true, 1, 14, 2, true},
                 {true, 2, 28, 4, true},
                 {true, 3, 56, 8, true},
                 {true, 0, 7, 1, true},
                 {false, 0, 7, 1, false}};
  for (const Press& p : presses) {
    ASSERT_EQ(bar.run(p.forward), 1);
    EXPECT_EQ(bar.m_nSpeed, p.speed);
    EXPECT_EQ(bar.m_nStepSecs, p.secs);
    EXPECT_EQ(bar.m_nStepPixels, p.pixels);
    EXPECT_EQ(bar.m_bForward != 0, p.forwardAfter);
  }
  bar.quit();
}

// From 95, five one-second steps reach the total of 100, where the fill is 100 * 5 = 500 pixels,
// the whole bar.
TEST_F(SeekBar, ForwardStopsAtTheEnd) {
  g_total = 100;  // 5 pixels a step, bar of 500
  g_position = 95;
  _PlayerBar bar(kHost, reinterpret_cast<zelHPORT>(&port_));
  ASSERT_EQ(bar.run(true), 1);
  loadwait::eventually([&] { return bar.m_nSeekTime >= 100; }, std::chrono::seconds(3));
  // Further steps would go past the end within this window.
  std::this_thread::sleep_for(loadwait::scaled(std::chrono::milliseconds(300)));
  EXPECT_EQ(bar.m_nSeekTime, 100);
  EXPECT_EQ(bar.m_nFill, 500);
  ASSERT_EQ(bar.play(), 1);
  EXPECT_EQ(g_seeks, (std::vector<int>{100}));
  EXPECT_EQ(bar.m_nState, 0);
  EXPECT_EQ(bar.m_hThread, 0);
}

TEST_F(SeekBar, ConfirmSeeksToTheTimeShownCancelGoesBack) {
  struct Case {
    bool confirm;
    bool moved;  // the seek time moved before the key
  } cases[] = {{true, true}, {false, true}, {false, false}};
  for (const Case& c : cases) {
    g_seeks.clear();
    _PlayerBar bar(kHost, reinterpret_cast<zelHPORT>(&port_));
    ASSERT_EQ(bar.run(true), 1);
    if (c.moved) {
      // In state 3 the bar's thread is moving the seek time, so the test waits for that before
      // looking for a change from 700.
      ASSERT_TRUE(waitState(bar, 3));
      loadwait::eventually([&] { return bar.m_nSeekTime != 700; }, std::chrono::seconds(3));
    } else {
      bar.run(true);  // held: state 2, nothing moves
      bar.m_bHold = 1;
      ASSERT_TRUE(waitState(bar, 2));
    }
    const int shown = bar.m_nSeekTime;
    if (c.confirm) {
      // The bar is held before its time is read: in state 2 the time stands still, so the value in
      // `held` is the one play() must seek to. The earlier `shown` may already be outdated.
      bar.m_bHold = 1;
      ASSERT_TRUE(waitState(bar, 2));
      const int held = bar.m_nSeekTime;
      EXPECT_EQ(bar.play(), 1);
      EXPECT_EQ(g_seeks, (std::vector<int>{held}));
      EXPECT_GT(held, 700);
    } else {
      // Cancelling seeks to the start time of 700 whether or not the seek time had moved, as the
      // playing position is to be restored.
      bar.cancel();
      EXPECT_EQ(g_seeks, (std::vector<int>{700})) << shown;
    }
    EXPECT_EQ(bar.m_hThread, 0);
    EXPECT_EQ(g_symbols.back(), 0u);
    // Without a bar up, neither confirming nor cancelling seeks again.
    EXPECT_EQ(bar.play(), 0);
    const size_t seeks = g_seeks.size();
    bar.cancel();
    EXPECT_EQ(g_seeks.size(), seeks);
  }
}

// One bar object serves two seeks, and each run() reads the total time anew: 100 seconds give 5
// pixels a step and a length of 500, then 300 seconds give 570 / 300 = 1 pixel and a length of
// 300.
TEST_F(SeekBar, ASecondSeekComputesStepsFromTheFullWidth) {
  _PlayerBar bar(kHost, reinterpret_cast<zelHPORT>(&port_));
  g_total = 100;
  ASSERT_EQ(bar.run(true), 1);
  EXPECT_EQ(bar.m_nLength, 500);
  bar.cancel();
  g_total = 300;
  ASSERT_EQ(bar.run(true), 1);
  EXPECT_EQ(bar.m_nLength, 300);
  EXPECT_EQ(bar.m_nStepPixels, 1);
  bar.cancel();
}

}  // namespace
