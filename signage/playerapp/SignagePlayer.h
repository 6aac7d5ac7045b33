// The signage player application "signage_player".
#pragma once

#include "signage/messages/AppMessage.h"

void main_signage_player();
void qjnbox_stop_all_player();
void run_ftp_refresh();
void doMediaBrowser_statusctrl(int event);
