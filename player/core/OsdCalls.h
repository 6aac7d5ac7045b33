// The on-screen display of the applications that the player draws through.
// Defined by the applications; the executable links stand-ins that record
// each call until they exist, the unit tests recording doubles.
#pragma once

void _zel_osd_drawSymbol(unsigned kind);
void _zel_osd_drawMute(unsigned on);
void _zel_osd_add_volumebar(int level);
void _zel_osd_sub_volumebar(int level);
void _zel_osd_clearall();
void _zel_osd_clearnMessage();
int _zel_draw_buffering_osd();
int _zel_clearn_buffering_osd();
int _zel_set_bitrate(int rate);
