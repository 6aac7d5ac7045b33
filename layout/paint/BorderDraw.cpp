// CSS borders inside a box: solid sides as full-length lines, every other
// style with mitred corners.
#include <algorithm>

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

// The offsets i of a side's lines that lie on the port: line i of a side at
// base + sign * i is drawn only while that falls in [0, extent).
struct Range {
  long long from, to;  // [from, to)
};
Range onPort(int width, long long base, int sign, long long extent) {
  long long lo = sign > 0 ? -base : base - extent + 1, hi = sign > 0 ? extent - base : base + 1;
  lo = std::max(lo, 0LL);
  hi = std::min<long long>(hi, width);
  return {lo, std::max(lo, hi)};
}

// Lines off the port are skipped, so a huge border costs what shows.
void drawSides(const DrawTarget& port, const zelRect& box, const SideStyles& st, int top, int left, int right,
               int bottom, unsigned long cTop, unsigned long cLeft, unsigned long cRight, unsigned long cBottom,
               long long portW, long long portH) {
  const int l = box.left(), t = box.top(), r = box.right(), b = box.bottom();
  port.setValue(kPortFore, static_cast<long>(cTop));
  for (Range g = onPort(top, t, 1, portH); g.from < g.to; ++g.from) {
    const int i = static_cast<int>(g.from);
    st.top == kBorderSolid ? port.line(l, t + i, r, t + i) : port.line(l + i, t + i, r - i, t + i);
  }
  port.setValue(kPortFore, static_cast<long>(cLeft));
  for (Range g = onPort(left, l, 1, portW); g.from < g.to; ++g.from) {
    const int i = static_cast<int>(g.from);
    st.left == kBorderSolid ? port.line(l + i, t, l + i, b) : port.line(l + i, t + i, l + i, b - i);
  }
  port.setValue(kPortFore, static_cast<long>(cRight));
  for (Range g = onPort(right, r, -1, portW); g.from < g.to; ++g.from) {
    const int i = static_cast<int>(g.from);
    st.right == kBorderSolid ? port.line(r - i, t, r - i, b) : port.line(r - i, t + i, r - i, b - i);
  }
  port.setValue(kPortFore, static_cast<long>(cBottom));
  for (Range g = onPort(bottom, b, -1, portH); g.from < g.to; ++g.from) {
    const int i = static_cast<int>(g.from);
    st.bottom == kBorderSolid ? port.line(l, b - i, r, b - i) : port.line(l + i, b - i, r - i, b - i);
  }
}

// Screens are far smaller than this.
constexpr long long kViewPortExtent = 1 << 15;

}  // namespace

void _TagBeh::drawBorder(void* port, zelRect* box, int left, int top, int right, int bottom, unsigned long cTop,
                         unsigned long cLeft, unsigned long cRight, unsigned long cBottom) {
  if (!box) return;
  drawSides(DrawTarget(false, port), *box, stylesOf(m_pStyle.get()), top, left, right, bottom, cTop, cLeft, cRight,
            cBottom, kViewPortExtent, kViewPortExtent);
}

void _TagBeh::drawBorderMemDC(void* port, zelRect* box, int left, int top, int right, int bottom,
                              unsigned long cTop, unsigned long cLeft, unsigned long cRight, unsigned long cBottom) {
  if (!box) return;
  const DrawTarget target(true, port);
  target.setValue(kPortFill, static_cast<long>(0xFFFFFFFF));
  const auto* picture = static_cast<const PaintPort*>(port);
  drawSides(target, *box, stylesOf(m_pStyle.get()), top, left, right, bottom, cTop, cLeft, cRight, cBottom,
            picture ? picture->Width() : 0, picture ? picture->Height() : 0);
}
