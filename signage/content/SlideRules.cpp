/*
 * Stateless integer arithmetic that centres a picture in its window, decides whether it is held,
 * and turns a display time into steps.
 */
#include "signage/content/SlideRules.h"

#include <algorithm>
#include <cstdint>

SlidePoint slidePictureOrigin(int32_t left, int32_t top, int32_t right, int32_t bottom, int width,
                              int height) {
  // In 64 bits: coordinates come from a fetched channel list.
  int64_t freeX = std::max<int64_t>(int64_t{right} - left - width, 0);
  int64_t freeY = std::max<int64_t>(int64_t{bottom} - top - height, 0);
  return {static_cast<int>(freeX >> 1), static_cast<int>(freeY >> 1)};
}

bool slideHoldsPicture(int32_t displayTime, bool isFilePicture, int pictureCount) {
  return displayTime == -1 || (isFilePicture && pictureCount == 1);
}

int slideDisplaySteps(int32_t displayTime) {
  if (displayTime <= 0) return 1;
  // Multiplied in 64 bits and capped: 5 gives 50 steps, and 300000000 gives INT32_MAX instead of
  // overflowing.
  return static_cast<int>(std::min<int64_t>(int64_t{displayTime} * 10, INT32_MAX));
}
