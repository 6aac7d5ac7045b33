/*
 * Builds a text field and a button as sibling widgets sharing one id, and moves them together by
 * deriving the button's place from the field's recorded width.
 */
#include "layout/views/XFileField.h"

#include "toolkit/widgets/WidgetApi.h"
#include "toolkit/winsys/ViewApi.h"

namespace {

constexpr long kButtonWidth = 53;
constexpr int kTabStopKey = 4;

}  // namespace

int _xFileField::createField(zelHVIEW parent, long left, long top, long right, long bottom, intptr_t id) {
  // For left 10 and right 200 the field spans 10 to 146 and the button 148 to 200.
  create(kWidgetTextField, parent, left, top, right - kButtonWidth - 1, bottom, 0, id, -1, -1, nullptr);
  m_button.create(kWidgetButton, parent, right - kButtonWidth + 1, top, right, bottom, 0, id, -1, -1, nullptr);
  zelWidget_SetText(m_button.handle(), "File..");
  zelView_SetValue(m_button.handle(), kTabStopKey, 1);
  return m_hView ? 1 : 0;
}

void _xFileField::move(long x, long y) {
  newPosition(x, y, x + m_lWidth - 1, y + m_lHeight - 1);
  const long bx = x + m_lWidth + 1;
  m_button.newPosition(bx, y, bx + m_button.m_lWidth - 1, y + m_button.m_lHeight - 1);
}
