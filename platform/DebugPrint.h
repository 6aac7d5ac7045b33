// The platform's debug-print facility as the media layer uses it: a line is
// handed over when its unit is not set, or when its level bit is in the union
// of the global mask and the unit's own mask. Nothing sets the masks, so every
// line goes to standard output. A failed internal assertion is reported and
// execution goes on.
#pragma once
#include <cstdint>

// The media layer's debug units; 0 = not set.
extern uint32_t phStbDbg_DbgUnit;

void tmDbg_Print(uint32_t unitMask, uint32_t level, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void tmDbg_AssertError(const char* expression, const char* file, int line);
