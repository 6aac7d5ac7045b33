// The directional focus choice: which of two rectangles a focus move up,
// down, right or left should prefer. Image maps use it among their areas,
// the document among all the page's focus stops.
#pragma once

#include "toolkit/core/Geometry.h"

// Focus move directions.
enum : long { kFocusUp = 1, kFocusDown = 2, kFocusRight = 3, kFocusLeft = 4, kFocusNext = 5, kFocusPrev = 6 };

// 1 when candidate should replace best as the target of a move from current
// in direction (1 up, 2 down, 3 right, 4 left); best all zero means none
// taken yet. Rectangles have inclusive corners; a reversed one is taken
// with its corners swapped.
int checkIfNearRegion(long direction, zelRect current, zelRect best, zelRect candidate);

// All four values 0: the empty rectangle of the focus code.
inline bool isEmptyRegion(const zelRect& r) {
  return r.left() == 0 && r.top() == 0 && r.right() == 0 && r.bottom() == 0;
}
// r becomes box when empty, else the smallest rectangle holding both.
void uniteRegion(zelRect& r, const zelRect& box);
