// Byte access for the scanners' inner loops: String::charAt's contract (0
// outside the text) without a call per byte. Internal to css/.
#pragma once

#include "webbase/text/String.h"

inline char cssCharAt(const String& text, long i) {
  if (i < 0 || i >= text.length()) return '\0';
  const Buffer_Rep* rep = text.getRep();
  return rep && rep->m_pData ? rep->m_pData[text.getBegin() + i] : '\0';
}
