// The file input's control: a text field for the file name (the main
// control, whose handle takes colours and gives the name) and a "File.."
// button beside it, one free column between them. Moving keeps both sizes.
#pragma once

#include "layout/views/XButton.h"
#include "layout/views/XTextField.h"

class _xFileField : public _xTextField {
 public:
  // Both widgets inside the box (l, t, r, b), the button 53 wide at the
  // right; id names the element in their notifications.
  int createField(zelHVIEW parent, long left, long top, long right, long bottom, intptr_t id);
  void move(long x, long y) override;
  // The button is destroyed before the text field.
  ~_xFileField() override = default;

  _xButton m_button;
};
