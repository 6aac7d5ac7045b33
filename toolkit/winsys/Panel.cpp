/*
 * Draws a view's plate and the frames round its children with painters from an installed factory.
 * A paint message opens a painter clipped to its rectangle and draws plate and frames. Adding a
 * child, or a request from one, draws that child's frame alone with an unclipped painter. Other
 * messages go to the depute as for any pane.
 */
#include "toolkit/winsys/Panel.h"

#include "toolkit/core/Message.h"
#include "toolkit/winsys/WinSys.h"

Panel::PainterFactory Panel::s_pfnOpenPainter = nullptr;

namespace {

bool autoRedrawOn() {
  WinSys* ws = WinSys::theWinSys();
  return ws && ws->AutoRedrawCount() > 0;
}

}  // namespace

Panel::Panel(const zelRect& rect, Depute* depute) : View(rect, depute) {}

void Panel::Deliver(const Event& e) {
  if (e.msg() != zelMSG_PAINT) {
    Pane::Deliver(e);
    return;
  }
  if (!s_pfnOpenPainter) return;
  zelRect clip(e[0], e[1], e[2], e[3]);
  std::unique_ptr<FramePainter> painter = s_pfnOpenPainter(this, &clip);
  if (painter) Draw(*painter);
}

void Panel::Draw(FramePainter& painter) {
  DrawPanelPlate(painter, clientRect());
  if (!autoRedrawOn()) return;
  for (TDListIterator<Pane*> it(m_Children); it.Valid(); ++it) {
    if ((*it)->IsVisibleWithParent()) DrawChildFrame(painter, *it);
  }
}

void Panel::DrawChildFrame(FramePainter& painter, Pane* child) {
  // The child's rect is in this panel's logical coordinates, like the plate's clientRect, so it
  // needs no conversion.
  DrawFrame(painter, child->rect(), child->flags() & kFrameMask);
}

void Panel::PaintFrameOf(Pane* child) {
  if (!s_pfnOpenPainter) return;
  std::unique_ptr<FramePainter> painter = s_pfnOpenPainter(this, nullptr);
  if (painter) DrawChildFrame(*painter, child);
}

void Panel::Add(Pane* child) {
  View::Add(child);
  // Must follow View::Add, as a pane without a parent counts as not visible and would get no
  // frame.
  if (child->IsVisibleWithParent() && autoRedrawOn()) PaintFrameOf(child);
}

void Panel::ExecReq(Event e) {
  if (e.msg() == 0 && e.pane()) PaintFrameOf(e.pane());
}
