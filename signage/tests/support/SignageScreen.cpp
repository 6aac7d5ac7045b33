/*
 * Sets up a whole simulated screen for each test and judges drawing by the words in the
 * frame-buffer file. SetUp writes the setup file, the font and config.ini before it starts the
 * window system, then adds shell and desktop, and TearDown undoes this in reverse. The checks
 * shows and pixelsOf both read through words, comparing after toolkit colours are turned into
 * pixel words. Timers run on g_now, which moves only when a test calls advanceClock.
 */
#include "signage/tests/support/SignageScreen.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/BoxRoot.h"
#include "platform/FbDevice.h"
#include "toolkit/device/HardwareInit.h"
#include "toolkit/draw/Colors.h"
#include "toolkit/draw/Display.h"
#include "toolkit/draw/Font.h"
#include "toolkit/draw/PaintPort.h"
#include "toolkit/winsys/Timer.h"

namespace {

const char* kSansSource = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
// A toolkit colour, not a frame-buffer word: it needs zelColorToPixel before it is compared with
// the screen.
constexpr uint32_t kTransparentBlack = zelBLACK | 0xFF000000u;

// At file level because the timer's clock hook is a plain function that cannot carry a fixture;
// SetUp sets it back to 1000 for each test.
uint32_t g_now = 0;
uint32_t testClock() { return g_now; }

void writeBoxFile(const std::string& boxPath, const std::string& text) {
  const std::string host = platform::resolvePath(boxPath);
  platform::makeParentDirs(host);
  std::ofstream(host, std::ios::binary) << text;
}

}  // namespace

void SignageScreen::SetUp() {
  // A fatal failure in the base only leaves the base's SetUp; without the macro this one would
  // carry on with no box root.
  ASSERT_NO_FATAL_FAILURE(BoxRootWorkdir::SetUp());
  platform::resetFbDevice();
  const std::string size = std::to_string(width_) + "x" + std::to_string(height_);
  writeBoxFile("/qjnbox/setup.ini", "[video]\nresolution=\"" + size + "\"\n");
  // The empty file is written for its side effect of creating the /fonts folder, which copy_file
  // would not do; hence overwrite_existing below.
  writeBoxFile("/fonts/sans.ttf", "");
  std::filesystem::copy_file(kSansSource, platform::resolvePath("/fonts/sans.ttf"),
                             std::filesystem::copy_options::overwrite_existing);
  std::ofstream("config.ini") << "[screen]\nwidth=" << width_ << "\nheight=" << height_
                              << "\nvisible=1\n[system]\nsetup_file=\"/qjnbox/setup.ini\"\n"
                              << "[font]\noutline=\"/fonts/sans.ttf\"\nw_size=16\nh_size=16\n";
  ::testing::internal::CaptureStdout();
  winSys_ = std::make_unique<WinSys>(WinSys::kWithDevices);
  ::testing::internal::GetCapturedStdout();
  // Stopping here leaves shell_ and desktop_ null, which TearDown copes with, as resetting an
  // empty unique_ptr does nothing.
  ASSERT_NE(zelFont_GetSysFont(), nullptr) << "no system font";
  shell_ = std::make_unique<Shell>();
  desktop_ = std::make_unique<Desktop>(shell_.get());
  desktop_->RefreshScreen();
  g_now = 1000;
  _Timer::SetClockForTest(testClock);
}

void SignageScreen::TearDown() {
  // The desktop holds a pointer to the shell, so it goes first.
  desktop_.reset();
  shell_.reset();
  winSys_.reset();
  _Timer::SetClockForTest(nullptr);
  zelGUI_hardware_release();
  platform::resetFbDevice();
  BoxRootWorkdir::TearDown();
}

uint32_t SignageScreen::word(int x, int y) { return words(zelRect(x, y, x, y))[0]; }

std::vector<uint32_t> SignageScreen::words(const zelRect& r) {
  const int w = r.right() - r.left() + 1, h = r.bottom() - r.top() + 1;
  // Rows that cannot be read keep this filler, so a missing or short file shows up as wrong
  // pixels. Corners are inclusive: (10,20)-(19,24) yields 10 x 5 = 50 words.
  std::vector<uint32_t> out(static_cast<size_t>(w) * static_cast<size_t>(h), 0xDEADBEEF);
  int fd = open(platform::resolvePath(platform::kFbDevice).c_str(), O_RDONLY);
  if (fd < 0) return out;
  const ssize_t rowBytes = static_cast<ssize_t>(w) * 4;
  for (int y = 0; y < h; ++y) {
    // Rows are width_ words long without padding: at width 1280, left 10 on screen row 2 starts at
    // byte (2 * 1280 + 10) * 4 = 10280. A rectangle reaching past the right edge would run into
    // the next row.
    const off_t at = (static_cast<off_t>(r.top() + y) * width_ + r.left()) * 4;
    if (pread(fd, &out[static_cast<size_t>(y) * w], static_cast<size_t>(rowBytes), at) != rowBytes) break;
  }
  close(fd);
  return out;
}

::testing::AssertionResult SignageScreen::shows(const zelRect& r, const std::string& text, uint32_t colour,
                                                int glyph, int style) {
  const int w = r.right() - r.left() + 1, h = r.bottom() - r.top() + 1;
  // The expected picture is drawn off screen by the toolkit's own text code, then compared pixel
  // by pixel.
  PaintPort expected(w, h);
  expected.FillBackground(static_cast<int>(kTransparentBlack));
  expected.ForeColor(static_cast<int>(colour));
  expected.BackColor(static_cast<int>(zelBLACK));
  expected.FontStyle(static_cast<unsigned long>(style));
  expected.MoveTo(0, 0);
  expected.SizeDrawString(text.data(), static_cast<int>(text.size()), glyph, glyph, zelFont_GetSysFont());
  const std::vector<uint32_t> screen = words(r);
  int ink = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t want = zelColorToPixel(static_cast<uint32_t>(expected.GetInfo(x, y)));
      // Counts expected pixels that differ from the empty background; without it, text that draws
      // nothing would match a blank window and pass.
      ink += want != zelColorToPixel(kTransparentBlack);
      const uint32_t got = screen[static_cast<size_t>(y) * w + x];
      if (got != want) {
        std::ostringstream out;
        out << "\"" << text << "\" not shown: pixel (" << x << "," << y << ") of the window is 0x" << std::hex << got
            << ", not 0x" << want;
        return ::testing::AssertionFailure() << out.str();
      }
    }
  }
  if (!ink) return ::testing::AssertionFailure() << "\"" << text << "\" draws nothing in the window";
  return ::testing::AssertionSuccess();
}

int SignageScreen::pixelsOf(const zelRect& r, uint32_t colour) {
  const uint32_t want = zelColorToPixel(colour);
  int n = 0;
  for (uint32_t got : words(r)) n += got == want;
  return n;
}

void SignageScreen::advanceClock(uint32_t ms) {
  g_now += ms;
  // Kicked once per call, however large the step.
  _Timer::Kick();
}

int SignageScreen::runningTimerPeriod() {
  int period = 0;
  for (int i = 0; i < _Timer::Num; ++i) {
    if (!_Timer::s_pItems[i].pane) continue;
    // A second slot in use makes the answer ambiguous: 500 alone returns 500, 500 and 1000 return
    // -1.
    if (period) return -1;
    period = static_cast<int>(_Timer::s_pItems[i].period);
  }
  return period;
}
