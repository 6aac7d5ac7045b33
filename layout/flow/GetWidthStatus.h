// One measurement of the width pass: the widest unbreakable run and the
// widest line of some content.
#pragma once

#include <cstdint>

#include "webbase/text/ObList.h"

class _GetWidthStatus {
 public:
  ~_GetWidthStatus() { m_quoteStack.removeAll(); }

  long m_lCurMin = 0;
  long m_lCurMax = 0;
  long m_lMinWidth = 0;
  long m_lMaxWidth = 0;
  long m_lIndent = 0;
  _ObList m_quoteStack;  // open block quotations, most recent first; not owned
  uint8_t m_nAlign = 0;
  uint8_t m_nFontSize = 3;
  uint8_t m_fNoWrap = 0;
};
