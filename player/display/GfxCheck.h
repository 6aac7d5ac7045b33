// A checked DirectFB call of the media layer: an error other than
// DFB_UNIMPLEMENTED ends the process through DirectFB's fatal error, after
// "<module> <line>:" on standard error.
#pragma once
#include "platform/DirectFb.h"

void gfx_fatalOnError(DFBResult result, const char* module, int line, const char* callText);

#define GFX_CHECK(module, call) gfx_fatalOnError((call), (module), __LINE__, #call)
