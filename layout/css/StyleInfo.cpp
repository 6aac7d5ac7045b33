#include "layout/css/StyleInfo.h"

#include <climits>

int _StyleInfo::resetStyle() {
  *this = _StyleInfo();
  return 1;
}

int16_t narrowLength16(int value) {
  if (value > SHRT_MAX) return SHRT_MAX;
  if (value < SHRT_MIN) return SHRT_MIN;
  // Exactly the marker would read back as "unset".
  if (value == kStyleUnset16) return static_cast<int16_t>(value + 1);
  return static_cast<int16_t>(value);
}
