/*
 * Turns AREA attributes into shapes, tests points against them, draws their outlines and moves a
 * focus through the areas of a MAP. Shapes are kept relative to the picture's corner; callers add
 * the image's place or the paint offset when they use them. The MAP holds two list positions, the
 * current area and the previous one: a move sets both, and drawfocusShape then erases the previous
 * outline and draws the current one. Link lookups go through the areas in list order, and the
 * first one hit decides.
 */
#include "layout/image/ImageMap.h"

#include <algorithm>
#include <memory>

#include "layout/flow/LayoutStatus.h"
#include "layout/image/FocusChoice.h"
#include "layout/paint/DrawTarget.h"
#include "layout/tree/AttributeWalk.h"
#include "layout/tree/BrowserConfig.h"
#include "webbase/markup/HTMLAttr.h"
#include "webbase/markup/HTMLCDATA.h"
#include "webbase/text/StdTool.h"
#include "webbase/url/URL.h"

namespace {

constexpr long kRasterCopy = 0;
const char kCoordSeparators[] = {',', ' ', '\r', '\n', '\t'};

bool named(const String& value, const char* a, const char* b) {
  return value.equalsIgnoreCase(String(a)) || value.equalsIgnoreCase(String(b));
}

// The coordinate values of an attribute text: count values (missing ones
// 0), each token of digits only, anything else 0.
std::vector<long> readCoords(const String& value, long count) {
  // Zeros stand in for missing values: "10,20,30" read with count 4 gives 10, 20, 30, 0.
  std::vector<long> out(static_cast<size_t>(count), 0);
  long pos = 0, end = 0;
  for (long i = 0; i < count; ++i) {
    if (!StdTool::getToken(value.data(), value.length(), kCoordSeparators, 5, pos, end)) break;
    const int v = StdTool::atoi(value.data() + pos, end - pos);
    out[static_cast<size_t>(i)] = v < 0 ? 0 : clampAttrNumber(v);
    pos = end;
  }
  return out;
}

// Splits with the same separators as readCoords, so a polygon's list is sized to exactly the
// tokens that will be read.
long countCoords(const String& value) {
  long n = 0, pos = 0, end = 0;
  while (StdTool::getToken(value.data(), value.length(), kCoordSeparators, 5, pos, end)) {
    ++n;
    pos = end;
  }
  return n;
}

// The point lies on the segment from a to b (64-bit products: coordinates
// and the point are held within 2^25 of each other by the box test).
bool onSegment(long long x, long long y, const Point& a, const Point& b) {
  // The cross product is 0 when the three points are in line; the range tests then keep the point
  // between the ends. For (0,0) to (4,4), the point (2,2) gives 4*2 - 4*2 = 0. When both ends are
  // equal, just that one point passes.
  const long long cross = static_cast<long long>(b.x - a.x) * (y - a.y) - static_cast<long long>(b.y - a.y) * (x - a.x);
  return cross == 0 && x >= std::min(a.x, b.x) && x <= std::max(a.x, b.x) && y >= std::min(a.y, b.y) &&
         y <= std::max(a.y, b.y);
}

bool inBox(long long x, long long y, const zelRect& r) {
  return x >= r.left() && x <= r.right() && y >= r.top() && y <= r.bottom();
}

// Even-odd rule; a point on the outline is inside.
bool inPolygon(long long x, long long y, const std::vector<Point>& pts) {
  const size_t n = pts.size();
  for (size_t i = 0; i < n; ++i)
    if (onSegment(x, y, pts[i], pts[(i + 1) % n])) return true;
  bool inside = false;
  // j trails i and starts at the last point, so the edge that closes the polygon is tested as
  // well.
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const long long xi = pts[i].x, yi = pts[i].y, xj = pts[j].x, yj = pts[j].y;
    // Skips edges whose ends lie on the same side of the point's row. The one-sided comparison
    // counts a corner on that row once, not twice, and drops level edges, so den is not 0 below.
    if ((yi > y) == (yj > y)) continue;
    const long long den = yj - yi, num = (xj - xi) * (y - yi), lhs = (x - xi) * den;
    // Compares by multiplying instead of dividing, so the sense turns round for a negative den.
    // Edge (10,0) to (10,10) with point (4,5): den 10, num 0, lhs -60, so the edge lies to the
    // right and inside flips.
    if (den > 0 ? lhs < num : lhs > num) inside = !inside;
  }
  return inside;
}

int asInt(long long v) { return static_cast<int>(clampPage(v)); }

}  // namespace

// ---- _TagAREA ----

