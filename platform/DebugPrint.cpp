/*
 * Filters debug lines by mask and flushes each printed one at once, so its text is out before a
 * later crash.
 */
#include "platform/DebugPrint.h"

#include <cstdarg>
#include <cstdio>

uint32_t phStbDbg_DbgUnit = 0;

void tmDbg_Print(uint32_t unitMask, uint32_t level, const char* format, ...) {
  if (unitMask != 0 && ((phStbDbg_DbgUnit | unitMask) & level) == 0) return;
  va_list args;
  va_start(args, format);
  vprintf(format, args);
  va_end(args);
  fflush(stdout);
}

void tmDbg_AssertError(const char* expression, const char* file, int line) {
  fprintf(stderr, "Assertion failed: %s (%s:%d)\n", expression, file, line);
}
