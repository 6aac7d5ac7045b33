// Output modes of the platform screen, the main video's aspect fitting by
// the dimensions monitor, even rectangles and fades, on the media layer
// started over DirectFB's dummy system.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/DisplayScreen.h"
#include "platform/LogWriter.h"
#include "player/display/GfxOsd.h"
#include "player/display/GfxOutput.h"
#include "player/provider/GfxVideo.h"
#include "player/tests/support/MediaBox.h"
#include "toolkit/UpperServices.h"
#include "toolkit/tests/support/LoadWait.h"

namespace {

// Flattens the global mode table into "name/signals/frequency" strings, so that one vector
// comparison checks both the content and the order of the rows. Signals and frequency appear as
// the numbers of their enumerations, as in "720_576/16/4".
std::vector<std::string> modeNames() {
  std::vector<std::string> names;
  for (int i = 0; i < gfx_outputModeCount; ++i)
    names.push_back(std::string(gfx_outputMode[i].name) + "/" + std::to_string(gfx_outputMode[i].signals) + "/" +
                    std::to_string(gfx_outputMode[i].frequency));
  return names;
}

// Builds a digital, progressive component configuration in which only resolution and frequency
// differ from case to case. The empty braces zero the fields that are not set here.
DFBScreenEncoderConfig resolutionConfig(DFBScreenOutputResolution res, DFBScreenEncoderFrequency freq) {
  DFBScreenEncoderConfig c{};
  c.tv_standard = DSETV_DIGITAL;
  c.out_signals = DSOS_YCBCR;
  c.resolution = res;
  c.frequency = freq;
  c.scanmode = DSESM_PROGRESSIVE;
  return c;
}

TEST(OutputModes, StandInEncoderRowsGiveTheModeListInOrder) {
  testdouble::MediaBox box;
  box.start();
  // The order matters as much as the content, because currentMode is an index into this list.
  // Counted from 0, row 4 is "720_576/16/4" and row 10 is "1920_1080/16/16"; a row inserted in the
  // middle would shift the mode numbers expected by the tests below.
  const std::vector<std::string> want = {
      "PAL/2/0",           "NTSC/2/0",          "PAL/8/0",           "NTSC/8/0",          "720_576/16/4",
      "1280_720/16/4",     "1280_720/16/8",     "1280_720/16/16",    "1920_1080/16/4",    "1920_1080/16/8",
      "1920_1080/16/16",   "1920_1080/16/2"};
  EXPECT_EQ(modeNames(), want);
  // The default configuration is 720_576 at 50 Hz: row 4, 720 x 576.
  EXPECT_EQ(appControlInfo.outputInfo.currentMode, 4);
  EXPECT_EQ(appControlInfo.outputInfo.startMode, 4);
  EXPECT_EQ(appControlInfo.outputInfo.numberOfEncoders, 2);
  EXPECT_EQ(gfx_outputScreenWidth, 720);
  EXPECT_EQ(gfx_outputScreenHeight, 576);
}

// One encoder configuration with the outcome it must give. The mode is a row index into the list
// checked above, or -1 when no row matches.
struct ModeCase {
  const char* what;
  DFBScreenEncoderConfig config;
  int mode;
  int width, height;
};

class CurrentMode : public testing::TestWithParam<ModeCase> {};

// The configuration goes to encoder 1, which decides the mode on a box with two encoders. It must
// be set before start(), because the mode and the screen size are worked out while the layer
// starts.
TEST_P(CurrentMode, FromTheModeEncodersConfiguration) {
  testdouble::MediaBox box;
  platform::setEncoderConfigurationForTest(1, GetParam().config);
  box.start();
  EXPECT_EQ(appControlInfo.outputInfo.currentMode, GetParam().mode);
  EXPECT_EQ(gfx_outputScreenWidth, GetParam().width);
  EXPECT_EQ(gfx_outputScreenHeight, GetParam().height);
}

// Builds a configuration known by its TV standard and signal alone. Resolution and frequency stay
// zero, so the screen size has to follow from the standard, for example 720 x 480 for NTSC.
DFBScreenEncoderConfig tvConfig(DFBScreenEncoderTVStandards standard, DFBScreenOutputSignals signals) {
  DFBScreenEncoderConfig c{};
  c.tv_standard = standard;
  c.out_signals = signals;
  return c;
}

// A row must agree in every part. 720p at 59.94 Hz finds row 6, "1280_720/16/8", while 720p at 75
// Hz has the right name and signal but no row with its frequency. Without a row the mode is -1 and
// the screen size is still 720 x 576, so callers must not index the mode table before checking the
// mode.
INSTANTIATE_TEST_SUITE_P(
    Table, CurrentMode,
    testing::Values(ModeCase{"1080 at 60 Hz", resolutionConfig(DSOR_1920_1080, DSEF_60HZ), 10, 1920, 1080},
                    ModeCase{"720p at 59.94", resolutionConfig(DSOR_1280_720, DSEF_59_94HZ), 6, 1280, 720},
                    ModeCase{"NTSC over RGB", tvConfig(DSETV_NTSC, DSOS_RGB), 3, 720, 480},
                    ModeCase{"no row: 720p at 75 Hz", resolutionConfig(DSOR_1280_720, DSEF_75HZ), -1, 720, 576},
                    ModeCase{"no row: SECAM", tvConfig(DSETV_SECAM, DSOS_YC), -1, 720, 576}));

// With a single encoder there is no encoder 1 to ask, so the configuration is placed on encoder 0.
// NTSC over YC is row 1, "NTSC/2/0", and gives 480 lines.
TEST(OutputModes, OneEncoderUsesEncoderZero) {
  testdouble::MediaBox box;
  platform::setScreenEncoderCountForTest(1);
  platform::setEncoderConfigurationForTest(0, tvConfig(DSETV_NTSC, DSOS_YC));
  box.start();
  EXPECT_EQ(appControlInfo.outputInfo.currentMode, 1);
  EXPECT_EQ(gfx_outputScreenHeight, 480);
}

// Three encoders break the expected limit. That is reported on stderr, yet the start goes on, the
// count stays 3 instead of being cut, and the mode comes from encoder 0: NTSC over RGB, row 3.
TEST(OutputModes, MoreEncodersThanTheBoxHasAreKeptWholeAndEncoderZeroGivesTheModes) {
  testdouble::MediaBox box;
  platform::setScreenEncoderCountForTest(3);
  platform::setEncoderConfigurationForTest(0, tvConfig(DSETV_NTSC, DSOS_RGB));
  // Capturing has to begin before start(), since the limit message is printed during it.
  testing::internal::CaptureStderr();
  box.start();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("screenDesc.encoders <= GFX_OUTPUT_MAX_NUM_ENCODERS"),
            std::string::npos);
  EXPECT_EQ(appControlInfo.outputInfo.numberOfEncoders, 3);
  EXPECT_EQ(appControlInfo.outputInfo.currentMode, 3);
}

