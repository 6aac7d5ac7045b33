// Volume through tvHostApp_sound_setVolume (mixer levels as device.log sees
// them), and the media layer's semaphore and event.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/LogWriter.h"
#include "platform/TempBoxRoot.h"
#include "player/display/NxpSemaphore.h"
#include "player/display/Sound.h"
#include "player/state/AppControlInfo.h"
#include "player/state/PlayerServices.h"
#include "toolkit/UpperServices.h"
#include "webbase/tests/NetTestKit.h"

namespace {

// One row of the table: the state before the call, the requested volume and the state expected
// after it. The stored volume starts at 60 in each row, so a storedVolume of 60 means the call
// left it alone.
struct VolumeCase {
  const char* what;
  int volume;
  bool muted;
  int soundEnabled;
  const char* mixer;  // the level device.log records
  int storedVolume;
  int muteAfter;
  // In these rows the bar is a quarter of the clamped volume: 40 gives 10, and 150, clamped to
  // 100, gives 25.
  int bar;
};

class Volume : public testing::TestWithParam<VolumeCase> {};

TEST_P(Volume, SetsMixerStoredVolumeMuteAndBar) {
  const VolumeCase& c = GetParam();
  platform::TempBoxRoot root;
  appInfo_init();
  // No row requests 60, which lets the muted row tell a kept volume from a newly stored one.
  appControlInfo.soundInfo.volume = 60;
  appControlInfo.soundInfo.muted = c.muted;
  appControlInfo.soundEnabled = c.soundEnabled;
  tvHostApp_sound_setVolume(c.volume);
  // The whole log is compared, so a second mixer line from the same call would fail the row too.
  EXPECT_EQ(platform::readLogLines(platform::kDeviceLog), std::vector<std::string>{c.mixer});
  EXPECT_EQ(appControlInfo.soundInfo.volume, c.storedVolume);
  EXPECT_EQ(appControlInfo.soundInfo.muted, c.muteAfter);
  EXPECT_EQ(g_nCurrentBar, c.bar);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Volume,
    testing::Values(VolumeCase{"below zero is clamped to 0", -5, false, 1, "volume 0", 0, 0, 0},
                    VolumeCase{"plain", 40, false, 1, "volume 40", 40, 0, 10},
                    VolumeCase{"above 100 is clamped", 150, false, 1, "volume 100", 100, 0, 25},
                    VolumeCase{"muted and 0 keeps the mute and the volume", 0, true, 1, "volume 0", 60, 1, 0},
                    VolumeCase{"muted and 40 unmutes", 40, true, 1, "volume 40", 40, 0, 10},
                    VolumeCase{"sound disabled stores but sends 0", 40, false, 0, "volume 0", 40, 0, 10}));

// Called directly with -5, sound_setVolume sends 0 to the mixer but keeps the stored 70 and the
// mute, while the first table row, through tvHostApp_sound_setVolume, stores 0.
TEST(SoundSetVolume, BelowZeroSetsMixerToZeroAndKeepsState) {
  platform::TempBoxRoot root;
  appInfo_init();
  appControlInfo.soundInfo.volume = 70;
  appControlInfo.soundInfo.muted = 1;
  sound_setVolume(-5);
  EXPECT_EQ(platform::readLogLines(platform::kDeviceLog), std::vector<std::string>{"volume 0"});
  EXPECT_EQ(appControlInfo.soundInfo.volume, 70);
  EXPECT_EQ(appControlInfo.soundInfo.muted, 1);
}

TEST(SoundInit, WithoutTheMachinesMixerFailsAndLaterLevelsAreStillRecorded) {
  platform::TempBoxRoot root;
  appInfo_init();
  // This machine has no sound card: attaching "default" fails.
  EXPECT_LT(sound_init(), 0);
  sound_setVolume(30);
  EXPECT_EQ(platform::readLogLines(platform::kDeviceLog), std::vector<std::string>{"volume 30"});
  EXPECT_EQ(appControlInfo.soundInfo.volume, 30);
  // Called although sound_init failed, so it has to cope with a mixer that was never attached.
  sound_term();
}

// Runs `call` on a thread and reports whether it returned within a short
// wait (it is then joined after `release`): 200 ms on an idle machine, as
// many times longer as the machine is busy (a thread that returns at once
// may wait that long for a core).
bool returnsSoon(std::function<void()> call, std::function<void()> release) {
  std::atomic<bool> done{false};
  std::thread t([&] {
    call();
    done = true;
  });
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(nettest::scaledMs(200));
  while (!done && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Taken before release(), which lets a blocked call finish and set done as well.
  const bool soon = done;
  // This has to unblock a call that is still waiting, otherwise join() never returns.
  release();
  t.join();
  return soon;
}

TEST(NxpSemaphore, TwoReleasesMakeOneAvailableSoTheSecondGetWaits) {
  nxp_semaphore* s = nullptr;
  ASSERT_EQ(nxp_sem_create(&s), 0);
  EXPECT_EQ(nxp_sem_release(s), 0);
  EXPECT_EQ(nxp_sem_release(s), 0);
  EXPECT_EQ(nxp_sem_get(s), 0);
  // The blocked get takes the release made by the callback, so no thread is still waiting when the
  // semaphore is destroyed.
  EXPECT_FALSE(returnsSoon([&] { nxp_sem_get(s); }, [&] { nxp_sem_release(s); }));
  nxp_sem_destroy(s);
}

TEST(NxpEvent, SeveralSendsAreOneEvent) {
  nxp_semaphore* e = nullptr;
  ASSERT_EQ(nxp_event_create(&e), 0);
  nxp_event_send(e);
  nxp_event_send(e);
  nxp_event_send(e);
  EXPECT_TRUE(returnsSoon([&] { nxp_event_wait(e); }, [] {}));
  // One wait used up all three sends, so nothing is left for the next wait.
  EXPECT_EQ(e->semCount, 0);
  EXPECT_FALSE(returnsSoon([&] { nxp_event_wait(e); }, [&] { nxp_event_send(e); }));
  nxp_event_destroy(e);
}

TEST(NxpEvent, TimedWaitTimesOutWithoutAnEventAndTakesOneThatCame) {
  nxp_semaphore* e = nullptr;
  ASSERT_EQ(nxp_event_create(&e), 0);
  // The timeout is reported as the return value, not through errno.
  EXPECT_EQ(nxp_event_waitWithTimeout(e, 0, 20), ETIMEDOUT);
  nxp_event_send(e);
  EXPECT_EQ(nxp_event_waitWithTimeout(e, 0, 20), 0);
  // A timed wait that succeeds consumes the event just as nxp_event_wait does.
  EXPECT_EQ(e->semCount, 0);
  nxp_event_destroy(e);
}

}  // namespace
