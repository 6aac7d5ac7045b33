// An area of the screen as an ordered list of rectangles (insertion order).
// The list holds copies and is locked by its own semaphore during every walk
// and change. Rectangles are not checked for overlap: the parts one subtract
// makes never overlap, and the pane tree keeps its regions free of overlaps.
#pragma once
#include "toolkit/core/DList.h"
#include "toolkit/core/Geometry.h"

class zelRegion {
 public:
  zelRegion() = default;
  zelRegion(const zelRegion&) = delete;
  zelRegion& operator=(const zelRegion&) = delete;

  // Adds a copy at the end, without merging.
  void append(const zelRect& r);
  void flush();
  // Replaces the rectangles with copies of `other`'s (another region).
  void assign(zelRegion& other);
  // The bounding box; (0, 0, 0, 0) when empty.
  zelRect bound();
  // True when a rectangle of the region shares at least one pixel with r.
  bool operator&&(const zelRect& r);
  // Adds r, extending one rectangle of the same columns that r lies
  // directly above or below, else appending it.
  void merge(const zelRect& r);
  // Merges the parts of a outside b into this region, and the part inside b
  // into `inside` when given. Parts come as top, bottom, left, right bands.
  void subtract(zelRect a, zelRect b, zelRegion* inside);
  // The same for every rectangle of `source`, in order. `source` must be
  // another region than this one and `inside` (its lock is held meanwhile).
  void subtract(zelRegion& source, zelRect& b, zelRegion* inside);

  bool empty() const { return m_rects.Count() == 0; }
  int count() const { return m_rects.Count(); }
  // For walks with a TDListIterator<zelRect> (holding the region's lock).
  TDList<zelRect>& rects() { return m_rects; }

 private:
  TDList<zelRect> m_rects;
};
