// The "volume" application's windows on a simulated 1280 x 720 screen: the
// hooks are called as the player calls them and the result is read back
// from the frame-buffer file; the hide timer runs on a test clock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/BoxRoot.h"
#include "platform/FbDevice.h"
#include "player/core/OsdCalls.h"
#include "signage/documents/ChannelState.h"
#include "signage/osd/OsdGeometry.h"
#include "signage/osd/OsdWindows.h"
#include "signage/osd/VolumeApp.h"
#include "signage/state/SignageState.h"
#include "toolkit/device/HardwareInit.h"
#include "toolkit/draw/Bitmap.h"
#include "toolkit/draw/Colors.h"
#include "toolkit/draw/Display.h"
#include "toolkit/draw/Font.h"
#include "toolkit/draw/PaintPort.h"
#include "toolkit/tests/support/BoxRootWorkdir.h"
#include "toolkit/tests/support/LoadWait.h"
#include "toolkit/winsys/Desktop.h"
#include "toolkit/winsys/RemoteDepute.h"
#include "toolkit/winsys/Shell.h"
#include "toolkit/winsys/Timer.h"
#include "toolkit/winsys/View.h"
#include "toolkit/winsys/ViewApi.h"
#include "toolkit/winsys/WinSys.h"

namespace {

// ---------------------------------------------------------------- geometry

TEST(OsdGeometry, WindowsFollowTheScreenSize) {
  // Expected values for one screen size. Rectangle edges are inclusive: at 1280 x 720 the symbol
  // runs from 1040 to 1119, which is 80 pixels, the value of m in that row.
  struct Case {
    int w, h;
    int d, f, e, m, sh, s, x0, y0, g;
    OsdRect symbol, bar, bitrate, mute;  // mute for a 30-pixel "Mute"
  } cases[] = {
      {720, 576, 90, 72, 10, 45, 36, 36, 4, 0, 28,
       {585, 72, 629, 107}, {90, 432, 609, 503}, {100, 496, 380, 526}, {550, 72, 579, 94}},
      {1280, 720, 160, 90, 18, 80, 45, 45, 17, 0, 51,
       {1040, 90, 1119, 134}, {160, 540, 1095, 629}, {100, 617, 610, 670}, {1005, 90, 1034, 130}},
      // A tall screen: the symbol square sits lower in its window.
      {320, 640, 40, 80, 4, 20, 40, 20, 0, 10, 12,
       {260, 80, 279, 119}, {40, 480, 247, 559}, {100, 576, 220, 590}, {225, 80, 254, 90}},
  };
  for (const Case& k : cases) {
    const OsdGeometry geo = osdGeometry(k.w, k.h);
    SCOPED_TRACE(std::to_string(k.w) + "x" + std::to_string(k.h));
    EXPECT_EQ(geo.d, k.d);
    EXPECT_EQ(geo.f, k.f);
    EXPECT_EQ(geo.e, k.e);
    EXPECT_EQ(geo.m, k.m);
    EXPECT_EQ(geo.sh, k.sh);
    EXPECT_EQ(geo.s, k.s);
    EXPECT_EQ(geo.x0, k.x0);
    EXPECT_EQ(geo.y0, k.y0);
    EXPECT_EQ(geo.g, k.g);
    EXPECT_EQ(geo.symbol, k.symbol);
    EXPECT_EQ(geo.volumeBar, k.bar);
    EXPECT_EQ(geo.bitrate, k.bitrate);
    // The mute window is as wide as its text and ends 6 pixels left of the symbol's left edge:
    // 1034 against 1040, 579 against 585, 254 against 260.
    EXPECT_EQ(geo.mute(30), k.mute);
    EXPECT_EQ(geo.channelRight(30), k.mute.left);
    EXPECT_EQ(geo.channelMiddle(), k.f + k.m / 4);
  }
}

TEST(OsdGeometry, VolumeBlocksAt720x576) {
  const OsdGeometry geo = osdGeometry(720, 576);
  // Blocks are 10 pixels wide and start every 20, so block 24 starts at 480. The small form takes
  // 10 / 4 = 2 pixels off each side and 12 of the 72 rows off top and bottom, leaving 48 rows.
  struct Case {
    int i;
    OsdRect full, small;
  } cases[] = {
      // Small: a quarter of the block narrower on each side, two thirds high.
      {0, {0, 0, 9, 71}, {2, 12, 7, 59}},
      {1, {20, 0, 29, 71}, {22, 12, 27, 59}},
      {24, {480, 0, 489, 71}, {482, 12, 487, 59}},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(fullVolumeBlock(geo, k.i), k.full) << k.i;
    EXPECT_EQ(smallVolumeBlock(geo, k.i), k.small) << k.i;
  }
  // The area is 26 steps of 20 pixels, 0 to 519, and so reaches past block 24, which ends at 489.
  // It has the size of the volume bar window, 90 to 609.
  EXPECT_EQ(volumeBlockPlaces(geo), (OsdRect{0, 0, 519, 71}));
}

// ---------------------------------------------------------------- screen

uint32_t g_now = 0;
// Time stands still unless a test adds to g_now, so timer tests don't depend on how fast the
// machine runs.
uint32_t testClock() { return g_now; }

// Pixels as 32-bit values read from the frame buffer, with alpha in the top byte. An emptied
// window has alpha 0, which tells it apart from opaque black.
constexpr uint32_t kGreenPixel = 0xFF00FF00;
constexpr uint32_t kYellowPixel = 0xFFFFFF00;
constexpr uint32_t kClearPixel = 0x00000000;  // transparent black

// Builds the window system, shell and desktop on a simulated box and starts the "volume"
// application, so that each test can call the hooks at once. Tests compare frame-buffer pixels,
// which ties the fixture to 1280 x 720: that size is also built into pixel(), count() and geo.
class OsdScreen : public BoxRootWorkdir {
 protected:
  void SetUp() override {
    // A fatal failure in the base SetUp leaves just that function; the wrapper makes this one stop
    // as well.
    ASSERT_NO_FATAL_FAILURE(BoxRootWorkdir::SetUp());
    platform::resetFbDevice();
    // config.ini below names this file as its setup_file. Its resolution has to agree with the
    // width and height there.
    write("/qjnbox/setup.ini", "[video]\nresolution=\"1280x720\"\n");
    // Writing an empty file first creates the /fonts directory, which copy_file would not do. As
    // the file then exists, the copy needs overwrite_existing.
    write("/fonts/sans.ttf", "");
    std::filesystem::copy_file("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                               root_.host("/fonts/sans.ttf"), std::filesystem::copy_options::overwrite_existing);
    write("/config.ini",
          "[screen]\nwidth=1280\nheight=720\nvisible=1\n[system]\nsetup_file=\"/qjnbox/setup.ini\"\n"
          "[font]\noutline=\"/fonts/sans.ttf\"\nw_size=16\nh_size=16\n");
    g_now = 1000;
    // The test clock goes in before the window system and the application exist, so that no timer
    // of theirs starts on the real clock.
    _Timer::SetClockForTest(testClock);
    ::testing::internal::CaptureStdout();
    // Built while stdout is captured, which keeps its start-up output out of the test log.
    winSys = std::make_unique<WinSys>(WinSys::kWithDevices);
    ::testing::internal::GetCapturedStdout();
    shell = std::make_unique<Shell>();
    desktop = std::make_unique<Desktop>(shell.get());
    desktop->RefreshScreen();
    WinSys::s_fRunning = 1;
    zelXMLUI_SET_STATUS(0);
    // Checked here because without a usable font the text tests would fail later with puzzling
    // pixel counts.
    ASSERT_NE(zelFont_GetTextWidth(nullptr, "Mute", -1, 40, 40, 0), 0) << "no system font";
    zelShell_AutoStart(zelVolChannelAPP, 0, 0, 0, 0);
    // The application comes up on its own thread. Hooks called before it has registered would find
    // no windows to draw in.
    ASSERT_TRUE(loadwait::eventually(registered, std::chrono::seconds(5)));
  }
  // Takes things down in reverse: the application while its window system still stands, then the
  // notice and the main window handle, then desktop, shell and window system. GoogleTest also runs
  // this after a failed SetUp, so the pointers may still be null.
  void TearDown() override {
    endApplication();
    // Replacing the notice with null frees the installed one, so tests don't delete a notice they
    // have handed over.
    _zel_set_buffering_osd(nullptr);
    // The handle points at a view on the desktop and must not outlast it.
    g_hAdplayMainWindow = 0;
    desktop.reset();
    shell.reset();
    winSys.reset();
    zelGUI_hardware_release();
    platform::resetFbDevice();
    _Timer::SetClockForTest(nullptr);
    BoxRootWorkdir::TearDown();
  }

  // An id of 0 is valid, a negative one means not found. The handle is checked too, because an id
  // alone does not mean that messages can be sent.
  static bool registered() {
    const int id = zelShell_GetApId("volume");
    return id >= 0 && zelShell_GetApHandle(id) != 0;
  }
  // May run twice, once in a test and again from TearDown. The second run finds nothing registered
  // and skips the exit message. Without a shell there is nothing to end.
  void endApplication() {
    if (!shell) return;
    // The application's own exit first: the shell waits for running
    // applications in whole seconds.
    if (registered()) {
      tagMessage exit{zelShell_GetApHandle(zelShell_GetApId("volume")), zelMSG_EXIT, 0, 0, 0, 0, 0};
      // The exit is handled on the application's thread, so the send is followed by a wait until
      // the registration is gone.
      zelMsgPort_Send(&exit);
      loadwait::eventually([] { return !registered(); }, std::chrono::seconds(5));
    }
    zelShell_Exit();
    shell->ExitApps();
  }

  // Creates missing parent directories and replaces an existing file. Binary mode writes the text
  // byte for byte.
  void write(const std::string& path, const std::string& text) {
    platform::makeParentDirs(root_.host(path));
    std::ofstream(root_.host(path), std::ios::binary) << text;
  }

  // Reads one pixel from the frame-buffer file, opened anew for each call. 0xDEADBEEF stands for a
  // failed read and equals none of the colours compared here.
  uint32_t pixel(int x, int y) {
    int fd = open(root_.host("/dev/fb0").c_str(), O_RDONLY);
    uint32_t v = 0xDEADBEEF;
    if (fd >= 0) {
      // Four bytes per pixel, 1280 pixels per row: (640, 545) lies at (545 * 1280 + 640) * 4 =
      // 2792960.
      if (pread(fd, &v, 4, (static_cast<off_t>(y) * 1280 + x) * 4) != 4) v = 0xDEADBEEF;
      close(fd);
    }
    return v;
  }
  // Pixels of a screen rectangle holding `value`, from one read of the frame.
  int count(const OsdRect& r, uint32_t value) {
    // Both edges of r count, and r must lie within 1280 x 720 because the index below is not
    // clamped.
    std::vector<uint32_t> frame(1280 * 720, 0xDEADBEEF);
    int fd = open(root_.host("/dev/fb0").c_str(), O_RDONLY);
    if (fd >= 0) {
      const ssize_t want = static_cast<ssize_t>(frame.size() * 4);
      // A short read resets the whole frame to the marker value, so a half-read frame is not
      // counted.
      if (pread(fd, frame.data(), want, 0) != want) frame.assign(frame.size(), 0xDEADBEEF);
      close(fd);
    }
    int n = 0;
    for (int y = r.top; y <= r.bottom; ++y)
      for (int x = r.left; x <= r.right; ++x) n += frame[static_cast<size_t>(y) * 1280 + x] == value;
    return n;
  }
  // Bounded wait (scaled by the machine's load) for what the application's
  // thread does on a message.
  bool eventually(const std::function<bool()>& done) {
    return loadwait::eventually(done, std::chrono::seconds(5));
  }
  // A full-screen window standing for the signage player's main window.
  void makeMainWindow() {
    // The view is handed to the desktop and not deleted by the test. It draws through mainPort,
    // which has to live as long as the view.
    auto* v = new View(zelRect(0, 0, 1279, 719), &mainPort);
    {
      // The application's thread is already running, so the desktop's views are changed under the
      // window system lock.
      WinSysLock lock;
      desktop->Add(v);
      v->setVisible(true);
    }
    // The cast to Pane comes first so that the handle holds the address of the Pane part;
    // reinterpret_cast alone would not adjust the pointer.
    g_hAdplayMainWindow = reinterpret_cast<zelHVIEW>(static_cast<Pane*>(v));
  }

  const OsdGeometry geo = osdGeometry(1280, 720);
  // Declared ahead of desktop, so it is destroyed after the views that refer to it.
  RemoteDepute mainPort;
  std::unique_ptr<WinSys> winSys;
  std::unique_ptr<Shell> shell;
  std::unique_ptr<Desktop> desktop;
};

// Screen rectangles of the windows.
OsdRect onScreen(const OsdRect& window, const OsdRect& part) {
  // Moves a part given in window coordinates to the screen. With the symbol window at (1040, 90),
  // the part {39, 0, 79, 44} becomes {1079, 90, 1119, 134}.
  return {window.left + part.left, window.top + part.top, window.left + part.right, window.top + part.bottom};
}

// Block i of the bar at 1280 x 720 is green in row 545 only when full, and in
// row 585 whether full or small.
class VolumeBar : public OsdScreen {
 protected:
  // Returns block numbers and not a count, so a gap or a wrong block shows up in the comparison.
  // Column 168 + 36 * i lies 8 pixels inside block i, as the bar starts at 160.
  std::vector<int> fullBlocks() {
    std::vector<int> full;
    for (int i = 0; i < 25; ++i)
      if (pixel(168 + 36 * i, 545) == kGreenPixel) full.push_back(i);
    return full;
  }
  // Counts drawn blocks of either size; 25 means that no block is missing.
  int smallOrFull() {
    int n = 0;
    for (int i = 0; i < 25; ++i) n += pixel(168 + 36 * i, 585) == kGreenPixel;
    return n;
  }
  // The blocks expected full at a level: 13 gives 0 to 12, and 0 gives an empty list.
  static std::vector<int> upTo(int level) {
    std::vector<int> v;
    for (int i = 0; i < level; ++i) v.push_back(i);
    return v;
  }
};

// Pixels are read right after each call without waiting, so a step has to be on the screen when
// the hook returns.
TEST_F(VolumeBar, StepsShowTheLevelAsFullBlocksAndTheRestSmall) {
  struct Step {
    bool up;
    int level;
    std::vector<int> full;
  } steps[] = {
      {true, 13, upTo(13)}, {true, 14, upTo(14)}, {false, 13, upTo(13)}, {false, 12, upTo(12)},
      {true, 13, upTo(13)},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE((s.up ? "up to " : "down to ") + std::to_string(s.level));
    if (s.up) _zel_osd_add_volumebar(s.level);
    else _zel_osd_sub_volumebar(s.level);
    EXPECT_EQ(fullBlocks(), s.full);
    // Blocks above the level must shrink to the small form and not vanish, so the total stays 25
    // at each step.
    EXPECT_EQ(smallOrFull(), 25);
  }
  // Down to empty and up to full, one step at a time as the player goes.
  for (int level = 12; level >= 0; --level) _zel_osd_sub_volumebar(level);
  // Level 0 reached by stepping down still shows 25 small blocks, unlike a hidden bar that is
  // first shown at level 0.
  EXPECT_EQ(fullBlocks(), upTo(0));
  EXPECT_EQ(smallOrFull(), 25);
  for (int level = 1; level <= 25; ++level) _zel_osd_add_volumebar(level);
  EXPECT_EQ(fullBlocks(), upTo(25));
}

TEST_F(VolumeBar, ThirteenOfTwentyFiveLeaveBlockThirteenSmall) {
  _zel_osd_add_volumebar(13);
  for (int i = 0; i <= 12; ++i) EXPECT_EQ(pixel(168 + 36 * i, 545), kGreenPixel) << i;
  // Block 13, the fourteenth, starts at 160 + 13 * 36 = 628. Column 640 lies inside it, but row
  // 545 is above its small form.
  EXPECT_EQ(pixel(640, 545), kClearPixel);
  EXPECT_EQ(pixel(636, 585), kGreenPixel);
}

TEST_F(VolumeBar, AHiddenBarShownAtLevelZeroStaysEmptyUntilTheLevelChanges) {
  _zel_osd_add_volumebar(0);
  const OsdRect bar = geo.volumeBar;
  EXPECT_EQ(count(bar, kGreenPixel), 0);
  EXPECT_EQ(pixel(bar.left, bar.top), kClearPixel);  // shown: cleared to transparent
  // Repeating level 0 is no change, so still not even small blocks are drawn.
  _zel_osd_sub_volumebar(0);
  EXPECT_EQ(count(bar, kGreenPixel), 0);
  _zel_osd_add_volumebar(1);
  EXPECT_EQ(fullBlocks(), upTo(1));
  // The first real change draws all 25 blocks: one full and 24 small.
  EXPECT_EQ(smallOrFull(), 25);
}

// The clock starts at 1000 and the steps fall at 1000 and 5000. The first step alone would hide
// the bar at 6000; the second moves that to 10000, so 9999 still shows six full blocks.
TEST_F(VolumeBar, HidesFiveSecondsAfterTheLastStep) {
  _zel_osd_add_volumebar(5);
  g_now += 4000;
  _Timer::Kick();
  _zel_osd_add_volumebar(6);  // 4 s later: 5 s more from here
  g_now += 4999;
  _Timer::Kick();  // nothing due, nothing posted
  EXPECT_EQ(fullBlocks(), upTo(6));
  g_now += 1;
  _Timer::Kick();
  // The timer only posts a message and the application's thread does the hiding, so this needs a
  // wait.
  EXPECT_TRUE(eventually([&] { return count(geo.volumeBar, kGreenPixel) == 0; }));
  // Hidden means emptied: the next step starts from an empty bar.
  _zel_osd_sub_volumebar(3);
  EXPECT_EQ(fullBlocks(), upTo(3));
}

TEST_F(VolumeBar, ClearAllHidesBarMuteAndSymbol) {
  _zel_osd_add_volumebar(4);
  _zel_osd_drawMute(1);
  _zel_osd_drawSymbol(1);
  // The mute window's place depends on the text width, so it is measured at the same glyph size,
  // 80 / 2 = 40.
  const int tw = zelFont_GetTextWidth(nullptr, "Mute", -1, geo.m / 2, geo.m / 2, 0);
  // Proves that the windows hold green beforehand; otherwise the zero counts after the clear would
  // say nothing.
  ASSERT_GT(count(geo.mute(tw), kGreenPixel), 0);
  ASSERT_GT(count(geo.symbol, kGreenPixel), 0);
  _zel_osd_clearall();
  EXPECT_EQ(count(geo.volumeBar, kGreenPixel), 0);
  EXPECT_EQ(count(geo.mute(tw), kGreenPixel), 0);
  EXPECT_EQ(count(geo.symbol, kGreenPixel), 0);
  // The hide timer went with the bar: a firing clock finds nothing to do and
  // a new step shows the bar again from empty.
  g_now += 6000;
  _Timer::Kick();
  _zel_osd_add_volumebar(2);
  EXPECT_EQ(fullBlocks(), upTo(2));
}

// ---------------------------------------------------------------- symbol

class Symbol : public OsdScreen {
 protected:
  // Green pixels of one row of the symbol window, as window x positions.
  std::vector<int> greenRow(int y, int width = -1) {
    std::vector<int> xs;
    for (int x = 0; x < (width < 0 ? geo.m : width); ++x)
      if (pixel(geo.symbol.left + x, geo.symbol.top + y) == kGreenPixel) xs.push_back(x);
    return xs;
  }
  // Spells out inclusive runs as single positions, in the order greenRow finds them: {{17, 17},
  // {39, 39}} gives 17, 39.
  static std::vector<int> span(std::initializer_list<std::pair<int, int>> runs) {
    std::vector<int> xs;
    for (auto [a, b] : runs)
      for (int x = a; x <= b; ++x) xs.push_back(x);
    return xs;
  }
};

// Kind 1 uses all 80 columns of the window, with a gap at 32 to 47; the triangles stay inside the
// square. In kind 3 both triangles are 22 wide at row 21 and 1 wide at row 43. Row 44 stays empty,
// since two halves of 22 rows cover just 44 of the 45.
TEST_F(Symbol, EachKindDrawsItsShapeInTheSquare) {
  // 1280 x 720: m 80, sh 45, square side 45 at x0 17.
  struct RowCase {
    int y;
    std::vector<int> green;
  };
  struct Case {
    unsigned kind;
    std::vector<RowCase> rows;
  } cases[] = {
      {1, {{0, span({{0, 31}, {48, 79}})}, {44, span({{0, 31}, {48, 79}})}}},
      // Backward, h 22: rows widen leftwards, then narrow from the left.
      {2, {{0, span({{39, 39}, {62, 62}})}, {21, span({{18, 39}, {41, 62}})}, {22, span({{17, 38}, {39, 61}})},
           {43, span({{38, 38}, {60, 61}})}}},
      // Forward, c 22.
      {3, {{0, span({{17, 17}, {39, 39}})}, {21, span({{17, 38}, {39, 60}})}, {43, span({{17, 17}, {39, 39}})},
           {44, {}}}},
      {4, {{21, span({{17, 38}, {39, 60}})}}},
      {7, {{0, {}}, {21, {}}, {40, {}}}},
  };
  for (const Case& k : cases) {
    // All kinds are drawn into the same window one after another, so the rows also show that the
    // previous shape is gone. Kind 7 has no shape and must leave nothing of kind 4.
    _zel_osd_drawSymbol(k.kind);
    for (const RowCase& r : k.rows) EXPECT_EQ(greenRow(r.y), r.green) << "kind " << k.kind << " row " << r.y;
  }
  _zel_osd_drawSymbol(0);
  EXPECT_EQ(count(geo.symbol, kGreenPixel), 0);
}

TEST_F(Symbol, FastForwardIsHalfSizeWithItsSpeedBeside) {
  // The text starts at window column 17 + 45 / 2 = 39, right after the second triangle, which ends
  // at 38.
  const OsdRect text = onScreen(geo.symbol, {geo.x0 + geo.s / 2, 0, geo.m - 1, geo.sh - 1});
  // Rows 22 to 44 left of the text. The half-size triangles fill rows 0 to 21, so nothing green
  // belongs here.
  const OsdRect lowerHalf = onScreen(geo.symbol, {0, 2 * (geo.s / 4), geo.x0 + geo.s / 2 - 1, geo.sh - 1});
  std::vector<std::vector<int>> shapes;
  for (unsigned kind : {5u, 6u}) {
    _zel_osd_drawSymbol(kind);
    // c = 11: the triangles end at x0 + 21 and row 21.
    EXPECT_EQ(greenRow(0, text.left - geo.symbol.left), span({{17, 17}, {28, 28}})) << kind;
    EXPECT_EQ(greenRow(10, text.left - geo.symbol.left), span({{17, 27}, {28, 38}})) << kind;
    EXPECT_EQ(count(lowerHalf, kGreenPixel), 0) << kind;
    EXPECT_GT(count(text, kGreenPixel), 0) << kind;
    // The text area as a row-by-row map of green and not green. Both kinds share the triangles, so
    // this map is what tells them apart.
    std::vector<int> shape;
    for (int y = text.top; y <= text.bottom; ++y)
      for (int x = text.left; x <= text.right; ++x) shape.push_back(pixel(x, y) == kGreenPixel);
    shapes.push_back(shape);
  }
  EXPECT_NE(shapes[0], shapes[1]) << "\"X2\" and \"X4\" look the same";
}

// With the window at (1040, 90) the three columns are window columns 10, 60 and 40: left bar,
// right bar and the gap between them.
TEST_F(Symbol, PauseBarsAtTheirScreenPlaces) {
  _zel_osd_drawSymbol(1);
  EXPECT_EQ(pixel(1050, 110), kGreenPixel);
  EXPECT_EQ(pixel(1100, 110), kGreenPixel);
  EXPECT_EQ(pixel(1080, 110), kClearPixel);
  _zel_osd_drawSymbol(1);  // again: still the bars
  EXPECT_EQ(pixel(1050, 110), kGreenPixel);
  _zel_osd_drawSymbol(0);
  EXPECT_NE(pixel(1050, 110), kGreenPixel);
}

TEST_F(Symbol, MuteFollowsTheLowByte) {
  const int tw = zelFont_GetTextWidth(nullptr, "Mute", -1, geo.m / 2, geo.m / 2, 0);
  const OsdRect mute = geo.mute(tw);
  // 0x101 shows because its low byte is 1, and 0x100 hides because its low byte is 0. The repeated
  // 0x100 checks that hiding a hidden window changes nothing; 0x42 stands for a non-zero byte
  // other than 1.
  struct Case {
    unsigned on;
    bool shown;
  } cases[] = {{1, true}, {0x101, true}, {0x100, false}, {0x100, false}, {0x42, true}, {0, false}};
  for (const Case& k : cases) {
    _zel_osd_drawMute(k.on);
    EXPECT_EQ(count(mute, kGreenPixel) > 0, k.shown) << std::hex << k.on;
  }
}

// ---------------------------------------------------------------- busy flag

TEST_F(VolumeBar, ACallWhileAnotherDrawsIsDroppedButNotMessagesBufferingOrBitRate) {
  // The message and the buffering notice are drawn in the main window, so it has to exist before
  // the flag is taken.
  makeMainWindow();
  auto* canvas = zelPaintPort_Create(8, 8);
  zelPaintPort_FillBackground(canvas, static_cast<int>(zelGREEN));
  auto* notice = new _BUFFERING_OSD;
  notice->m_pCanvas = canvas;
  notice->m_nWidth = notice->m_nHeight = 8;
  notice->m_nX = 20;
  notice->m_nY = 20;
  // From here the notice belongs to the hook's side, which frees it when TearDown sets null.
  _zel_set_buffering_osd(notice);
  // Opened ahead of the busy block, because a closed window would not show the rate set there.
  open_Bitrate_window();
  const int tw = zelFont_GetTextWidth(nullptr, "Mute", -1, geo.m / 2, geo.m / 2, 0);
  {
    // Holds the busy flag until the end of this block, as a drawing in progress would. The check
    // after it makes sure the flag was really taken.
    OsdBusy drawing;
    ASSERT_TRUE(drawing);
    _zel_osd_add_volumebar(7);
    _zel_osd_drawMute(1);
    _zel_osd_drawSymbol(1);
    EXPECT_EQ(count(geo.volumeBar, kGreenPixel), 0);
    EXPECT_EQ(count(geo.mute(tw), kGreenPixel), 0);
    EXPECT_EQ(count(geo.symbol, kGreenPixel), 0);

    _zel_osd_drawMessage("Busy");
    // The message line starts at row 360 - 80 = 280, so its text falls into this band.
    EXPECT_GT(count({0, 280, 1279, 360}, kYellowPixel), 0);
    _zel_draw_buffering_osd();
    EXPECT_EQ(pixel(20, 20), kGreenPixel);
    _zel_set_bitrate(512);
    EXPECT_GT(count(geo.bitrate, kYellowPixel), 0);
  }
  // The dropped step is not lost: the bar shows the level of the next one.
  _zel_osd_add_volumebar(8);
  EXPECT_EQ(fullBlocks(), upTo(8));
}

// ---------------------------------------------------------------- bit rate

class BitRate : public OsdScreen {
 protected:
  // Paints a corner of the window red straight into the frame buffer: a
  // drawing of the window clears it.
  void mark() { Display::DrawPixel(corner().first, corner().second, static_cast<int>(zelRED)); }
  // The mark is opaque red; another value there means that the window was redrawn after mark().
  bool drawn() { return pixel(corner().first, corner().second) != 0xFFFF0000; }
  std::pair<int, int> corner() const { return {geo.bitrate.right, geo.bitrate.bottom}; }
  // The rightmost yellow column, in window coordinates, -1 for none.
  int rightmostText() {
    // Scans columns from the right, so the first yellow pixel found belongs to the last glyph.
    for (int x = geo.bitrate.right; x >= geo.bitrate.left; --x)
      for (int y = geo.bitrate.top; y <= geo.bitrate.bottom; ++y)
        if (pixel(x, y) == kYellowPixel) return x - geo.bitrate.left;
    return -1;
  }
};

// The steps build on each other in one window. A value set while it is closed is not taken as
// shown: 512 is dropped at first, yet drawn once the window is open. The first toggle closes the
// open window and the second opens it again.
TEST_F(BitRate, OnlyAnOpenWindowShowsAndOnlyANewValue) {
  struct Step {
    const char* action;
    int value;
    bool drawn;
  } steps[] = {
      {"set", 512, false},                                     // closed
      {"open", 0, false}, {"set", 512, true}, {"set", 512, false}, {"set", 600, true},
      {"close", 0, false}, {"set", 600, false},
      {"open", 0, false}, {"set", 600, true},                  // a close forgets the value
      {"toggle", 0, false}, {"set", 700, false},
      {"toggle", 0, false}, {"set", 700, true},
  };
  for (const Step& s : steps) {
    const std::string action = s.action;
    SCOPED_TRACE(action + " " + std::to_string(s.value));
    // Marked anew before each step, so drawn() speaks for this step alone. The result is checked
    // just for "set".
    mark();
    if (action == "open") open_Bitrate_window();
    if (action == "close") close_Bitrate_window();
    if (action == "toggle") openclose_Bitrate_window();
    if (action == "set") _zel_set_bitrate(s.value);
    if (action == "set") {
      EXPECT_EQ(drawn(), s.drawn);
    }
  }
}

TEST_F(BitRate, ALargeRateKeepsItsLowestSevenDigits) {
  open_Bitrate_window();
  _zel_set_bitrate(123456789);
  const int g = geo.g;
  const int unit = zelFont_GetTextWidth(nullptr, "k bps", -1, g, g, 0);
  // The rate must appear as "3456789k bps". The last inked column therefore lies left of the width
  // with seven digits and beyond the width with six.
  const int seven = zelFont_GetTextWidth(nullptr, "3456789", -1, g, g, 0) + unit;
  const int six = zelFont_GetTextWidth(nullptr, "456789", -1, g, g, 0) + unit;
  const int right = rightmostText();
  EXPECT_LT(right, seven);
  EXPECT_GT(right, six);
}

// ---------------------------------------------------------------- messages

TEST_F(OsdScreen, OneLineMessageIsCentredYellowAndRemembered) {
  makeMainWindow();
  const int tw = zelFont_GetTextWidth(nullptr, "File not found", -1, 80, 80, 0);
  const int h = zelFont_GetHeight(nullptr, 80, 80, 0);
  ASSERT_GT(tw, 0);
  _zel_osd_drawMessage("File not found");  // no VOD menu, no playlist: the main window
  const int x = (1280 - tw) / 2, y = 360 - 80;
  // The remembered right and bottom are x + tw and y + h, the position plus the text size.
  EXPECT_EQ(std::vector<int>(g_rcMessageLine, g_rcMessageLine + 4), (std::vector<int>{x, y, x + tw, y + h}));
  const OsdRect line{x, y, x + tw, y + h};
  EXPECT_GT(count(line, kYellowPixel), 0);
  // The rows above and below the line must hold no yellow, which pins the text to its rectangle.
  EXPECT_EQ(count({0, 0, 1279, y - 1}, kYellowPixel), 0);
  EXPECT_EQ(count({0, y + h + 1, 1279, 719}, kYellowPixel), 0);
  _zel_osd_clearnMessage();
  EXPECT_EQ(count(line, kYellowPixel), 0);
  // Clearing has to leave transparent pixels; opaque black would fail here.
  EXPECT_EQ(pixel(x, y), kClearPixel);
}

TEST_F(OsdScreen, TwoLineMessageKeepsTheRememberedRectangle) {
  makeMainWindow();
  draw_message_line("first", 0);
  const std::vector<int> before(g_rcMessageLine, g_rcMessageLine + 4);
  // The rectangle remembered from "first" has to survive this call, which is why it is copied
  // beforehand.
  draw_two_line_message("Failed To Connect", "press any key to setup", 0);
  EXPECT_EQ(std::vector<int>(g_rcMessageLine, g_rcMessageLine + 4), before);
  const int h = zelFont_GetHeight(nullptr, 80, 80, 0);
  EXPECT_GT(count({0, 280, 1279, 280 + h - 1}, kYellowPixel), 0);
  // The second line starts one text height below row 360 and is green. The bottom is limited to
  // 719 because count() does not clamp rows.
  EXPECT_GT(count({0, 360 + h, 1279, std::min(719, 360 + 2 * h - 1)}, kGreenPixel), 0);
  EXPECT_EQ(count({0, 360 + h, 1279, std::min(719, 360 + 2 * h - 1)}, kYellowPixel), 0);
  clear_main_window();
  EXPECT_EQ(count({0, 280, 1279, 719}, kYellowPixel) + count({0, 280, 1279, 719}, kGreenPixel), 0);
}

TEST_F(OsdScreen, WithoutAMainWindowMessagesDrawNothingAndKeepTheRectangle) {
  draw_message_line("Hello", 0);
  const int tw = zelFont_GetTextWidth(nullptr, "Hello", -1, 80, 80, 0);
  // The rectangle is worked out and remembered even though there is no window to draw in.
  EXPECT_EQ(g_rcMessageLine[0], (1280 - tw) / 2);
  clear_message_line(0);
  // A null second line and, in the next call, a null text have to be accepted as well.
  draw_two_line_message("a", nullptr, 0);
  draw_message_line(nullptr, 0);
  clear_main_window();
  EXPECT_EQ(count({0, 200, 1279, 500}, kYellowPixel), 0);
}

TEST_F(OsdScreen, TheCurrentViewPortFollowsTheXmlUiStatus) {
  // Without a VOD menu view or a playlist window every status gives none.
  for (int status : {0, 1, 2, 3, 4, 5}) {
    zelXMLUI_SET_STATUS(status);
    EXPECT_EQ(current_osd_viewport(), 0) << status;
  }
  // The status is not part of the fixture, so it is put back after the loop.
  zelXMLUI_SET_STATUS(0);
}

// ---------------------------------------------------------------- buffering

TEST_F(OsdScreen, BufferingNoticeDrawsItsPictureElseItsCanvasAndClearsItsRectangle) {
  makeMainWindow();
  // With no notice installed both calls return 0 and draw nothing.
  EXPECT_EQ(_zel_draw_buffering_osd(), 0);  // none prepared
  EXPECT_EQ(_zel_clearn_buffering_osd(), 0);

  uint32_t red[6 * 4];
  for (uint32_t& p : red) p = zelRED;
  auto* withBoth = new _BUFFERING_OSD;
  withBoth->m_pPicture = zelBitmap_Create(6, 4, 0x1000000, reinterpret_cast<unsigned char*>(red), nullptr);
  // Picture and canvas get different colours, so the pixels reveal which one was used: red means
  // that the picture won.
  withBoth->m_pCanvas = zelPaintPort_Create(6, 4);
  zelPaintPort_FillBackground(withBoth->m_pCanvas, static_cast<int>(zelGREEN));
  withBoth->m_nWidth = 6;
  withBoth->m_nHeight = 4;
  withBoth->m_nX = 300;
  withBoth->m_nY = 400;
  _zel_set_buffering_osd(withBoth);
  _zel_draw_buffering_osd();
  // 6 x 4 = 24 pixels, so the whole picture has to arrive, at its exact place.
  EXPECT_EQ(count({300, 400, 305, 403}, 0xFFFF0000), 24);
  _zel_clearn_buffering_osd();
  EXPECT_EQ(count({300, 400, 305, 403}, kClearPixel), 24);

  // A new notice replaces (and frees) the old one.
  auto* canvasOnly = new _BUFFERING_OSD;
  canvasOnly->m_pCanvas = zelPaintPort_Create(3, 2);
  zelPaintPort_FillBackground(canvasOnly->m_pCanvas, static_cast<int>(zelGREEN));
  canvasOnly->m_nWidth = 3;
  canvasOnly->m_nHeight = 2;
  canvasOnly->m_nX = 10;
  canvasOnly->m_nY = 12;
  _zel_set_buffering_osd(canvasOnly);
  _zel_draw_buffering_osd();
  EXPECT_EQ(count({10, 12, 12, 13}, kGreenPixel), 6);
  // The old picture's place was cleared before and must stay so: drawing now uses the new notice
  // alone.
  EXPECT_EQ(count({300, 400, 305, 403}, 0xFFFF0000), 0);

  // Neither picture nor canvas: nothing drawn, the rectangle still cleared.
  auto* empty = new _BUFFERING_OSD;
  empty->m_nX = 10;
  empty->m_nY = 12;
  empty->m_nWidth = 3;
  empty->m_nHeight = 2;
  _zel_set_buffering_osd(empty);
  _zel_draw_buffering_osd();
  // These six green pixels are left over from the previous notice. Installing another one does not
  // clear the screen, and this one has nothing to draw.
  EXPECT_EQ(count({10, 12, 12, 13}, kGreenPixel), 6);
  // Clearing needs just the rectangle of the notice, so it works without a picture or canvas.
  _zel_clearn_buffering_osd();
  EXPECT_EQ(count({10, 12, 12, 13}, kClearPixel), 6);
}

TEST_F(OsdScreen, BufferingTextStaysOnTheScreenCutAtAWholeCharacter) {
  const std::string longText(60, 'W');
  // A position of -1 asks for centring on that axis; other values are used as given.
  struct Case {
    std::string text;
    int fontsize, x, y;
    int glyph;       // the glyph size used
    bool cut;        // the text is wider than the screen at that size
  } cases[] = {
      {"Loading...", 48, 600, -1, 48, false},
      {"Loading...", 5000, -1, -1, 720, true},  // glyphs as high as the screen at most
      {longText, 80, -1, 10, 80, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text + " " + std::to_string(k.fontsize));
    // This notice stays on the stack and is not installed, because installing would hand over its
    // ownership.
    _BUFFERING_OSD notice;
    ASSERT_EQ(zel_osd_render_buffering_text(&notice, k.text.c_str(), -1, k.fontsize, k.x, k.y), 1);
    ASSERT_NE(notice.m_pCanvas, nullptr);
    EXPECT_EQ(zel_osd_glyph_size(k.fontsize), k.glyph);
    EXPECT_LE(notice.m_nWidth, 1280);
    EXPECT_LE(notice.m_nHeight, 720);
    EXPECT_EQ(notice.m_nHeight, std::min(720, zelFont_GetHeight(nullptr, k.glyph, k.glyph, 0)));
    const int whole = zelFont_GetTextWidth(nullptr, k.text.c_str(), -1, k.glyph, k.glyph, 0);
    // Checks the table itself: a row marked as cut must really be wider than the screen with the
    // font in use, which also guarantees that the loop below ends.
    EXPECT_EQ(whole > 1280, k.cut);
    if (k.cut) {
      // The widest start of the text that fits: one character more would not.
      int n = 0;
      while (zelFont_GetTextWidth(nullptr, k.text.c_str(), n + 1, k.glyph, k.glyph, 0) <= 1280) ++n;
      EXPECT_EQ(notice.m_nWidth, zelFont_GetTextWidth(nullptr, k.text.c_str(), n, k.glyph, k.glyph, 0));
    } else {
      EXPECT_EQ(notice.m_nWidth, whole);
    }
    // Centring uses the width after the cut, not that of the whole text.
    EXPECT_EQ(notice.m_nX, k.x == -1 ? (1280 - notice.m_nWidth) / 2 : k.x);
    EXPECT_EQ(notice.m_nY, k.y == -1 ? (720 - notice.m_nHeight) / 2 : k.y);
    int yellow = 0;
    for (int y = 0; y < notice.m_nHeight; ++y)
      for (int x = 0; x < notice.m_nWidth; ++x)
        yellow += zelPaintPort_GetPixel(notice.m_pCanvas, x, y) == static_cast<long>(zelYELLOW);
    EXPECT_GT(yellow, 0);
  }
}

TEST_F(OsdScreen, BufferingTextWithNothingToDrawMakesNoCanvas) {
  // Empty text, null text and a size of 0 or below all have to return 0 and leave the notice
  // without canvas or width.
  struct Case {
    const char* text;
    int fontsize;
  } cases[] = {{"", 48}, {nullptr, 48}, {"Loading", 0}, {"Loading", -1}};
  for (const Case& k : cases) {
    _BUFFERING_OSD notice;
    EXPECT_EQ(zel_osd_render_buffering_text(&notice, k.text, -1, k.fontsize, -1, -1), 0) << k.fontsize;
    EXPECT_EQ(notice.m_pCanvas, nullptr);
    EXPECT_EQ(notice.m_nWidth, 0);
  }
}

// ---------------------------------------------------------------- life

TEST_F(OsdScreen, AfterTheApplicationEndsTheHooksDoNothing) {
  _zel_osd_add_volumebar(3);
  open_Bitrate_window();
  endApplication();
  ASSERT_FALSE(registered());
  // Taken after the application has ended, so that the comparison covers the hooks called from
  // here on.
  const int before = count(geo.symbol, kGreenPixel);
  _zel_osd_drawSymbol(1);
  _zel_osd_drawMute(1);
  _zel_osd_add_volumebar(9);
  _zel_osd_sub_volumebar(2);
  // The calls go on through all the windows, the bit rate included, which was open when the
  // application ended. None may crash or wait for a thread that is gone.
  _zel_osd_clearall();
  _zel_set_bitrate(100);
  open_Bitrate_window();
  openclose_Bitrate_window();
  close_Bitrate_window();
  EXPECT_EQ(count(geo.symbol, kGreenPixel), before);
  EXPECT_EQ(count(geo.bitrate, kYellowPixel), 0);
}

}  // namespace
