// Client-side image maps: MAP keeps its AREAs in document order and the
// map's focus state (current and previous area); AREA holds one shape with
// its href and target and answers hit tests, boxes and focus outlines. Area
// coordinates are relative to the top-left corner of the image area of the
// IMG that uses the map; operations that give page rectangles take that
// image area as their origin.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "layout/tree/TagBeh.h"

// Area shapes.
enum : uint8_t { kShapeRect = 0, kShapeCircle = 1, kShapePoly = 2, kShapeOther = 3 };

// The coordinates of one area, made when they are read.
struct _AreaShape {
  zelRect m_rcBox{0, 0, 0, 0};  // the rectangle, the circle's bounding box or the polygon's
  long m_lCX = 0, m_lCY = 0, m_lRadius = 0;
  std::vector<Point> m_points;
};

class _TagAREA : public _TagBeh {
 public:
  _TagAREA(_Tag* tag, _HTMLDocument* doc, const String& base);

  void parseAttribute(const String& base);
  void parseShape(const String& value);
  void parseCoords(const String& value);

  // The point, relative to the image area, lies in the area.
  int inArea(long x, long y) const;
  int searchFocusRegion(zelRect& r) override;
  int searchFocusImageAreaRegion(zelRect& r, const zelRect& image) const;
  int getAreaRegion(zelRect& r, const zelRect& image) const;
  // Draws (on) or erases the area's outline on the context's view port;
  // the offsets include the image area's corner, which is the corner of
  // the area's coordinates on the page picture.
  int drawfocusInShape(_DrawInfor* info, bool on, const Point& imageCorner);
  // Outlines the area when it holds the point (relative to the image area).
  int highLightShape(_DrawInfor* info, long x, long y);

  String m_strAlt;
  String m_strHref;
  String m_strTarget;
  std::unique_ptr<_AreaShape> m_pShape;
  uint8_t m_fNoHref = 0;
  uint8_t m_nShape = kShapeRect;

 private:
  int boxOf(zelRect& r, long dx, long dy) const;
};

class _TagMAP : public _TagBeh {
 public:
  _TagMAP(_Tag* tag, _HTMLDocument* doc);
  ~_TagMAP() override;

  void parseAttribute();
  void addArea(_TagAREA* area);
  // Takes a removed area out of the list and out of the focus state.
  void removeArea(_TagAREA* area);

  int searchFocusRegion(zelRect& r) override;
  int searchFocusImageAreaRegion(zelRect& r, const zelRect& image);
  int getCurFocusRegion(zelRect& r, const zelRect& image) const;
  int getFocusRegionByDrtn(long direction, zelRect& current, zelRect& out, const zelRect& image);
  void resetToPrevFocusRegion();
  void resetFocus();
  // Makes the index-th area (0-based) current; none when out of range.
  void setCurArea(int index);
  // The current area's index, or -1.
  int curAreaIndex() const;
  // Erases the previous area's outline, then draws the current one's.
  virtual int drawfocusShape(_DrawInfor* info, const Point& imageCorner);
  int highLightShape(_DrawInfor* info, long x, long y);
  String getFocusHref(String& target) const;
  String getAreaHref(long x, long y, String& target) const;

  String m_strName;
  _ObList m_areaList;  // not owned
  void* m_posCurArea = nullptr;
  void* m_posPrevArea = nullptr;

 private:
  _TagAREA* areaAt(void* pos) const { return pos ? static_cast<_TagAREA*>(m_areaList.getAt(pos)) : nullptr; }
  int walk(zelRect& r, const zelRect* image);
};
