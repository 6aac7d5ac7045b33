// Feeds shown by the browser: an RSS text becomes a small HTML page, a
// one-line ticker of the item titles or a table of titles and descriptions.
// The feed came over the network, so its texts are escaped before they
// become markup (see FeedText.h); only markup inside a description's CDATA
// section is kept, without the tags that would embed or redirect.
#pragma once

#include "webbase/text/String.h"

// The page as a NUL-terminated text allocated with malloc (the caller frees
// it); null when the feed holds no "rss" element or memory runs out. layout 0
// gives the table page, any other value the ticker. url is the refresh
// target only.
char* parseRSS(String feed, const char* url, int layout);

// The feed's element-name resolver (a TagName2IDFunc): -1 when unknown.
int tagRSSName2ID(const char* name, long length);
// Builds the resolver's per-letter index; runs once whoever calls it first.
void initPaser_RSS();

// The element ids the resolver gives.
enum RSSTagId {
  RSS_CHANNEL = 3,
  RSS_DESCRIPTION = 4,
  RSS_IMAGE = 5,
  RSS_ITEM = 6,
  RSS_LINK = 7,
  RSS_LASTBUILDDATE = 8,
  RSS_RSS = 12,
  RSS_TITLE = 13,
  RSS_TTL = 14,
  RSS_NEXT = 16,
  RSS_FONT = 17,
  RSS_POSITION = 18,
};
