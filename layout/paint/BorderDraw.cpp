// CSS borders inside a box: solid sides as full-length lines, every other
// style with mitred corners.
#include "layout/paint/DrawTarget.h"
#include "layout/tree/TagBeh.h"

namespace {

constexpr uint8_t kBorderSolid = 1;

struct SideStyles {
  uint8_t top = 0, left = 0, right = 0, bottom = 0;
};

SideStyles stylesOf(const _Style* style) {
  SideStyles s;
  if (!style) return s;
  const _StyleInfo& i = style->m_info;
  auto pick = [&](uint8_t side) { return side ? side : i.m_nBorderStyle; };
  s.top = pick(i.m_nBorderTopStyle);
  s.left = pick(i.m_nBorderLeftStyle);
  s.right = pick(i.m_nBorderRightStyle);
  s.bottom = pick(i.m_nBorderBottomStyle);
  return s;
}

void drawSides(const DrawTarget& port, const zelRect& box, const SideStyles& st, int top, int left, int right,
               int bottom, unsigned long cTop, unsigned long cLeft, unsigned long cRight, unsigned long cBottom) {
  const int l = box.left(), t = box.top(), r = box.right(), b = box.bottom();
  port.setValue(kPortFore, static_cast<long>(cTop));
  for (int i = 0; i < top; ++i)
    st.top == kBorderSolid ? port.line(l, t + i, r, t + i) : port.line(l + i, t + i, r - i, t + i);
  port.setValue(kPortFore, static_cast<long>(cLeft));
  for (int i = 0; i < left; ++i)
    st.left == kBorderSolid ? port.line(l + i, t, l + i, b) : port.line(l + i, t + i, l + i, b - i);
  port.setValue(kPortFore, static_cast<long>(cRight));
  for (int i = 0; i < right; ++i)
    st.right == kBorderSolid ? port.line(r - i, t, r - i, b) : port.line(r - i, t + i, r - i, b - i);
  port.setValue(kPortFore, static_cast<long>(cBottom));
  for (int i = 0; i < bottom; ++i)
    st.bottom == kBorderSolid ? port.line(l, b - i, r, b - i) : port.line(l + i, b - i, r - i, b - i);
}

}  // namespace

void _TagBeh::drawBorder(void* port, zelRect* box, int left, int top, int right, int bottom, unsigned long cTop,
                         unsigned long cLeft, unsigned long cRight, unsigned long cBottom) {
  if (!box) return;
  drawSides(DrawTarget(false, port), *box, stylesOf(m_pStyle.get()), top, left, right, bottom, cTop, cLeft, cRight,
            cBottom);
}

void _TagBeh::drawBorderMemDC(void* port, zelRect* box, int left, int top, int right, int bottom,
                              unsigned long cTop, unsigned long cLeft, unsigned long cRight, unsigned long cBottom) {
  if (!box) return;
  const DrawTarget target(true, port);
  target.setValue(kPortFill, static_cast<long>(0xFFFFFFFF));
  drawSides(target, *box, stylesOf(m_pStyle.get()), top, left, right, bottom, cTop, cLeft, cRight, cBottom);
}
