/*
 * Checks the integer geometry under the toolkit's drawing: rectangles whose right and bottom
 * pixels belong to them, and regions kept as a list of such rectangles. Each region test builds
 * its input with append, runs one operation and compares the resulting list, mostly from a table
 * of cases. The expected lists fix the order of the rectangles as well as their coordinates, so a
 * change that covers the same pixels with other pieces or in another order fails here too.
 */
#include <gtest/gtest.h>

#include <vector>

#include "toolkit/core/Region.h"

namespace {

// Copies the rectangles out in list order, so comparing two results also compares order.
std::vector<zelRect> rectsOf(zelRegion& r) {
  std::vector<zelRect> out;
  for (TDListIterator<zelRect> it(r.rects()); it.Valid(); ++it) out.push_back(*it);
  return out;
}

}  // namespace

// Stays outside the unnamed namespace because GoogleTest finds it by argument-dependent lookup, in
// the namespace of zelRect; otherwise failures would not show the corners this way.
void PrintTo(const zelRect& r, std::ostream* os) {
  *os << "(" << r.left() << ", " << r.top() << ", " << r.right() << ", " << r.bottom() << ")";
}

TEST(Geometry, RectanglesHaveInclusiveCorners) {
  zelRect r(Point(5, 5), zelSize(10, 3));
  // The far corner is start + size - 1: 5 + 10 - 1 = 14 and 5 + 3 - 1 = 7.
  EXPECT_EQ(r, zelRect(5, 5, 14, 7));
  EXPECT_EQ(r.getWidth(), 10);
  EXPECT_EQ(r.getHeight(), 3);
  EXPECT_TRUE(r.valid());

  // Right is one less than left, which makes the rectangle empty; equal edges, as in the last
  // check of this group, still hold one pixel.
  zelRect bad(3, 3, 2, 9);
  EXPECT_FALSE(bad.valid());
  EXPECT_EQ(bad.getWidth(), 0);
  EXPECT_FALSE(zelRect(3, 3, 9, 2).valid());
  EXPECT_TRUE(zelRect(3, 3, 3, 3).valid());

  // The width property reads the rectangle when it is converted.
  auto w = r.width();
  // The width becomes 24 - 5 + 1 = 20; a number copied when w was made would still be 10.
  r.right() = 24;
  EXPECT_EQ(static_cast<int32_t>(w), 20);
  EXPECT_EQ(static_cast<int32_t>(r.height()), 3);
  EXPECT_EQ(r.size().width, 20);

  Point p(1, 2);
  p += Point(10, 20);
  EXPECT_EQ(p, Point(11, 22));
  p -= Point(1, 2);
  EXPECT_EQ(p, Point(10, 20));
  EXPECT_EQ(p - Point(4, 5), Point(6, 15));
  // Adding a size gives the last pixel of a box that starts at the point, so 1x1 stays put and 3x2
  // from (10, 20) ends at (12, 21).
  EXPECT_EQ(p + zelSize(1, 1), p);
  EXPECT_EQ(p + zelSize(3, 2), Point(12, 21));
}

// An empty region reports (0, 0, 0, 0), but that origin must not be drawn into the box of a filled
// one: a single rectangle at (10, 10) keeps its own corner.
TEST(Region, BoundIsTheBoxOfTheRectanglesAlone) {
  struct Case {
    std::vector<zelRect> rects;
    zelRect bound;
  } cases[] = {
      {{}, zelRect(0, 0, 0, 0)},
      {{zelRect(10, 10, 20, 20)}, zelRect(10, 10, 20, 20)},
      {{zelRect(10, 10, 20, 20), zelRect(-5, 30, 0, 40)}, zelRect(-5, 10, 20, 40)},
      {{zelRect(1, 2, 3, 4), zelRect(5, 6, 7, 8), zelRect(0, 9, 2, 9)}, zelRect(0, 2, 7, 9)},
  };
  for (const auto& c : cases) {
    zelRegion r;
    for (const auto& x : c.rects) r.append(x);
    EXPECT_EQ(r.bound(), c.bound) << c.rects.size() << " rectangles";
  }
}

TEST(Region, OverlapCountsSharedEdgePixels) {
  zelRegion r;
  // This is the region's own operator, an overlap test and not a logical and; an empty region
  // overlaps nothing.
  EXPECT_FALSE(r && zelRect(0, 0, 10, 10));
  r.append(zelRect(0, 0, 100, 100));
  r.append(zelRect(200, 0, 300, 100));
  struct Case {
    zelRect probe;
    bool overlaps;
  } cases[] = {
      {zelRect(100, 100, 110, 110), true},  // one shared corner pixel
      {zelRect(101, 0, 199, 100), false},   // the gap between the two
      {zelRect(150, 50, 250, 60), true},    // only the second
      {zelRect(0, 101, 300, 200), false},   // below both
      {zelRect(-10, -10, -1, 200), false},  // left of both
      {zelRect(50, 50, 60, 60), true},      // inside
  };
  for (const auto& c : cases) {
    EXPECT_EQ(r && c.probe, c.overlaps) << testing::PrintToString(c.probe);
  }
}

