// The CSS border of a style record as elements draw it: each side's width
// (its own, else the all-sides width, never below 0) and colour (its own,
// else the border colour, else light top and left, dark right and bottom).
#pragma once

#include "layout/css/StyleInfo.h"
#include "toolkit/core/Geometry.h"

class _TagBeh;
struct _DrawInfor;

struct BorderSides {
  int left = 0, top = 0, right = 0, bottom = 0;
  unsigned long cTop = 0, cLeft = 0, cRight = 0, cBottom = 0;

  bool onEverySide() const { return left >= 1 && top >= 1 && right >= 1 && bottom >= 1; }
  bool onAnySide() const { return left > 0 || top > 0 || right > 0 || bottom > 0; }
};

BorderSides borderSidesOf(const _StyleInfo& style);
// Draws border inside box (drawing-target coordinates) with the element's
// border styles, into the context's paint port or view port.
void drawBorderSides(_TagBeh& element, const _DrawInfor* info, zelRect& box, const BorderSides& border);
