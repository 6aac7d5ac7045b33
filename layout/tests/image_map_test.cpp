// Image maps: area shapes read from their attributes, hit tests, the map's
// focus walk and directional choice, hrefs, and the rule that chooses
// between two rectangles for a focus move.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/image/FocusChoice.h"
#include "layout/image/ImageMap.h"
#include "layout/tests/support/LayoutTestKit.h"
#include "webbase/markup/TagNames.h"

namespace {

// Builds map and area elements from attribute strings and checks them without a screen. An area
// belongs to the map that is open when it is built, so tests that need areas open a map first. The
// tests then ask the map which area holds a point, or move through its areas by focus. The map
// itself remembers the current and the previous area between calls, so the order of the focus
// calls in a test matters. The choice between two rectangles is tested at the end on plain
// numbers, with no page.
class Maps : public testing::Test, public PageTest {
 protected:
  _TagAREA* area(const char* attr) {
    // The cast gives null when the builder made some other element, as it does for an area outside
    // a map.
    auto* a = dynamic_cast<_TagAREA*>(build.single(TAG_AREA, attr));
    EXPECT_NE(a, nullptr);
    return a;
  }
  _TagMAP* openMap(const char* attr = "name=m") { return dynamic_cast<_TagMAP*>(build.open(TAG_MAP, attr)); }
};

Box boxOf(const zelRect& r) { return {r.left(), r.top(), r.right(), r.bottom()}; }

// points counts the stored corners: a polygon keeps one for each coordinate pair, while rectangles
// and circles keep none and are known by their box alone.
struct CoordsCase {
  const char* attr;
  uint8_t shape;
  Box box;
  size_t points;
};

TEST_F(Maps, ShapesAndCoordsAreRead) {
  // Rectangle edges are put in order on each axis, and missing numbers count as 0, so "1,2"
  // becomes 0,0,1,2. A circle's box is centre minus and plus radius: 50,40,10 gives 40..60 and
  // 30..50. The odd last number of a polygon, 99, has no partner and is dropped. An item that is
  // not plain digits, such as 10px, -5, +3 or 1.5, reads as 0. A huge number is held at 1 << 24,
  // and the ordering then makes it the right edge.
  const CoordsCase cases[] = {
      {"coords=\"10,20,5,8\"", kShapeRect, {5, 8, 10, 20}, 0},
      {"coords=\"10, 20 ,30,40\"", kShapeRect, {10, 20, 30, 40}, 0},
      {"coords=\"10px,20,30,40\"", kShapeRect, {0, 20, 30, 40}, 0},
      {"coords=\"1,2\" shape=RECTANGLE", kShapeRect, {0, 0, 1, 2}, 0},
      {"shape=circ coords=\"50,40,10\"", kShapeCircle, {40, 30, 60, 50}, 0},
      {"shape=polygon coords=\"20,30,5,40,99\"", kShapePoly, {5, 30, 20, 40}, 2},
      {"coords=\"-5,+3,1.5,9\"", kShapeRect, {0, 0, 0, 9}, 0},
      {"coords=\"99999999999,0,1,1\"", kShapeRect, {1, 0, 1 << 24, 1}, 0},
  };
  openMap();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attr);
    _TagAREA* a = area(c.attr);
    // Must stop the test on failure, since the next checks read through the pointer.
    ASSERT_NE(a->m_pShape, nullptr);
    EXPECT_EQ(a->m_nShape, c.shape);
    EXPECT_EQ(boxOf(a->m_pShape->m_rcBox), c.box);
    EXPECT_EQ(a->m_pShape->m_points.size(), c.points);
  }
  // The default shape ignores its coordinates and gets no shape object.
  _TagAREA* other = area("shape=default coords=\"1,2,3,4\"");
  EXPECT_EQ(other->m_nShape, kShapeOther);
  EXPECT_EQ(other->m_pShape, nullptr);
  EXPECT_EQ(area("")->m_pShape, nullptr);
}

struct HitCase {
  const char* attr;
  long x, y;
  int in;
};

