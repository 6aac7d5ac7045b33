// A running text rendered once into an off-screen canvas, which the scroll
// thread then only copies into its window.
#pragma once

#include <cstdint>
#include <memory>

#include "signage/content/MarqueeText.h"
#include "toolkit/draw/ScreenWords.h"
#include "toolkit/draw/ViewPort.h"

class PaintPort;

class _MarqueeTextPaintPort {
 public:
  // Takes the drawn canvas over and keeps its pixels in the screen's format
  // as well: the scroll thread draws them at every step.
  _MarqueeTextPaintPort(PaintPort* canvas, int32_t width, int32_t height);
  virtual ~_MarqueeTextPaintPort();
  _MarqueeTextPaintPort(const _MarqueeTextPaintPort&) = delete;
  _MarqueeTextPaintPort& operator=(const _MarqueeTextPaintPort&) = delete;

  PaintPort* m_pCanvas;
  int32_t m_nWidth;
  int32_t m_nHeight;
  // Empty when no storage could be had for it; the canvas is drawn then.
  std::unique_ptr<ScreenWords> m_pScreen;
};

// The canvas with its top-left corner at (x, y) of the port's window.
void drawMarqueeCanvas(zelHVIEWPORT port, const _MarqueeTextPaintPort& canvas, int x, int y);

// One step of a running text: the canvas at `pos` along its window (x of a
// line, y of a column), and, when the canvas ends inside the window's
// `extent`, the strip of `amount` pixels behind it that the text has just
// left cleared to transparent black.
void drawMarqueeStep(zelHVIEWPORT port, const _MarqueeTextPaintPort& canvas, bool column, int64_t pos, int amount,
                     int64_t extent);

// The text in `colour` on transparent black at glyph size `fontSize` (capped
// at the screen height) with the system font: a line for directions 1 and 2,
// a column for 3 and 4. Null for an empty text or when no canvas can be made.
std::unique_ptr<_MarqueeTextPaintPort> renderMarqueeCanvas(const MarqueeText& text, int direction, int fontSize,
                                                           uint32_t colour);
