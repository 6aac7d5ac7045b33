// Focus regions: the anchor walk, the region of the focused element, saving
// and restoring the focus, scrolling to it, the focus list's upkeep and the
// pointer's hit test.
#include <algorithm>
#include <cstdio>

#include "document/focus/FocusKinds.h"
#include "document/focus/PageFocus.h"
#include "layout/elements/TagA.h"
#include "layout/forms/TagINPUT.h"
#include "layout/image/FocusChoice.h"
#include "layout/image/TagIMG.h"
#include "layout/tree/BrowserConfig.h"
#include "webbase/markup/TagNames.h"

using namespace focus;

namespace {

// Containers whose content the anchor walk does not enter from a sibling.
bool closedToWalk(int id) {
  return id == TAG_TABLE || id == TAG_CAPTION || id == TAG_TR || id == TAG_TD || id == TAG_A || id == kNeutralTag;
}

bool takesFocus(_Tag* n) {
  _TagBeh* b = n->getBeh();
  if (!b) return false;
  switch (n->m_nID) {
    case TAG_A: {
      auto* a = dynamic_cast<_TagA*>(b);
      return a && a->m_fHasHref;
    }
    case TAG_IMG:
    case TAG_IFRAME:
    case TAG_EMBED:
    case TAG_OBJECT:
    case TAG_SELECT:
    case TAG_TEXTAREA: return true;
    case TAG_INPUT: {
      auto* in = dynamic_cast<_TagINPUT*>(b);
      return in && in->m_nType != kInputHidden && (in->m_pCtrl || in->m_nType == kInputImage);
    }
    default: return false;
  }
}

}  // namespace

int _PageFocus::searchFocusRegion(_Tag* start, zelRect& out, _Tag* end) {
  if (!start) return 0;
  foundTag() = nullptr;
  return searchFocusRegionInTree(start, out, end);
}

int _PageFocus::searchFocusRegionInTree(_Tag* start, zelRect& out, _Tag* end) {
  if (start == end && !isAnchor(start)) return 1;
  if (!isShownNode(start)) return 1;
  if (_TagBeh* b = start->getBeh()) {
    b->searchFocusRegion(out);
    if (!isEmptyRegion(out)) return 1;
  }
  if (!isAnchor(start) && start->m_pChild && isShownNode(start->m_pChild) &&
      searchFocusRegionInTree(start->m_pChild, out, end))
    return 1;
  for (_Tag* s = start->m_pNext; s; s = s->m_pNext) {
    if (!isShownNode(s)) return 0;
    if (s == end && !isAnchor(s)) return 1;
    if (_TagBeh* b = s->getBeh()) {
      b->searchFocusRegion(out);
      if (!isEmptyRegion(out)) return 1;
    }
    if (!closedToWalk(s->m_nID) && s->m_pChild && isShownNode(s->m_pChild) &&
        searchFocusRegionInTree(s->m_pChild, out, end))
      return 1;
  }
  return 0;
}

int _PageFocus::setFocusRegion(int area) {
  _TagBeh* e = m_pCurFocus;
  if (!e) return 1;
  if (!isShown(e)) return 0;
  if (e->tagID() == TAG_A) {
    searchFocusRegion(e->m_pTag, m_rcFocus, e->m_pCloseTag);
    return isEmptyRegion(m_rcFocus) ? 1 : 0;
  }
  if (_TagIMG* img = mapImage(e)) {
    if (area != -1) img->setFocusMapItem(area);
    return img->getCurFocusRegion(m_rcFocus) ? 0 : 1;
  }
  if (!boxRegion(e, m_rcFocus)) return 1;
  if (_TagINPUT* in = fileInput(e)) in->m_nFocusPart = 1;
  return 0;
}

void _PageFocus::initCurFocus(int index, int tag, int area) {
  const bool anew = index == -1;
  if (anew) index = area = 0;
  _ObList& list = m_pFocusDoc->m_focusList;
  void* pos = list.getIDPosition(index);
  if (!pos) return;
  while (pos) {
    auto* e = static_cast<_TagBeh*>(list.getNext(pos));
    m_pCurFocus = e;
    if (!isShown(e)) continue;
    m_rcFocus = zelRect(0, 0, 0, 0);
    // Another kind of element at the saved place: the page has changed.
    if ((index != 0 || area != 0) && e->tagID() != tag) {
      m_pCurFocus = nullptr;
    } else if (setFocusRegion(area)) {
      // A page opened anew starts on its first stop: a picture outside any
      // link (listed for the map it may have) or a link with nothing shown
      // takes no focus and is passed.
      if (anew) continue;
      m_pCurFocus = nullptr;
    }
    return;
  }
  m_pCurFocus = nullptr;
  m_rcFocus = zelRect(0, 0, 0, 0);
}