TEST_F(Maps, HitTests) {
  // Points on an outline count as inside. On the triangle's left edge y = 4 gives x = 2, which is
  // in, while at y = 5 the edge is at x = 2.5, so x = 1 is out. In the notched outline the gap at
  // y = 15 runs from about 3.3 to 16.7, which leaves out 10 but not 3. For the circle 49 + 49 = 98
  // is within 100, and 100 + 100 is not. The far negative x makes differences that do not fit in
  // 32 bits.
  const HitCase cases[] = {
      {"shape=poly coords=\"0,0,10,0,5,10\"", 5, 3, 1},
      {"shape=poly coords=\"0,0,10,0,5,10\"", 5, 0, 1},    // on the base
      {"shape=poly coords=\"0,0,10,0,5,10\"", 2, 4, 1},    // on a slanted edge
      {"shape=poly coords=\"0,0,10,0,5,10\"", 5, 10, 1},   // the apex
      {"shape=poly coords=\"0,0,10,0,5,10\"", 15, 5, 0},
      {"shape=poly coords=\"0,0,10,0,5,10\"", 1, 5, 0},
      {"shape=poly coords=\"0,0,10,0,5,10\"", -2147483647L, 5, 0},
      {"shape=poly coords=\"0,0,20,0,20,20,10,5,0,20\"", 10, 15, 0},  // the notch of a concave outline
      {"shape=poly coords=\"0,0,20,0,20,20,10,5,0,20\"", 3, 15, 1},
      {"shape=circle coords=\"50,50,10\"", 60, 50, 1},  // the rim
      {"shape=circle coords=\"50,50,10\"", 57, 57, 1},
      {"shape=circle coords=\"50,50,10\"", 60, 60, 0},  // a corner of its box
      {"coords=\"5,8,10,20\"", 10, 20, 1},
      {"coords=\"5,8,10,20\"", 11, 20, 0},
      {"shape=default", 123456, -7, 1},
      {"", 0, 0, 0},
  };
  openMap();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.attr) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
    // The areas of earlier rows stay in the same map, which does not matter here because each area
    // is asked directly.
    EXPECT_EQ(area(c.attr)->inArea(c.x, c.y), c.in);
  }
}

TEST_F(Maps, FirstAreaHoldingThePointDecidesTheHref) {
  _TagMAP* map = openMap();
  area("coords=\"0,0,9,9\" nohref target=t0");
  area("coords=\"0,0,19,19\" href=\"a.htm\" target=t1");
  area("shape=default href=\"rest.htm\"");
  build.finish();
  // Filled beforehand, so that a lookup that leaves the target alone can be told from one that
  // empties it.
  String target("none");
  // (5, 5) lies in the first two areas. The nohref one comes first, so the search ends there with
  // no address and does not go on to a.htm.
  EXPECT_TRUE(map->getAreaHref(5, 5, target).isEmpty());
  EXPECT_STREQ(target.data(), "none");
  EXPECT_STREQ(map->getAreaHref(15, 5, target).data(), "HTTP://box/a.htm");
  EXPECT_STREQ(target.data(), "t1");
  EXPECT_STREQ(map->getAreaHref(500, 500, target).data(), "HTTP://box/rest.htm");
}

TEST_F(Maps, ADefaultAreaFirstCatchesEveryClick) {
  _TagMAP* map = openMap();
  area("shape=default href=\"all.htm\"");
  area("coords=\"0,0,19,19\" href=\"a.htm\"");
  build.finish();
  String target;
  // The later rectangle also holds (5, 5), but document order decides, not how closely a shape
  // fits.
  EXPECT_STREQ(map->getAreaHref(5, 5, target).data(), "HTTP://box/all.htm");
}

TEST_F(Maps, AnAreaOutsideAMapIsNoElement) {
  // No map is open here. The area() helper is not used, as its own check would fail on the neutral
  // element.
  _TagBeh* b = build.single(TAG_AREA, "coords=\"0,0,1,1\"");
  EXPECT_EQ(dynamic_cast<_TagAREA*>(b), nullptr);
  EXPECT_EQ(b->m_pTag->m_nID, kNeutralTag);
}

