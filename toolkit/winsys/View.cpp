/*
 * Keeps a view's children in one list, front pane first, and takes clipping, painting, hit testing
 * and focus order from it. ClipList hands out visible regions from front to back, while PaintList
 * sends paint messages from back to front. For a repaint, a region travels through ExposeRedraw
 * from pane to pane, and each returns the part it did not take. Code that changes the list asks
 * the desktop to clip again or to repaint the uncovered area.
 */
#include "toolkit/winsys/View.h"

#include <memory>
#include <vector>

#include "toolkit/winsys/Desktop.h"
#include "toolkit/winsys/Menu.h"
#include "toolkit/core/Utility.h"
#include "toolkit/winsys/WinSys.h"

namespace {

// Has to equal what a caption answers from ClassId; Add tests for it.
constexpr int kCaptionClassId = 7;

}  // namespace

View::View(const zelRect& rect, Depute* depute) : Pane(rect, depute) {}

View::~View() { DeleteChildren(m_Children); }

void View::DeletePane(Pane* pane) {
  // Out of the registry before any part of it is torn down: no handle check
  // may find a pane that is half destroyed.
  if (WinObj::PaneManager) WinObj::PaneManager->remove(pane);
  delete pane;
}

void View::DeleteChildren(TDList<Pane*>& list) {
  // Taken out one by one, so a child's destructor never meets the list
  // locked.
  while (list.Count() > 0) {
    // The head is a sentinel: the first child is the node after it, and RemoveNode takes out the
    // node after the one it is given.
    Pane* child = list.Head()->m_pNext->m_Value;
    list.RemoveNode(list.Head());
    DeletePane(child);
  }
}

void View::ClipList(TDList<Pane*>& list, zelRegion*& a, zelRegion*& b) {
  for (TDListIterator<Pane*> it(list); it.Valid(); ++it) {
    Pane* pane = *it;
    // Emptied before the visibility test, so a hidden pane is left without a visible region.
    pane->visibleRegion()->flush();
    if (!(pane->flags() & kVisible)) continue;
    zelRect r = pane->absRect();
    // The pane gets its part of A, and B becomes the rest. If A spans columns 0 to 99 and an
    // opaque pane 0 to 49, the swap leaves 50 to 99 for the panes below. Behind a pane that is not
    // opaque, B is dropped and A stays whole.
    b->subtract(*a, r, pane->visibleRegion());
    if (pane->flags() & kOpaque) zelswap(a, b);
    b->flush();
    pane->ClipChildren();
  }
}

void View::ClipChildren() {
  // The walk swaps a and b; both stay owned here, whatever fails.
  const auto first = std::make_unique<zelRegion>();
  const auto second = std::make_unique<zelRegion>();
  zelRegion* a = first.get();
  zelRegion* b = second.get();
  a->assign(*m_pVisible);
  ClipList(m_Children, a, b);
  // A is now what no opaque child covers; with this flag the view gives up the area under them.
  if (m_nFlags & kClipChildren) m_pVisible->assign(*a);
}

zelRegion* View::ExposeList(TDList<Pane*>& list, zelRegion* inside) {
  for (TDListIterator<Pane*> it(list); inside && it.Valid(); ++it) inside = (*it)->ExposeRedraw(inside);
  return inside;
}

zelRegion* View::ExposeRedraw(zelRegion* region) {
  zelRegion* inside;
  zelRegion* outside = SplitExposed(region, &inside);
  if (inside) {
    // What no child took is freed here. The menu is not in m_Children, so it is painted
    // separately, after them.
    delete ExposeList(m_Children, inside);
    if (m_pMenu && m_pMenu->IsVisible()) m_pMenu->Paint();
  }
  return outside;
}

void View::Add(Pane* child) {
  child->setParent(this);
  m_Children.AddHead(child);
  child->AdjustPosition();
  // A caption makes the view lay out itself, its children and its menu again.
  if (child->ClassId() == kCaptionClassId) AdjustPosition();
  if (child->IsVisibleWithParent()) {
    if (Desktop* d = Desktop::theDesktop()) d->ClipChildren();
  }
}

Pane* View::Accept(const Point& p) {
  if (!Pane::Accept(p)) return nullptr;
  // Asked front to back, so the topmost child under the point wins, down to its own deepest child.
  for (TDListIterator<Pane*> it(m_Children); it.Valid(); ++it) {
    if (Pane* hit = (*it)->Accept(p)) return hit;
  }
  return this;
}

