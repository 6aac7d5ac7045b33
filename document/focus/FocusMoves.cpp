// The remote's moves: next and previous in document order, the arrows to
// the nearest stop that way.
#include <cstdio>

#include "document/focus/FocusKinds.h"
#include "document/focus/PageFocus.h"
#include "layout/forms/TagINPUT.h"
#include "layout/image/FocusChoice.h"
#include "layout/image/TagIMG.h"
#include "webbase/markup/TagNames.h"

using namespace focus;

namespace {

// Stands both for "no focus region" and for "no reference area" when an image map is asked for its
// area.
const zelRect kNoRegion(0, 0, 0, 0);

_TagBeh* entryAt(const _ObList& list, void* pos) { return static_cast<_TagBeh*>(list.getAt(pos)); }

// Moves pos one entry on; it becomes null past either end, which is what ends the callers' loops.
void step(const _ObList& list, void*& pos, bool forward) {
  if (forward)
    list.getNext(pos);
  else
    list.getPrev(pos);
}

// A file input entered by any move but previous starts on its text field,
// so the input focus always lands on one of its two parts.
void enterFileInput(_TagBeh* e, long code) {
  if (_TagINPUT* in = fileInput(e)) in->m_nFocusPart = code == kFocusPrev ? 2 : 1;
}

// Edges are inclusive: a region whose bottom is 100 still meets a view whose top is 100.
bool meets(const zelRect& r, const zelRect& visible) {
  return r.left() <= visible.right() && visible.left() <= r.right() && r.top() <= visible.bottom() &&
         visible.top() <= r.bottom();
}

bool within(const zelRect& r, const zelRect& visible) {
  return r.left() >= visible.left() && r.right() <= visible.right() && r.top() >= visible.top() &&
         r.bottom() <= visible.bottom();
}

bool inView(const zelRect& r, const zelRect& visible, bool wholly) {
  return wholly ? within(r, visible) : meets(r, visible);
}

}  // namespace

// Decides whether e can take the focus now, and where. Links are measured by walking their
// content, maps by choosing an area, fields and embedded views by their box; an unlinked image
// without a map fails. For a map this call moves the map's own focus, so a caller that then passes
// over the element has to reset it. The code and from arguments matter to maps only.
bool _PageFocus::entryRegion(_TagBeh* e, long code, const zelRect& from, zelRect& out) {
  out = kNoRegion;
  if (!isShown(e)) return false;
  if (e->tagID() == TAG_A) {
    searchFocusRegion(e->m_pTag, out, e->m_pCloseTag);
    return !isEmptyRegion(out);
  }
  if (_TagIMG* img = mapImage(e)) {
    zelRect reference = from;
    return img->getFocusRegionByDrtn(code, reference, out) != 0;
  }
  return boxRegion(e, out);
}

// Tries to move inside the current element first (the other part of a file input, the next area of
// a map) and returns the same element if that works. Otherwise it walks the list from the
// neighbour until an entry has a region. An empty list changes nothing.
_TagBeh* _PageFocus::FocusNextClickRegion(int code) {
  _ObList& list = m_pFocusDoc->m_focusList;
  if (!list.m_pFirst) return nullptr;
  m_rcFocus = kNoRegion;
  const bool forward = code != kFocusPrev;
  _TagBeh* old = m_pCurFocus;
  // Without a current focus the walk starts at the end it would enter from, so after leaving past
  // the last stop "next" begins again at the first.
  void* pos = forward ? static_cast<void*>(list.m_pFirst) : static_cast<void*>(list.m_pLast);
  if (old) {
    if (_TagINPUT* in = fileInput(old)) {
      const int from = forward ? 1 : 2;
      // Forward, part 1 goes to part 2 and part 2 leaves the input; backward it is the reverse.
      if (in->m_nFocusPart == from && boxRegion(in, m_rcFocus)) {
        in->m_nFocusPart = forward ? 2 : 1;
        return old;
      }
    } else if (_TagIMG* img = mapImage(old)) {
      zelRect none = kNoRegion;
      if (img->getFocusRegionByDrtn(code, none, m_rcFocus)) {
        if (m_pPrevFocus == old) m_pPrevFocus = nullptr;
        return old;
      }
    }
    pos = list.getObjPosition(old);
    if (pos) step(list, pos, forward);
  }
  if (!pos) {  // past either end: the focus leaves the page
    marqueeForgetsFocus(old);
    m_pCurFocus = nullptr;
    // The element left is remembered so that its outline can be erased once another stop is drawn.
    m_pPrevFocus = old;
    return nullptr;
  }
  _TagBeh* taken = nullptr;
  while (pos && !taken) {
    _TagBeh* e = entryAt(list, pos);
    // Provisional: an entry without a region is replaced by the next one, or cleared below when
    // the list runs out.
    m_pCurFocus = e;
    if (entryRegion(e, code, kNoRegion, m_rcFocus)) {
      taken = e;
      enterFileInput(e, code);
    }
    step(list, pos, forward);
  }
  // Running out without a stop leaves no focus rather than an invisible one.
  if (!taken) {
    m_pCurFocus = nullptr;
    m_rcFocus = kNoRegion;
  }
  // With no old focus, an element remembered when the focus left the page stays remembered.
  if (old) m_pPrevFocus = old;
  // Happens when the focus returns to the image it left: "next" past a last image remembers it,
  // then "previous" takes it again.
  if (m_pPrevFocus && m_pPrevFocus == taken && isUnlinkedImage(taken)) m_pPrevFocus = nullptr;
  return m_pCurFocus;
}

