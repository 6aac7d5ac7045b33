/*
 * Ties a panel's window to its C++ object by storing the object's address as a view value, and
 * reads it back so that a new child panel can take over its parent's port.
 */
#include "browser/window/XPanel.h"

#include <algorithm>
#include <climits>

#include "toolkit/winsys/ViewApi.h"

namespace {

int toInt(long v) { return static_cast<int>(std::clamp<long>(v, INT_MIN + 1, INT_MAX)); }

}  // namespace

void bindBrowserObject(_xView* object) {
  if (object && object->m_hView)
    zelView_SetValue(object->m_hView, kBrowserObjectValue, reinterpret_cast<intptr_t>(object));
}

_xView* browserObjectOf(zelHVIEW window) {
  // The value was stored from an _xView pointer and must be read back as one; _xPanel derives from
  // it virtually, so create needs dynamic_cast to get further.
  return window ? reinterpret_cast<_xView*>(zelView_GetValue(window, kBrowserObjectValue)) : nullptr;
}

int _xPanel::create(zelHVIEW parent, long left, long top, long right, long bottom, zelHPORT port) {
  // A second create replaces the old window instead of leaving it behind.
  destroyView();
  record(left, top, right, bottom);
  if (!port && parent > 1) {
    auto* owner = dynamic_cast<_xPanel*>(browserObjectOf(parent));
    if (owner) port = owner->m_hViewPort;
  }
  m_hViewPort = port;
  m_hView = zelPanel_Create(parent, toInt(left), toInt(top), toInt(right), toInt(bottom), port);
  bindBrowserObject(this);
  return m_hView ? 1 : 0;
}
