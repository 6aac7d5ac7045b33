// The channel manager: builds the channel list, runs a channel, and the
// channel keys with their number and name windows on the "volume"
// application's port.
#pragma once

// The channel item types (CHANNEL_CHANGE_NOTIFY's p1) come with the records.
#include "signage/documents/ChannelRecords.h"

class _URL;

// To the channel callback window. CHANNEL_CHANGE_NOTIFY: p1 the channel's
// item type, p2 its 1-based position in the list.
constexpr int CHANNEL_CHANGE_NOTIFY = 20011;
constexpr int CHANNEL_PLAYLIST_NOTIFY = 20013;
constexpr int CHANNEL_IPTV_NOTIFY = 20014;
constexpr int CHANNEL_RELOAD_NOTIFY = 20015;

// 1 when a list was built from text; base is the URL the text came from.
int zelYLMChannel_Create(const char* text, int length, _URL* base);
// Runs the channel with that number, or the current one for 0 or unknown.
void zelYLMChannel_Run(int channel);
// Makes the first channel with that number current and returns its 1-based
// position; 0 (nothing changed) when no channel of the list has it.
int find_channel_by_number(int number);
// zelMSG_KEY with a digit character or an arrow code (1 to 4), or
// zelMSG_KEYCTRL with code 6 and key 73 (up), 81 (down) or 68 (info).
void doChannelKey(int message, int code, int key);
// The "volume" application's timers other than its volume bar's.
void _zel_osd_channel_timer(int timer);
// The number window ends at `right` and is centred on `middle`.
void _zel_channel_init(void* port, int right, int middle);
void _zel_channel_uninit();
