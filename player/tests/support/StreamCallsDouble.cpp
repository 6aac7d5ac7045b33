// Doubles of the player main's error number and the applications' OSD calls
// that the stream layer makes. Weak: where the real player main or another
// double defines them, that one is taken.
#include "player/core/OsdCalls.h"
#include "player/core/PlayerMain.h"

namespace {
int g_errorNumber = 0;
}

__attribute__((weak)) int tvHostApp_get_errorno() { return g_errorNumber; }
__attribute__((weak)) void tvHostApp_set_errorno(int value) { g_errorNumber = value; }
__attribute__((weak)) int _zel_draw_buffering_osd() { return 0; }
__attribute__((weak)) int _zel_clearn_buffering_osd() { return 0; }
__attribute__((weak)) int _zel_set_bitrate(int) { return 0; }
