// The four colours of a view port or paint port, read by the drawing layer
// at every call: fore (pixels, lines, frames, ellipse outlines, text ink),
// back (text-cell background), fill (interiors) and outline (the middle
// colour of bi-grey-scale patterns).
#pragma once
#include <cstdint>

#include "toolkit/draw/Colors.h"

class Brush {
 public:
  int ForeColor(int c) { return static_cast<int>(m_nFore = static_cast<uint32_t>(c)); }
  int BackColor(int c) { return static_cast<int>(m_nBack = static_cast<uint32_t>(c)); }
  int FillColor(int c) { return static_cast<int>(m_nFill = static_cast<uint32_t>(c)); }
  int OutlineColor(int c) { return static_cast<int>(m_nOutline = static_cast<uint32_t>(c)); }

  uint32_t fore() const { return m_nFore; }
  uint32_t back() const { return m_nBack; }
  uint32_t fill() const { return m_nFill; }
  uint32_t outline() const { return m_nOutline; }

 private:
  uint32_t m_nFore = zelTRANSPARENT;
  uint32_t m_nBack = zelTRANSPARENT;
  uint32_t m_nFill = zelTRANSPARENT;
  uint32_t m_nOutline = zelTRANSPARENT;
};
