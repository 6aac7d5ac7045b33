// The signage player's handlers: what plays after what on a channel change,
// at the end of a job, on the remote's keys, on the setup hand-off and its
// return, and when the media sync or a reload asks for the list again. Each
// runs on the player's thread and reaches the other areas through
// PlayerCalls; the state they move is the shared player state
// (signage/state/SignageState.h) and the channel state's XML UI status.
#pragma once

#include "signage/playerapp/PlayerCalls.h"

class _URL;

// Fetches the list named by setting epgurl and runs its current channel, or
// shows "Failed To Connect".
void connect_channel_list(PlayerCalls& calls);

// CHANNEL_CHANGE_NOTIFY: type 0 VOD menu, 1 IPTV, 2 playlist; position is
// the channel's 1-based place in the list.
void changeChannel(PlayerCalls& calls, int type, int position);

// ZELMPLAY_PLAY_MESSAGE's p1: 1 the job ended; anything else is ignored.
void doMediaBrowser_statusctrl(PlayerCalls& calls, int event);

void qjnbox_stop_all_player(PlayerCalls& calls);
void run_ftp_refresh(PlayerCalls& calls);
void syncDone(PlayerCalls& calls);        // SYNC_DONE_NOTIFY
void browserReturn(PlayerCalls& calls);   // BROWSER_RETURN_NOTIFY
void reloadChannels(PlayerCalls& calls);  // CHANNEL_RELOAD_NOTIFY

// Hands the box to the browser's setup pages.
void goto_setup_menu(PlayerCalls& calls);

// Plays a VOD menu link full screen with `reply` as the job's reply window.
void play_xmlui_link(PlayerCalls& calls, _URL* link, zelHVIEW reply);

// zelMSG_KEY (p1 key code, p2 scan code when p1 is 6) and zelMSG_KEYCTRL.
void handleKey(PlayerCalls& calls, long p1, long p2);
void handleKeyCtrl(PlayerCalls& calls, long p1, long p2);

// The digit whose multi-tap row holds the character, or -1.
int multiTapDigit(long character);
