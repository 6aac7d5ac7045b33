// What the signage applications know about the running channel list: the
// list and its channel table, the current channel, the XML UI status, the
// window that gets the channel messages, the channel windows' port, and the
// lock of the live channels' message lines. The single values are atomics,
// read on any thread; the list, its table and the current channel change
// only under the channel lock.
#pragma once

#include <atomic>
#include <mutex>

#include "player/core/HTTPChannelList.h"
#include "signage/documents/ChannelRecords.h"

// The channel windows' message port: the "volume" application's, given to
// the channel manager when that application starts; the VOD menu's view
// lives on it too.
extern std::atomic<void*> g_hChannelMsgPort;

// The channel lock: the signage player's thread (building and running a
// list, the channel keys) and the "volume" application's thread (the number
// timer, its end) both change the list, the current channel and the channel
// windows. Keeping and dropping a list take it themselves; its holder may
// take it again. Never held while calling into another application's area.
std::recursive_mutex& zelYLMChannel_Mutex();

// XML UI status: 0 nothing run, 1 live channel, 2 VOD menu shown, 3 VOD item
// playing, 4 playlist channel.
void zelXMLUI_SET_STATUS(int status);
int zelXMLUI_GET_STATUS();
int zelXMLUI_IS_STATUS(int status);

void _zel_set_channel_callback(void* window);
void* _zel_get_channel_callback();

// g_hChannelMsgPort.
void _zel_set_channel_port(void* port);
void* _zel_get_channel_port();

// Keeps list and table (both owned from now on), dropping the ones before,
// and makes the first channel current (number 1 for an empty list).
void zelYLMChannel_Keep(_RSSChannelXML* list, HTTPChannelList* table);
// Drops the list and the table; the current position goes with them.
void zelYLMChannel_Drop();
_RSSChannelXML* zelYLMChannel_GetXML();

HTTPChannelList* zelYLMChannel_GetList();
int _zel_get_channel();
void _zel_set_channel(int number);
// The current channel's position in the list's m_listItems, or null.
void* _zel_get_channel_position();
void _zel_set_channel_position(void* position);
// 1-based position of the current channel; 1 without a list or position.
int _zel_get_channel_index();
// The list's two running texts, null without a list.
_RSSChannelPLAYLIST_MARQUEE** _zel_get_channel_marquee();
_RSSChannelPLAYLIST* _zel_get_channel_playlist();
_RSSChannelIPTV_MSG* getIPTVMsg();
// With msg: installs lines as its line list (deleting the old one with its
// lines) and resets its cursor. Without msg: deletes lines and every line
// in it. Under the line lock.
void setIPTVMsg(_ObList* lines, _RSSChannelIPTV_MSG* msg);
_RSSChanne_BUFFERING_OSD* zelYLMChannel_getIPTVBufferingOsd();
int zelYLMChannel_getIPTVaspectratio();
// The content of the list's first VOD-menu channel, null when none.
_RSSChannelVODUI* zelXMLVODUI_GET_HOME_VOD();
// A new home page borrowing the list's logo, video setting and first VOD
// menu; null without a list. The caller owns the page.
_RSSChannelVOD_YLM* zelXMLVODUI_CREATE_HOME();

// The line lock, for readers of a message record's lines.
void zelYLMChannel_LockLines();
void zelYLMChannel_UnlockLines();
