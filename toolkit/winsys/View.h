// A view: a pane with children. The children list's front is the top of the
// stacking order; new children go to the front. A view owns its children.
#pragma once
#include "toolkit/core/DList.h"
#include "toolkit/winsys/Pane.h"

class Menu;

class View : public Pane {
 public:
  View(const zelRect& rect, Depute* depute);
  // Deletes every child, front first, without repainting.
  ~View() override;

  int ClassId() const override { return 2; }
  zelRegion* ExposeRedraw(zelRegion* region) override;
  void Add(Pane* child) override;
  Pane* Accept(const Point& p) override;
  void ClipChildren() override;
  void BringToTop(Pane* child) override;
  void SendPaintMessage(const zelRect& r) override;
  void AdjustPosition() override;
  void FlushVisible() override;
  // Attaches a menu once; answers the menu attached before, else null.
  virtual Menu* SetMenu(Menu* menu);
  // Only a child of this view: takes it out, deletes it and repaints its
  // area. 0 for any other pane.
  virtual int DestroyChild(Pane* child);
  virtual void ExecReq(Event) {}

  // Brings this view to the top of its parent and moves the focus into it.
  void BringToTop();
  // Keeps the focus on a child that has it, else gives it to the back-most
  // tab-stop child; answers the child that has the focus (0: none can).
  Pane* moveFocus();
  // The next tab-stop child after `current` (back to front), wrapping.
  Pane* nextFocus(Pane* current);

  TDList<Pane*>& children() { return m_Children; }
  Menu* menu() const { return m_pMenu; }

 protected:
  // Gives each visible pane of `list` (front to back) the part of A under
  // it; an opaque pane keeps A - its rectangle for the panes below.
  static void ClipList(TDList<Pane*>& list, zelRegion*& a, zelRegion*& b);
  // Hands `inside` to the panes of `list`, front to back, each taking its
  // part; returns what none took (null when nothing is left).
  static zelRegion* ExposeList(TDList<Pane*>& list, zelRegion* inside);
  // Pane::SendPaintMessage of the panes of `list` whose bit 0 is set, from
  // the back to the front.
  static void PaintList(TDList<Pane*>& list, const zelRect& r);
  // Moves a pane of `list` to its front; false when it is not in it.
  static bool MoveToFront(TDList<Pane*>& list, Pane* child);
  static void DeletePane(Pane* pane);
  void DeleteChildren(TDList<Pane*>& list);
  void ExposeArea(const zelRect& area);

  TDList<Pane*> m_Children;
  Menu* m_pMenu = nullptr;
};