TEST_F(Maps, FocusWalkGoesThroughTheAreasAndLeaves) {
  _TagMAP* map = openMap();
  area("coords=\"0,0,9,9\"");
  area("shape=circle coords=\"30,5,5\"");
  area("shape=poly coords=\"40,0,50,0,45,9\"");
  build.finish();
  // Area coordinates are relative to this rectangle's corner: the circle's box 25,0,35,10 becomes
  // 125,200,135,210.
  const zelRect image(100, 200, 199, 299);
  std::vector<Box> seen;
  std::vector<int> results;
  for (int i = 0; i < 5; ++i) {
    zelRect r(0, 0, 0, 0);
    results.push_back(map->searchFocusImageAreaRegion(r, image));
    seen.push_back(boxOf(r));
  }
  // The fourth call finds no further area and returns 0, which lets focus leave the map. The fifth
  // starts again at the first area. The rectangle of the fourth call is not checked.
  EXPECT_EQ(results, (std::vector<int>{1, 1, 1, 0, 1}));
  EXPECT_EQ(seen[0], (Box{100, 200, 109, 209}));
  EXPECT_EQ(seen[1], (Box{125, 200, 135, 210}));
  EXPECT_EQ(seen[2], (Box{140, 200, 150, 209}));
  EXPECT_EQ(seen[4], seen[0]);
  EXPECT_EQ(map->curAreaIndex(), 0);
}

TEST_F(Maps, DirectionalChoiceAmongAreas) {
  _TagMAP* map = openMap();
  area("coords=\"0,0,9,9\"");      // top left
  area("coords=\"20,0,29,9\"");    // top right
  area("coords=\"0,20,9,29\"");    // bottom left
  build.finish();
  const zelRect image(0, 0, 99, 99);
  // An all-zero current rectangle means that focus comes from outside the map, so the first area
  // is taken whatever the direction.
  zelRect empty(0, 0, 0, 0), out;
  ASSERT_EQ(map->getFocusRegionByDrtn(kFocusDown, empty, out, image), 1);
  EXPECT_EQ(boxOf(out), (Box{0, 0, 9, 9}));  // entered at the first area
  zelRect cur = out;
  ASSERT_EQ(map->getFocusRegionByDrtn(kFocusRight, cur, out, image), 1);
  EXPECT_EQ(map->curAreaIndex(), 1);
  cur = out;
  // Nothing lies right of the top right area. A failed move clears both the output rectangle and
  // the current area.
  EXPECT_EQ(map->getFocusRegionByDrtn(kFocusRight, cur, out, image), 0);
  EXPECT_EQ(boxOf(out), (Box{0, 0, 0, 0}));
  EXPECT_EQ(map->curAreaIndex(), -1);
  // Brings back the area that was current before the failed move, so a caller with nowhere else to
  // go can keep its focus.
  map->resetToPrevFocusRegion();
  EXPECT_EQ(map->curAreaIndex(), 1);
  ASSERT_EQ(map->getFocusRegionByDrtn(kFocusNext, cur, out, image), 1);
  EXPECT_EQ(map->curAreaIndex(), 2);
  // cur still holds the rectangle of area 1 although area 2 is current. Going back gives 1, so the
  // step is counted from the map's current area and not from the rectangle passed in.
  ASSERT_EQ(map->getFocusRegionByDrtn(kFocusPrev, cur, out, image), 1);
  EXPECT_EQ(map->curAreaIndex(), 1);
  String target;
  // An area is current, but it has no href, so the address is empty.
  EXPECT_TRUE(map->getFocusHref(target).isEmpty());
}

