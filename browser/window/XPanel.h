// The browser's panel and label objects. A window a browser object makes
// carries the object as its value 14, so a message loop finds the object of
// a message's window.
#pragma once

#include "layout/views/XWidget.h"

// Key of the view value that holds the browser object of a window.
constexpr int kBrowserObjectValue = 14;

// Makes `object` the browser object of its window (no window: nothing).
void bindBrowserObject(_xView* object);
// The browser object of a window; null for a widget or a window whose
// object is gone.
_xView* browserObjectOf(zelHVIEW window);

class _xPanel : public virtual _xView {
 public:
  // A panel inside parent (0: a hidden top-level panel); a null port takes
  // the port of the parent's object. 1 when made.
  int create(zelHVIEW parent, long left, long top, long right, long bottom, zelHPORT port) override;
  // The port the panel delivers into.
  zelHPORT m_hViewPort = 0;
};

class _xLabel : public _xWidget {};
