/*
 * Turns the handles of the flat interface into calls on panes. The usual path takes the
 * window-system lock, looks the handle up with live() and then calls the pane, the desktop or the
 * window system. The lock comes before the lookup, so that another locked call cannot destroy the
 * pane between the check and its use. A list box or multi-line text field may own a scroll bar
 * that is a separate pane, so destroying, moving, showing and raising handle the two together.
 */
#include "toolkit/winsys/ViewApi.h"

#include "toolkit/winsys/Desktop.h"
#include "toolkit/winsys/Panel.h"
#include "toolkit/winsys/Timer.h"
#include "toolkit/winsys/WinSys.h"

namespace {

// These two have to equal the ClassId answers of the widgets that can have a scroll bar.
constexpr int kListBoxClassId = 4;
constexpr int kMultiTextFieldClassId = 6;

// A bare cast that checks nothing; live() is the checked form.
Pane* pane(zelHVIEW h) { return reinterpret_cast<Pane*>(h); }

// The handle as a pane when it is live; callers hold the window-system lock.
Pane* live(zelHVIEW h) { return Pane::IsPane(pane(h)) ? pane(h) : nullptr; }

// Tells by class only whether a bar is possible; callers still test scrollBar() for null.
bool hasScrollBar(const Pane* p) {
  return p->ClassId() == kListBoxClassId || p->ClassId() == kMultiTextFieldClassId;
}

// Null for a plain widget and for a null pane.
View* asView(Pane* p) { return dynamic_cast<View*>(p); }

// Puts a new view into the tree: parent 0 and 1 place it hidden on the
// desktop (1: in its top layer), any other parent shows it inside that pane.
zelHVIEW place(View* view, zelHVIEW parent) {
  Desktop* desktop = Desktop::theDesktop();
  if (parent == 0 || parent == 1) {
    // Cleared before the view joins the tree, so it does not show until zelView_SetVisible turns
    // it on.
    view->flags() &= ~Pane::kVisible;
    if (desktop && parent == 0) desktop->Add(view);
    if (desktop && parent == 1) desktop->AddTop(view);
  } else {
    pane(parent)->Add(view);
  }
  view->AutoRedraw();
  return reinterpret_cast<zelHVIEW>(view);
}

}  // namespace

// The right and bottom edges belong to the view: left 0 and right 99 make it 100 wide.
zelHVIEW zelView_Create(zelHVIEW parent, int left, int top, int right, int bottom, zelHPORT port) {
  WinSysLock lock;
  auto* view = new View(zelRect(left, top, right, bottom), reinterpret_cast<Depute*>(port));
  return place(view, parent);
}

zelHVIEW zelPanel_Create(zelHVIEW parent, int left, int top, int right, int bottom, zelHPORT port) {
  auto* panel = new Panel(zelRect(left, top, right, bottom), reinterpret_cast<Depute*>(port));
  WinSysLock lock;
  return place(panel, parent);
}

void zelView_Destroy(zelHVIEW view) {
  WinSysLock lock;
  Pane* p = live(view);
  View* parent = p ? asView(p->parent()) : nullptr;
  // A pane is destroyed through the view that holds it; one without such a parent is left alone.
  if (!parent) return;
  // The bar goes first, because the pointer to it is read from the pane that the next line
  // deletes.
  if (hasScrollBar(p) && p->scrollBar()) parent->DestroyChild(p->scrollBar());
  parent->DestroyChild(p);
}

intptr_t zelView_GetValue(zelHVIEW view, int key) {
  Pane* p = live(view);
  return p ? p->Value(key) : 0;
}

void zelView_SetValue(zelHVIEW view, int key, intptr_t value) {
  WinSysLock lock;
  if (Pane* p = live(view)) p->Value(key, value);
}

