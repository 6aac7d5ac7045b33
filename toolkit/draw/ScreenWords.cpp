/*
 * Converts a true-colour bitmap to screen words once, then draws it by copying the rows that
 * survive clipping straight into the frame buffer.
 */
#include "toolkit/draw/ScreenWords.h"

#include <cstring>
#include <new>

#include "toolkit/draw/Bitmap.h"
#include "toolkit/draw/Display.h"
#include "toolkit/draw/FrameBuffer.h"
#include "toolkit/draw/Graphic.h"
#include "toolkit/draw/RasterGeometry.h"

ScreenWords::ScreenWords(const Bitmap& bitmap) {
  if (bitmap.Colors() != 0x1000000 || !bitmap.Data() || bitmap.Width() <= 0 || bitmap.Height() <= 0) return;
  const size_t count = static_cast<size_t>(bitmap.Width()) * static_cast<size_t>(bitmap.Height());
  m_pWords.reset(new (std::nothrow) uint32_t[count]);
  if (!m_pWords) return;
  // The size is set only once the array exists, so a refused bitmap or failed allocation leaves an
  // empty 0 x 0 picture.
  m_nWidth = bitmap.Width();
  m_nHeight = bitmap.Height();
  const auto* colours = reinterpret_cast<const uint32_t*>(bitmap.Data());
  for (size_t i = 0; i < count; ++i) m_pWords[i] = zelColorToPixel(colours[i]);
}

void drawScreenWords(const Graphic& g, int x, int y, const ScreenWords& words) {
  zelRect cut;
  if (words.empty() || !g_fZelDrvDisplayActive || !CP::base) return;
  if (!raster::cutBox(x, y, words.width(), words.height(), g.clip(), cut)) return;
  if (!Display::OnScreen(cut.left(), cut.top(), cut.right(), cut.bottom())) return;
  // Turns the cut back into picture coordinates: drawn at x = 10 with the cut starting at 15,
  // copying starts at column 5.
  const zelRect part = raster::bitmapPart(cut, x, y);
  const size_t bytes = static_cast<size_t>(part.getWidth()) * sizeof(uint32_t);
  for (int row = 0; row < part.getHeight(); ++row) {
    CP::move(cut.left(), cut.top() + row);
    std::memcpy(CP::base + CP::position, words.row(part.top() + row) + part.left(), bytes);
  }
}
