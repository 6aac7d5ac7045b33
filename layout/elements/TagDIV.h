// DIV: a block box whose children are laid out in a layout state of their
// own at the box's content width, then the box takes a line of its own (or
// floats, or stands absolutely over the page) at the content size plus its
// style's margins, borders and paddings, and the children move into it. It
// draws its children and then its style's border over them.
#pragma once

#include <cstdint>

#include "layout/flow/TagBlockBeh.h"
#include "toolkit/draw/ViewPort.h"

class PaintPort;

class _TagDIV : public _TagBlockBeh {
 public:
  _TagDIV(_Tag* tag, _HTMLDocument* doc);
  ~_TagDIV() override = default;

  void parseAttribute();

  void move(const Point& d) override;
  void draw(_DrawInfor* info) override;
  void copyStyleTo(_TagBeh* inner) override;
  void layout(_LayoutStatus* s) override;
  void computeWidth(_GetWidthStatus* w) override;

  // Lays the children out at the origin in a state of the given size; gives
  // back the widest right edge reached and the content height.
  void layoutContent(_LayoutStatus* s, long& width, long& height);
  // The box's border in drawing-target coordinates.
  using _TagBeh::drawBorder;
  using _TagBeh::drawBorderMemDC;
  void drawBorder(long left, long top, long right, long bottom, zelHVIEWPORT viewPort);
  void drawBorderMemDC(long left, long top, long right, long bottom, PaintPort* paintPort);

  bool isAbsolute() const;
  // The style floats the box (left or right).
  bool styleFloats() const;

  // 0 none, 1 left, 2 right, 3 center.
  uint8_t m_nDivAlign = 0;
};