_TagAREA::_TagAREA(_Tag* tag, _HTMLDocument* doc, const String& base) : _TagBeh(tag, doc) { parseAttribute(base); }

void _TagAREA::parseAttribute(const String& base) {
  if (!m_pTag || m_pTag->m_strAttr.isEmpty()) return;
  // The coordinates and the link are collected during the walk and used after it, because coords
  // can be written before the shape that says how to read them.
  String coords, href;
  bool hasCoords = false, hasHref = false;
  walkAttributes(m_pTag, [&](const String& name, long& end, const String& attr) {
    auto is = [&](const char* n) { return name.equalsIgnoreCase(String(n)) != 0; };
    if (is("shape")) {
      String value;
      _HTMLAttr::parseString(end, attr, value);
      parseShape(value);
    } else if (is("coords")) {
      _HTMLAttr::parseString(end, attr, coords);
      hasCoords = true;
    } else if (is("alt")) {
      _HTMLAttr::parseString(end, attr, m_strAlt);
    } else if (is("href")) {
      _HTMLAttr::parseString(end, attr, href);
      hasHref = true;
    } else if (is("target")) {
      _HTMLAttr::parseString(end, attr, m_strTarget);
    } else {
      // nohref takes no value; a stray one is stepped over like any other.
      if (is("nohref")) m_fNoHref = 1;
      return false;
    }
    return true;
  });
  if (hasHref) {
    // Character references are decoded before the address is resolved against base. If decoding
    // yields nothing, the text is kept as written.
    std::unique_ptr<char[]> decoded(_HTMLCDATA::create(href.data(), href.length(), false));
    m_strHref = decoded ? _URL(base, String(decoded.get())).getHref() : href;
  }
  if (hasCoords) parseCoords(coords);
}

void _TagAREA::parseShape(const String& value) {
  // An empty value leaves the shape as it was; a name not listed below becomes kShapeOther.
  if (value.isEmpty()) return;
  if (named(value, "rect", "rectangle")) m_nShape = kShapeRect;
  else if (named(value, "circle", "circ")) m_nShape = kShapeCircle;
  else if (named(value, "poly", "polygon")) m_nShape = kShapePoly;
  else m_nShape = kShapeOther;
  // Such an area has no geometry: inArea accepts every point for it, while boxOf gives no region,
  // so it cannot take the focus.
  if (m_nShape == kShapeOther) m_pShape.reset();
}

void _TagAREA::parseCoords(const String& value) {
  if (value.isEmpty() || m_nShape == kShapeOther) return;
  auto shape = std::make_unique<_AreaShape>();
  if (m_nShape == kShapeRect) {
    const std::vector<long> v = readCoords(value, 4);
    // Corners may come in either order: "30,40,10,20" is stored as 10, 20, 30, 40. inBox relies on
    // the sorted order.
    shape->m_rcBox = zelRect(std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]), std::max(v[1], v[3]));
  } else if (m_nShape == kShapeCircle) {
    const std::vector<long> v = readCoords(value, 3);
    shape->m_lCX = v[0];
    shape->m_lCY = v[1];
    shape->m_lRadius = v[2];
    // Centre 50,50 with radius 10 gives the box 40 to 60 on both axes.
    shape->m_rcBox = zelRect(v[0] - v[2], v[1] - v[2], v[0] + v[2], v[1] + v[2]);
  } else {
    const std::vector<long> v = readCoords(value, countCoords(value));
    // Values go in pairs and an odd last one is dropped: "0,0,10,0,5" gives two points.
    for (size_t i = 0; i + 1 < v.size(); i += 2) shape->m_points.emplace_back(v[i], v[i + 1]);
    // With fewer than two values there are no points. The shape is stored all the same, so inArea
    // has to test for an empty list itself.
    if (!shape->m_points.empty()) {
      const Point& p0 = shape->m_points.front();
      zelRect box(p0.x, p0.y, p0.x, p0.y);
      for (const Point& p : shape->m_points)
        box = zelRect(std::min(box.left(), p.x), std::min(box.top(), p.y), std::max(box.right(), p.x),
                      std::max(box.bottom(), p.y));
      shape->m_rcBox = box;
    }
  }
  m_pShape = std::move(shape);
}

