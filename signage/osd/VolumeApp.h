// The "volume" application and the signage player's screen messages. The
// player's OSD hooks are declared in player/core/OsdCalls.h.
#pragma once

#include "toolkit/draw/ViewPort.h"

class _BUFFERING_OSD;

void zelVolChannelAPP();
void _zel_bitrate_init(void* port);
void _zel_bitrate_uninit();
void openclose_Bitrate_window();
void open_Bitrate_window();
void close_Bitrate_window();

// Puts a newly prepared buffering notice in place (owned from now on; null
// for none) and frees the one before, under the lock the buffering hooks draw
// under, so the player's thread never draws a freed notice.
void _zel_set_buffering_osd(_BUFFERING_OSD* notice);

// One-line message in the current OSD view port.
void _zel_osd_drawMessage(const char* text);

// A null port draws into a temporary view port of the main window.
void draw_message_line(const char* text, zelHVIEWPORT port);
void clear_message_line(zelHVIEWPORT port);
void draw_two_line_message(const char* line1, const char* line2, zelHVIEWPORT port);
void clear_main_window();
// The VOD menu's, the video playlist's, or none (the main window).
zelHVIEWPORT current_osd_viewport();
