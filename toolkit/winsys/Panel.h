// A view that paints itself as a raised grey plate and draws frames round
// its children. Unlike other views it paints at once, on the thread that
// delivers its paint message.
#pragma once
#include <memory>

#include "toolkit/draw/PanelFrame.h"
#include "toolkit/winsys/View.h"

class Panel : public View {
 public:
  // Opens a painter on a pane, clipped to `clip` (screen coordinates) when
  // given. The drawing layer installs it; while it is null panels draw
  // nothing (a headless box has nothing to draw on).
  using PainterFactory = std::unique_ptr<FramePainter> (*)(Pane* pane, const zelRect* clip);
  static PainterFactory s_pfnOpenPainter;

  Panel(const zelRect& rect, Depute* depute);

  void Deliver(const Event& e) override;
  void Add(Pane* child) override;
  // Message id 0: draws the frame of the event's pane (a widget asks its
  // panel to redraw its frame so). Other ids do nothing.
  void ExecReq(Event e) override;

  // The plate, then the frames of the children visible with their parent
  // (front to back) while automatic repainting is on.
  void Draw(FramePainter& painter);
  void DrawChildFrame(FramePainter& painter, Pane* child);

 private:
  void PaintFrameOf(Pane* child);
};
