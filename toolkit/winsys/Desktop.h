// The one root view, covering the screen, with a top layer of panes that
// always lie above its ordinary children. Its depute is the shell.
#pragma once
#include "toolkit/winsys/View.h"

class Desktop : public View {
 public:
  explicit Desktop(Depute* shell);
  // Deletes the top layer first, then the ordinary children.
  ~Desktop() override;

  static Desktop* theDesktop() { return pDesktop; }
  static Desktop* pDesktop;

  int ClassId() const override { return 3; }
  void Deliver(const Event& e) override;
  zelRegion* ExposeRedraw(zelRegion* region) override;
  Pane* Accept(const Point& p) override;
  // Recomputes every pane's visible region under the cursor lock.
  void ClipChildren() override;
  void BringToTop(Pane* pane) override;
  using View::BringToTop;
  bool IsVisibleWithParent() const override { return getVisible(); }
  void SendPaintMessage(const zelRect& r) override;
  int DestroyChild(Pane* pane) override;
  virtual void AddTop(Pane* pane);

  // Positions of the whole tree, then visible regions, then a full repaint.
  void RefreshScreen();
  void ReAdjustPosition();
  // Takes the region: recomputes visible regions and sends each pane under
  // it one paint message (only while automatic repainting is on).
  void RefreshExpose(zelRegion* region);

  TDList<Pane*>& topLayer() { return m_TopLayer; }

 private:
  TDList<Pane*> m_TopLayer;
};
