// Slide-shows: where a picture goes in its window and how long it stays.
#include <gtest/gtest.h>

#include "signage/content/SlideRules.h"

namespace {

struct OriginCase {
  const char* name;
  int left, top, right, bottom, width, height;
  int x, y;
};

// The origin is relative to the window, and its edges are subtracted without adding one. In
// "centred", 739 - 100 = 639 leaves 319 beside a width of 320, and half of that rounds down to
// 159; the left edge 100 is not added back. The last case needs a difference of 4294967295, more
// than 32 bits signed can hold, before halving brings it to INT32_MAX.
TEST(SlideRules, PictureOrigin) {
  const OriginCase cases[] = {
      {"centred", 100, 50, 739, 409, 320, 180, 159, 89},
      {"odd room rounds down", 0, 0, 10, 10, 7, 6, 1, 2},
      {"wider than the window starts at its left", 0, 0, 100, 100, 300, 20, 0, 40},
      {"taller than the window starts at its top", 0, 0, 100, 100, 20, 300, 40, 0},
      {"window of the picture's size", 0, 0, 320, 180, 320, 180, 0, 0},
      {"coordinates at the ends of the range", INT32_MIN, 0, INT32_MAX, 0, 0, 0, INT32_MAX, 0},
  };
  for (const auto& c : cases) {
    SlidePoint p = slidePictureOrigin(c.left, c.top, c.right, c.bottom, c.width, c.height);
    EXPECT_EQ(p.x, c.x) << c.name;
    EXPECT_EQ(p.y, c.y) << c.name;
  }
}

struct HoldCase {
  const char* name;
  int time;
  bool file;
  int count;
  bool holds;
};

// A negative time holds even with three pictures, while time 0 does not.
TEST(SlideRules, HoldOrDisplayTime) {
  const HoldCase cases[] = {
      {"no time holds the first picture", -1, false, 3, true},
      {"one local picture is drawn once", 5, true, 1, true},
      {"one web picture is fetched again", 5, false, 1, false},
      {"several local pictures take turns", 5, true, 3, false},
      {"time 0 moves on", 0, true, 2, false},
  };
  for (const auto& c : cases) EXPECT_EQ(slideHoldsPicture(c.time, c.file, c.count), c.holds) << c.name;
}

// Five seconds make 50 steps; zero and negative times still give one step, and a huge time stops
// at INT32_MAX.
TEST(SlideRules, DisplayStepsOf100Ms) {
  EXPECT_EQ(slideDisplaySteps(5), 50);
  EXPECT_EQ(slideDisplaySteps(0), 1);
  EXPECT_EQ(slideDisplaySteps(-7), 1);
  EXPECT_EQ(slideDisplaySteps(INT32_MAX), INT32_MAX);  // no overflow
}

}  // namespace