int _TagAREA::inArea(long x, long y) const {
  if (m_nShape == kShapeOther) return 1;
  // An area without coordinates matches no point.
  if (!m_pShape) return 0;
  const _AreaShape& s = *m_pShape;
  if (m_nShape == kShapePoly && s.m_points.empty()) return 0;
  // The box test comes first: it settles rectangles by itself and bounds the differences
  // multiplied in the tests below.
  if (!inBox(x, y, s.m_rcBox)) return 0;
  if (m_nShape == kShapeRect) return 1;
  if (m_nShape == kShapeCircle) {
    const long long dx = x - s.m_lCX, dy = y - s.m_lCY, r = s.m_lRadius;
    // Compares squares, with the rim counted as inside: radius 5 and offsets 3 and 4 give 25 <=
    // 25.
    return dx * dx + dy * dy <= r * r ? 1 : 0;
  }
  return inPolygon(x, y, s.m_points) ? 1 : 0;
}

int _TagAREA::boxOf(zelRect& r, long dx, long dy) const {
  if (m_nShape == kShapeOther || !m_pShape) return 0;
  const zelRect& b = m_pShape->m_rcBox;
  // Adds to r instead of replacing it, so a caller who wants this area's box alone must pass r
  // with all four values 0. The sums are made in 64 bits and then clamped: a box from 10 to 30 in
  // an image at left 100 becomes 110 to 130.
  uniteRegion(r, zelRect(asInt(b.left() + static_cast<long long>(dx)), asInt(b.top() + static_cast<long long>(dy)),
                         asInt(b.right() + static_cast<long long>(dx)), asInt(b.bottom() + static_cast<long long>(dy))));
  return 1;
}

int _TagAREA::searchFocusRegion(zelRect& r) {
  // Visibility is checked on this path alone; the two searches relative to an image go straight to
  // the box.
  if (!m_fVisible || styleHidden()) return 0;
  return boxOf(r, 0, 0);
}

int _TagAREA::searchFocusImageAreaRegion(zelRect& r, const zelRect& image) const {
  return boxOf(r, image.left(), image.top());
}

int _TagAREA::getAreaRegion(zelRect& r, const zelRect& image) const { return boxOf(r, image.left(), image.top()); }

// On the view port (the screen) an outline is drawn and erased; into the
// page picture it is only drawn, as element focus outlines are.
int _TagAREA::drawfocusInShape(_DrawInfor* info, bool on, const Point& imageCorner) {
  if (!info || m_nShape == kShapeOther || !m_pShape) return 0;
  const DrawTarget port(info);
  port.setValue(kPortRaster, kRasterCopy);
  const long n = _BrowserConfig::m_lFocusBorderSize, ox = info->m_lOffsetX, oy = info->m_lOffsetY;
  const _AreaShape& s = *m_pShape;
  const zelRect& b = s.m_rcBox;
  if (!on) {
    // Nothing to erase in the page picture; 1 still reports the shape as handled.
    if (info->toPaintPort()) return 1;
    // Covers the rings drawn 1 to n pixels outside the box, plus one because the corners are
    // inclusive. For n = 2 and a box from 10 to 30: l = 8 and w = 25, columns 8 to 32.
    long l = b.left() - n, t = b.top() - n, w = b.right() - b.left() + 2 * n + 1, h = b.bottom() - b.top() + 2 * n + 1;
    if (m_nShape == kShapePoly) {
      l = b.left() - 1;
      t = b.top() - 1;
      w = b.right() - b.left() + 3;
      h = b.bottom() - b.top() + 3;
    }
    // The same corner is given twice: shifted by the paint offset for the view, and by the image's
    // corner for the page picture.
    copyFromPage(info, l + ox, t + oy, l + imageCorner.x, t + imageCorner.y, w, h);
    return 1;
  }
  // A transparent fill leaves the picture inside the outline visible.
  port.setValue(kPortFill, static_cast<long>(zelTRANSPARENT));
  port.setValue(kPortFore, static_cast<long>(_BrowserConfig::dwDefauleFocusColor));
  auto at = [](long long v) { return asInt(v); };
  if (m_nShape == kShapeRect || m_nShape == kShapeCircle) {
    // Each turn draws one more ring further out, leaving the area itself uncovered.
    for (long i = 1; i <= n; ++i) {
      const int l = at(b.left() + ox - i), t = at(b.top() + oy - i), r = at(b.right() + ox + i),
                bo = at(b.bottom() + oy + i);
      m_nShape == kShapeRect ? port.rectangle(l, t, r, bo) : port.ellipse(l, t, r, bo);
    }
    return 1;
  }
  const std::vector<Point>& pts = s.m_points;
  // A polygon is not widened; its outline is drawn n times, shifted diagonally from -1 to n - 2.
  // For n = 2 the shifts are -1 and 0.
  for (long i = -1; i <= n - 2; ++i) {
    auto segment = [&](const Point& p, const Point& q) {
      port.line(at(p.x + ox + i), at(p.y + oy + i), at(q.x + ox + i), at(q.y + oy + i));
    };
    for (size_t k = 1; k < pts.size(); ++k) segment(pts[k - 1], pts[k]);
    // Two points make a single line, and closing it would draw the same line again.
    if (pts.size() > 2) segment(pts.back(), pts.front());
  }
  return 1;
}

