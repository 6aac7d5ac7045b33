// The VOD menu page reader: one XML page of rows of titled pictures with
// links, with an optional logo and video setting. Same root element and
// element names as the channel list.
#pragma once

#include "signage/documents/ChannelRecords.h"
#include "webbase/url/URL.h"

// Reads the first `length` bytes of text as a page whose own URL is url. A
// new page the caller owns (owning all it holds), or null when text is null
// or holds no ylm tag. A page without a vod element has a null menu.
_RSSChannelVOD_YLM* parse_XML_VODUI(const char* text, int length, _URL* url);
