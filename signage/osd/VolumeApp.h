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

// A glyph size read from a channel list (msgfont, the buffering notice's
// fontsize), kept within the screen height.
int zel_osd_glyph_size(int size);
// Renders the buffering notice's alternative text (`length` bytes, one
// character each) into a new canvas of `notice` at glyph size
// zel_osd_glyph_size(fontsize): the canvas is no larger than the screen, and
// a text too wide for it ends at the last whole character that fits. An x or
// y of -1 centres the canvas on the screen. 1 when a canvas was made; 0 for
// an empty text or nothing to draw, leaving the notice as it was. For a
// notice not yet put in place with _zel_set_buffering_osd.
int zel_osd_render_buffering_text(_BUFFERING_OSD* notice, const char* text, int length, int fontsize, int x,
                                  int y);

// One-line message in the current OSD view port.
void _zel_osd_drawMessage(const char* text);

// A null port draws into a temporary view port of the main window.
void draw_message_line(const char* text, zelHVIEWPORT port);
void clear_message_line(zelHVIEWPORT port);
void draw_two_line_message(const char* line1, const char* line2, zelHVIEWPORT port);
void clear_main_window();
// The VOD menu's, the video playlist's, or none (the main window).
zelHVIEWPORT current_osd_viewport();