int _TagAREA::highLightShape(_DrawInfor* info, long x, long y) {
  // The point is relative to the picture, like the shape, while the drawing below adds the paint
  // offset. inArea refuses a polygon without points, which back() further down depends on.
  if (!info || m_nShape == kShapeOther || !m_pShape || !inArea(x, y)) return 0;
  const zelHVIEWPORT vp = info->m_hViewPort;
  const long ox = info->m_lOffsetX, oy = info->m_lOffsetY;
  const _AreaShape& s = *m_pShape;
  auto at = [](long long v) { return asInt(v); };
  zelViewPort_SetValue(vp, kPortFore, static_cast<long>(zelWHITE));
  if (m_nShape != kShapePoly) {
    zelViewPort_SetValue(vp, kPortFill, static_cast<long>(zelTRANSPARENT));
    zelViewPort_Rectangle(vp, at(s.m_rcBox.left() + ox), at(s.m_rcBox.top() + oy), at(s.m_rcBox.right() + ox),
                          at(s.m_rcBox.bottom() + oy));
    return 1;
  }
  const Point& last = s.m_points.back();
  // Starting at the last point makes the first LineTo the closing edge.
  zelViewPort_MoveTo(vp, at(last.x + ox), at(last.y + oy));
  for (const Point& p : s.m_points) zelViewPort_LineTo(vp, at(p.x + ox), at(p.y + oy));
  return 1;
}

// ---- _TagMAP ----

_TagMAP::_TagMAP(_Tag* tag, _HTMLDocument* doc) : _TagBeh(tag, doc) { parseAttribute(); }

_TagMAP::~_TagMAP() { m_areaList.removeAll(); }

void _TagMAP::parseAttribute() {
  walkAttributes(m_pTag, [&](const String& name, long& end, const String& attr) {
    if (!name.equalsIgnoreCase(String("name"))) return false;
    _HTMLAttr::parseString(end, attr, m_strName);
    return true;
  });
}

// Areas are kept in the order they are added, and that order decides which of two overlapping
// areas answers for a point.
void _TagMAP::addArea(_TagAREA* area) {
  if (area) m_areaList.addTail(area);
}

void _TagMAP::removeArea(_TagAREA* area) {
  // The saved positions are list nodes. They are compared and cleared while the node still exists;
  // after the removal they would point at a freed or foreign node.
  if (areaAt(m_posCurArea) == area) m_posCurArea = nullptr;
  if (areaAt(m_posPrevArea) == area) m_posPrevArea = nullptr;
  m_areaList.removeEveryObj(area);
}

// Moves one area further on each call and adds its region to r. Stepping past the last area
// returns 0 with no current area, so the next call begins at the first again.
int _TagMAP::walk(zelRect& r, const zelRect* image) {
  if (m_posCurArea) {
    m_posPrevArea = m_posCurArea;
    m_posCurArea = static_cast<_ListNode*>(m_posCurArea)->m_pNext;
    if (!m_posCurArea) return 0;
  } else {
    m_posCurArea = m_areaList.m_pFirst;
    if (!m_posCurArea) return 0;
  }
  _TagAREA* area = areaAt(m_posCurArea);
  if (image ? area->searchFocusImageAreaRegion(r, *image) : area->searchFocusRegion(r)) return 1;
  // An area without a region also ends the walk here, and the following call starts from the first
  // area.
  m_posCurArea = nullptr;
  return 0;
}

int _TagMAP::searchFocusRegion(zelRect& r) { return walk(r, nullptr); }

int _TagMAP::searchFocusImageAreaRegion(zelRect& r, const zelRect& image) { return walk(r, &image); }

int _TagMAP::getCurFocusRegion(zelRect& r, const zelRect& image) const {
  _TagAREA* area = areaAt(m_posCurArea);
  return area ? area->getAreaRegion(r, image) : 0;
}

