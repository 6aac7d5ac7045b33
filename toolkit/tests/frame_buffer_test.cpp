// The frame-buffer set-up on the simulated device, its failures and the
// headless screen.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "toolkit/tests/support/ScreenBox.h"

using testing::HasSubstr;

using FrameBuffer = ScreenBox;

// The simulated device is a file in the test box, so its size shows the mode that was set: 800 *
// 600 pixels of 4 bytes make 1,920,000 bytes, and a row takes 800 * 4 = 3200.
TEST_F(FrameBuffer, StoredResolutionSetsTheModeAndTheScreenStartsBlack) {
  const std::string out = start("800x600");
  struct stat st {};
  ASSERT_EQ(stat(root_.host("/dev/fb0").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 800 * 600 * 4);
  EXPECT_EQ(zelGUI_get_ResolutionX(), 800);
  EXPECT_EQ(zelGUI_get_ResolutionY(), 600);
  EXPECT_EQ(zelGUI_get_Pitch(), 3200);
  EXPECT_EQ(zelGUI_get_bits_per_pixel(), 32);
  EXPECT_EQ(read("/sys/class/graphics/fb0/virtual_size"), "800,600\n");
  EXPECT_THAT(out, HasSubstr("800x600, 32bpp, pitch is 3200\n"));
  // The media layer starts between the mode set and the mapping.
  EXPECT_THAT(testdouble::upperCalls(), testing::Contains("nxp_fb_init"));
  // Three corners and the centre; a black pixel is stored with its top byte set, so a merely
  // zeroed buffer would fail here.
  for (auto [x, y] : {std::pair{0, 0}, {799, 0}, {400, 300}, {799, 599}}) EXPECT_EQ(word(x, y), 0xFF000000u);
}

TEST_F(FrameBuffer, DeviceFailuresEndTheProcessWithTheirStatus) {
  struct Case {
    unsigned failing;
    int status;
  } cases[] = {
      {platform::kFbOpen, 1},
      {platform::kFbMap, 1},
      {platform::kFbGetFix, 2},
      {platform::kFbGetVar, 3},
  };
  // EXPECT_EXIT runs its block in a child process, so the failure set there ends with the child
  // and does not reach the next case. The empty pattern accepts whatever the child prints to
  // stderr.
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          platform::setFbFailures(c.failing);
          start("800x600");
        },
        testing::ExitedWithCode(c.status), "")
        << "failing requests " << c.failing;
  }
}

TEST_F(FrameBuffer, FailedModeSetIsToleratedAndTheDeviceKeepsItsMode) {
  platform::setFbFailures(platform::kFbPutVar);
  const std::string out = start("800x600");
  EXPECT_THAT(out, HasSubstr("Error setting variable information"));
  EXPECT_EQ(zelGUI_get_ResolutionX(), static_cast<int>(platform::kFbDefaultXres));
  EXPECT_EQ(zelGUI_get_ResolutionY(), static_cast<int>(platform::kFbDefaultYres));
  // The last column of the device's own width: drawing has to follow the mode the device kept, not
  // the stored 800x600.
  Display::DrawPixel(static_cast<int>(platform::kFbDefaultXres) - 1, 0, static_cast<int>(zelWHITE));
  EXPECT_EQ(word(static_cast<int>(platform::kFbDefaultXres) - 1, 0), 0xFFFFFFFFu);
}

TEST_F(FrameBuffer, HeadlessScreenOpensNoDeviceAndDrawsNothing) {
  start("800x600", "visible=\"0\"\n");
  EXPECT_FALSE(exists("/dev/fb0"));
  EXPECT_EQ(zelGUI_get_FB_Base(), nullptr);
  EXPECT_EQ(zelGUI_get_Pitch(), 800 * 4);
  EXPECT_EQ(g_fZelDrvDisplayActive, 0);
  Graphic g(nullptr);
  Brush brush;
  brush.FillColor(static_cast<int>(zelRED));
  g.setBrush(&brush);
  // Without a frame buffer the base is null, yet the clip is still accepted and drawing and
  // clearing must return normally.
  g.enable(true);
  ASSERT_EQ(g.SetClip(zelRect(0, 0, 799, 599)), 1);
  g.DrawRectangle(zelRect(0, 0, 799, 599));
  Display::Clear(zelWHITE);
  // Room for 2 x 2 pixels of 4 bytes, filled with a pattern so that any byte the grab writes would
  // show.
  std::vector<unsigned char> grab(16, 0xAB);
  Display::Grab(0, 0, 1, 1, 0x1000000, grab.data());
  EXPECT_TRUE(std::all_of(grab.begin(), grab.end(), [](unsigned char b) { return b == 0xAB; }));
}
