/*
 * Carries a pane through its life, its place on the screen and the ways a paint message reaches
 * it. A pane enters WinObj::PaneManager when made and leaves it when destroyed, and IsPane answers
 * from that list, which is how handles and broadcasts tell live panes from dead ones. A move goes
 * through the desktop's RefreshExpose and SplitExposed, an ordinary redraw through
 * SendPaintMessage. Both end in Deliver, which puts the pane into a copy of the event and hands it
 * to the depute.
 */
#include "toolkit/winsys/Pane.h"

#include <vector>

#include "toolkit/winsys/Desktop.h"
#include "toolkit/core/Message.h"
#include "toolkit/winsys/Timer.h"
#include "toolkit/core/Utility.h"
#include "toolkit/winsys/WinSys.h"

Pane::Pane(const zelRect& rect, Depute* depute)
    : m_pDepute(depute), m_Rect(rect), m_pVisible(new zelRegion) {
  try {
    if (WinObj::PaneManager) WinObj::PaneManager->add(this);
    // There is no parent yet, so the absolute position starts as the corner of the rectangle
    // itself. It must be worked out again once a parent is set.
    Pane::AdjustPosition();
  } catch (...) {
    // No destructor runs for a pane not made: nothing may name it.
    if (WinObj::PaneManager) WinObj::PaneManager->remove(this);
    delete m_pVisible;
    throw;
  }
  if (m_pDepute) {
    // Sent last, when the pane is registered and placed. Classes derived from Pane are not built
    // yet at this point, so it goes straight to the depute and not through the virtual Deliver.
    Event e(zelMSG_CREATE, 0, 0, 0, 0);
    e.pane() = this;
    m_pDepute->Deliver(e);
  }
}

Pane::~Pane() {
  WinSys* ws = WinSys::theWinSys();
  // Every capture entry goes: a pane captured twice must not stay listed
  // after it is gone.
  if (ws) {
    while (ws->CaptureList().RemoveFind(this)) {
    }
  }
  if (WinObj::PaneManager) WinObj::PaneManager->remove(this);
  delete m_pVisible;
  m_pVisible = nullptr;
  if (ws) ws->ReleaseFocus(this);
  _Timer::ReleaseTimer(this, -1);
}

bool Pane::IsPane(const void* obj) { return WinObj::PaneManager && WinObj::PaneManager->has(obj); }

void Pane::BroadCast(Event e) {
  if (!WinObj::PaneManager) return;
  // The registry's lock is not held while a pane takes the message: a widget
  // that redraws on it asks IsPane, and a thread drawing meanwhile holds the
  // cursor lock while it asks the same.
  std::vector<WinObj*> panes;
  {
    _MutexHold hold(WinObj::PaneManager->Semaphore());
    panes.reserve(static_cast<size_t>(WinObj::PaneManager->Count()));
    for (DListIterator<WinObj*> it(*WinObj::PaneManager); it.Valid(); ++it) panes.push_back(*it);
  }
  auto deliver = [&e](WinObj* obj) {
    // Asked again for each pane, as an earlier delivery may have destroyed one that is still in
    // the copied list.
    if (IsPane(obj)) static_cast<Pane*>(obj)->Deliver(e);
  };
  for (WinObj* obj : panes) {
    // Panes are destroyed under the window-system lock, so one found live
    // here stays whole until its Deliver returns.
    if (WinSys::theWinSys()) {
      WinSysLock lock;
      deliver(obj);
    } else {
      deliver(obj);
    }
  }
}

void Pane::setVisible(bool on) {
  if (on) {
    m_nFlags |= kVisible;
    // A pane that appears changes what its siblings may draw on, so the regions of the whole tree
    // are worked out again.
    if (Desktop* d = Desktop::theDesktop()) d->ClipChildren();
    return;
  }
  m_nFlags &= ~kVisible;
  // With an empty region SendPaintMessage stops at its first test, so the hidden pane is sent no
  // paint from there.
  FlushVisible();
  if (WinSys* ws = WinSys::theWinSys()) ws->ReleaseFocus(this);
}

void Pane::Deliver(const Event& e) {
  if (!m_pDepute) return;
  Event copy(e);
  copy.pane() = this;
  m_pDepute->Deliver(copy);
}

void Pane::RemoveMessage(const Event& e) {
  if (!m_pDepute) return;
  Event copy(e);
  copy.pane() = this;
  m_pDepute->RemoveMessage(copy);
}

zelRegion* Pane::SplitExposed(zelRegion* region, zelRegion** inside) {
  *inside = nullptr;
  if (!region) return nullptr;
  if (region->empty()) {
    delete region;
    return nullptr;
  }
  zelRect r = absRect();
  // Nothing to take: the same region goes back to the caller, who still owns it, and `inside`
  // stays null.
  if (!IsVisibleWithParent() || !(*region && r)) return region;
  auto* outside = new zelRegion;
  auto* in = new zelRegion;
  // The overlap with r is collected in `in` and the rest in `outside`. The message carries one box
  // round the overlap: parts 0,0-9,9 and 20,0-29,9 are sent as 0,0-29,9.
  outside->subtract(*region, r, in);
  delete region;
  zelRect box = in->bound();
  Deliver(Event(zelMSG_PAINT, box.left(), box.top(), box.right(), box.bottom()));
  *inside = in;
  // Null instead of an empty region lets the panes that follow stop at their first test.
  if (outside->empty()) {
    delete outside;
    return nullptr;
  }
  return outside;
}

