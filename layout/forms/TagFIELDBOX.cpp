/*
 * Lets a form field pass through line layout and the width pass as a single box that cannot be
 * split. The started flag is shared by both passes: their init calls clear it, the first step sets
 * it, and isLastData then ends the loop. Placing and moving set the box's corner, from which the
 * control's rectangle is derived. Coordinates are summed in 64 bits and then clamped to the page
 * range.
 */
#include "layout/forms/TagFIELDBOX.h"

#include <memory>

#include "layout/flow/LayoutStatus.h"
#include "webbase/markup/HTMLCDATA.h"

int _TagFIELDBOX::layoutToCL(_LayoutStatus*) {
  m_fLaidOut = 1;
  return 0;
}

int _TagFIELDBOX::getNextLineWidth(char) {
  m_fLaidOut = 1;
  // Returning 0 reports no line break, so the width pass leaves the line open for what follows.
  return 0;
}

long _TagFIELDBOX::getCurDataBottom() const { return clampPage(static_cast<long long>(m_lY) + m_lHeight); }

void _TagFIELDBOX::curDataMoveY(long dy) { m_lY = clampPage(static_cast<long long>(m_lY) + dy); }

int _TagFIELDBOX::addToDataList(_LayoutStatus*, long x, long bottom) {
  // The box makes no text piece, so no current one may remain. With bottom 300 and height 20 the
  // top becomes 280.
  m_pCurData = nullptr;
  m_lX = x;
  m_lY = clampPage(static_cast<long long>(bottom) - m_lHeight);
  return static_cast<int>(m_lHeight);
}

void _TagFIELDBOX::move(const Point& d) {
  if (m_fPositioned) return;
  m_lX = clampPage(static_cast<long long>(m_lX) + d.x);
  m_lY = clampPage(static_cast<long long>(m_lY) + d.y);
}

int _TagFIELDBOX::drawFocusRegion(_DrawInfor* info, bool show) {
  drawFocusRect(info, static_cast<int>(m_lX), static_cast<int>(m_lY), static_cast<int>(m_lWidth),
                static_cast<int>(m_lHeight), show);
  return 1;
}

void _TagFIELDBOX::createControl(_xWidget* ctrl, int kind, int style) {
  // The field takes ownership before the control is created, and an earlier control is released
  // here. The rectangle comes from the box as it stands now, so size and position must be set
  // beforehand.
  m_pCtrl.reset(ctrl);
  const zelRect r = controlRect();
  ctrl->create(kind, viewWindow(), r.left(), r.top(), r.right(), r.bottom(), style, m_nNumber,
               -1, -1, nullptr);
}

String _TagFIELDBOX::decodedAttribute(const String& raw, bool keepBreaks) {
  // The decoder returns an array the caller must free, which the pointer does after the copy. A
  // null result becomes an empty string.
  std::unique_ptr<char[]> d(_HTMLCDATA::create(raw.data() ? raw.data() : "", raw.length(), keepBreaks));
  return d ? String(d.get()) : String();
}

zelRect _TagFIELDBOX::controlRect() const {
  const long long inset = m_lCtrlInset;
  // The extra 1 makes the far corner inclusive. With m_lX 10, width 100 and inset 2 the control
  // spans 12 to 107, which is 96 pixels.
  return zelRect(clampPage(m_lX + inset), clampPage(m_lY + inset), clampPage(m_lX + m_lWidth - inset - 1),
                 clampPage(m_lY + m_lHeight - inset - 1));
}