TEST_F(Maps, RemovedAreaLeavesListAndFocusState) {
  _TagMAP* map = openMap();
  _TagAREA* a = area("coords=\"0,0,9,9\"");
  _TagAREA* b = area("coords=\"20,0,29,9\"");
  build.finish();
  zelRect r(0, 0, 0, 0);
  map->searchFocusRegion(r);
  map->searchFocusRegion(r);  // current b, previous a
  // Takes out the previous area first and then the current one, so both remembered positions are
  // tested. A position that was kept would refer to an entry no longer in the list.
  map->removeArea(a);
  map->removeArea(b);
  EXPECT_EQ(map->m_areaList.m_nCount, 0);
  EXPECT_EQ(map->m_posCurArea, nullptr);
  EXPECT_EQ(map->m_posPrevArea, nullptr);
}

// result is 1 when candidate should replace best. An all-zero best means that nothing has been
// found yet.
struct NearCase {
  long direction;
  zelRect current, best, candidate;
  int result;
};

TEST(FocusChoice, ChoosesBetweenTwoRectangles) {
  const zelRect none(0, 0, 0, 0);
  const zelRect cur(10, 50, 20, 60);
  // Equal squared corner distances (800): (60,60,80,80) lies 20 up and 20
  // left of (100,100,120,120), (124,52,130,72) 28 up and 4 right.
  const zelRect farLeft(60, 60, 80, 80), nearRight(124, 52, 130, 72), from(100, 100, 120, 120);
  // A candidate must lie wholly beyond the current rectangle in the direction of the move. Next
  // and previous follow list order, so geometry answers 0 for them. In the row where best is not
  // beyond, the candidate would win alone, as the first row shows, but it does not replace that
  // best. In the last row the vertical gaps are 4294967287 for best and 4294967293 for the
  // candidate, too large for 32 bits, and the candidate with the horizontal gap smaller by 1 is
  // expected to win.
  const NearCase cases[] = {
      {kFocusUp, cur, none, {10, 40, 20, 50}, 1},   // touching counts as beyond
      {kFocusUp, cur, none, {10, 40, 20, 51}, 0},
      {kFocusUp, cur, {12, 30, 18, 40}, {0, 30, 100, 40}, 1},  // a spanning box counts 100 against 6
      {kFocusUp, cur, {0, 30, 100, 40}, {12, 30, 18, 40}, 0},
      {kFocusUp, cur, {12, 30, 18, 40}, {12, 35, 18, 45}, 1},  // both overlap: the smaller gap
      {kFocusUp, cur, {30, 45, 40, 48}, {12, 0, 18, 5}, 1},    // only the candidate overlaps
      {kFocusUp, cur, {12, 0, 18, 5}, {30, 45, 40, 48}, 0},
      {kFocusUp, from, farLeft, nearRight, 1},  // equal distances: the smaller horizontal gap
      {kFocusUp, from, nearRight, farLeft, 0},
      {kFocusDown, cur, none, {10, 60, 20, 70}, 1},
      {kFocusDown, cur, none, {10, 59, 20, 70}, 0},
      {kFocusRight, cur, none, {20, 50, 30, 60}, 1},
      {kFocusLeft, cur, none, {0, 50, 10, 60}, 1},
      {kFocusLeft, cur, none, {10, 60, 0, 50}, 1},   // a reversed rectangle is taken normalised
      {kFocusDown, {20, 60, 10, 50}, none, {10, 60, 20, 70}, 1},
      {kFocusNext, cur, none, {10, 40, 20, 50}, 0},
      {kFocusPrev, cur, none, {10, 40, 20, 50}, 0},
      {kFocusUp, cur, {0, 70, 5, 80}, {10, 40, 20, 50}, 0},  // best not beyond
      {kFocusUp, {0, 2147483647, 1, 2147483647}, {-2147483647, -2147483647, -2147483640, -2147483640},
       {2147483640, -2147483647, 2147483647, -2147483646}, 1},
  };
  int row = 0;
  for (const auto& c : cases) {
    // The rows have no text of their own, so a failure is found by its index, counted from 0.
    SCOPED_TRACE(row++);
    EXPECT_EQ(checkIfNearRegion(c.direction, c.current, c.best, c.candidate), c.result);
  }
}

}  // namespace