// One output mode and aspect flag with the screen rectangle that layer 3 must end up with.
struct FitCase {
  const char* what;
  DFBScreenEncoderConfig config;
  int aspectFlag;  // 0 16:9, 1 4:3
  DFBRectangle want;
};

class AspectFitting : public testing::TestWithParam<FitCase> {};

// DFBRectangle is a plain C structure without an equality operator, so the polling condition below
// compares the four fields itself.
bool sameRect(const DFBRectangle& a, const DFBRectangle& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

// Starts a provider, asks for an aspect ratio and waits for the fitted rectangle to reach layer 3.
// The fitting does not happen inside the call that sets the ratio, so the test polls for up to 15
// seconds instead of checking at once.
TEST_P(AspectFitting, MainLayerGetsTheEvenFittedRectangle) {
  const FitCase& c = GetParam();
  testdouble::MediaBox box;
  platform::setEncoderConfigurationForTest(1, c.config);
  box.start();
  gfx_videoStartVideoProvider("/dev/dvb/adapter2/demux0", 0, false, "MPEG2", "MPEG1", 0);
  tvHostApp_setAspectRatio(c.aspectFlag);
  DFBRectangle got{};
  // The condition stores each rectangle it reads in "got". After a timeout the checks below
  // therefore print the last rectangle seen, and the result of the wait itself need not be tested.
  loadwait::eventually([&] { return sameRect(got = platform::lastScreenRectangle(3), c.want); },
                       std::chrono::seconds(15));
  EXPECT_EQ(got.x, c.want.x);
  EXPECT_EQ(got.y, c.want.y);
  EXPECT_EQ(got.w, c.want.w);
  EXPECT_EQ(got.h, c.want.h);
  gfx_videoStopVideoProvider(0, true, true);
}

// In 720 x 576, a 16:9 picture of full width is 720 x 9 / 16 = 405 lines high, made even as 406,
// and the margin of about 85 becomes 86. At 4:3 the height is 540 and the margin (576 - 540) / 2 =
// 18. In 1920 x 1080 the height is the limit instead: 1080 x 4 / 3 = 1440 wide, with (1920 - 1440)
// / 2 = 240 at the side.
INSTANTIATE_TEST_SUITE_P(
    Table, AspectFitting,
    testing::Values(FitCase{"720_576 16:9", resolutionConfig(DSOR_720_576, DSEF_50HZ), 0, {0, 86, 720, 406}},
                    FitCase{"720_576 4:3", resolutionConfig(DSOR_720_576, DSEF_50HZ), 1, {0, 18, 720, 540}},
                    FitCase{"1920_1080 4:3", resolutionConfig(DSOR_1920_1080, DSEF_60HZ), 1, {240, 0, 1440, 1080}}));

// Returns what follows the prefix on each line of the layer log that starts with it, in log order.
// Callers end the prefix with a space, so that just the arguments remain. Searching backwards from
// position 0 can match only at the start of the line.
std::vector<std::string> layerLines(const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& l : platform::readLogLines(platform::kLayersLog))
    if (l.rfind(prefix, 0) == 0) out.push_back(l.substr(prefix.size()));
  return out;
}