void _PageFocus::getFocusItem(int& index, int& tag, int& area) const {
  if (!m_pCurFocus) {
    index = -1;
    tag = kNeutralTag;
    area = -1;
    return;
  }
  index = m_pFocusDoc->m_focusList.getObjID(m_pCurFocus);
  tag = m_pCurFocus->tagID();
  auto* img = m_pCurFocus->tagID() == TAG_IMG ? dynamic_cast<_TagIMG*>(m_pCurFocus) : nullptr;
  area = img ? img->getFocusMapItem() : -1;
}

namespace {

// The least shift of [low, high] (visible) that shows [from, to].
long shiftToShow(long low, long high, long from, long to) {
  if (from >= low && to <= high) return 0;
  if (to - from > high - low || from < low) return from - low;
  return to - high;
}

}  // namespace

int _PageFocus::ChangeRcViewRegion(zelRect& visible) const {
  std::puts("call ChangeRcViewRegion");
  if (!isBodyPage()) return 0;
  const zelRect r = outlined(m_rcFocus, visible);
  const bool inside = r.left() >= visible.left() && r.right() <= visible.right() && r.top() >= visible.top() &&
                      r.bottom() <= visible.bottom();
  if (inside) return 0;
  const long dy = shiftToShow(visible.top(), visible.bottom(), r.top(), r.bottom());
  const long dx = shiftToShow(visible.left(), visible.right(), r.left(), r.right());
  visible = zelRect(visible.left() + dx, visible.top() + dy, visible.right() + dx, visible.bottom() + dy);
  return 1;
}

zelRect _PageFocus::outlined(const zelRect& region, const zelRect& visible) const {
  // The outline lies up to the border size (and a row) outside the region;
  // the page's edges (or the view's, for a page smaller than it) hold it.
  const long n = _BrowserConfig::m_lFocusBorderSize + 1;
  const long right = std::max<long>(focusPageWidth(), visible.right() - visible.left() + 1) - 1;
  const long bottom = std::max<long>(focusPageHeight(), visible.bottom() - visible.top() + 1) - 1;
  return zelRect(std::max<long>(0, region.left() - n), std::max<long>(0, region.top() - n),
                 std::max<long>(region.right(), std::min<long>(right, region.right() + n)),
                 std::max<long>(region.bottom(), std::min<long>(bottom, region.bottom() + n)));
}

void _PageFocus::delTagFocusFromTree(_TagBeh* element) {
  if (!element) return;
  if (element == m_pCurFocus) m_pCurFocus = m_pPrevFocus = nullptr;
  // The outline of a removed element is never erased: nothing may touch it.
  if (element == m_pPrevFocus) m_pPrevFocus = nullptr;
  marqueeForgetsFocus(element);
  m_pFocusDoc->m_focusList.removeObj(element);
}

int _PageFocus::resetFocus() {
  m_rcFocus = zelRect(0, 0, 0, 0);
  m_pPrevFocus = m_pCurFocus = nullptr;
  return 1;
}

void _PageFocus::recuTagFocusToList(_Tag* node) {
  if (!node) return;
  _ObList& list = m_pFocusDoc->m_focusList;
  // The chain after node belongs to its parent: only node's own subtree.
  if (takesFocus(node)) list.addTail(node->getBeh());
  forEachTagFrom(node->m_pChild, [&list](_Tag* n) {
    if (takesFocus(n)) list.addTail(n->getBeh());
  });
}

_ObList& _PageFocus::rebuildFocusList() {
  _ObList& list = m_pFocusDoc->m_focusList;
  if (m_fRebuildFocusList && isBodyPage()) {
    list.removeAll();
    recuTagFocusToList(focusRoot());
    m_fRebuildFocusList = 0;
  }
  return list;
}

_TagBeh* _PageFocus::pointIn(const Point& point) {
  _Tag* root = focusRoot();
  if (!isBodyPage() || !root) return nullptr;
  m_ptHit = point;
  foundTag() = nullptr;
  pointInTree(root);
  _Tag* hit = foundTag();
  return hit ? hit->getBeh() : nullptr;
}

int _PageFocus::pointInTree(_Tag* node) {
  for (_Tag* n = node; n; n = n->m_pNext) {
    _TagBeh* b = n->getBeh();
    if (b && b->pointIn(m_ptHit)) {
      auto* img = n->m_nID == TAG_IMG ? dynamic_cast<_TagIMG*>(b) : nullptr;
      String target;
      if (!img || !img->getHref(m_ptHit.x, m_ptHit.y, target).isEmpty()) {
        foundTag() = n;
        return 1;
      }
    }
    if (n->m_pChild && pointInTree(n->m_pChild)) return 1;
  }
  return 0;
}
