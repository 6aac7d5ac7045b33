/*
 * Keeps a static pointer to the newest screen until that screen is destroyed.
 */
#include "toolkit/winsys/Screen.h"

Screen* Screen::s_Screen = nullptr;

Screen::Screen(const zelRect& rect) : Pane(rect, nullptr) {
  m_pVisible->append(rect);
  s_Screen = this;
}

Screen::~Screen() {
  if (s_Screen == this) s_Screen = nullptr;
}
