// The channel table of the live channels, built from a channel list when the
// list is kept: one row per channel in list order.
#pragma once

#include "player/core/HTTPChannelList.h"
#include "signage/documents/ChannelRecords.h"

// A new table (malloc'd record and arrays) for the list: a live channel's
// row copies its stream record's type, address, host, port and path; every
// other row is zeros. Null for a list without channels, or when memory runs
// out.
HTTPChannelList* zelYLMChannel_MakeTable(const _RSSChannelXML* list);

// Frees the five arrays, then the record; null does nothing. The texts are
// the list's and the host cache's, and are left alone.
void zelYLMChannel_FreeTable(HTTPChannelList* table);
