// The channel manager: builds the channel list, runs a channel, and the
// channel keys with their number and name windows on the "volume"
// application's port.
#pragma once

// The channel item types (CHANNEL_CHANGE_NOTIFY's p1) are the records'.
#include "signage/documents/ChannelRecords.h"

class _URL;

constexpr int CHANNEL_CHANGE_NOTIFY = 20011;
constexpr int CHANNEL_PLAYLIST_NOTIFY = 20013;
constexpr int CHANNEL_IPTV_NOTIFY = 20014;
constexpr int CHANNEL_RELOAD_NOTIFY = 20015;

// 1 when a list was built from text; base is the URL the text came from.
int zelYLMChannel_Create(const char* text, int length, _URL* base);
// Runs the channel with that number, or the current one for 0 or unknown.
void zelYLMChannel_Run(int channel);
void doChannelKey(int message, int code, int key);
void _zel_osd_channel_timer(int timer);
void _zel_channel_init(void* port, int right, int middle);
void _zel_channel_uninit();
