/*
 * Sends each drawing call to the paint port or the view port, as the flag fixed at construction
 * decides. Callers pass port coordinates with the page offsets already added, while intersectsClip
 * compares page coordinates. Values set on a port stay in force for later calls, so a caller that
 * changes one must restore it or set it again before drawing that depends on it.
 */
#include "layout/paint/DrawTarget.h"

#include "layout/text/HTMLDrawText.h"
#include "webbase/image/Image.h"

void DrawTarget::setValue(int key, long value) const {
  if (m_fPaint)
    zelPaintPort_SetValue(m_pPaint, key, value);
  else
    zelViewPort_SetValue(m_hView, key, value);
}

void DrawTarget::line(int x1, int y1, int x2, int y2) const {
  if (m_fPaint)
    zelPaintPort_Line(m_pPaint, x1, y1, x2, y2);
  else
    zelViewPort_Line(m_hView, x1, y1, x2, y2);
}

void DrawTarget::rectangle(int l, int t, int r, int b) const {
  if (m_fPaint)
    zelPaintPort_Rectangle(m_pPaint, l, t, r, b);
  else
    zelViewPort_Rectangle(m_hView, l, t, r, b);
}

void DrawTarget::ellipse(int l, int t, int r, int b) const {
  if (m_fPaint)
    zelPaintPort_Ellipse(m_pPaint, l, t, r, b);
  else
    zelViewPort_Ellipse(m_hView, l, t, r, b);
}

// h is the height of the text cell, so callers halve it themselves for subscript and superscript
// and move y to match.
void DrawTarget::text(const char* s, long length, long x, long y, long w, long h, bool reverse, int charset,
                      bool preformat) const {
  if (m_fPaint) {
    if (preformat)
      _HTMLDrawText::preformatDrawMemDC(m_pPaint, s, length, x, y, w, h, reverse, charset);
    else
      _HTMLDrawText::drawMemDC(m_pPaint, s, length, x, y, w, h, reverse, charset);
  } else if (preformat) {
    _HTMLDrawText::preformatDraw(m_hView, s, length, x, y, w, h, reverse, charset);
  } else {
    _HTMLDrawText::draw(m_hView, s, length, x, y, w, h, reverse, charset);
  }
}

void DrawTarget::markText(int x, int y, const char* s, int w, int h) const {
  if (m_fPaint) {
    // The text call takes no coordinates, so the port's current position must be set first.
    zelPaintPort_MoveTo(m_pPaint, x, y);
    zelPaintPort_SizeText(m_pPaint, s, -1, w, h, nullptr);
  } else {
    zelViewPort_MoveTo(m_hView, x, y);
    zelViewPort_SizeText(m_hView, s, -1, w, h, nullptr);
  }
}

void DrawTarget::image(_Image* image, long x, long y, long w, long h) const {
  if (m_fPaint)
    image->drawMemDC(m_pPaint, x, y, w, h);
  else
    image->draw(reinterpret_cast<void*>(m_hView), x, y, w, h);
}

void DrawTarget::imagePart(_Image* image, long x, long y, long w, long h) const {
  if (m_fPaint) {
    // The two zeros are the corner inside the picture where the part starts; w and h are the size
    // of the part and do not scale it.
    image->tailordrawMemDC(m_pPaint, x, y, 0, 0, w, h);
    return;
  }
  // The picture has its clipped form for paint ports only: on the screen
  // the top-left part of the frame is placed directly.
  zelViewPort_MoveTo(m_hView, static_cast<int>(x), static_cast<int>(y));
  zelViewPort_TailorBitmap(m_hView, 0, 0, static_cast<int>(w), static_cast<int>(h), image->getBitmapHandle());
}

void DrawTarget::bitmap(Bitmap* bitmap, long x, long y) const {
  if (!bitmap) return;
  if (m_fPaint) {
    zelPaintPort_MoveTo(m_pPaint, static_cast<int>(x), static_cast<int>(y));
    zelPaintPort_Bitmap(m_pPaint, bitmap);
  } else {
    zelViewPort_MoveTo(m_hView, static_cast<int>(x), static_cast<int>(y));
    zelViewPort_Bitmap(m_hView, bitmap);
  }
}

void DrawTarget::stillImage(_Image* image, long x, long y, long w, long h) const {
  const _BitmapNode* first = image ? image->m_pHead : nullptr;
  if (!first || !first->m_hBitmap) return;
  // The transparent colour index of the frame, or -1 when no index is to be left out.
  const long key = first->m_fTransparent ? first->m_nTransIndex : -1;
  if (m_fPaint) {
    zelPaintPort_MoveTo(m_pPaint, static_cast<int>(x), static_cast<int>(y));
    zelPaintPort_SetValue(m_pPaint, kPortKey, key);
    zelPaintPort_StretchBitmap(m_pPaint, static_cast<int>(w), static_cast<int>(h), first->m_hBitmap);
    // The key stays on the port, so without this reset the next bitmap would lose its pixels of
    // the same index.
    zelPaintPort_SetValue(m_pPaint, kPortKey, -1);
  } else {
    zelViewPort_MoveTo(m_hView, static_cast<int>(x), static_cast<int>(y));
    zelViewPort_SetValue(m_hView, kPortKey, key);
    zelViewPort_StretchBitmap(m_hView, static_cast<int>(w), static_cast<int>(h), first->m_hBitmap);
    zelViewPort_SetValue(m_hView, kPortKey, -1);
  }
}

// Edges are inclusive: a piece whose right is 10 meets a clip whose left is 10, but not one whose
// left is 11.
bool intersectsClip(const zelRect& piece, const zelRect* clip) {
  return clip && piece.left() <= clip->right() && piece.right() >= clip->left() && piece.top() <= clip->bottom() &&
         piece.bottom() >= clip->top();
}
