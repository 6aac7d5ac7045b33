/*
 * Lets DFB_OK and DFB_UNIMPLEMENTED pass; otherwise prints the place, then DirectFBErrorFatal ends
 * the process.
 */
#include "player/display/GfxCheck.h"

#include <cstdio>

void gfx_fatalOnError(DFBResult result, const char* module, int line, const char* callText) {
  if (result == DFB_OK || result == DFB_UNIMPLEMENTED) return;
  fprintf(stderr, "%s <%d>:\n\t", module, line);
  DirectFBErrorFatal(callText, result);
}
