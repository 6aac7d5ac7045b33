/*
 * Each call returns at once without touching a player or any state.
 */
#include "signage/playerapp/SignagePlayer.h"

void main_signage_player() {}
void qjnbox_stop_all_player() {}
void run_ftp_refresh() {}
void doMediaBrowser_statusctrl(int) {}
