// A running text rendered once into an off-screen canvas, which the scroll
// thread then only copies into its window.
#pragma once

#include <cstdint>
#include <memory>

#include "signage/content/MarqueeText.h"

class PaintPort;

class _MarqueeTextPaintPort {
 public:
  _MarqueeTextPaintPort(PaintPort* canvas, int32_t width, int32_t height)
      : m_pCanvas(canvas), m_nWidth(width), m_nHeight(height) {}
  virtual ~_MarqueeTextPaintPort();
  _MarqueeTextPaintPort(const _MarqueeTextPaintPort&) = delete;
  _MarqueeTextPaintPort& operator=(const _MarqueeTextPaintPort&) = delete;

  PaintPort* m_pCanvas;
  int32_t m_nWidth;
  int32_t m_nHeight;
};

// The text in `colour` on transparent black at glyph size `fontSize` (capped
// at the screen height) with the system font: a line for directions 1 and 2,
// a column for 3 and 4. Null for an empty text or when no canvas can be made.
std::unique_ptr<_MarqueeTextPaintPort> renderMarqueeCanvas(const MarqueeText& text, int direction, int fontSize,
                                                           uint32_t colour);
