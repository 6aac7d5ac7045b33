// A run of text drawn at a pen that may lie far left of what shows, or run
// far past its right edge: a paint costs what shows of the text, not the
// whole of it, however long the text.
#pragma once

#include <algorithm>

// Bytes handed to the font at a time. Even, so a two-byte code is never
// split.
constexpr int kShownPiece = 256;

// Draws the bytes from..to of a text piece by piece from the pen at x: a
// piece wholly left of `left` only moves the pen (measured only while the
// pen is left of it), and drawing stops past `right`, the pen then ending
// past the edge as after drawing the rest. A glyph may reach `margin`
// pixels beyond its advance. width(at, n) measures n bytes from at,
// draw(x, at, n) draws them with the pen at x and gives the pen's new x.
// Returns the pen's x at the end.
template <class Width, class Draw>
int drawShownText(int x, int from, int to, int left, int right, int margin, Width width, Draw draw) {
  for (int at = from; at < to; at += kShownPiece) {
    const int n = std::min(kShownPiece, to - at);
    if (x > right) return std::max(x, right + 2);
    const int w = x < left - margin ? width(at, n) : 0;
    if (x + w < left - margin)
      x += w;
    else
      x = draw(x, at, n);
  }
  return x;
}

// The width of n bytes, measured piece by piece only until it passes
// `most`: more than most tells a text wider than that.
template <class Width>
int shownTextWidth(int n, int most, Width width) {
  int sum = 0;
  for (int at = 0; at < n && sum <= most; at += kShownPiece) sum += width(at, std::min(kShownPiece, n - at));
  return sum;
}