// Four steps give five opacity calls, because both ends are written. The values are 255 x 3/4, 2/4
// and 1/4 with the fraction dropped: 191, 127 and 63.
TEST(Fades, MainLayerFadeOutInFourStepsOfAtMost255) {
  testdouble::MediaBox box;
  box.start();
  // Opacity calls logged before the fade are counted here and removed below, so that the
  // comparison sees the fade's own calls alone.
  const size_t before = layerLines("layer 3 SetOpacity ").size();
  gfx_outputBlendVideoLayer(false, true, 4, 255);
  std::vector<std::string> lines = layerLines("layer 3 SetOpacity ");
  lines.erase(lines.begin(), lines.begin() + static_cast<long>(before));
  EXPECT_EQ(lines, (std::vector<std::string>{"255", "191", "127", "63", "0"}));
}

// Odd values go up to the next even one: 1 to 2, 721 to 722 and 575 to 576. The whole log for this
// call is compared, so a second SetSourceRectangle on layer 3 would fail the test too.
TEST(Rectangles, SourceCoordinatesAreMadeEvenInOneCall) {
  testdouble::MediaBox box;
  box.start();
  EXPECT_EQ(gfx_outputSetSourceRectangle(0, 1, 1, 721, 575, 0), DFB_OK);
  const std::vector<std::string> lines = layerLines("layer 3 SetSourceRectangle ");
  EXPECT_EQ(lines, std::vector<std::string>{"2 2 722 576"});
}

TEST(Rectangles, AnimatedMoveStartsAtTheOldRectangleAndBoundsStepsButNotTheFinal) {
  testdouble::MediaBox box;
  box.start();
  // Zero steps means a direct move with one logged call. It fixes the rectangle from which the
  // animated move below has to start.
  gfx_outputSetDestinationRectangle(3, 0, 0, 720, 576, 0);
  // Step 1 of 4 lies a quarter of the way: x and y are 25, made even as 26, and the height is 576
  // - 119 = 457, made even as 458. The width would be 715, but from x 26 only 720 - 26 = 694 fit.
  // The final call keeps its width of 700 although 100 + 700 passes 720.
  gfx_outputSetDestinationRectangle(3, 100, 100, 700, 100, 4);
  const std::vector<std::string> lines = layerLines("layer 3 SetScreenRectangle ");
  // Steps 0..3 then the final; a step's right edge stops at the mode width.
  EXPECT_EQ(lines, (std::vector<std::string>{"0 0 720 576", "0 0 720 576", "26 26 694 458", "50 50 670 338",
                                             "76 76 644 220", "100 100 700 100"}));
}

// The output is 720 x 576 by default, so a window of 360 x 288 needs scaling and one of the full
// size does not. The second call shows that the flag is worked out anew each time and does not
// stay set.
TEST(VideoWindow, ScaleParametersOnlyForASmallerWindow) {
  testdouble::MediaBox box;
  box.start();
  appControlInfo.videoWindow = VideoWindow{10, 20, 360, 288};
  tvHostApp_setSize();
  EXPECT_EQ(gfx_outputUseScaleParams, 1);
  appControlInfo.videoWindow = VideoWindow{0, 0, 720, 576};
  tvHostApp_setSize();
  EXPECT_EQ(gfx_outputUseScaleParams, 0);
  // The argument is not the value that gets stored: 1 gives aspect ratio 0, and 0x10000 gives 1.
  tvHostApp_initAspectRatio(1);
  EXPECT_EQ(appControlInfo.outputInfo.aspectRatio, 0);
  tvHostApp_initAspectRatio(0x10000);
  EXPECT_EQ(appControlInfo.outputInfo.aspectRatio, 1);
}

