// What a panel draws: its raised grey plate and the frame styles it draws
// round its children (style = flags & 0xF000). The drawing goes through a
// FramePainter, which the drawing layer implements on a view port.
#pragma once
#include <cstdint>

#include "toolkit/core/Geometry.h"

class FramePainter {
 public:
  virtual ~FramePainter() = default;
  // Top and left edges in the first colour, bottom and right in the second.
  virtual void Bevel(const zelRect& r, uint32_t topLeft, uint32_t bottomRight) = 0;
  // A one-pixel ring on the rectangle's edge, nothing filled.
  virtual void Outline(const zelRect& r, uint32_t colour) = 0;
  // The rectangle filled, no outline.
  virtual void Fill(const zelRect& r, uint32_t colour) = 0;
  // A line between two end points, both included.
  virtual void Line(long x1, long y1, long x2, long y2, uint32_t colour) = 0;
};

// The plate over a panel's client rectangle.
void DrawPanelPlate(FramePainter& painter, const zelRect& client);
// The frame round a child's rect; every line lies outside the child.
void DrawFrame(FramePainter& painter, const zelRect& rect, uint32_t style);
