/*
 * Builds a panel's plate and its children's frames from rings one pixel apart, each the given
 * rectangle grown or shrunk, and hands every piece to the painter. No state is kept, and a style
 * whose bits 12 to 15 match no case, zero included, draws nothing.
 */
#include "toolkit/draw/PanelFrame.h"

#include "toolkit/draw/Colors.h"

namespace {

zelRect grown(const zelRect& r, int by) {
  return zelRect(r.left() - by, r.top() - by, r.right() + by, r.bottom() + by);
}

}  // namespace

void DrawPanelPlate(FramePainter& painter, const zelRect& client) {
  painter.Bevel(client, zelGRAY, zelBLACK);
  painter.Bevel(grown(client, -1), zelWHITE, zelDARK);
  // Starts two pixels in, so the fill leaves both bevel rings standing.
  painter.Fill(grown(client, -2), zelGRAY);
}

void DrawFrame(FramePainter& painter, const zelRect& rect, uint32_t style) {
  const zelRect& r = rect;
  switch (style & 0xF000) {
    case 0x1000:
      painter.Outline(grown(r, 1), zelBLACK);
      break;
    case 0x2000:
      painter.Outline(grown(r, 1), zelBLACK);
      painter.Outline(grown(r, 2), zelBLACK);
      break;
    case 0x3000:
      painter.Bevel(grown(r, 1), zelBLACK, zelGRAY);
      painter.Bevel(grown(r, 2), zelDARK, zelWHITE);
      break;
    case 0x4000:
      painter.Bevel(grown(r, 1), zelDARK, zelWHITE);
      break;
    case 0x5000:
      painter.Bevel(grown(r, 1), zelWHITE, zelDARK);
      painter.Bevel(grown(r, 2), zelDARK, zelWHITE);
      break;
    case 0x6000:
      // The corners stay open: for a child spanning 10 to 50 across, this line runs from 12 to 47.
      painter.Line(r.left() + 2, r.top() - 1, r.right() - 3, r.top() - 1, zelBLACK);
      painter.Line(r.left() - 1, r.top() + 2, r.left() - 1, r.bottom() - 3, zelBLACK);
      break;
    case 0x7000:
      painter.Line(r.left() - 1, r.top() - 1, r.right(), r.top() - 1, zelBLACK);
      // Starts one pixel below the top line, which already holds the corner.
      painter.Line(r.left() - 1, r.top(), r.left() - 1, r.bottom(), zelBLACK);
      break;
    default:
      break;
  }
}
