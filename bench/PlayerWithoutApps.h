// For the benchmarks that run the player without the box's applications:
// the calls the player makes upward, answered by nothing. Include it in one
// source of a benchmark program only.
#pragma once
#include "player/core/OsdCalls.h"
#include "toolkit/UpperServices.h"

int zelShell_PrepareApps() { return 0; }
void _zel_osd_drawSymbol(unsigned) {}
void _zel_osd_drawMute(unsigned) {}
void _zel_osd_add_volumebar(int) {}
void _zel_osd_sub_volumebar(int) {}
void _zel_osd_clearall() {}
void _zel_osd_clearnMessage() {}
int _zel_draw_buffering_osd() { return 0; }
int _zel_clearn_buffering_osd() { return 0; }
int _zel_set_bitrate(int) { return 0; }
