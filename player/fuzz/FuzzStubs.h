// The player main's and the applications' calls that the stream layer
// makes, inert for the fuzz targets (weak, so the real ones win where linked).
#pragma once
#include "player/core/OsdCalls.h"
#include "player/core/PlayerMain.h"

__attribute__((weak)) int tvHostApp_get_errorno() { return 0; }
__attribute__((weak)) void tvHostApp_set_errorno(int) {}
__attribute__((weak)) int _zel_draw_buffering_osd() { return 0; }
__attribute__((weak)) int _zel_clearn_buffering_osd() { return 0; }
__attribute__((weak)) int _zel_set_bitrate(int) { return 0; }