TEST(Osd, ClearingWithTheSurfacesSizeLeavesEveryPixelTransparentBlack) {
  testdouble::MediaBox box;
  box.start();
  IDirectFBSurface* s = pgfx_frameBuffer;
  int w = 0, h = 0;
  ASSERT_EQ(s->GetSize(s, &w, &h), DFB_OK);
  // The surface is filled with a visible colour first. Otherwise a surface that was zero from the
  // start would pass even if clearing did nothing.
  ASSERT_EQ(gfx_osdDrawRectangle(s, 255, 0, 0, 255, 0, 0, w, h), DFB_OK);
  ASSERT_EQ(gfx_osdClearSurface(s, w, h), DFB_OK);
  void* data = nullptr;
  int pitch = 0;
  ASSERT_EQ(s->Lock(s, DSLF_READ, &data, &pitch), DFB_OK);
  size_t nonZero = 0;
  for (int y = 0; y < h; ++y) {
    // The pitch counts bytes and may be larger than the visible row, so the row address is
    // computed on a byte pointer before it is read as 32-bit pixels.
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(data) + y * pitch);
    for (int x = 0; x < w; ++x) nonZero += row[x] != 0;
  }
  // The lock has to end before the text is drawn, because DirectFB refuses drawing on a surface
  // that is still locked.
  s->Unlock(s);
  EXPECT_EQ(nonZero, 0u);
  EXPECT_EQ(gfx_osdDrawText(s, gfx_osdFont, 255, 255, 255, 255, 1, 1, "OK", true, true), DFB_OK);
  EXPECT_GT(gfx_osdGetStringWidth(gfx_osdFont, "OK"), 0);
}

// Equal pointers show that the layer is kept after the first request, and the single log line
// shows that its cooperative level is not set again. Numbers outside the known layers, here 5 and
// -1, give null.
TEST(Layers, AskingTwiceGivesTheSameLayerAndSetsTheLevelOnce) {
  testdouble::MediaBox box;
  box.start();
  EXPECT_EQ(gfx_utilsGetLayer(1), gfx_utilsGetLayer(1));
  size_t levels = 0;
  for (const std::string& l : platform::readLogLines(platform::kLayersLog)) levels += l == "layer 1 SetCooperativeLevel 1";
  EXPECT_EQ(levels, 1u);
  EXPECT_EQ(gfx_utilsGetLayer(5), nullptr);
  EXPECT_EQ(gfx_utilsGetLayer(-1), nullptr);
}

// The four flags are passed on as a bit mask, with layer n as bit n: layers 0, 2 and 3 give 1 + 4
// + 8 = 13, the number in the log. Reading the mixer back must unpack the same flags. Mixer 1 is
// refused.
TEST(Mixer, BackgroundAndLayerSetGoThereAndBack) {
  testdouble::MediaBox box;
  box.start();
  const int layers[4] = {1, 0, 1, 1};
  EXPECT_EQ(gfx_outputSetMixer(0, 0x80102030u, layers), DFB_OK);
  uint32_t colour = 0;
  int back[4] = {};
  EXPECT_EQ(gfx_outputGetMixer(0, &colour, back), DFB_OK);
  EXPECT_EQ(colour, 0x80102030u);
  EXPECT_EQ(std::vector<int>(back, back + 4), (std::vector<int>{1, 0, 1, 1}));
  const std::vector<std::string> log = layerLines("screen SetMixerConfiguration ");
  EXPECT_EQ(log, std::vector<std::string>{"0 layers 13"});
  EXPECT_NE(gfx_outputSetMixer(1, 0, layers), DFB_OK);
}

TEST(Terminate, ReleasesTheLayersAndStopsAllVideo) {
  {
    // The box lives in an inner scope so that its destructor ends the media layer before the
    // checks. The state checked is global and outlives the box. The active flags are set by hand,
    // since nothing is playing that would set them.
    testdouble::MediaBox box;
    box.start();
    appControlInfo.mediaInfo.active = 1;
    appControlInfo.ipInfo.active = 1;
  }
  EXPECT_EQ(pgfx_dfb, nullptr);
  EXPECT_EQ(appControlInfo.mediaInfo.active, 0);
  EXPECT_EQ(appControlInfo.ipInfo.active, 0);
}

}  // namespace