// A join needs equal left and right edges and rows that touch without overlapping: bottom 9 meets
// top 10, while top 11 leaves a gap and top 5 overlaps, so both stay separate.
TEST(Region, MergeJoinsOnlyVerticalNeighboursOfTheSameColumns) {
  struct Case {
    const char* what;
    std::vector<zelRect> before;
    zelRect added;
    std::vector<zelRect> after;
  } cases[] = {
      {"below", {zelRect(0, 0, 99, 9)}, zelRect(0, 10, 99, 19), {zelRect(0, 0, 99, 19)}},
      {"above", {zelRect(0, 10, 99, 19)}, zelRect(0, 0, 99, 9), {zelRect(0, 0, 99, 19)}},
      {"narrower", {zelRect(0, 0, 99, 9)}, zelRect(0, 10, 98, 19), {zelRect(0, 0, 99, 9), zelRect(0, 10, 98, 19)}},
      {"beside", {zelRect(0, 0, 9, 9)}, zelRect(10, 0, 19, 9), {zelRect(0, 0, 9, 9), zelRect(10, 0, 19, 9)}},
      {"gap", {zelRect(0, 0, 9, 9)}, zelRect(0, 11, 9, 19), {zelRect(0, 0, 9, 9), zelRect(0, 11, 9, 19)}},
      {"overlap", {zelRect(0, 0, 9, 9)}, zelRect(0, 5, 9, 19), {zelRect(0, 0, 9, 9), zelRect(0, 5, 9, 19)}},
      // Only the first fitting rectangle grows, and nothing cascades.
      {"no cascade",
       {zelRect(0, 0, 9, 9), zelRect(0, 20, 9, 29)},
       zelRect(0, 10, 9, 19),
       {zelRect(0, 0, 9, 19), zelRect(0, 20, 9, 29)}},
  };
  for (const auto& c : cases) {
    zelRegion r;
    // Append never joins, so the starting list stays exactly as the case gives it.
    for (const auto& x : c.before) r.append(x);
    r.merge(c.added);
    EXPECT_EQ(rectsOf(r), c.after) << c.what;
  }
}

// The top and bottom bands take the full width of a, and the left and right ones only the rows
// shared with b. In "hole", rows 0-19 and 40-99 go whole, then columns 0-9 and 30-99 of rows
// 20-39. Bands without pixels are left out.
TEST(Region, SubtractSplitsIntoTopBottomLeftRightBands) {
  struct Case {
    const char* what;
    zelRect a, b;
    std::vector<zelRect> outside;
    std::vector<zelRect> inside;
  } cases[] = {
      {"corner", zelRect(0, 0, 99, 99), zelRect(0, 0, 9, 9),
       {zelRect(0, 10, 99, 99), zelRect(10, 0, 99, 9)}, {zelRect(0, 0, 9, 9)}},
      {"hole", zelRect(0, 0, 99, 99), zelRect(10, 20, 29, 39),
       {zelRect(0, 0, 99, 19), zelRect(0, 40, 99, 99), zelRect(0, 20, 9, 39), zelRect(30, 20, 99, 39)},
       {zelRect(10, 20, 29, 39)}},
      {"covered", zelRect(10, 10, 20, 20), zelRect(0, 0, 99, 99), {}, {zelRect(10, 10, 20, 20)}},
      {"disjoint", zelRect(0, 0, 9, 9), zelRect(10, 0, 19, 9), {zelRect(0, 0, 9, 9)}, {}},
      {"right strip", zelRect(10, 0, 109, 49), zelRect(0, 0, 99, 49), {zelRect(100, 0, 109, 49)},
       {zelRect(10, 0, 99, 49)}},
      {"edge pixel", zelRect(0, 0, 9, 9), zelRect(9, 9, 20, 20),
       {zelRect(0, 0, 9, 8), zelRect(0, 9, 8, 9)}, {zelRect(9, 9, 9, 9)}},
  };
  for (const auto& c : cases) {
    zelRegion out, in;
    out.subtract(c.a, c.b, &in);
    EXPECT_EQ(rectsOf(out), c.outside) << c.what;
    EXPECT_EQ(rectsOf(in), c.inside) << c.what;
    // The inside region is optional, and passing null must not change the outside bands.
    zelRegion alone;
    alone.subtract(c.a, c.b, nullptr);
    EXPECT_EQ(rectsOf(alone), c.outside) << c.what << " without inside";
  }
}

TEST(Region, SubtractOfARegionLeavesTheSourceAndMergesTheBands) {
  // Two stacked strips, cut by a rectangle across their seam: the top band
  // of the lower strip joins the kept part of the upper one.
  zelRegion source;
  source.append(zelRect(0, 0, 99, 49));
  source.append(zelRect(0, 50, 99, 99));
  zelRect cut(0, 40, 99, 59);
  zelRegion out, in;
  out.subtract(source, cut, &in);
  EXPECT_EQ(rectsOf(out), (std::vector<zelRect>{zelRect(0, 0, 99, 39), zelRect(0, 60, 99, 99)}));
  // The cut takes rows 40-49 from the upper strip and 50-59 from the lower; they touch and share
  // columns, so they merge into one rectangle.
  EXPECT_EQ(rectsOf(in), (std::vector<zelRect>{zelRect(0, 40, 99, 59)}));
  EXPECT_EQ(source.count(), 2);

  out.flush();
  EXPECT_TRUE(out.empty());
  out.assign(source);
  EXPECT_EQ(rectsOf(out), rectsOf(source));
}
