// Screen geometry in pixels: points, sizes and rectangles whose corners are
// inclusive (a rectangle covers the columns left..right and the rows
// top..bottom, so its width is right - left + 1).
#pragma once
#include <cstdint>

struct zelSize {
  zelSize() = default;
  // Narrowed to 32 bits: a long outside the int32_t range does not keep its value.
  zelSize(long w, long h) : width(static_cast<int32_t>(w)), height(static_cast<int32_t>(h)) {}

  int32_t width = 0;
  int32_t height = 0;
};

struct Point {
  Point() = default;
  Point(long px, long py) : x(static_cast<int32_t>(px)), y(static_cast<int32_t>(py)) {}

  bool operator==(const Point& o) const { return x == o.x && y == o.y; }
  bool operator!=(const Point& o) const { return !(*this == o); }
  Point& operator+=(const Point& o) {
    x += o.x;
    y += o.y;
    return *this;
  }
  Point& operator-=(const Point& o) {
    x -= o.x;
    y -= o.y;
    return *this;
  }
  Point operator-(const Point& o) const { return Point(x - o.x, y - o.y); }
  // Moves a rectangle's top-left corner onto its bottom-right corner.
  Point& operator+=(const zelSize& s) {
    // Less one because corners are inclusive: from (0, 0), a size of 720 x 576 gives (719, 575).
    x += s.width - 1;
    y += s.height - 1;
    return *this;
  }
  Point operator+(const zelSize& s) const {
    Point p(*this);
    p += s;
    return p;
  }

  int32_t x = 0;
  int32_t y = 0;
};

// Corners are stored as given, never swapped into order. A default rectangle has both at (0, 0),
// so it covers one pixel and is valid, not empty.
class zelRect {
 public:
  // Width and height read at the moment of conversion.
  class PropertyConstwidth {
   public:
    explicit PropertyConstwidth(const zelRect* r) : m_pRect(r) {}
    operator int32_t() const { return m_pRect->getWidth(); }

   private:
    // Not owned: the rectangle must outlive this object. Kept in an auto variable, it follows
    // later changes of the rectangle; convert to int32_t to fix the value.
    const zelRect* m_pRect;
  };
  class PropertyConstheight {
   public:
    explicit PropertyConstheight(const zelRect* r) : m_pRect(r) {}
    operator int32_t() const { return m_pRect->getHeight(); }

   private:
    const zelRect* m_pRect;
  };

  zelRect() = default;
  zelRect(long l, long t, long r, long b) : m_leftTop(l, t), m_rightBottom(r, b) {}
  // Corner (10, 20) with size 5 x 1 covers columns 10..14 and row 20. A zero width puts right one
  // before left, which valid() rejects.
  zelRect(const Point& lt, const zelSize& s) : m_leftTop(lt), m_rightBottom(lt + s) {}

  // Writing through this reference moves one edge only: the opposite edge stays and the width
  // changes.
  int32_t& left() { return m_leftTop.x; }
  int32_t& top() { return m_leftTop.y; }
  int32_t& right() { return m_rightBottom.x; }
  int32_t& bottom() { return m_rightBottom.y; }
  int32_t left() const { return m_leftTop.x; }
  int32_t top() const { return m_leftTop.y; }
  int32_t right() const { return m_rightBottom.x; }
  int32_t bottom() const { return m_rightBottom.y; }
  Point& leftTop() { return m_leftTop; }
  const Point& leftTop() const { return m_leftTop; }
  Point& rightBottom() { return m_rightBottom; }
  const Point& rightBottom() const { return m_rightBottom; }

  PropertyConstwidth width() const { return PropertyConstwidth(this); }
  PropertyConstheight height() const { return PropertyConstheight(this); }
  // Columns 10..14 give 14 - 10 + 1 = 5. Corners in the wrong order give zero or less.
  int32_t getWidth() const { return m_rightBottom.x - m_leftTop.x + 1; }
  int32_t getHeight() const { return m_rightBottom.y - m_leftTop.y + 1; }
  // Inverse of the corner-and-size constructor: leftTop() and this size rebuild the same
  // rectangle.
  zelSize size() const { return zelSize(getWidth(), getHeight()); }

  bool operator==(const zelRect& o) const { return m_leftTop == o.m_leftTop && m_rightBottom == o.m_rightBottom; }
  bool operator!=(const zelRect& o) const { return !(*this == o); }
  // Equal edges pass, since they still cover one column or row.
  bool valid() const { return right() >= left() && bottom() >= top(); }

 private:
  Point m_leftTop;
  Point m_rightBottom;
};
