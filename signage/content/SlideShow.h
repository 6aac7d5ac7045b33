// The two picture slide-shows (slots 2 and 3).
#pragma once

// Index 0 or 1 picks the show; initial_showjpg comes first, and uninit_showjpg follows
// quit_showjpg_thread once the workers have ended.
class _RSSChannelPLAYLIST_IMGLIST;

void initial_showjpg();
void xml_run_playlist_jpg(_RSSChannelPLAYLIST_IMGLIST* list, int index);
void xml_pause_playlist_jpg(_RSSChannelPLAYLIST_IMGLIST* list, int index);
void set_pause_showjpg();
void wait_pause_showjpg();
void set_invisible_showjpg();
void clean_showjpg_window();
void showjpg_clear_content();
void quit_showjpg_thread();
void uninit_showjpg();