zelRegion* Pane::ExposeRedraw(zelRegion* region) {
  zelRegion* inside;
  zelRegion* outside = SplitExposed(region, &inside);
  delete inside;
  return outside;
}

Pane* Pane::Accept(const Point& p) {
  if (!getVisible()) return nullptr;
  // A visible modal pane takes points outside its rectangle too.
  if (m_fModal) return this;
  zelRect r = absRect();
  // All four edges belong to the pane: one from 10 to 19 takes x = 19 but not 20.
  if (p.x >= r.left() && p.x <= r.right() && p.y >= r.top() && p.y <= r.bottom()) return this;
  return nullptr;
}

intptr_t Pane::Value(int key) const {
  switch (key) {
    case kValueParent:
      return reinterpret_cast<intptr_t>(m_pParent);
    case kValueFlags:
      return static_cast<intptr_t>(m_nFlags);
    case kValueUser:
      return m_nUser;
    default:
      return 0;
  }
}

void Pane::Value(int key, intptr_t value) {
  // Only the user value can be set this way; other keys, the parent and the flags among them, are
  // ignored.
  if (key == kValueUser) m_nUser = value;
}

bool Pane::IsVisibleWithParent() const {
  // Climbs the parents until the desktop, which looks at its own flag alone. A pane without a
  // parent therefore counts as not visible.
  return m_fDisplay.load() != 0 && getVisible() && m_pParent && m_pParent->IsVisibleWithParent();
}

void Pane::SendPaintMessage(const zelRect& r) {
  if (!m_pVisible || m_pVisible->empty() || !r.valid()) return;
  zelRect a = absRect();
  // The request is cut to the pane: 0,0-50,50 on a pane at 40,40-99,99 is sent as 40,40-50,50.
  // Nothing is sent if that part misses the visible region.
  zelRect c(max(r.left(), a.left()), max(r.top(), a.top()), min(r.right(), a.right()),
            min(r.bottom(), a.bottom()));
  if (!c.valid() || !(*m_pVisible && c)) return;
  Deliver(Event(zelMSG_PAINT, c.left(), c.top(), c.right(), c.bottom()));
}

void Pane::AdjustPosition() {
  // A rect left of 10 in a parent at 100 whose origin is scrolled to 30 gives 10 + 100 - 30 = 80.
  // The parent must have been adjusted before its children.
  m_AbsPos = m_Rect.leftTop();
  if (m_pParent) {
    m_AbsPos += m_pParent->m_AbsPos;
    m_AbsPos -= m_pParent->m_Origin;
  }
}

void Pane::FlushVisible() { m_pVisible->flush(); }

void Pane::AbsToLogic(Point& p) const {
  // With the pane at 80 and its origin at 30, screen x 85 becomes logical 85 + 30 - 80 = 35.
  // LogicToAbs is the exact inverse.
  p += m_Origin;
  p -= m_AbsPos;
}

void Pane::LogicToAbs(Point& p) const {
  p += m_AbsPos;
  p -= m_Origin;
}

void Pane::AutoRedraw() {
  WinSys* ws = WinSys::theWinSys();
  if (IsVisibleWithParent() && ws && ws->AutoRedrawCount() > 0) SendPaintMessage(absRect());
}

// Unlike AutoRedraw, this asks neither for the automatic repaint switch nor for visible parents.
void Pane::Redraw() { SendPaintMessage(absRect()); }

void Pane::Redraw(const zelRect& r) {
  Point lt = r.leftTop();
  LogicToAbs(lt);
  SendPaintMessage(zelRect(lt, r.size()));
}

void Pane::NewPosition(long l, long t, long r, long b) {
  zelRect old = absRect();
  m_Rect = zelRect(l, t, r, b);
  AdjustPosition();
  zelRect now = absRect();
  auto* region = new zelRegion;
  // The region holds the new place and the part of the old one the pane has left, so that the
  // panes uncovered there repaint too. Moving from 0-9 to 5-14 across adds 0-4 to 5-14.
  region->append(now);
  region->subtract(old, now, nullptr);
  if (Desktop* d = Desktop::theDesktop()) {
    // Takes the region over, so it is deleted here only when there is no desktop.
    d->RefreshExpose(region);
  } else {
    delete region;
  }
}

void Pane::BringToTop() {
  if (m_pParent) m_pParent->BringToTop(this);
  Deliver(Event(zelMSG_ACTIVATE, 0, 0, 0, 0));
}