// Takes the first entry in list order that has a region, whichever arrow was pressed, since there
// is no position to measure from.
bool _PageFocus::firstFocus(long code) {
  _ObList& list = m_pFocusDoc->m_focusList;
  void* pos = list.m_pFirst;
  while (pos) {
    // getNext hands out the entry and moves pos on, so the continue below cannot repeat an entry.
    _TagBeh* e = static_cast<_TagBeh*>(list.getNext(pos));
    std::puts("loop m_tagFocusList.getAt(pos_current)");
    m_pCurFocus = e;
    if (!isShown(e)) continue;
    if (e->tagID() == TAG_A)
      std::puts("FocusNextRegionByDrtn - A searchFocusRegion");
    else if (mapImage(e))
      std::puts("FocusNextRegionByDrtn - IMG ");
    else if (e->tagID() == TAG_INPUT)
      std::puts("FocusNextRegionByDrtn - INPUT ");
    if (entryRegion(e, code, kNoRegion, m_rcFocus)) {
      enterFileInput(e, code);
      return true;
    }
  }
  m_pCurFocus = nullptr;
  m_rcFocus = kNoRegion;
  return false;
}

// Compares each other stop's region with the best so far, as seen from the rectangle from. On
// success the new focus and its region are set and the old element is remembered; on failure the
// current focus stays and from becomes the focus region again.
_TagBeh* _PageFocus::spatialMove(long code, const zelRect& from) {
  _ObList& list = m_pFocusDoc->m_focusList;
  _TagBeh* old = m_pCurFocus;
  _TagBeh* best = nullptr;
  zelRect bestRegion = kNoRegion, candidate;
  void* pos = list.m_pFirst;
  while (pos) {
    _TagBeh* e = static_cast<_TagBeh*>(list.getNext(pos));
    if (e == old || !entryRegion(e, code, from, candidate)) continue;
    if (checkIfNearRegion(code, from, bestRegion, candidate)) {
      // Measuring a map moved its own focus, so a map that was best and is now beaten must be
      // reset, as must a rejected candidate below.
      if (_TagIMG* img = mapImage(best)) img->resetFocusRegionIfHasMap();
      bestRegion = candidate;
      best = e;
    } else if (_TagIMG* img = mapImage(e)) {
      img->resetFocusRegionIfHasMap();
    }
  }
  if (best) {
    m_rcFocus = bestRegion;
    m_pCurFocus = best;
    m_pPrevFocus = old;
    enterFileInput(best, code);
    return best;
  }
  m_rcFocus = from;
  // The caller may have tried to move on inside this map; since the focus stays here, the map goes
  // back to the area it had.
  if (_TagIMG* img = mapImage(old)) img->resetToPrevFocusRegionIfHasMap();
  m_pPrevFocus = nullptr;
  return nullptr;
}

