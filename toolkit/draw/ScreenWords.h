// A picture kept in the frame buffer's own pixel format (the screen word of
// each colour value, as zelColorToPixel makes it), for a picture that is
// drawn again and again unchanged: converted once, each drawing is then a
// plain row copy. It lands exactly as the true-colour bitmap it was made
// from would.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "toolkit/core/Geometry.h"

class Bitmap;
class Graphic;

class ScreenWords {
 public:
  // The words of a true-colour bitmap (colour count 0x1000000) with pixels;
  // an empty picture for any other.
  explicit ScreenWords(const Bitmap& bitmap);
  ScreenWords(const ScreenWords&) = delete;
  ScreenWords& operator=(const ScreenWords&) = delete;

  int width() const { return m_nWidth; }
  int height() const { return m_nHeight; }
  bool empty() const { return !m_pWords; }
  const uint32_t* row(int y) const { return m_pWords.get() + static_cast<size_t>(y) * static_cast<size_t>(m_nWidth); }

 private:
  int m_nWidth = 0;
  int m_nHeight = 0;
  std::unique_ptr<uint32_t[]> m_pWords;
};

// The picture with its top-left corner at screen (x, y), cut to the
// graphic's clip; nothing without a screen. The caller holds the drawing
// lock, as for every Graphic primitive.
void drawScreenWords(const Graphic& g, int x, int y, const ScreenWords& words);
