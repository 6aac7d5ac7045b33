/*
 * Turns a FRAMESET's cols and rows lists into pixel rectangles. For each axis frameSizes resolves
 * the slots to sizes, edgesOf adds them up into edges inside the frameset, and frameGrid crosses
 * the two edge lists into cells. A slot's range tells its unit: positive is pixels, -1 to -999 a
 * percentage, kFrameWeightBase and below a weight.
 */
#include "document/frames/FrameGrid.h"

#include <algorithm>

#include "layout/frames/FrameElements.h"

namespace {

constexpr int kSlots = kFrameSizeSlots;

bool isPercentage(int64_t v) { return v <= -1 && v >= -999; }

// Scans stop at the first empty slot.
int scanEnd(const int64_t* s) {
  int n = 0;
  while (n < kSlots && s[n] != kFrameSizeEmpty) ++n;
  return n;
}

int32_t clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

std::vector<int64_t> frameSizes(const int32_t* slots, int count, int64_t length) {
  if (length < 0) length = 0;
  count = std::clamp(count, 0, kSlots);
  int64_t s[kSlots];
  // All kSlots entries are read whatever count is, so the caller's array must have that many.
  for (int i = 0; i < kSlots; ++i) s[i] = slots[i];
  int64_t pixels = 0;
  for (int64_t v : s)
    if (v > 0) pixels += v;
  int64_t rest = 0;
  // Pixel sizes that do not fit shrink in proportion: 300 and 100 over 200 become 150 and 50.
  if (length < pixels) {
    for (int64_t& v : s)
      if (v > 0) v = v * length / pixels;
  } else {
    rest = length - pixels;
  }
  const int end = scanEnd(s);
  int64_t percent = 0;
  for (int i = 0; i < end; ++i)
    if (isPercentage(s[i])) percent -= s[i];
  // Percentages that ask for more than the rest share it: over 400 with 200 in pixels, two of 50
  // get f = 50 and become 25 each, 100 pixels.
  if (rest > 0 && percent > 0 && rest < percent * length / 100) {
    const int64_t f = rest * 100 / length;
    for (int i = 0; i < end; ++i)
      if (isPercentage(s[i])) s[i] = s[i] * f / percent;
  }
  for (int i = 0; i < end; ++i) {
    if (!isPercentage(s[i])) continue;
    s[i] = -s[i] * length / 100;
    rest -= s[i];
  }
  if (std::any_of(s, s + kSlots, [](int64_t v) { return v < kFrameWeightBase + 1; })) {
    // The base itself weighs 1 and n below it weighs n: weights 1 and 3 over a rest of 200 give 50
    // and 150.
    auto weight = [](int64_t v) { return kFrameWeightBase - v == 0 ? int64_t{1} : kFrameWeightBase - v; };
    int64_t total = 0;
    for (int i = 0; i < end; ++i)
      if (s[i] <= kFrameWeightBase) total += weight(s[i]);
    if (total > 0)
      for (int i = 0; i < end; ++i)
        if (s[i] <= kFrameWeightBase) s[i] = weight(s[i]) * rest / total;
  }
  std::vector<int64_t> sizes(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) sizes[static_cast<size_t>(i)] = s[i] > 0 ? s[i] : 0;
  return sizes;
}

namespace {

// Edges of one axis: from start, each inside [start, start + length]; the
// last edge is the frameset's own.
std::vector<int64_t> edgesOf(const std::vector<int64_t>& sizes, int64_t start, int64_t length) {
  std::vector<int64_t> edges{start};
  for (int64_t size : sizes) edges.push_back(std::min(edges.back() + size, start + length));
  // Rounding loss and unclaimed space go to the last cell: three sizes of 33 over 100 give edges
  // 0, 33, 66, 100.
  edges.back() = start + length;
  return edges;
}

}  // namespace

std::vector<FrameCell> frameGrid(const _TagFrameSet& set, long left, long top, long w, long h) {
  const int64_t width = std::max<int64_t>(w, 0), height = std::max<int64_t>(h, 0);
  // At least one column and row, so edgesOf has a last edge besides the start.
  const int cols = std::clamp(static_cast<int>(set.m_nColCount), 1, kSlots);
  const int rows = std::clamp(static_cast<int>(set.m_nRowCount), 1, kSlots);
  const std::vector<int64_t> x = edgesOf(frameSizes(set.m_lColSizes, cols, width), left, width);
  const std::vector<int64_t> y = edgesOf(frameSizes(set.m_lRowSizes, rows, height), top, height);
  std::vector<FrameCell> cells;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c)
      cells.push_back({r * cols + c, clamp32(x[static_cast<size_t>(c)]), clamp32(y[static_cast<size_t>(r)]),
                       clamp32(x[static_cast<size_t>(c) + 1]), clamp32(y[static_cast<size_t>(r) + 1])});
  return cells;
}
