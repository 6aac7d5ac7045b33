// The grid of one FRAMESET: its rows and cols lists divide a rectangle into
// cells, row by row. Pure arithmetic, so the geometry can be checked apart
// from any page.
#pragma once

#include <cstdint>
#include <vector>

class _TagFrameSet;

struct FrameCell {
  int32_t index;
  int32_t left, top, right, bottom;  // right and bottom are the next cell's left and top
};

// The cells of set over the frameset at (left, top), width w and height h
// (negative sizes count as 0). Every cell lies inside the frameset; the last
// column ends at left + w and the last row at top + h.
std::vector<FrameCell> frameGrid(const _TagFrameSet& set, long left, long top, long w, long h);

// The pixel sizes of one list over a length: pixels first, then
// percentages, then weights over what is left; an empty slot inside the
// count and a size still negative take 0.
std::vector<int64_t> frameSizes(const int32_t* slots, int count, int64_t length);
