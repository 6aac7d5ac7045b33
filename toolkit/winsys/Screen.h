// The pane over the whole display, outside the desktop's tree: its visible
// region is its rectangle, set once.
#pragma once
#include "toolkit/winsys/Pane.h"

class Screen : public Pane {
 public:
  explicit Screen(const zelRect& rect);
  ~Screen() override;

  static Screen* s_Screen;
};
