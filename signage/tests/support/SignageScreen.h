// For the on-screen tests of the signage applications: a temporary box root
// as working directory, a visible screen of the given size on the simulated
// frame buffer with Liberation Sans as the system font, the window system
// with a shell and a desktop, and the timer slots on a clock the test moves.
// What a window shows is read back from the frame-buffer file.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/core/Geometry.h"
#include "toolkit/tests/support/BoxRootWorkdir.h"
#include "toolkit/winsys/Desktop.h"
#include "toolkit/winsys/Shell.h"
#include "toolkit/winsys/WinSys.h"

class SignageScreen : public BoxRootWorkdir {
 protected:
  SignageScreen(int width, int height) : width_(width), height_(height) {}
  void SetUp() override;
  void TearDown() override;

  // The pixel word the frame-buffer file holds (0xAARRGGBB).
  uint32_t word(int x, int y);
  // The rectangle's words (corners inclusive), row by row.
  std::vector<uint32_t> words(const zelRect& r);
  // 1 when the screen rectangle (corners inclusive) shows exactly `text`
  // drawn at its top left corner in `colour` with the system font at
  // glyph x glyph and font style `style`, on a black band of the text's
  // extent over transparent black; the first difference goes to the test's
  // failure message.
  ::testing::AssertionResult shows(const zelRect& r, const std::string& text, uint32_t colour, int glyph,
                                   int style = 0);
  // Pixels of the rectangle drawn in `colour`.
  int pixelsOf(const zelRect& r, uint32_t colour);

  // Moves the timers' clock on and fires what is due.
  void advanceClock(uint32_t ms);
  // Period in ms of the one timer slot in use, 0 when none, -1 when more.
  int runningTimerPeriod();

  int width_, height_;
  std::unique_ptr<WinSys> winSys_;
  std::unique_ptr<Shell> shell_;
  std::unique_ptr<Desktop> desktop_;
};
