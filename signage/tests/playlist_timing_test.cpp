// The timing of the video playlist with a clock double: which item each pass
// plays and when the timed list is looked at again, and how long pictures
// stay on the screen.
#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "signage/content/PlaylistTiming.h"
#include "signage/documents/ChannelRecords.h"

namespace {

// Time that moves only when the code under test sleeps; actions scheduled
// at a moment run during the sleep that reaches it. The wall clock can be
// set (`stepWall`) as the control server does; the monotonic one cannot.
class StepClock : public PlaylistClock {
 public:
  explicit StepClock(time_t start) : start_(start) {}
  time_t now() override { return start_ + step_ + static_cast<time_t>(ms_ / 1000); }
  uint64_t monotonicMs() override { return static_cast<uint64_t>(ms_); }
  void sleepMs(int ms) override {
    ms_ += ms;
    for (auto& [at, action] : actions_)
      if (action && ms_ >= at) {
        auto run = std::move(action);
        action = nullptr;
        run();
      }
  }
  void at(int64_t ms, std::function<void()> action) { actions_.emplace_back(ms, std::move(action)); }
  int64_t elapsedMs() const { return ms_; }
  void stepWall(time_t by) { step_ += by; }

 private:
  time_t start_;
  time_t step_ = 0;
  int64_t ms_ = 0;
  std::vector<std::pair<int64_t, std::function<void()>>> actions_;
};

struct Entry {
  const char* name;
  int32_t from;
  int32_t to;
};

struct Pass {
  int32_t t;
  const char* played;  // "" when nothing is played
  int32_t nextCheck;
};

struct WalkCase {
  const char* what;
  std::vector<Entry> sequential;
  std::vector<Entry> timed;
  std::vector<Pass> passes;
};

std::string run(const WalkCase& c) {
  _RSSChannelPLAYLIST_VIDEOLIST list;
  std::map<const _RSSChannelPLAYLIST_VIDEOIMG*, std::string> names;
  auto add = [&](_ObList& to, const Entry& e) {
    auto* item = new _RSSChannelPLAYLIST_VIDEOIMG(1);
    item->m_nFrom = e.from;
    item->m_nTo = e.to;
    names[item] = e.name;
    to.addTail(item);
  };
  for (const Entry& e : c.sequential) add(list.m_listLoop, e);
  for (const Entry& e : c.timed) add(list.m_listTimed, e);
  PlaylistCursor cursor;
  std::string failures;
  for (const Pass& p : c.passes) {
    const PlaylistChoice choice = choosePlaylistItem(list, cursor, p.t);
    const std::string played = choice.item ? names[choice.item] : "";
    if (played != p.played || cursor.nextCheck != p.nextCheck)
      failures += "at " + std::to_string(p.t) + ": played \"" + played + "\" next check " +
                  std::to_string(cursor.nextCheck) + "; ";
  }
  return failures;
}

TEST(PlaylistWalk, PassesPlayTheDueItemAndLookAtTheTimedListWhenTold) {
  const WalkCase cases[] = {
      {"a lone timed video from 10:00:00 to 10:05:00",
       {},
       {{"v", 36000, 36300}},
       {{35000, "", 36000},
        {35999, "", 36000},
        {36000, "v", 36300},
        {36100, "", 36300},  // it ended early: not looked at before its end
        {36300, "", 36300},  // over from now on
        {50000, "", 36300},
        {10, "", 36000},  // the next day
        {36001, "v", 36300}}},
      {"a sequential clip around a timed one at 10:00:00",
       {{"s", -1, -1}},
       {{"t", 36000, 36300}},
       {{30000, "s", 35995},
        {35996, "s", 35995},  // looked at 5 s early, not due yet
        {36002, "t", 36300},  // after the clip that ran at 10:00:00
        {36006, "s", -1},
        {36010, "s", -1},  // played once: not again in its window
        {36030, "s", -1},
        {36400, "s", -1}}},
      {"the next timed start at 00:00:03",
       {{"s", -1, -1}},
       {{"w", 3, 60}},
       {{1, "s", 86395}, {2, "s", 86395}}},
      {"two timed items one after the other",
       {},
       {{"x", 100, 200}, {"y", 150, 300}},
       {{120, "x", 200}, {199, "", 200}, {200, "y", 300}, {300, "", 300}}},
      {"an item over before the box started is skipped",
       {},
       {{"old", 100, 200}, {"now", 300, 400}},
       {{250, "", 100}, {300, "now", 400}}},
      {"the sequential list loops",
       {{"a", -1, -1}, {"b", -1, -1}},
       {},
       {{0, "a", -1}, {1, "b", -1}, {2, "a", -1}}},
      {"nothing to play", {}, {}, {{0, "", -1}, {1, "", -1}}},
  };
  for (const WalkCase& c : cases) EXPECT_EQ(run(c), "") << c.what;
}

struct Command {
  int64_t atMs;
  int32_t command;
};

struct PictureCase {
  const char* what;
  int32_t delay;
  int64_t resumeAt;  // -1: no resume
  std::vector<Command> commands;
  int64_t leaveAtMs;  // -1: never
  int64_t endMs;
  std::vector<int64_t> logged;
};

TEST(PlaylistPicture, SequentialPicturesStayTheirDelayWithoutCountingPauses) {
  const PictureCase cases[] = {
      {"delay 10", 10, -1, {}, -1, 10000, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"paused after 4 s for 30 s, then 6 s more", 10, -1, {{4100, 1}, {34100, 0}}, -1, 40000,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"a stop ends it at the next step", 10, -1, {{3100, 2}}, -1, 3200, {1, 2, 3}},
      {"a play while not paused changes nothing", 10, -1, {{3000, 0}}, -1, 10000, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"a pause request ends it", 10, -1, {}, 2500, 2600, {1, 2}},
      {"resumed after 4 s shows the rest", 10, 4, {}, -1, 6000, {5, 6, 7, 8, 9, 10}},
      {"resumed at 0 shows it all", 10, 0, {}, -1, 10000, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"resumed past its delay ends at once", 10, 12, {}, -1, 0, {}},
  };
  for (const PictureCase& c : cases) {
    StepClock clock(1000000);
    std::atomic<int32_t> command{0}, paused{0};
    bool leave = false;
    for (const Command& k : c.commands) clock.at(k.atMs, [&command, k] { command = k.command; });
    if (c.leaveAtMs >= 0) clock.at(c.leaveAtMs, [&leave] { leave = true; });
    // A wait that never ends fails instead of hanging.
    PictureControl control{command, paused, [&] { return leave || clock.elapsedMs() > 3600000; }};
    std::vector<int64_t> logged;
    const int64_t resume = c.resumeAt;
    waitSequentialPicture(clock, control, c.delay, resume >= 0 ? &resume : nullptr,
                          [&](int64_t elapsed) { logged.push_back(elapsed); });
    EXPECT_EQ(clock.elapsedMs(), c.endMs) << c.what;
    EXPECT_EQ(logged, c.logged) << c.what;
    EXPECT_EQ(paused.load(), 0) << c.what;
  }
}

time_t todayAt(int hour, int minute, int second) {
  time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  return mktime(&local);
}

TEST(PlaylistPicture, TimedPicturesStayUntilTheirEndUnlessAPauseComes) {
  const struct {
    const char* what;
    std::vector<Command> commands;
    int64_t leaveAtMs;
    int64_t endMs;
  } cases[] = {
      {"until 12:00:30", {}, -1, 30000},
      {"the picture commands do not shorten it", {{5000, 2}, {6000, 1}}, -1, 30000},
      {"a pause request ends it", {}, 10000, 10000},
  };
  for (const auto& c : cases) {
    StepClock clock(todayAt(12, 0, 0));
    std::atomic<int32_t> command{0}, paused{0};
    bool leave = false;
    for (const Command& k : c.commands) clock.at(k.atMs, [&command, k] { command = k.command; });
    if (c.leaveAtMs >= 0) clock.at(c.leaveAtMs, [&leave] { leave = true; });
    PictureControl control{command, paused, [&] { return leave || clock.elapsedMs() > 3600000; }};
    holdTimedPicture(clock, control, 12 * 3600 + 30);
    EXPECT_EQ(clock.elapsedMs(), c.endMs) << c.what;
  }
}

// The control server may set the wall clock back or forth while a picture
// shows: a sequential picture still shows its delay, and a timed one ends
// at its end of the day or when the time to it has passed, whichever comes
// first, so that no step of the clock holds a picture up (the playlist
// would never reach its clips).
TEST(PlaylistPicture, AClockSetMeanwhileNeitherHoldsNorCutsAPicture) {
  constexpr time_t kYear = 365 * 24 * 3600;
  const struct {
    const char* what;
    time_t step;    // moved at 2 s
    int64_t sequentialEndMs;  // delay 8
    int64_t timedEndMs;       // from 12:00:00 until 12:00:30
  } cases[] = {
      {"one minute back", -60, 8000, 30000},
      {"years back", -20 * kYear, 8000, 30000},
      {"a day and a minute back", -(24 * 3600 + 60), 8000, 30000},
      {"an hour on: past the timed end", 3600, 8000, 2000},
      {"a second on", 1, 8000, 29000},
  };
  for (const auto& c : cases) {
    for (const bool timed : {false, true}) {
      StepClock clock(todayAt(12, 0, 0));
      std::atomic<int32_t> command{0}, paused{0};
      clock.at(2000, [&clock, &c] { clock.stepWall(c.step); });
      // A wait that never ends fails instead of hanging.
      PictureControl control{command, paused, [&] { return clock.elapsedMs() > 3600000; }};
      if (timed)
        holdTimedPicture(clock, control, 12 * 3600 + 30);
      else
        waitSequentialPicture(clock, control, 8, nullptr, {});
      EXPECT_EQ(clock.elapsedMs(), timed ? c.timedEndMs : c.sequentialEndMs) << c.what << (timed ? " timed" : "");
    }
  }
}

}  // namespace
