// A background picture over a box: placed once where it does not repeat,
// else tiled in whole tiles with clipped ones at the far edges.
#include <climits>

#include "layout/paint/DrawTarget.h"
#include "layout/tree/BrowserConfig.h"
#include "layout/tree/TagBeh.h"
#include "webbase/image/Image.h"

namespace {

constexpr int kRepeatX = 2, kRepeatY = 3, kNoRepeat = 4;

// Places a picture of size n in [from, to] by a two-bit position code.
void placeOnce(long& from, long& to, long n, long code) {
  if (n >= to - from + 1) return;
  if (code == 1)
    from += (to - from + 1 - n) / 2;
  else if (code == 2)
    from = to - n;
  to = from + n - 1;
}

// The drawn span [from, to] of a target: tiles wholly outside it are never
// walked, so a huge box costs only what is shown.
struct Span {
  long from, to;
};

// The first tile position at or after start (tiles of n from start) whose
// tile reaches the span.
long firstTileIn(long start, long n, const Span& span) {
  return span.from > start ? start + (span.from - start) / n * n : start;
}

// One row of tiles of height h at y; the last strip is clipped when at least
// two pixels wide.
void tileRow(const DrawTarget& port, _Image* image, long x1, long x2, long y, long h, bool whole, const Span& shown) {
  const long w = image->m_lWidth;
  long x = firstTileIn(x1, w, shown);
  for (; x + w - 1 <= x2 && x <= shown.to; x += w)
    whole ? port.image(image, x, y, w, h) : port.imagePart(image, x, y, w, h);
  if (x < x2 && x <= shown.to) port.imagePart(image, x, y, x2 + 1 - x, h);
}

}  // namespace

int _TagBeh::drawBackImage(_DrawInfor* info, const zelRect& rect, _ImageRes* res, int repeat, long position) {
  if (!info || !res || !res->m_pImage || !res->m_pImage->isValid()) return 0;
  _Image* image = res->m_pImage;
  const long w = image->m_lWidth, h = image->m_lHeight;
  // A picture without area would never advance the tiling.
  if (w <= 0 || h <= 0) return 0;
  long x1 = rect.left() + info->m_lOffsetX, x2 = rect.right() + info->m_lOffsetX;
  long y1 = rect.top() + info->m_lOffsetY, y2 = rect.bottom() + info->m_lOffsetY;
  if (repeat == kRepeatY || repeat == kNoRepeat) placeOnce(x1, x2, w, (position >> 2) & 3);
  if (repeat == kRepeatX || repeat == kNoRepeat) placeOnce(y1, y2, h, (position >> 4) & 3);
  const DrawTarget port(info);
  Span across{LONG_MIN, LONG_MAX}, down{LONG_MIN, LONG_MAX};
  if (const zelRect* c = info->m_pClip) {
    across = {c->left() + info->m_lOffsetX, c->right() + info->m_lOffsetX};
    down = {c->top() + info->m_lOffsetY, c->bottom() + info->m_lOffsetY};
  }
  long y = firstTileIn(y1, h, down);
  for (; y + h - 1 <= y2 && y <= down.to; y += h) tileRow(port, image, x1, x2, y, h, true, across);
  if (y < y2 && y <= down.to) tileRow(port, image, x1, x2, y, y2 + 1 - y, false, across);
  return 1;
}
