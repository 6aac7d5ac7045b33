// The small modal dialog in which the user types an address: a label, a
// text field and the buttons "OK" and "CANCEL", moved between with the
// remote's arrow keys. The toolbar manager makes it once and runs it on its
// own thread; the dialog has a message port of its own.
#pragma once

#include "browser/window/Dlg.h"
#include "browser/window/XPanel.h"
#include "layout/views/XButton.h"
#include "layout/views/XTextField.h"

class _URLDlg : public _Dlg {
 public:
  // Focus positions; 0 is none.
  enum : int { kFocusText = 1, kFocusOK = 2, kFocusCancel = 3 };
  // Widget ids.
  enum : int { kIdText = 1, kIdOK = 3, kIdCancel = 4 };

  // Builds the dialog, hidden, in the parent window with the initial
  // address (null: empty).
  _URLDlg(void* parent, const char* text);
  ~_URLDlg() override;

  // 1 when the message closed the dialog or was consumed, else 0.
  int msgProc(tagMessage* msg) override;
  // Erases the frame of the old position in grey, draws the new one.
  void drawFocusRect(int oldPos, int newPos);

  _xLabel m_label;
  _xTextField m_text;
  _xButton m_ok;
  _xButton m_cancel;

  // Shared by every URL dialog, touched only on the toolbar thread.
  static int s_nFocus;

 private:
  _xWidget* widgetAt(int pos);
  void moveFocus(int step);
  void close(long result);
};
