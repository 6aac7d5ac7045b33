// Recording doubles of the applications' OSD for the player's unit tests;
// they record into the media-call list.
#include <string>

#include "player/core/OsdCalls.h"
#include "player/tests/support/MediaLayerCallsDouble.h"

using testdouble::recordMediaCall;

void _zel_osd_drawSymbol(unsigned kind) { recordMediaCall("drawSymbol " + std::to_string(kind)); }
void _zel_osd_drawMute(unsigned on) { recordMediaCall("drawMute " + std::to_string(on)); }
void _zel_osd_add_volumebar(int level) { recordMediaCall("add_volumebar " + std::to_string(level)); }
void _zel_osd_sub_volumebar(int level) { recordMediaCall("sub_volumebar " + std::to_string(level)); }
void _zel_osd_clearall() { recordMediaCall("clearall"); }
void _zel_osd_clearnMessage() { recordMediaCall("clearnMessage"); }
int _zel_draw_buffering_osd() { return 0; }
int _zel_clearn_buffering_osd() { return 0; }
int _zel_set_bitrate(int) { return 0; }
