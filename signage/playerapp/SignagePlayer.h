// The signage player application "signage_player".
#pragma once

#include "signage/messages/AppMessage.h"
#include "toolkit/core/Message.h"

class _URL;

void main_signage_player();
// Stops everything that plays; the state goes back to 1.
void qjnbox_stop_all_player();
// Applies the media sync's queued disk updates and runs the list again.
void run_ftp_refresh();
// The end-of-job handler, called with p1 of ZELMPLAY_PLAY_MESSAGE.
void doMediaBrowser_statusctrl(int event);
// Plays a VOD menu link full screen; its job reports to `reply`.
void play_xmlui_link(_URL* link, zelHVIEW reply);
