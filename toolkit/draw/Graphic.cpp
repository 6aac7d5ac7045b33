/*
 * Draws on the screen inside the clip rectangle m_Clip, whose edges are all inclusive. Shapes are
 * cut to the clip as runs, pixels or a shortened line, with the colour taken from the brush or,
 * for FillRectangle, from the caller. Pictures are cut as a box first; the box that remains is
 * then translated into the part of the picture it shows, and both go to Display. Initial has to
 * run before drawing, and the owner sets the clip, the brush and the enabled flag before it draws
 * shapes.
 */
#include "toolkit/draw/Graphic.h"

#include <algorithm>

#include "toolkit/draw/Bitmap.h"
#include "toolkit/draw/Display.h"
#include "toolkit/draw/RasterGeometry.h"

// Null before Initial and after Release; GraphicLock then locks nothing.
_Mutex* Graphic::s_mutex = nullptr;

namespace {
using raster::intersect;
int asInt(uint32_t c) { return static_cast<int>(c); }
}  // namespace

// The bound is kept as a pointer and read again at each SetClip, so it must outlive the Graphic.
// Until SetClip the clip covers the single pixel (0, 0).
Graphic::Graphic(const zelRect* bound) : m_Clip(0, 0, 0, 0), m_pBound(bound) {}

// No GraphicLock may be alive across this call: the mutex is replaced, and the lock's destructor
// would signal a different one than it waited on.
void Graphic::Initial(int mode) {
  Display::Initial(mode);
  Display::Clear(zelBLACK);
  delete s_mutex;
  s_mutex = new _Mutex;
}

void Graphic::Release() {
  delete s_mutex;
  s_mutex = nullptr;
  Display::Release();
}

// An empty result is stored as well, so later drawing is cut against it. With a bound of (0, 0,
// 719, 575), r = (700, 10, 800, 20) leaves (700, 10, 719, 20) and returns 1.
int Graphic::SetClip(const zelRect& r) {
  m_Clip = m_pBound ? intersect(r, *m_pBound) : r;
  return m_Clip.valid() ? 1 : 0;
}

// Needs neither the brush nor the enabled flag, and expects left <= right and top <= bottom.
void Graphic::FillRectangle(int left, int top, int right, int bottom, int colour) {
  if (zelIsNoColor(static_cast<uint32_t>(colour))) return;
  zelRect cut = intersect(zelRect(left, top, right, bottom), m_Clip);
  if (!cut.valid()) return;
  Display::DrawRectangle(cut.left(), cut.top(), cut.right(), cut.bottom(), colour);
}

// The ends may come in either order. With a clip of 10..50, a run from 60 to 5 becomes 5..60 and
// then 10..50; a run 60..70 becomes 60..50, which the last test drops.
void Graphic::_drawHLine(int x1, int x2, int y, int colour) {
  if (x1 > x2) std::swap(x1, x2);
  if (y < m_Clip.top() || y > m_Clip.bottom()) return;
  x1 = std::max(x1, static_cast<int>(m_Clip.left()));
  x2 = std::min(x2, static_cast<int>(m_Clip.right()));
  if (x1 <= x2) Display::DrawHLine(x1, x2, y, colour, 255);
}

void Graphic::_drawVLine(int x, int y1, int y2, int colour) {
  if (y1 > y2) std::swap(y1, y2);
  if (x < m_Clip.left() || x > m_Clip.right()) return;
  y1 = std::max(y1, static_cast<int>(m_Clip.top()));
  y2 = std::min(y2, static_cast<int>(m_Clip.bottom()));
  if (y1 <= y2) Display::DrawVLine(x, y1, y2, colour);
}

void Graphic::DrawPixel(int x, int y) {
  if (!m_fEnabled || !m_pBrush) return;
  if (x < m_Clip.left() || x > m_Clip.right() || y < m_Clip.top() || y > m_Clip.bottom()) return;
  Display::DrawPixel(x, y, asInt(m_pBrush->fore()));
}

