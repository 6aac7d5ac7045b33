// The channel-list (YLM) reader and the element-name table it shares with
// the VOD-page reader. The reader is tolerant: elements it does not know or
// finds out of place are passed over, and it keeps what it can use.
#pragma once

#include "signage/documents/ChannelRecords.h"
#include "webbase/url/URL.h"

// Element ids of the channel list and the VOD pages.
enum {
  YLM_TAG_BUFFERING_LOGO = 0,
  YLM_TAG_CHANNEL = 1,
  YLM_TAG_YLM = 2,
  YLM_TAG_FRAME = 3,
  YLM_TAG_ICON = 4,
  YLM_TAG_IMG = 5,
  YLM_TAG_IMGFRAME = 6,
  YLM_TAG_IPTV = 7,
  YLM_TAG_ITEM = 8,
  YLM_TAG_LIVEVIDEO = 9,
  YLM_TAG_LOGO = 10,
  YLM_TAG_MARQUEE = 11,
  YLM_TAG_MSG = 12,
  YLM_TAG_MSGFONT = 13,
  YLM_TAG_MSGPOSITION = 14,
  YLM_TAG_PLAYLIST = 15,
  YLM_TAG_VIDEO = 16,
  YLM_TAG_VIDEOSETTING = 17,
  YLM_TAG_VOD = 18,
};

// Reads the first `length` bytes of text as a channel list whose own URL is
// url (the base of relative URLs and the host an "@" stands for). A new list
// the caller owns, or null when the text holds no ylm tag.
_RSSChannelXML* parse_Main_YLM(const char* text, int length, _URL* url);

// The id of an element name (ASCII case ignored), -1 when unknown.
int tagXMLName2ID_Main(const char* name, long length);
