// What a slide-show does with one picture: where it goes in the window and how
// long it stays.
#pragma once

#include <cstdint>

struct SlidePoint {
  int x;
  int y;
};

// Centred in the window (left, top, right, bottom); a picture larger than
// the window starts at its corner.
SlidePoint slidePictureOrigin(int32_t left, int32_t top, int32_t right, int32_t bottom, int width,
                              int height);

// The picture stays until a pause or the end: the list has no display time
// (-1), or its only picture is a local file (drawn once, never fetched again).
bool slideHoldsPicture(int32_t displayTime, bool isFilePicture, int pictureCount);

// Number of 100 ms steps of a display time; time 0 still waits one step.
int slideDisplaySteps(int32_t displayTime);