bool View::MoveToFront(TDList<Pane*>& list, Pane* child) {
  // Held from the search to the insertion, so no other holder of this lock finds the list without
  // the child.
  _MutexHold hold(list.Semaphore());
  DListNode<Pane*>* prev = list.DList<Pane*>::FindPrev(child);
  if (!list.DList<Pane*>::RemoveNode(prev)) return false;
  list.DList<Pane*>::AddNode(child, list.Head());
  return true;
}

void View::BringToTop(Pane* child) {
  if (!MoveToFront(m_Children, child)) return;
  // Clipped first, so the child redraws with the region of its new place.
  if (Desktop* d = Desktop::theDesktop()) d->ClipChildren();
  child->AutoRedraw();
}

void View::BringToTop() {
  Pane::BringToTop();
  moveFocus();
}

void View::PaintList(TDList<Pane*>& list, const zelRect& r) {
  _MutexHold hold(list.Semaphore());
  // Runs from the tail, so panes nearer the front paint later and end up on top.
  for (DListNode<Pane*>* n = list.Tail()->m_pPrev; n != list.Head(); n = n->m_pPrev) {
    if (n->m_Value->flags() & kVisible) n->m_Value->SendPaintMessage(r);
  }
}

void View::SendPaintMessage(const zelRect& r) {
  Pane::SendPaintMessage(r);
  PaintList(m_Children, r);
}

void View::AdjustPosition() {
  Pane::AdjustPosition();
  for (TDListIterator<Pane*> it(m_Children); it.Valid(); ++it) (*it)->AdjustPosition();
  if (m_pMenu) m_pMenu->AdjustPosition();
}

void View::FlushVisible() {
  Pane::FlushVisible();
  for (TDListIterator<Pane*> it(m_Children); it.Valid(); ++it) (*it)->FlushVisible();
}

Menu* View::SetMenu(Menu* menu) {
  // A null menu changes nothing and just asks for the current one.
  if (m_pMenu || !menu) return m_pMenu;
  menu->SetOwner(this);
  m_pMenu = menu;
  menu->AdjustPosition();
  if (menu->IsVisible()) {
    if (Desktop* d = Desktop::theDesktop()) d->ClipChildren();
  }
  return nullptr;
}

void View::ExposeArea(const zelRect& area) {
  auto* region = new zelRegion;
  region->append(area);
  if (Desktop* d = Desktop::theDesktop()) {
    d->RefreshExpose(region);
  } else {
    delete region;
  }
}

int View::DestroyChild(Pane* child) {
  if (!m_Children.RemoveFind(child)) return 0;
  // Read before the pane is deleted; the repaint follows once it is gone.
  zelRect area = child->absRect();
  DeletePane(child);
  ExposeArea(area);
  return 1;
}

Pane* View::moveFocus() {
  WinSys* ws = WinSys::theWinSys();
  Pane* focus = ws ? ws->Focus() : nullptr;
  Pane* candidate = nullptr;
  {
    TDListIterator<Pane*> it(m_Children);
    for (; it.Valid(); ++it) {
      if (*it == focus) return focus;
      // Overwritten at each tab stop on the way back, so the last one found, the back-most, is
      // kept.
      if ((*it)->tabStop()) candidate = *it;
    }
  }
  // The focus change delivers messages that widgets act on at once, so it
  // runs after the walk has let go of the children list.
  if (candidate && ws) ws->GetFocus(candidate);
  return candidate;
}

Pane* View::nextFocus(Pane* current) {
  std::vector<Pane*> order;  // back (earliest added) to front
  {
    _MutexHold hold(m_Children.Semaphore());
    for (DListNode<Pane*>* n = m_Children.Tail()->m_pPrev; n != m_Children.Head(); n = n->m_pPrev) {
      order.push_back(n->m_Value);
    }
  }
  Pane* next = nullptr;
  bool seen = false;
  for (Pane* p : order) {
    if (seen && p->tabStop()) {
      next = p;
      break;
    }
    if (p == current) seen = true;
  }
  if (!next) {
    // Wraps to the first tab stop, also when `current` is not a child. With A, B, C added in that
    // order and B no tab stop, A leads to C and C to A.
    for (Pane* p : order) {
      if (p->tabStop()) {
        next = p;
        break;
      }
    }
  }
  if (next && next != current) {
    if (WinSys* ws = WinSys::theWinSys()) ws->GetFocus(next);
  }
  return next;
}
