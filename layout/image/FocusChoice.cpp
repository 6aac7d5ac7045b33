/*
 * Decides whether one rectangle beats another as the target of a directional focus move, and grows
 * a rectangle to take in a second one. checkIfNearRegion measures the candidate and the best so
 * far against the current rectangle through place, then compares the two results in a fixed order:
 * overlap across the direction, gap, distance. Nothing is remembered between calls; the caller
 * loops over its rectangles and hands the winner back as best.
 */
#include "layout/image/FocusChoice.h"

#include <algorithm>
#include <cstdint>

namespace {

// Gaps between page rectangles stay below 2^31, so a sum of two squares
// fits 64 bits whatever the rectangles hold.
constexpr long long kGapLimit = 1LL << 31;

// Two gaps at the cap give 2^62 + 2^62 = 2^63, which is why the distance is unsigned.
long long limited(long long gap) { return std::min(std::max(gap, 0LL), kGapLimit); }

zelRect normalised(zelRect r) {
  if (r.right() < r.left()) std::swap(r.left(), r.right());
  if (r.bottom() < r.top()) std::swap(r.top(), r.bottom());
  return r;
}

// How a rectangle lies against the current one for a direction.
struct Placement {
  bool beyond = false;
  long long gap = 0;
  bool overlaps = false;
  long long overlap = 0;
  long long crossGap = 0;
  unsigned long long distance = 0;
};

Placement place(long direction, const zelRect& cur, const zelRect& b) {
  Placement p;
  const long long ct = cur.top(), cb = cur.bottom(), cl = cur.left(), cr = cur.right();
  switch (direction) {
    // Touching edges count as beyond, with gap 0. The gap is negative for a box that is not
    // beyond.
    case kFocusUp: p.beyond = b.bottom() <= ct; p.gap = ct - b.bottom(); break;
    case kFocusDown: p.beyond = b.top() >= cb; p.gap = b.top() - cb; break;
    case kFocusRight: p.beyond = b.left() >= cr; p.gap = b.left() - cr; break;
    default: p.beyond = b.right() <= cl; p.gap = cl - b.right(); break;
  }
  const bool vertical = direction == kFocusUp || direction == kFocusDown;
  const long long c0 = vertical ? cl : ct, c1 = vertical ? cr : cb;
  const long long x0 = vertical ? b.left() : b.top(), x1 = vertical ? b.right() : b.bottom();
  p.overlaps = (c0 <= x0 && x0 < c1) || (c0 < x1 && x1 <= c1) || (x0 < c0 && x1 > c1);
  // With the current box at 10 to 20, a box from 0 to 50 scores 50 and one from 10 to 20 scores
  // 10.
  if (x0 < c0 && x1 > c1) p.overlap = x1 - x0;  // a spanning box counts its own extent
  else if (x0 < c0 && c0 < x1 && x1 <= c1) p.overlap = x1 - c0;
  else if (c0 <= x0 && x0 < c1 && x1 > c0) p.overlap = std::min(x1, c1) - x0;
  else if (x0 == x1 && (x0 == c0 || x0 == c1)) p.overlap = c1 - c0;
  const bool before = x1 <= c0 && x0 < c0, after = x1 > c1 && x0 >= c1;
  if (before) p.crossGap = c0 - x1;
  else if (after) p.crossGap = x0 - c1;
  // Set just for boxes off to the side: gap 3 and cross gap 4 give 25.
  if (before || after) {
    const unsigned long long g = static_cast<unsigned long long>(limited(p.gap));
    const unsigned long long c = static_cast<unsigned long long>(limited(p.crossGap));
    p.distance = g * g + c * c;
  }
  return p;
}

}  // namespace

int checkIfNearRegion(long direction, zelRect current, zelRect best, zelRect candidate) {
  if (direction < kFocusUp || direction > kFocusLeft) return 0;
  const bool noBest = isEmptyRegion(best);
  current = normalised(current);
  const Placement c = place(direction, current, normalised(candidate));
  if (!c.beyond) return 0;
  if (noBest) return 1;
  const Placement b = place(direction, current, normalised(best));
  if (!b.beyond) return 0;
  // Overlap outranks nearness: an overlapping box 100 away beats a sideways one 5 away.
  if (c.overlaps != b.overlaps) return c.overlaps ? 1 : 0;
  if (c.overlaps) {
    if (c.gap != b.gap) return c.gap < b.gap ? 1 : 0;
    // Strict comparisons let the earlier rectangle win a tie.
    return c.overlap > b.overlap ? 1 : 0;
  }
  if (c.distance != b.distance) return c.distance < b.distance ? 1 : 0;
  return c.crossGap < b.crossGap ? 1 : 0;
}

void uniteRegion(zelRect& r, const zelRect& box) {
  if (isEmptyRegion(r)) {
    r = box;
    return;
  }
  r = zelRect(std::min(r.left(), box.left()), std::min(r.top(), box.top()), std::max(r.right(), box.right()),
              std::max(r.bottom(), box.bottom()));
}
