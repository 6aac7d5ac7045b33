/*
 * Keeps a toolkit view and the rectangle last applied to it in step. Creating replaces an earlier
 * view, and moves go through newPosition, which leaves the toolkit alone while the view stays out
 * of sight. Messages are reported as unhandled unless a subclass overrides this.
 */
#include "layout/views/XView.h"

#include <algorithm>
#include <climits>

#include "layout/tree/BrowserConfig.h"
#include "toolkit/winsys/ViewApi.h"

namespace {

constexpr int kUserValueKey = 14;

// Clamped because a page coordinate may exceed int where long is wider: 3000000000 becomes
// INT_MAX.
int toInt(long v) { return static_cast<int>(std::clamp<long>(v, INT_MIN + 1, INT_MAX)); }

bool outsideBrowserArea(const Point& topLeft, const Point& bottomRight) {
  return topLeft.x > _BrowserConfig::m_nBrowserPosX2 || bottomRight.x < _BrowserConfig::m_nBrowserPosX1 ||
         topLeft.y > _BrowserConfig::m_nBrowserPosY2 || bottomRight.y < _BrowserConfig::m_nBrowserPosY1;
}

// A view that stays wholly outside the browser area (a part of a page
// scrolled far away) is left where it is: moving it would only cost a
// repaint of nothing.
bool staysOutsideBrowserArea(zelHVIEW view, long x, long y, long w, long h, long l, long t, long r, long b) {
  Point p[4] = {Point(x, y), Point(x + w - 1, y + h - 1), Point(l, t), Point(r, b)};
  const zelHVIEW parent = zelView_GetValue(view, 0);
  // The browser area is compared in screen coordinates, so the parent's client coordinates are
  // converted first.
  if (parent) zelView_ClientToScreen(parent, p, 4);
  return outsideBrowserArea(p[0], p[1]) && outsideBrowserArea(p[2], p[3]);
}

}  // namespace

_xView::~_xView() { destroyView(); }

void _xView::destroyView() {
  if (!m_hView) return;
  zelView_SetValue(m_hView, kUserValueKey, 0);
  zelView_Destroy(m_hView);
  // The zero handle turns a later call into a no-op, so both create and the destructor can call
  // this.
  m_hView = 0;
}

void _xView::record(long left, long top, long right, long bottom) {
  m_lLeft = left;
  m_lTop = top;
  // Corners are inclusive: 10 to 19 is a width of 10.
  m_lWidth = right - left + 1;
  m_lHeight = bottom - top + 1;
}

int _xView::create(zelHVIEW parent, long left, long top, long right, long bottom, zelHPORT port) {
  destroyView();
  record(left, top, right, bottom);
  m_hView = zelView_Create(parent, toInt(left), toInt(top), toInt(right), toInt(bottom), port);
  return m_hView ? 1 : 0;
}

void _xView::setFocus() {
  if (m_hView) zelView_SetFocus(m_hView);
}

void _xView::move(long x, long y) { newPosition(x, y, x + m_lWidth - 1, y + m_lHeight - 1); }

int _xView::msgProc(tagMessage* msg) { return msgProcDefault(msg); }

int _xView::msgProcDefault(tagMessage*) { return 0; }

void _xView::newPosition(long left, long top, long right, long bottom) {
  // Returning before record keeps the stored rectangle equal to the view's real place, which the
  // next call compares against.
  if (m_hView && staysOutsideBrowserArea(m_hView, m_lLeft, m_lTop, m_lWidth, m_lHeight, left, top, right, bottom))
    return;
  record(left, top, right, bottom);
  if (m_hView) zelView_NewPosition(m_hView, toInt(left), toInt(top), toInt(right), toInt(bottom));
}