void zelView_SetVisible(zelHVIEW view, int visible) {
  WinSysLock lock;
  Pane* p = live(view);
  if (!p) return;
  // Both branches need a real change of state, so repeating a call repaints nothing.
  if (visible && !p->getVisible()) {
    p->setVisible(true);
    p->AutoRedraw();
    if (hasScrollBar(p) && p->scrollBar()) p->scrollBar()->AutoRedraw();
  } else if (!visible && p->getVisible()) {
    auto* region = new zelRegion;
    region->append(p->absRect());
    // Hidden before the repaint, so the area is filled by what lies behind the pane. The desktop
    // takes over the region; it is freed here only when there is no desktop.
    p->setVisible(false);
    if (Desktop* d = Desktop::theDesktop()) {
      d->RefreshExpose(region);
    } else {
      delete region;
    }
  }
}

void zelView_NewPosition(zelHVIEW view, int left, int top, int right, int bottom) {
  WinSysLock lock;
  Pane* p = live(view);
  if (!p) return;
  if (hasScrollBar(p) && p->scrollBar()) {
    // With right at 200 the pane ends at 182 and the bar covers 189 to 200: 12 columns, after a
    // gap of 6.
    p->NewPosition(left, top, right - 18, bottom);
    p->scrollBar()->NewPosition(right - 11, top, right, bottom);
    return;
  }
  p->NewPosition(left, top, right, bottom);
}

void zelView_Redraw(zelHVIEW view) {
  WinSysLock lock;
  if (Pane* p = live(view)) p->Redraw();
}

void zelView_RedrawRect(zelHVIEW view, int left, int top, int right, int bottom) {
  WinSysLock lock;
  if (Pane* p = live(view)) p->Redraw(zelRect(left, top, right, bottom));
}

zelHVIEW zelView_SetFocus(zelHVIEW view) {
  WinSysLock lock;
  Pane* p = live(view);
  if (!p) return 0;
  // Also 0 when the view had the focus already, since GetFocus then changes nothing.
  return reinterpret_cast<zelHVIEW>(WinSys::theWinSys()->GetFocus(p));
}

void zelView_SetModal(zelHVIEW view, int modal) {
  WinSysLock lock;
  if (Pane* p = live(view)) p->setModal(modal != 0);
}

void zelView_GetCapture(zelHVIEW view) {
  WinSysLock lock;
  if (Pane* p = live(view)) WinSys::theWinSys()->GetCapture(p);
}

void zelView_ReleaseCapture(zelHVIEW view) {
  WinSysLock lock;
  if (Pane* p = live(view)) WinSys::theWinSys()->ReleaseCapture(p);
}

int zelView_GetTimer(zelHVIEW view, int ticks) {
  WinSysLock lock;
  Pane* p = live(view);
  return p ? _Timer::GetTimer(p, ticks) : 0;
}

void zelView_ReleaseTimer(zelHVIEW view, int id) {
  WinSysLock lock;
  if (Pane* p = live(view)) _Timer::ReleaseTimer(p, id);
}

void zelView_ClientToScreen(zelHVIEW view, Point* points, int n) {
  WinSysLock lock;
  // Converts the points in place; n of 0 or less touches none.
  for (int i = 0; i < n; ++i) pane(view)->LogicToAbs(points[i]);
}

void zelView_ScreenToClient(zelHVIEW view, Point* points, int n) {
  WinSysLock lock;
  for (int i = 0; i < n; ++i) pane(view)->AbsToLogic(points[i]);
}

namespace {

void bringToTop(Pane* p) {
  p->setVisible(true);
  // A view is raised through its own BringToTop, which also moves the focus into it.
  if (View* v = asView(p)) {
    v->BringToTop();
  } else {
    p->BringToTop();
  }
}

}  // namespace

void zelView_BringToTop(zelHVIEW view) {
  WinSysLock lock;
  Pane* p = live(view);
  if (!p) return;
  bringToTop(p);
  // Raised after the pane, so the bar ends up in front of it.
  if (hasScrollBar(p) && p->scrollBar()) bringToTop(p->scrollBar());
}

void zelView_MoveTrack(zelHVIEW view) {
  WinSysLock lock;
  Pane* p = live(view);
  WinSys* ws = WinSys::theWinSys();
  if (p && ws->IsCursorOn()) ws->MoveTrack(p);
}
