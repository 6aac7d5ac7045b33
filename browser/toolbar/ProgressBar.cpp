#include "browser/toolbar/ProgressBar.h"

#include "browser/window/XPanel.h"
#include "toolkit/draw/ViewPort.h"
#include "toolkit/winsys/ViewApi.h"

namespace {

constexpr int kBarGrey = 0xC0C0C0;

}  // namespace

int _ProgressBar::create(zelHVIEW parent, long left, long top, long right, long bottom, zelHPORT port) {
  const int made = _xView::create(parent, left, top, right, bottom, port);
  bindBrowserObject(this);
  return made;
}

int _ProgressBar::msgProc(tagMessage* msg) {
  if (msg->id != zelMSG_PAINT) return 0;
  draw();
  return 1;
}

void _ProgressBar::clean() { draw(); }

void _ProgressBar::draw() {
  if (!m_hView) return;
  const zelHVIEWPORT vp = zelViewPort_Create(m_hView);
  if (!vp) return;
  zelViewPort_FillBackground(vp, kBarGrey);
  zelViewPort_Flush(vp);
  zelViewPort_Destroy(vp);
}
