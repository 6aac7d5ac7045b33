// The media layer's platform start and end, its signal handlers, and the
// small player services it uses.
#include <signal.h>
#include <sys/prctl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "player/display/GfxUtils.h"
#include "player/state/AppControlInfo.h"
#include "player/state/PlayerServices.h"
#include "player/tests/support/MediaBox.h"
#include "toolkit/UpperServices.h"

namespace {

// The box is a member but is not started here: the tests call nxp_fb_init and nxp_fb_uninit
// themselves, as those two are what they check.
class PlatformStart : public testing::Test {
 protected:
  // Signal handlers and the environment belong to the whole process, so they are put back for the
  // tests that follow. The layer is ended only if it is still up, since a test may have ended it
  // already or stopped early at a failed assertion.
  void TearDown() override {
    if (pgfx_dfb) nxp_fb_uninit();
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    unsetenv("QJNBOX_KEYBEEP");
  }
  testdouble::MediaBox box_;
};

TEST_F(PlatformStart, StartsDirectFbWithDefaultsAndEndsIt) {
  setenv("QJNBOX_KEYBEEP", "1", 1);
  // A volume other than the default shows that the start resets the state, as it must read 100
  // afterwards.
  appControlInfo.soundInfo.volume = 5;
  ASSERT_EQ(nxp_fb_init(), 0);
  EXPECT_NE(pgfx_dfb, nullptr);
  EXPECT_NE(pgfx_frameBuffer, nullptr);
  // appInfo_init ran first.
  EXPECT_EQ(appControlInfo.soundInfo.volume, 100);
  EXPECT_EQ(appControlInfo.commandLoopRunning, 1);
  EXPECT_EQ(appControlInfo.outputInfo.scaleMode, 1);
  EXPECT_EQ(appControlInfo.mediaInfo.maxSmoothSpeed, 7);
  EXPECT_TRUE(appControlInfo_keyBeep());
  nxp_fb_uninit();
  EXPECT_EQ(pgfx_dfb, nullptr);
  EXPECT_EQ(pgfx_frameBuffer, nullptr);
}

TEST_F(PlatformStart, StopSignalsOnlyClearTheCommandLoopFlagAndPrintOnce) {
  ASSERT_EQ(nxp_fb_init(), 0);
  testing::internal::CaptureStdout();
  // raise() returns after the handler has run in this thread, so the flag can be checked at once.
  raise(SIGTERM);
  EXPECT_EQ(appControlInfo.commandLoopRunning, 0);
  // The flag is set again by hand; if the second signal were still acted on, it would go back to
  // 0.
  appControlInfo.commandLoopRunning = 1;
  raise(SIGINT);  // later signals print nothing and change nothing
  EXPECT_EQ(appControlInfo.commandLoopRunning, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "Stopping Command Loop ... (signal 15)\n**** Hit <return> to continue ****\n");
}

TEST_F(PlatformStart, PipeIsIgnoredAndSegmentationFaultsAreLeftAlone) {
  // The handler is compared with the one found before the start and not with the default, because
  // the test runner or a sanitizer may have installed its own.
  struct sigaction before {};
  sigaction(SIGSEGV, nullptr, &before);
  ASSERT_EQ(nxp_fb_init(), 0);
  raise(SIGPIPE);  // the process goes on
  struct sigaction current {};
  sigaction(SIGSEGV, nullptr, &current);
  EXPECT_EQ(current.sa_handler, before.sa_handler);
  sigaction(SIGPIPE, nullptr, &current);
  EXPECT_EQ(current.sa_handler, SIG_IGN);
}

// From 1.5 s to 3.25 s is 2000 - 250 = 1750 ms. A rest below one millisecond is dropped, so 999
// microseconds give 0, and an end before the start gives a negative result.
TEST(PlayerServices, TimeDifferenceInMilliseconds) {
  struct Case {
    long s1, us1, s2, us2;
    int ms;
  };
  for (const Case& c : {Case{1, 500000, 3, 250000, 1750}, Case{10, 0, 10, 999, 0}, Case{5, 0, 4, 0, -1000}})
    EXPECT_EQ(getTimeDiff(c.s1, c.us1, c.s2, c.us2), c.ms) << c.s1 << "." << c.us1;
}

TEST(PlayerServices, ThreadNamesStartWithHashAndStopAt14Characters) {
  std::string name;
  // The name is set on the calling thread, so a thread of its own keeps the test runner's name
  // unchanged. It is joined before the name is compared.
  std::thread([&] {
    tvHostApp_threadRename("DimensionsMonitor");
    // The kernel writes at most 16 bytes including the terminator. The result holds "#" and the
    // first 13 characters of the given name.
    char buf[17] = {};
    prctl(PR_GET_NAME, buf, 0, 0, 0);
    name = buf;
  }).join();
  EXPECT_EQ(name, "#DimensionsMon");
}

}  // namespace
