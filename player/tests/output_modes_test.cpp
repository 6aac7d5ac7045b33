// Mode changes on both encoders, the settings of encoders and layers, and
// the directfbrc for a DirectFB started on the frame buffers.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/DisplayScreen.h"
#include "platform/FbDevice.h"
#include "platform/LogWriter.h"
#include "platform/TempBoxRoot.h"
#include "player/display/GfxOutput.h"
#include "player/provider/GfxVideo.h"
#include "player/state/AppControlInfo.h"
#include "player/tests/support/MediaBox.h"
#include "toolkit/UpperServices.h"
#include "toolkit/tests/support/LoadWait.h"

namespace {

// Returns, in log order, the rest of each line that starts with `prefix`. Callers end the prefix
// with a space so that the remainder begins at the first value.
std::vector<std::string> layerLines(const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& l : platform::readLogLines(platform::kLayersLog))
    if (l.rfind(prefix, 0) == 0) out.push_back(l.substr(prefix.size()));
  return out;
}

std::string flags(unsigned f) { return std::to_string(f); }

bool sameRect(const DFBRectangle& a, const DFBRectangle& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

// `rowName`, `rowSignals` and `rowFrequency` together pick the row, as `findRow` compares all
// three. The 4:3 rectangle keeps the full height and is centred: for 1280x720 the width is 720 * 4
// / 3 = 960 and x is (1280 - 960) / 2 = 160.
struct ModeCase {
  const char* what;
  const char* rowName;  // the row of the stand-in encoder's table
  int rowSignals;
  int rowFrequency;
  std::vector<std::string> encoderLines;  // after "screen SetEncoderConfiguration "
  int width, height;
  DFBRectangle fitted43;  // the monitor's 4:3 rectangle in the new mode
};

// Two kinds of row are told apart by their flags: a resolution row sets scan mode, frequency and
// resolution, while a TV-standard row sets the standard in their place.
const unsigned kResolutionFlags =
    DSECONF_OUT_SIGNALS | DSECONF_SCANMODE | DSECONF_FREQUENCY | DSECONF_CONNECTORS | DSECONF_RESOLUTION;
const unsigned kStandardFlags = DSECONF_TV_STANDARD | DSECONF_OUT_SIGNALS | DSECONF_CONNECTORS;
const std::string kServices = flags(platform::kEncoderDataServiceFlags) + " data_services 1 2 3";

// Gives -1 when no row matches, which the test must rule out before it uses the index.
int findRow(const ModeCase& c) {
  for (int i = 0; i < gfx_outputModeCount; ++i)
    if (std::string(gfx_outputMode[i].name) == c.rowName && gfx_outputMode[i].signals == c.rowSignals &&
        gfx_outputMode[i].frequency == c.rowFrequency)
      return i;
  return -1;
}

class OutputModeChange : public testing::TestWithParam<ModeCase> {};

TEST_P(OutputModeChange, BothEncodersThenDataServicesThenFullScreenLayersAndTheMonitorAgain) {
  const ModeCase& c = GetParam();
  testdouble::MediaBox box;
  box.start();
  appControlInfo.outputInfo.dataServices = platform::EncoderDataServices{1, 2, 3};
  const int row = findRow(c);
  ASSERT_GE(row, 0);
  // The log may already hold lines from the start of the box, so these counts mark where the lines
  // of the mode change begin.
  const size_t before = layerLines("screen SetEncoderConfiguration ").size();
  const size_t pipBefore = layerLines("layer 2 SetScreenRectangle ").size();

  ASSERT_TRUE(gfx_outputSetMode(row));

  std::vector<std::string> lines = layerLines("screen SetEncoderConfiguration ");
  lines.erase(lines.begin(), lines.begin() + static_cast<long>(before));
  // The whole list is compared, so order counts: encoder 1 is configured before encoder 0, and the
  // data services follow in a second round, 0 before 1.
  EXPECT_EQ(lines, c.encoderLines);
  const std::string whole = "0 0 " + std::to_string(c.width) + " " + std::to_string(c.height);
  std::vector<std::string> pip = layerLines("layer 2 SetScreenRectangle ");
  pip.erase(pip.begin(), pip.begin() + static_cast<long>(pipBefore));
  // Layer 2 must be set exactly once by the change, whereas for layer 3 only the last rectangle is
  // checked.
  EXPECT_EQ(pip, std::vector<std::string>{whole});
  EXPECT_EQ(layerLines("layer 3 SetScreenRectangle ").back(), whole);
  EXPECT_EQ(appControlInfo.outputInfo.currentMode, row);
  EXPECT_EQ(gfx_outputScreenWidth, c.width);
  EXPECT_EQ(gfx_outputScreenHeight, c.height);
  EXPECT_EQ(platform::encoderConfiguration(1).dataServices.closedCaptions, 3u);

  // The monitor runs again and fits the main video to the new mode.
  gfx_videoStartVideoProvider("/dev/dvb/adapter2/demux0", 0, false, "MPEG2", "MPEG1", 0);
  tvHostApp_setAspectRatio(1);
  DFBRectangle got{};
  // The rectangle is set some time after the call, so it is polled. Each poll stores what it saw
  // in `got`; the result of the wait can be ignored because the check below repeats the comparison
  // and prints the last values.
  loadwait::eventually([&] { return sameRect(got = platform::lastScreenRectangle(3), c.fitted43); },
                       std::chrono::seconds(15));
  EXPECT_TRUE(sameRect(got, c.fitted43)) << got.x << " " << got.y << " " << got.w << " " << got.h;
  gfx_videoStopVideoProvider(0, true, true);
}

// The two rows cover both ways of configuring an encoder. In the NTSC case the fitted width is 480
// * 4 / 3 = 640, which leaves (720 - 640) / 2 = 40 at each side.
INSTANTIATE_TEST_SUITE_P(
    Table, OutputModeChange,
    testing::Values(
        ModeCase{"resolution row",
                 "1280_720",
                 DSOS_YCBCR,
                 DSEF_59_94HZ,
                 {"1 flags " + flags(kResolutionFlags) + " out_signals 16 out_connectors 32 scanmode 2 frequency 8 resolution 64",
                  "0 flags " + flags(kResolutionFlags) + " out_signals 32 out_connectors 64 scanmode 2 frequency 8 resolution 64",
                  "0 flags " + kServices, "1 flags " + kServices},
                 1280,
                 720,
                 {160, 0, 960, 720}},
        ModeCase{"TV-standard row",
                 "NTSC",
                 DSOS_RGB,
                 0,
                 {"1 flags " + flags(kStandardFlags) + " tv_standard 2 out_signals 8 out_connectors 10",
                  "0 flags " + flags(kStandardFlags) + " tv_standard 2 out_signals 32 out_connectors 64",
                  "0 flags " + kServices, "1 flags " + kServices},
                 720,
                 480,
                 {40, 0, 640, 480}}));

TEST(OutputModeChangeEdges, OneEncoderScreenConfiguresOnlyTheAnalogueEncoder) {
  testdouble::MediaBox box;
  // The count is set before the box starts, so that the start already meets a screen with one
  // encoder.
  platform::setScreenEncoderCountForTest(1);
  box.start();
  ASSERT_GT(gfx_outputModeCount, 0);
  const size_t before = layerLines("screen SetEncoderConfiguration ").size();
  ASSERT_TRUE(gfx_outputSetMode(0));  // PAL, YC
  std::vector<std::string> lines = layerLines("screen SetEncoderConfiguration ");
  lines.erase(lines.begin(), lines.begin() + static_cast<long>(before));
  // The data services are written even though this test sets none, hence the zeros; no line for
  // encoder 1 may appear.
  EXPECT_EQ(lines, (std::vector<std::string>{"0 flags " + flags(kStandardFlags) + " tv_standard 1 out_signals 2 out_connectors 10",
                                             "0 flags " + flags(platform::kEncoderDataServiceFlags) +
                                                 " data_services 0 0 0"}));
  // -1 marks the digital encoder as absent, and the analogue one takes index 0.
  EXPECT_EQ(GFX_OUTPUT_DIGITAL_ENCODER, -1);
  EXPECT_EQ(GFX_OUTPUT_ANALOG_ENCODER, 0);
}

// Valid rows run from 0 to `gfx_outputModeCount` - 1, and the test takes the first value beyond
// each end. The length of the whole log is compared, so a refused row may not write a line for any
// layer or encoder.
TEST(OutputModeChangeEdges, ARowOutsideTheTableChangesNothing) {
  testdouble::MediaBox box;
  box.start();
  const int mode = appControlInfo.outputInfo.currentMode;
  const size_t before = platform::readLogLines(platform::kLayersLog).size();
  EXPECT_FALSE(gfx_outputSetMode(-1));
  EXPECT_FALSE(gfx_outputSetMode(gfx_outputModeCount));
  EXPECT_EQ(platform::readLogLines(platform::kLayersLog).size(), before);
  EXPECT_EQ(appControlInfo.outputInfo.currentMode, mode);
}

TEST(OutputSettings, EncoderLayerAndOsdSettingsReachTheScreen) {
  testdouble::MediaBox box;
  box.start();
  EXPECT_EQ(gfx_outputSetEncoderAdjustment(1, 100, 200), DFB_OK);
  EXPECT_EQ(layerLines("screen SetEncoderConfiguration 1 flags 64 ").back(), "adjustment 16 100 200");
  // The screen has no encoder 7, and the error must come back to the caller.
  EXPECT_NE(gfx_outputSetEncoderAdjustment(7, 1, 2), DFB_OK);
  gfx_outputSetLayerLevel(2, 5);
  EXPECT_EQ(layerLines("layer 2 SetLevel ").back(), "5");
  gfx_outputSetFlickerFilter(2, true);
  gfx_outputSetFlickerFilter(2, false);
  const std::string options = "flags " + std::to_string(DLCONF_OPTIONS) + " options ";
  // Switching the filter off is a configuration of its own, with the options flag set and the
  // value 0. Comparing the full list also requires that nothing else has configured layer 2 this
  // way.
  EXPECT_EQ(layerLines("layer 2 SetConfiguration "),
            (std::vector<std::string>{options + std::to_string(DLOP_FLICKER_FILTERING), options + "0"}));
  // The failure to set the level of layer 9 is looked for in the printed message, so the output is
  // captured around the call.
  testing::internal::CaptureStdout();
  gfx_outputSetLayerLevel(9, 1);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Failed to set layer level"), std::string::npos);
  // The index is the OSD mode: 0 takes 4 bytes a pixel, 1 to 3 take 2, and 4 takes 1.
  const int bytes[5] = {4, 2, 2, 2, 1};
  for (int row = 0; row < 5; ++row) {
    appControlInfo.outputInfo.osdMode = row;
    EXPECT_EQ(gfx_outputGetOsdBytesPerPixel(), bytes[row]) << row;
  }
}

// ---- directfbrc ----

std::string readFile(const std::string& path) {
  // A file that cannot be opened reads as an empty string, so a missing directfbrc shows up as a
  // failed comparison with the expected text.
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const std::string& path, const std::string& text) {
  // The temporary root does not have to contain the device and module folders, so they are made
  // first.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << text;
}

// One setup and the full text expected from it. `fb1` and `parameters` decide which files exist
// under the temporary root, and `fbFailures` which frame buffer calls fail.
struct RcCase {
  const char* what;
  bool sizeFromDevice;
  bool fb1;
  bool parameters;
  unsigned fbFailures;
  const char* startRow;  // the start mode's row
  std::string want;
};

// Builds the whole expected file. The second layer block appears only with a second frame buffer,
// the blank line at the end in both forms; an empty `phys` or `length` still leaves its key in the
// file.
std::string rc(const std::string& mode, const std::string& phys, const std::string& length, bool fb1) {
  return "mode=" + mode + "\npixelformat=ARGB\nno-vt-switch\nno-cursor\nsystem=devmem\nvideo-phys=" + phys +
         "\nvideo-length=" + length + "\ninit-layer=0\nlayer-bg-none\n" +
         (fb1 ? "init-layer=1\nlayer-bg-none\n" : "") + "\n";
}

class Directfbrc : public testing::TestWithParam<RcCase> {
 protected:
  // Builds the mode table from an encoder description of its own, with PAL, NTSC and three
  // resolutions, so the start rows named in the cases can be found without starting a whole box.
  void SetUp() override {
    appInfo_init();
    platform::resetFbDevice();
    DFBScreenEncoderDescription desc{};
    desc.caps = static_cast<DFBScreenEncoderCapabilities>(DSECAPS_TV_STANDARDS | DSECAPS_RESOLUTION);
    desc.tv_standards = static_cast<DFBScreenEncoderTVStandards>(DSETV_PAL | DSETV_NTSC);
    desc.all_resolutions = static_cast<DFBScreenOutputResolution>(DSOR_720_576 | DSOR_1280_720 | DSOR_1920_1080);
    gfx_outputBuildModes(desc);
  }
  // The failure mask and the frame buffer state outlive the fixture, so both are put back before
  // the next test.
  void TearDown() override {
    platform::setFbFailures(0);
    platform::resetFbDevice();
  }
  platform::TempBoxRoot root_;
};

TEST_P(Directfbrc, WritesTheLinesForTheFrameBufferSize) {
  const RcCase& c = GetParam();
  appControlInfo.outputInfo.fbSizeFromDevice = c.sizeFromDevice ? 1 : 0;
  // Takes the first row with the name, whatever its signals or frequency. If no row matched, the
  // start mode would silently stay as it was.
  for (int i = 0; i < gfx_outputModeCount; ++i)
    if (std::string(gfx_outputMode[i].name) == c.startRow) {
      appControlInfo.outputInfo.startMode = i;
      break;
    }
  // An empty file is enough here: the cases with it expect the second layer block in the output.
  if (c.fb1) writeFile(root_.host("/dev/fb1"), "");
  if (c.parameters) {
    // Only the first line of the parameter may reach the file, so a second line is added here; the
    // other parameter has no line end at all.
    writeFile(root_.host("/sys/module/phStbFB/parameters/gfx_memory_start"), "0x10000000\nrest\n");
    writeFile(root_.host("/sys/module/phStbFB/parameters/gfx_memory_available"), "0x00800000");
  }
  platform::setFbFailures(c.fbFailures);
  testing::internal::CaptureStdout();
  EXPECT_TRUE(gfx_outputWriteDirectfbrc());
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(readFile(root_.host("/tmp/directfbrc")), c.want);
  // When the device cannot be read, the file is still written, with size 0x0, and the error is
  // printed. The comparison with the device's size below would make no sense then.
  if (c.fbFailures) {
    EXPECT_NE(printed.find("Error reading variable information for '/dev/fb0' - error code"), std::string::npos);
    return;
  }
  // The frame buffer now has the size the file names.
  platform::setFbFailures(0);
  // Reads the size back from the device, to show that the call did not just write a size to the
  // file but left the frame buffer with the same one.
  const int fd = platform::fbOpen("/dev/fb0");
  ASSERT_GE(fd, 0);
  fb_var_screeninfo var{};
  ASSERT_EQ(platform::fbGetVarInfo(fd, &var), 0);
  platform::fbClose(fd);
  // The search is pinned to position 0, so the expected text must begin with this line. The line
  // end is included so that a height of 72 could not match 720.
  EXPECT_EQ(c.want.rfind("mode=" + std::to_string(var.xres) + "x" + std::to_string(var.yres) + "\n", 0), 0u);
}

// The device's size wins over the start mode when asked for: with PAL as start row the file still
// says 1280x720. With a second frame buffer 1920x1080 is halved to 960x540, while 1280x720 and
// NTSC keep their own size.
INSTANTIATE_TEST_SUITE_P(
    Table, Directfbrc,
    testing::Values(
        RcCase{"size from the device", true, false, true, 0, "PAL", rc("1280x720", "0x10000000", "0x00800000", false)},
        RcCase{"second frame buffer, HD start mode at half size", false, true, true, 0, "1920_1080",
               rc("960x540", "0x10000000", "0x00800000", true)},
        RcCase{"second frame buffer, 1280_720 at its own size", false, true, true, 0, "1280_720",
               rc("1280x720", "0x10000000", "0x00800000", true)},
        RcCase{"second frame buffer, NTSC", false, true, true, 0, "NTSC",
               rc("720x480", "0x10000000", "0x00800000", true)},
        RcCase{"start mode's size", false, false, true, 0, "720_576",
               rc("720x576", "0x10000000", "0x00800000", false)},
        RcCase{"no driver parameters", true, false, false, 0, "PAL", rc("1280x720", "", "", false)},
        RcCase{"device that cannot be read", true, false, true, platform::kFbGetVar, "PAL",
               rc("0x0", "0x10000000", "0x00800000", false)}));

// With opening made to fail and no parameter files, the size becomes 0x0 and both video values
// stay empty, yet the call reports success.
TEST(DirectfbrcEdges, NoFrameBufferDeviceStillWritesTheFile) {
  platform::TempBoxRoot root;
  appInfo_init();
  platform::resetFbDevice();
  platform::setFbFailures(platform::kFbOpen);
  EXPECT_TRUE(gfx_outputWriteDirectfbrc());
  platform::setFbFailures(0);
  platform::resetFbDevice();
  EXPECT_EQ(readFile(root.host("/tmp/directfbrc")), rc("0x0", "", "", false));
  // The failures are cleared by now, so these -1 results come from the arguments: a second device
  // that this test never created, and a null path.
  EXPECT_EQ(gfx_outputSetFbVarInfo("/dev/fb1", 720, 576), -1);
  EXPECT_EQ(gfx_outputSetFbVarInfo(nullptr, 720, 576), -1);
}

}  // namespace
