// Channel numbers of IP streams: multicast group addresses and the items of a
// job's channel table.
#pragma once

// 1 when item `number` (1-based) of the job's channel table was taken into
// the player state, else 0.
int ip_getHTTPChannelList_Item(int number);
// Writes the group address `offset` channels above the base group into
// `text` (16 bytes).
void change_multicasting_ip(char* text, int offset);
int ip_getMaxChannelCount();
int ip_getMulticastChannelNumber();
