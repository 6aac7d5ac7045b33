/*
 * Keeps the root of the pane tree with its two child lists, of which the top layer is walked
 * before the ordinary children when clipping, exposing and hit testing. A change of layout settles
 * absolute positions first, then visible regions, and only then paints, because painting is
 * clipped by those regions. An exposed region is handed from pane to pane, each taking its part
 * and passing on the rest, so ownership moves with it.
 */
#include "toolkit/winsys/Desktop.h"

#include <memory>

#include "toolkit/winsys/Menu.h"
#include "toolkit/core/Message.h"
#include "toolkit/winsys/Screen.h"
#include "toolkit/draw/SysCursor.h"
#include "toolkit/winsys/WinSys.h"

Desktop* Desktop::pDesktop = nullptr;

namespace {

// Without a screen the rectangle is empty: edges are inclusive, so a right edge of -1 gives a
// width of -1 - 0 + 1 = 0.
zelRect screenRect() { return Screen::s_Screen ? Screen::s_Screen->rect() : zelRect(0, 0, -1, -1); }

}  // namespace

Desktop::Desktop(Depute* shell) : View(screenRect(), shell) { pDesktop = this; }

Desktop::~Desktop() {
  DeleteChildren(m_TopLayer);
  DeleteChildren(m_Children);
  // Cleared only if it still names this object, as a desktop made later has put itself there.
  if (pDesktop == this) pDesktop = nullptr;
}

void Desktop::Deliver(const Event& e) {
  switch (e.msg()) {
    case zelMSG_PENDOWN:
    case zelMSG_PENMOVE:
      return;
    case zelMSG_SCREENSIZE:
      if (WinSys* ws = WinSys::theWinSys()) {
        // Inclusive edges again: a width of 640 from left 0 gives a right edge of 639. Only the
        // rectangle changes here; the regions follow at the next ClipChildren.
        m_Rect.right() = m_Rect.left() + ws->ScreenWidth() - 1;
        m_Rect.bottom() = m_Rect.top() + ws->ScreenHeight() - 1;
      }
      return;
    default:
      Pane::Deliver(e);
  }
}

void Desktop::ClipChildren() {
  // No drawing may run while regions change.
  SysCursorLock cursor;
  m_pVisible->flush();
  m_pVisible->append(absRect());
  // The walks swap a and b; both stay owned here, whatever fails.
  const auto first = std::make_unique<zelRegion>();
  const auto second = std::make_unique<zelRegion>();
  zelRegion* a = first.get();
  zelRegion* b = second.get();
  a->assign(*m_pVisible);
  ClipList(m_TopLayer, a, b);
  ClipList(m_Children, a, b);
  // What the two walks leave in a is the part no opaque child covers. Without the flag the desktop
  // keeps its whole rectangle and may draw over its children.
  if (m_nFlags & kClipChildren) m_pVisible->assign(*a);
}

zelRegion* Desktop::ExposeRedraw(zelRegion* region) {
  zelRegion* inside;
  zelRegion* outside = SplitExposed(region, &inside);
  if (inside) {
    // The top layer takes its part first. What remains after the children is deleted, as
    // SplitExposed has already sent the desktop its own paint message.
    inside = ExposeList(m_TopLayer, inside);
    delete ExposeList(m_Children, inside);
    if (m_pMenu && m_pMenu->IsVisible()) m_pMenu->Paint();
  }
  return outside;
}

Pane* Desktop::Accept(const Point& p) {
  // This answer is only the fallback: a top-layer pane that accepts the point wins over it.
  Pane* hit = View::Accept(p);
  if (!hit) return nullptr;
  for (TDListIterator<Pane*> it(m_TopLayer); it.Valid(); ++it) {
    if (Pane* top = (*it)->Accept(p)) return top;
  }
  return hit;
}

void Desktop::BringToTop(Pane* pane) {
  if (!MoveToFront(m_TopLayer, pane)) {
    View::BringToTop(pane);
    return;
  }
  ClipChildren();
  pane->AutoRedraw();
}

void Desktop::SendPaintMessage(const zelRect& r) {
  View::SendPaintMessage(r);
  PaintList(m_TopLayer, r);
}

int Desktop::DestroyChild(Pane* pane) {
  if (!m_TopLayer.RemoveFind(pane)) return View::DestroyChild(pane);
  // Read before the pane is deleted, since the area it uncovers has to be repainted afterwards.
  zelRect area = pane->absRect();
  DeletePane(pane);
  ExposeArea(area);
  return 1;
}

void Desktop::AddTop(Pane* pane) {
  pane->setParent(this);
  m_TopLayer.AddHead(pane);
  // Needs the parent set above, whose absolute position it adds. Nothing is painted here; that is
  // left to the caller.
  pane->AdjustPosition();
  ClipChildren();
}

void Desktop::ReAdjustPosition() {
  AdjustPosition();
  for (TDListIterator<Pane*> it(m_TopLayer); it.Valid(); ++it) (*it)->AdjustPosition();
  ClipChildren();
}

void Desktop::RefreshScreen() {
  ReAdjustPosition();
  AutoRedraw();
}

void Desktop::RefreshExpose(zelRegion* region) {
  WinSys* ws = WinSys::theWinSys();
  // The region belongs to this function on every path, so it is deleted even when nothing is to be
  // painted.
  if (!ws || ws->AutoRedrawCount() <= 0) {
    delete region;
    return;
  }
  ClipChildren();
  delete ExposeRedraw(region);
}
