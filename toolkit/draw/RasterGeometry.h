// Geometry shared by the screen layer and the paint ports, so both draw the
// same pixels: clipping of boxes, bitmap parts and lines, Bresenham lines
// and the ellipse walk.
#pragma once
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "toolkit/core/Geometry.h"

namespace raster {

inline zelRect intersect(const zelRect& a, const zelRect& b) {
  return zelRect(std::max(a.left(), b.left()), std::max(a.top(), b.top()), std::min(a.right(), b.right()),
                 std::min(a.bottom(), b.bottom()));
}

// The box of w x h at (x, y) cut to the clip; false when nothing is left.
inline bool cutBox(int x, int y, int w, int h, const zelRect& clip, zelRect& cut) {
  if (w <= 0 || h <= 0) return false;
  cut = intersect(zelRect(x, y, x + w - 1, y + h - 1), clip);
  return cut.valid();
}

// A part (sx, sy, w, h) of a bw x bh bitmap to be drawn at (x, y) is cut to
// the bitmap rather than read beyond its rows; (x, y) moves with its corner.
inline void fitPartToBitmap(int& x, int& y, int& sx, int& sy, int& w, int& h, int bw, int bh) {
  if (sx < 0) {
    x -= sx;
    w += sx;
    sx = 0;
  }
  if (sy < 0) {
    y -= sy;
    h += sy;
    sy = 0;
  }
  w = std::min(w, bw - sx);
  h = std::min(h, bh - sy);
}

// What of a bitmap lands in `cut` when its point (sx, sy) is drawn at (x, y).
inline zelRect bitmapPart(const zelRect& cut, int x, int y, int sx = 0, int sy = 0) {
  return zelRect(cut.left() + sx - x, cut.top() + sy - y, cut.right() + sx - x, cut.bottom() + sy - y);
}

// Region code of a point against a clip: 4 above, 8 below, 1 left, 2 right.
inline int regionCode(const zelRect& clip, int x, int y) {
  int code = 0;
  if (y < clip.top()) code = 4;
  else if (y > clip.bottom()) code = 8;
  if (x < clip.left()) code += 1;
  else if (x > clip.right()) code += 2;
  return code;
}

// One pass of Cohen-Sutherland over the edges top, bottom, left, right.
// False when nothing of the line is left; otherwise the ends are moved onto
// the clip.
inline bool clipLine(const zelRect& clip, int& x1, int& y1, int& x2, int& y2) {
  int c1 = regionCode(clip, x1, y1);
  int c2 = regionCode(clip, x2, y2);
  if (c1 & c2) return false;
  if (!(c1 | c2)) return true;
  static const int kEdges[4] = {4, 8, 1, 2};
  for (int edge : kEdges) {
    if (!((c1 | c2) & edge)) continue;
    // 64-bit products: the ends may lie far outside the screen.
    long long x = 0;
    long long y = 0;
    const long long dx = static_cast<long long>(x2) - x1;
    const long long dy = static_cast<long long>(y2) - y1;
    if (edge == 4 || edge == 8) {
      y = edge == 4 ? clip.top() : clip.bottom();
      x = x1 + dx * (y - y1) / dy;
    } else {
      x = edge == 1 ? clip.left() : clip.right();
      y = y1 + dy * (x - x1) / dx;
    }
    if (c1 & edge) {
      x1 = static_cast<int>(x);
      y1 = static_cast<int>(y);
      c1 = regionCode(clip, x1, y1);
    } else {
      x2 = static_cast<int>(x);
      y2 = static_cast<int>(y);
      c2 = regionCode(clip, x2, y2);
    }
    if (c1 & c2) return false;
    if (!(c1 | c2)) return true;
  }
  return false;
}

// Bresenham from the end with the smaller major coordinate; x is the major
// axis only when it is strictly longer. plot(x, y) per pixel.
template <class Plot>
void bresenham(int x1, int y1, int x2, int y2, Plot plot) {
  const int adx = std::abs(x2 - x1);
  const int ady = std::abs(y2 - y1);
  if (ady < adx) {
    if (x1 > x2) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    const int step = y2 > y1 ? 1 : -1;
    int d = 2 * ady - adx;
    for (int x = x1, y = y1; x <= x2; ++x) {
      plot(x, y);
      if (d >= 0) {
        y += step;
        d += 2 * (ady - adx);
      } else {
        d += 2 * ady;
      }
    }
  } else {
    if (y1 > y2) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    const int step = x2 > x1 ? 1 : -1;
    int d = 2 * adx - ady;
    for (int y = y1, x = x1; y <= y2; ++y) {
      plot(x, y);
      if (d >= 0) {
        x += step;
        d += 2 * (adx - ady);
      } else {
        d += 2 * adx;
      }
    }
  }
}

// The walk of the ellipse inscribed in r (corners inclusive). Degenerate
// boxes call column(x, y1, y2) or row(x1, x2, y); otherwise every step calls
// step(x1, y1, x2, y2) with the mirrored corners of one point pair.
template <class Step, class Column, class Row>
void ellipseWalk(const zelRect& r, Step step, Column column, Row row) {
  const int left = r.left(), top = r.top(), right = r.right(), bottom = r.bottom();
  if (left == right) {
    column(left, top, bottom);
    return;
  }
  if (top == bottom) {
    row(left, right, top);
    return;
  }
  const int W = right - left + 1;
  const int H = bottom - top + 1;
  const int a = W / 2;
  const int b = H / 2;
  const int cx = (left + right) / 2;
  const int cy = (top + bottom) / 2;
  const int e = W % 2 == 0 ? 1 : 0;
  const int f = H % 2 == 0 ? 1 : 0;
  const int a2 = a * a;
  const int b2 = b * b;
  auto call = [&](int x, int y) { step(cx - x + e, cy - y + f, cx + x, cy + y); };

  int x = 0;
  int y = b;
  int dx = 0;
  int dy = 2 * a2 * b;
  int d = b2 - a2 * b + a2 / 4;
  if (dy > 0) {
    do {
      call(x, y);
      x += 1;
      dx += 2 * b2;
      if (d > 0) {
        y -= 1;
        dy -= 2 * a2;
        d -= dy;
      }
      d += dx + b2;
    } while (dx < dy);
  }
  if (y < 0) return;
  d += (31 * (a2 - b2) / 21 - dx - dy) / 21;
  for (;;) {
    call(x, y);
    if (y == 0) break;
    if (d < 0) {
      x += 1;
      dx += 2 * b2;
      d += dx;
    }
    y -= 1;
    d += a2 - 2 * a2 * y;
  }
}

// Nearest-neighbour scaling of a BW x BH picture to w x h: the source row of
// destination row Y (the last source row starting at or above it) and the
// source column of destination column X (growing: the last column starting
// at or before it; shrinking: the first column that falls on it).
inline long sourceRow(long Y, long BH, long h) { return ((Y + 1) * BH + h - 1) / h - 1; }
inline long sourceColumn(long X, long BW, long w) {
  return w >= BW ? ((X + 1) * BW + w - 1) / w - 1 : (X * BW + w - 1) / w;
}

}  // namespace raster
