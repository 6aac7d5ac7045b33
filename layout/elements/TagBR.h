// BR: ends the line and can move the next line below floating boxes.
#pragma once

#include <cstdint>

#include "layout/tree/TagBeh.h"

class _TagBR : public _TagBeh {
 public:
  _TagBR(_Tag* tag, _HTMLDocument* doc);

  void reInitLayoutStatus(_LayoutStatus* s, long height) override;

  // 0 none, 1 left, 2 right, 3 all.
  uint8_t m_nClear = 0;

 private:
  void clearFloats(_LayoutStatus* s);
};
