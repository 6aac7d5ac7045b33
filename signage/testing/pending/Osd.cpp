/*
 * Draws nothing, opens no window and keeps no state, so the calls may come in any order; the texts
 * are not read, and the viewport is 0.
 */
#include "signage/osd/VolumeApp.h"

void zelVolChannelAPP() {}
void _zel_bitrate_init(void*) {}
void _zel_bitrate_uninit() {}
void openclose_Bitrate_window() {}
void open_Bitrate_window() {}
void close_Bitrate_window() {}
void _zel_osd_drawMessage(const char*) {}
void draw_message_line(const char*, zelHVIEWPORT) {}
void clear_message_line(zelHVIEWPORT) {}
void draw_two_line_message(const char*, const char*, zelHVIEWPORT) {}
void clear_main_window() {}
zelHVIEWPORT current_osd_viewport() { return 0; }
