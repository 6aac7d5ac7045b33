// A browser widget object: one toolkit widget (button, text field, list or
// combo box, multi-line field) without a message port of its own, whose
// notifications name the element by its number in their widget id.
#pragma once

#include "layout/views/XView.h"

class _xWidget : public virtual _xView {
 public:
  using _xView::create;
  // Records the rectangle and creates the widget; 1 when the toolkit made it.
  virtual int create(int kind, zelHVIEW parent, long left, long top, long right, long bottom, int style,
                     intptr_t id, int glyphWidth, int glyphHeight, const char* fontName);
  // Gives the input focus to the toolkit widget.
  void setFocus() override;
};

// Kinds of toolkit widgets.
enum : int { kWidgetButton = 1, kWidgetTextField = 2, kWidgetMultiText = 3, kWidgetListBox = 4, kWidgetComboBox = 5 };
