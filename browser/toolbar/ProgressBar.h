// The progress bar beside the status line: a grey bar that fills while a
// page loads.
#pragma once

#include "layout/views/XView.h"

class _ProgressBar : public _xView {
 public:
  // Makes the bar's view in parent on port; 1 when made.
  int create(zelHVIEW parent, long left, long top, long right, long bottom, zelHPORT port) override;
  int msgProc(tagMessage* msg) override;
  // Empties the bar.
  void clean();
  // Draws the bar as it stands.
  void draw();
};
