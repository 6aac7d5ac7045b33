/*
 * Computes the bar's step sizes and length in whole numbers and formats times.
 */
#include "signage/vod/SeekSteps.h"

#include <cstdio>

SeekSteps seekStepsFor(int room, int totalSeconds) {
  SeekSteps steps;
  if (totalSeconds <= 0 || room <= 0) return steps;
  if (room < totalSeconds) {
    steps.stepPixels = 1;
    // Rounded up so the bar fits: 3600 seconds on 1770 pixels give 3 seconds a step and a length
    // of 1200, while 2 seconds would need 1800.
    steps.stepSecs = (totalSeconds + room - 1) / room;
  } else {
    steps.stepSecs = 1;
    steps.stepPixels = room / totalSeconds;
  }
  steps.length = steps.stepPixels * (totalSeconds / steps.stepSecs);
  return steps;
}

int nextSeekSpeed(int speed) { return speed >= 3 ? 0 : speed + 1; }

void format_play_time(int seconds, char* out, size_t size) {
  if (!out || size == 0) return;
  if (seconds < 0) seconds = 0;
  const int h = seconds / 3600;
  const int m = seconds / 60 % 60;
  const int s = seconds % 60;
  if (seconds >= 3600) {
    snprintf(out, size, "%02d:%02d:%02d", h, m, s);
  } else {
    snprintf(out, size, "%02d:%02d", seconds / 60, s);
  }
}
