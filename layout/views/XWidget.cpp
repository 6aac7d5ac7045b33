/*
 * Creates a toolkit widget in place of any view the object held, and sends focus through the
 * widget call instead of the plain view one.
 */
#include "layout/views/XWidget.h"

#include <algorithm>
#include <climits>

#include "toolkit/widgets/WidgetApi.h"

namespace {

int toInt(long v) { return static_cast<int>(std::clamp<long>(v, INT_MIN + 1, INT_MAX)); }

}  // namespace

int _xWidget::create(int kind, zelHVIEW parent, long left, long top, long right, long bottom, int style,
                     intptr_t id, int glyphWidth, int glyphHeight, const char* fontName) {
  destroyView();
  record(left, top, right, bottom);
  // The rectangle recorded above stays even when creation fails and the handle is 0.
  m_hView = zelWidget_Create(kind, parent, toInt(left), toInt(top), toInt(right), toInt(bottom), 0, style, id,
                             glyphWidth, glyphHeight, fontName);
  return m_hView ? 1 : 0;
}

void _xWidget::setFocus() {
  if (m_hView) zelWidget_SetFocus(m_hView);
}
