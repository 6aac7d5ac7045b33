// Helpers of the channel manager over the channel state, for the running of
// a channel and the channel keys. Callers hold the channel lock
// (zelYLMChannel_Mutex) where they change the current channel.
#pragma once

#include "signage/documents/ChannelRecords.h"

// Posts {callback window, message, p1, p2, 0, 0}; nothing without a window.
void postChannelMessage(int message, int p1, int p2);
// The item at the current position, null without a list or position.
_RSSChannelItem* currentChannelItem();
// The list's first channel becomes current (number 1 for an empty list).
void selectFirstChannel();
