// The seek bar's arithmetic: how many seconds and pixels one step moves for
// a stream's total time on a bar of a given room, how a further press of
// the same key changes the speed, and the time texts.
#pragma once

#include <cstddef>

struct SeekSteps {
  int stepSecs = 1;
  int stepPixels = 1;
  int length = 0;  // the bar's inner length: it ends exactly at the total
};

// Steps at speed 0 for a total time above 0 on `room` pixels.
SeekSteps seekStepsFor(int room, int totalSeconds);
// The next speed level: 0, 1, 2, 3 and then 0 again.
int nextSeekSpeed(int speed);
// A base step at a speed level.
inline int seekStepAtSpeed(int base, int speed) { return base << speed; }

// "mm:ss", or from one hour on "hh:mm:ss" (more hour digits above 99 hours),
// always NUL-terminated within `size` bytes.
void format_play_time(int seconds, char* out, size_t size);
