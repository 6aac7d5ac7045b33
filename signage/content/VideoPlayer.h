// The playlist video player (slot 1) and the live IPTV job.
#pragma once

#include "toolkit/draw/ViewPort.h"

// The forward declaration is enough because only a pointer to the list appears here, so this
// header needs no include of the record types; code that reads the list's members must include
// their full definition itself.
class _RSSChannelPLAYLIST_VIDEOLIST;

void initial_video_player();
void xml_run_playlist();
void xml_run_playlist_video(_RSSChannelPLAYLIST_VIDEOLIST* list);
void set_pause_videoplayer();
void wait_pause_video_player();
void clean_videoplayer_window();
void set_invisible_video_player();
zelHVIEWPORT getviewport_video_player();
void video_player_clear_content();
void play_video_player_jpg();
void stop_video_player_jpg();
void pauseplay_video_player_jpg();
void quit_video_player_thread();
void uninit_video_player();
void xml_iptv_player();
void xml_iptv_set_aspectratio();
int setup_aspect_is_wide();