_TagBeh* _PageFocus::FocusNextRegionByDrtn(long code) {
  std::puts("FocusNextRegionByDrtn");
  // Saved before the region is cleared, because spatialMove measures from it and restores it when
  // nothing is found.
  const zelRect from = m_rcFocus;
  m_rcFocus = kNoRegion;
  if (!m_pFocusDoc->m_focusList.m_pFirst) return nullptr;
  _TagBeh* old = m_pCurFocus;
  if (!old) return firstFocus(code) ? m_pCurFocus : nullptr;
  if (code < kFocusUp || code > kFocusLeft) return old;
  if (_TagINPUT* in = fileInput(old)) {
    // Right goes from part 1 to part 2 and left goes back; up, down and the outward arrows go on
    // to the search among the other stops.
    const bool across = (code == kFocusRight && in->m_nFocusPart == 1) || (code == kFocusLeft && in->m_nFocusPart == 2);
    if (across && boxRegion(in, m_rcFocus)) {
      in->m_nFocusPart = code == kFocusRight ? 2 : 1;
      return old;
    }
  } else if (_TagIMG* img = mapImage(old)) {
    zelRect area = kNoRegion;
    if (img->getCurFocusRegion(area) && img->getFocusRegionByDrtn(code, area, m_rcFocus)) {
      if (m_pPrevFocus == old) m_pPrevFocus = nullptr;
      return old;
    }
  }
  _TagBeh* result = spatialMove(code, from);
  if (result && result == m_pPrevFocus && isUnlinkedImage(result)) m_pPrevFocus = nullptr;
  return result;
}

bool _PageFocus::focusedRegion(zelRect& out) {
  out = kNoRegion;
  _TagBeh* cur = m_pCurFocus;
  if (!cur || !isShown(cur)) return false;
  // An image map's focused area, not the one a move would choose.
  if (_TagIMG* img = mapImage(cur)) return img->getCurFocusRegion(out) != 0 && !isEmptyRegion(out);
  // The direction has no effect here: entryRegion uses it for maps only, and those were answered
  // above.
  return entryRegion(cur, kFocusDown, kNoRegion, out);
}

_TagBeh* _PageFocus::firstInView(const zelRect& visible, bool wholly, zelRect& region) {
  _ObList& list = m_pFocusDoc->m_focusList;
  for (void* pos = list.m_pFirst; pos;) {
    _TagBeh* e = static_cast<_TagBeh*>(list.getNext(pos));
    if (!entryRegion(e, kFocusDown, kNoRegion, region)) continue;
    if (inView(region, visible, wholly)) return e;
    // A map outside the view must not keep the area that was chosen just to measure it.
    if (_TagIMG* img = mapImage(e)) img->resetFocusRegionIfHasMap();
  }
  region = kNoRegion;
  return nullptr;
}

// Makes two passes, first for stops wholly in view, then for those partly in view, with the
// current focus preferred in each. A focus at rows 580 to 620 in a view ending at 599 therefore
// loses to a link at rows 300 to 320, but is kept if no stop is wholly visible.
_TagBeh* _PageFocus::focusInView(const zelRect& visible) {
  _TagBeh* old = m_pCurFocus;
  zelRect oldRegion;
  const bool oldShows = focusedRegion(oldRegion);
  for (const bool wholly : {true, false}) {
    if (oldShows && inView(oldRegion, visible, wholly)) {
      m_rcFocus = oldRegion;
      return old;
    }
    zelRect region;
    if (_TagBeh* e = firstInView(visible, wholly, region)) {
      m_pPrevFocus = old;
      m_pCurFocus = e;
      m_rcFocus = region;
      enterFileInput(e, kFocusDown);
      return e;
    }
  }
  marqueeForgetsFocus(old);
  m_pPrevFocus = old;
  m_pCurFocus = nullptr;
  m_rcFocus = kNoRegion;
  return nullptr;
}

bool _PageFocus::focusShows(const zelRect& visible) {
  zelRect region;
  return focusedRegion(region) && inView(region, visible, false);
}

bool _PageFocus::stopShows(const zelRect& visible) {
  if (focusShows(visible)) return true;
  _ObList& list = m_pFocusDoc->m_focusList;
  for (void* pos = list.m_pFirst; pos;) {
    auto* e = static_cast<_TagBeh*>(list.getNext(pos));
    zelRect region;
    // An image map by its picture's box: asking for an area's region would
    // move the map's own focus.
    const bool placed = mapImage(e) ? isShown(e) && boxRegion(e, region) : entryRegion(e, kFocusDown, kNoRegion, region);
    if (placed && inView(region, visible, false)) return true;
  }
  return false;
}

_TagBeh* _PageFocus::focusFromView(long code, const zelRect& visible) {
  if (focusInView(visible) || code < kFocusUp || code > kFocusLeft) return m_pCurFocus;
  // No stop is in view, so the view's own rectangle serves as the starting point for the arrow.
  if (_TagBeh* found = spatialMove(code, visible)) return found;
  // A failed spatialMove left the view's rectangle as the focus region, though nothing has the
  // focus.
  m_rcFocus = kNoRegion;
  return nullptr;
}
