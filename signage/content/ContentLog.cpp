/*
 * Formats printf-style text to stdout, then flushes because piped output is block-buffered.
 */
#include "signage/content/ContentLog.h"

#include <cstdarg>
#include <cstdio>

void contentLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::fflush(stdout);
}
