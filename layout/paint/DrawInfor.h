// The drawing context of one paint: the page picture off-screen, or the
// view's screen port for focus outlines and the pressed-state highlight.
#pragma once

#include <cstdint>

#include "toolkit/core/Geometry.h"
#include "toolkit/draw/ViewPort.h"

class PaintPort;

// Colour fields holding this are unset.
constexpr uint32_t kDrawNoColor = 0xFFFFFE;
// m_nTarget of a paint into the page picture; any other value draws into
// the view port.
constexpr long kDrawToPaintPort = 1;

struct _DrawInfor {
  // Added to every page coordinate before drawing.
  long m_lOffsetX = 0;
  long m_lOffsetY = 0;
  uint32_t m_dwBkColor = 0xFFFFFF;
  uint32_t m_dwTextColor = kDrawNoColor;
  uint32_t m_dwLinkColor = kDrawNoColor;
  long m_nFontSize = 3;
  // The part of the page to draw, in page coordinates; null draws nothing.
  zelRect* m_pClip = nullptr;
  long m_nTarget = kDrawToPaintPort;
  PaintPort* m_hPaintPort = nullptr;
  zelHVIEWPORT m_hViewPort = 0;

  bool toPaintPort() const { return m_nTarget == kDrawToPaintPort; }
};