void Graphic::DrawLine(int x1, int y1, int x2, int y2) {
  if (!m_fEnabled || !m_pBrush) return;
  const int colour = asInt(m_pBrush->fore());
  if (y1 == y2) {
    _drawHLine(x1, x2, y1, colour);
    return;
  }
  if (x1 == x2) {
    _drawVLine(x1, y1, y2, colour);
    return;
  }
  // The slanted line is shortened to the clip beforehand because the lambda hands its points to
  // Display without testing them.
  if (!raster::clipLine(m_Clip, x1, y1, x2, y2)) return;
  raster::bresenham(x1, y1, x2, y2, [colour](int x, int y) { Display::DrawPixel(x, y, colour); });
}

void Graphic::DrawRectangle(const zelRect& r) {
  if (!m_fEnabled || !m_pBrush) return;
  // The fill goes first so that the frame lies over its edge.
  if (!zelIsNoColor(m_pBrush->fill())) FillRectangle(r.left(), r.top(), r.right(), r.bottom(), asInt(m_pBrush->fill()));
  if (zelIsNoColor(m_pBrush->fore())) return;
  const int colour = asInt(m_pBrush->fore());
  _drawHLine(r.left(), r.right(), r.top(), colour);
  if (r.bottom() != r.top()) _drawHLine(r.left(), r.right(), r.bottom(), colour);
  // The sides leave out the corner rows, which the horizontal lines have drawn. For rows 10..12
  // they cover row 11; for rows 10..11 there are none.
  if (r.bottom() - r.top() > 1) {
    _drawVLine(r.left(), r.top() + 1, r.bottom() - 1, colour);
    _drawVLine(r.right(), r.top() + 1, r.bottom() - 1, colour);
  }
}

// Mirror points of an ellipse fall together on its axes; the tests draw such a point once.
void Graphic::_set4Pixels(int x1, int y1, int x2, int y2) {
  DrawPixel(x1, y1);
  if (x2 != x1) DrawPixel(x2, y1);
  if (y2 != y1) {
    DrawPixel(x1, y2);
    if (x2 != x1) DrawPixel(x2, y2);
  }
}

// Reads the brush without a test, so the caller must have checked it.
void Graphic::_draw2Lines(int x1, int y1, int x2, int y2) {
  const int colour = asInt(m_pBrush->fill());
  _drawHLine(x1, x2, y1, colour);
  if (y2 != y1) _drawHLine(x1, x2, y2, colour);
}

void Graphic::DrawEllipse(const zelRect& r) {
  if (!m_fEnabled || !m_pBrush) return;
  // Saves walking the whole outline of an ellipse that lies outside the clip.
  if (!intersect(r, m_Clip).valid()) return;
  const int fore = asInt(m_pBrush->fore());
  auto column = [&](int x, int y1, int y2) { _drawVLine(x, y1, y2, fore); };
  auto row = [&](int x1, int x2, int y) { _drawHLine(x1, x2, y, fore); };
  if (!zelIsNoColor(m_pBrush->fill())) {
    raster::ellipseWalk(r, [&](int a, int b, int c, int d) { _draw2Lines(a, b, c, d); }, column, row);
  }
  if (!zelIsNoColor(m_pBrush->fore())) {
    raster::ellipseWalk(r, [&](int a, int b, int c, int d) { _set4Pixels(a, b, c, d); }, column, row);
  }
}

bool Graphic::cutBox(int x, int y, int w, int h, zelRect& cut) const { return raster::cutBox(x, y, w, h, m_Clip, cut); }

bool Graphic::patternCut(int x, int y, const Bitmap& bitmap, bool italic, zelRect& cut, zelRect& part) const {
  if (!bitmap.Data() || !m_pBrush) return false;
  // An italic 16 x 24 pattern gets a box 28 wide. The part can therefore reach past the bitmap's
  // own columns, and the callers pass Display the bitmap width for italics, 0 otherwise.
  if (!cutBox(x, y, bitmap.Width() + (italic ? bitmap.Height() / 2 : 0), bitmap.Height(), cut)) return false;
  part = raster::bitmapPart(cut, x, y);
  return true;
}

void Graphic::DrawPattern(int x, int y, const Bitmap& bitmap, bool italic) {
  zelRect cut, part;
  if (!patternCut(x, y, bitmap, italic, cut, part)) return;
  Display::DrawPattern(cut.left(), cut.top(), &bitmap, &part, asInt(m_pBrush->fore()), asInt(m_pBrush->back()),
                       italic ? bitmap.Width() : 0);
}