int _TagMAP::getFocusRegionByDrtn(long direction, zelRect& current, zelRect& out, const zelRect& image) {
  void* chosen = nullptr;
  zelRect chosenRect(0, 0, 0, 0);
  auto regionAt = [&](void* pos, zelRect& r) {
    // Cleared first because getAreaRegion unites with what r already holds.
    r = zelRect(0, 0, 0, 0);
    return pos && areaAt(pos)->getAreaRegion(r, image);
  };
  auto take = [&](void* pos) {
    zelRect r;
    if (regionAt(pos, r)) {
      chosen = pos;
      chosenRect = r;
    }
  };
  const bool hadCurrent = m_posCurArea != nullptr;
  // Remembered before the move, so the old outline can be erased or the move taken back.
  if (hadCurrent) m_posPrevArea = m_posCurArea;
  if (direction >= kFocusUp && direction <= kFocusLeft) {
    zelRect best(0, 0, 0, 0);
    for (_ListNode* node = m_areaList.m_pFirst; node; node = node->m_pNext) {
      if (hadCurrent && node == m_posCurArea) continue;
      zelRect r;
      if (!regionAt(node, r)) continue;
      // With neither a current area nor a starting rectangle there is nothing to measure from, so
      // the first area that has a region is taken, whatever the direction.
      if (!hadCurrent && isEmptyRegion(current)) {
        take(node);
        break;
      }
      if (checkIfNearRegion(direction, current, best, r)) {
        chosen = node;
        chosenRect = r;
        best = r;
      }
    }
  } else if (direction == kFocusNext) {
    // Looks at one neighbour and does not skip ahead: if that area has no region, the move fails.
    take(hadCurrent ? static_cast<_ListNode*>(m_posCurArea)->m_pNext : m_areaList.m_pFirst);
  } else if (direction == kFocusPrev) {
    take(hadCurrent ? static_cast<_ListNode*>(m_posCurArea)->m_pPrev : m_areaList.m_pLast);
  }
  if (chosen) {
    out = chosenRect;
    m_posCurArea = chosen;
    return 1;
  }
  // No target: the focus leaves the map. m_posPrevArea keeps the area just left, for
  // drawfocusShape to erase or resetToPrevFocusRegion to restore.
  out = zelRect(0, 0, 0, 0);
  m_posCurArea = nullptr;
  return 0;
}

void _TagMAP::resetToPrevFocusRegion() {
  // Takes back one move. The previous position is used up by it, so a second call in a row leaves
  // no current area.
  m_posCurArea = m_posPrevArea;
  m_posPrevArea = nullptr;
}

// The previous position stays, so an outline still waiting to be erased is not forgotten.
void _TagMAP::resetFocus() { m_posCurArea = nullptr; }

void _TagMAP::setCurArea(int index) { m_posCurArea = index >= 0 ? m_areaList.getIDPosition(index) : nullptr; }

int _TagMAP::curAreaIndex() const {
  int i = 0;
  for (_ListNode* node = m_areaList.m_pFirst; node; node = node->m_pNext, ++i)
    if (node == m_posCurArea) return i;
  // The -1 for no current area can be handed back to setCurArea, which clears the current area for
  // any negative index.
  return -1;
}

int _TagMAP::drawfocusShape(_DrawInfor* info, const Point& imageCorner) {
  // Erasing comes before drawing: where two areas lie close together, the copy from the page would
  // otherwise wipe part of the new outline.
  if (_TagAREA* prev = areaAt(m_posPrevArea)) prev->drawfocusInShape(info, false, imageCorner);
  // Cleared so that a repeated draw does not erase the same area again.
  m_posPrevArea = nullptr;
  _TagAREA* cur = areaAt(m_posCurArea);
  return cur ? cur->drawfocusInShape(info, true, imageCorner) : 0;
}

int _TagMAP::highLightShape(_DrawInfor* info, long x, long y) {
  for (_ListNode* node = m_areaList.m_pFirst; node; node = node->m_pNext)
    if (areaAt(node)->highLightShape(info, x, y)) return 1;
  return 0;
}

String _TagMAP::getFocusHref(String& target) const {
  _TagAREA* cur = areaAt(m_posCurArea);
  // Without a current area the target text is left as the caller passed it.
  if (!cur) return String();
  target = cur->m_strTarget;
  return cur->m_strHref;
}

String _TagMAP::getAreaHref(long x, long y, String& target) const {
  for (_ListNode* node = m_areaList.m_pFirst; node; node = node->m_pNext) {
    _TagAREA* area = areaAt(node);
    if (!area->inArea(x, y)) continue;
    // A nohref area hides the areas after it: the search stops with an empty link and target
    // unchanged. An area of kShapeOther likewise stops the search at any point, so areas listed
    // after it are not reached.
    if (area->m_fNoHref) return String();
    target = area->m_strTarget;
    return area->m_strHref;
  }
  return String();
}
