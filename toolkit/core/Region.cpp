/*
 * Keeps a screen area as a list of rectangles whose edges are inclusive, so equal left and right
 * mean one pixel of width. subtract splits a rectangle into bands and hands them to merge, which
 * joins a band to a touching one of the same columns. Walks hold the list's lock, which is not
 * recursive, so a list must not be added to while it is walked.
 */
#include "toolkit/core/Region.h"

#include "toolkit/core/Utility.h"

void zelRegion::append(const zelRect& r) { m_rects.AddTail(r); }

void zelRegion::flush() { m_rects.Flush(); }

void zelRegion::assign(zelRegion& other) {
  // Without this the flush below would empty the source as well.
  if (&other == this) return;
  m_rects.Flush();
  for (TDListIterator<zelRect> it(other.m_rects); it.Valid(); ++it) m_rects.AddTail(*it);
}

zelRect zelRegion::bound() {
  zelRect box(0, 0, 0, 0);
  bool first = true;
  for (TDListIterator<zelRect> it(m_rects); it.Valid(); ++it) {
    const zelRect& p = *it;
    if (first) {
      box = p;
      first = false;
      continue;
    }
    box.left() = min(box.left(), p.left());
    box.top() = min(box.top(), p.top());
    box.right() = max(box.right(), p.right());
    box.bottom() = max(box.bottom(), p.bottom());
  }
  return box;
}

bool zelRegion::operator&&(const zelRect& r) {
  for (TDListIterator<zelRect> it(m_rects); it.Valid(); ++it) {
    const zelRect& p = *it;
    if (r.right() < p.left() || p.right() < r.left() || r.bottom() < p.top() || p.bottom() < r.top()) continue;
    return true;
  }
  return false;
}

void zelRegion::merge(const zelRect& r) {
  {
    _MutexHold hold(m_rects.Semaphore());
    for (DListIterator<zelRect> it(m_rects); it.Valid(); ++it) {
      zelRect& q = *it;
      if (q.left() != r.left() || q.right() != r.right()) continue;
      if (q.top() == r.bottom() + 1) {
        q.top() = r.top();
        return;
      }
      if (q.bottom() == r.top() - 1) {
        q.bottom() = r.bottom();
        return;
      }
    }
  }
  // The hold above has ended by now: adding takes the same lock, and the thread would block on
  // itself.
  m_rects.AddTail(r);
}

// With a = (0, 0, 9, 9) and b = (3, 3, 5, 5) the bands are (0, 0, 9, 2), (0, 6, 9, 9), (0, 3, 2,
// 5) and (6, 3, 9, 5). a shrinks after each cut and ends as the inside part.
void zelRegion::subtract(zelRect a, zelRect b, zelRegion* inside) {
  b.left() = max(a.left(), b.left());
  b.top() = max(a.top(), b.top());
  b.right() = min(a.right(), b.right());
  b.bottom() = min(a.bottom(), b.bottom());
  const zelRect& i = b;
  if (i.right() < i.left() || i.bottom() < i.top()) {
    merge(a);
    return;
  }
  if (a.top() < i.top()) {
    merge(zelRect(a.left(), a.top(), a.right(), i.top() - 1));
    a.top() = i.top();
  }
  if (i.bottom() < a.bottom()) {
    merge(zelRect(a.left(), i.bottom() + 1, a.right(), a.bottom()));
    a.bottom() = i.bottom();
  }
  if (a.left() < i.left()) {
    merge(zelRect(a.left(), a.top(), i.left() - 1, a.bottom()));
    a.left() = i.left();
  }
  if (i.right() < a.right()) {
    merge(zelRect(i.right() + 1, a.top(), a.right(), a.bottom()));
    a.right() = i.right();
  }
  if (inside) inside->merge(a);
}

void zelRegion::subtract(zelRegion& source, zelRect& b, zelRegion* inside) {
  for (TDListIterator<zelRect> it(source.m_rects); it.Valid(); ++it) subtract(*it, b, inside);
}