void Graphic::DrawGrayScalePattern(int x, int y, const Bitmap& bitmap, bool italic) {
  zelRect cut, part;
  if (!patternCut(x, y, bitmap, italic, cut, part)) return;
  Display::DrawGrayScalePattern(cut.left(), cut.top(), &bitmap, &part, asInt(m_pBrush->fore()),
                                asInt(m_pBrush->back()), italic ? bitmap.Width() : 0);
}

void Graphic::DrawBiGrayScalePattern(int x, int y, const Bitmap& bitmap, bool italic) {
  zelRect cut, part;
  if (!patternCut(x, y, bitmap, italic, cut, part)) return;
  Display::DrawBiGrayScalePattern(cut.left(), cut.top(), &bitmap, &part, asInt(m_pBrush->fore()),
                                  asInt(m_pBrush->outline()), asInt(m_pBrush->back()), italic ? bitmap.Width() : 0);
}

void Graphic::DrawBitmap(int x, int y, const Bitmap& bitmap, long key) {
  zelRect cut;
  if (!cutBox(x, y, bitmap.Width(), bitmap.Height(), cut)) return;
  zelRect part = raster::bitmapPart(cut, x, y);
  // A two-colour bitmap is painted in the brush's fore and back colours, so this path alone needs
  // a brush, and the key plays no role.
  if (bitmap.Colors() == 2) {
    if (!m_pBrush) return;
    Display::DrawPattern(cut.left(), cut.top(), &bitmap, &part, asInt(m_pBrush->fore()), asInt(m_pBrush->back()), 0);
    return;
  }
  Display::DrawBitmap(cut.left(), cut.top(), &bitmap, &part, static_cast<int>(key));
}

void Graphic::DrawBitmap(int x, int y, const Bitmap& bitmap, int sx, int sy, int w, int h, long key) {
  // Has to come before the cut, so that the box is no larger than what the bitmap can supply from
  // (sx, sy).
  raster::fitPartToBitmap(x, y, sx, sy, w, h, bitmap.Width(), bitmap.Height());
  zelRect cut;
  if (!cutBox(x, y, w, h, cut)) return;
  zelRect part = raster::bitmapPart(cut, x, y, sx, sy);
  Display::DrawBitmap(cut.left(), cut.top(), &bitmap, &part, static_cast<int>(key));
}

void Graphic::DrawIcon(int x, int y, const Bitmap& image, const Bitmap& mask) {
  zelRect cut;
  // Read before anything changes it, and put back at the end even when nothing was drawn. The mask
  // must go down first, in mode 1, since the image is drawn onto its result in mode 3.
  const int mode = Display::GetMode();
  // Both pictures are read over the same part, so it must fit the smaller.
  if (cutBox(x, y, std::min(image.Width(), mask.Width()), std::min(image.Height(), mask.Height()), cut)) {
    zelRect part = raster::bitmapPart(cut, x, y);
    Display::SetMode(1);
    Display::DrawBitmap(cut.left(), cut.top(), &mask, &part, -1);
    Display::SetMode(3);
    Display::DrawBitmap(cut.left(), cut.top(), &image, &part, -1);
  }
  Display::SetMode(mode);
}

void Graphic::BlendBitmap(int x, int y, int w, int h, const Bitmap& bitmap, const unsigned char* alpha, uint32_t back,
                          const zelRect& show) {
  zelRect cut;
  if (!cutBox(x, y, w, h, cut)) return;
  cut = raster::intersect(cut, show);
  if (!cut.valid()) return;
  // The part is measured in the scaled picture, not in the bitmap, which is why the full w and h
  // go along with it.
  const zelRect part = raster::bitmapPart(cut, x, y);
  Display::BlendBitmap(cut.left(), cut.top(), w, h, &bitmap, &part, alpha, back);
}

void Graphic::StretchBitmap(int x, int y, int w, int h, const Bitmap& bitmap, long key) {
  zelRect cut;
  if (!cutBox(x, y, w, h, cut)) return;
  zelRect part = raster::bitmapPart(cut, x, y);
  Display::StretchBitmap(cut.left(), cut.top(), w, h, &bitmap, &part, static_cast<int>(key));
}
