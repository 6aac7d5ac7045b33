// The attribute readers of the channel-list and VOD-page elements. Each takes
// the record its element made, the element's attribute text (after the name,
// up to the closing '>') and, for URL values, the document's own URL. A
// reader fills only the fields of the attributes it knows; an empty text
// changes nothing.
//
// URL values may name the document's own server with "@", and are checked
// against what a fetched document may name (MediaMirror.h).
#pragma once

#include "signage/documents/ChannelRecords.h"
#include "webbase/text/String.h"
#include "webbase/url/URL.h"

void parseXMLAttribute_MARQUEE(_RSSChannelPLAYLIST_MARQUEE* marquee, String& text, _URL* url);
void parseXMLAttribute_IPTV_MSG(_RSSChannelIPTV_MSG* msg, String& text, _URL* url);
// rect: left, top, right, bottom.
void parseXMLAttribute_PLAYLIST_Coord(long* rect, String& text);
void parseXMLAttribute_PLAYLIST_IMGLIST(_RSSChannelPLAYLIST_IMGLIST* frame, String& text);
void parseXMLAttribute_PLAYLIST_VIDEO_IMG(_RSSChannelPLAYLIST_VIDEOIMG* entry, String& text);
void parseXMLAttribute_PLAYLIST_VIDEO(_RSSChannelPLAYLIST_VIDEOIMG* entry, String& text);
void parseXMLAttribute_VODUI_IMG(_RSSChannelVODUI_IMG* icon, String& text, const String& srcBase, const String& hrefBase,
                                 _URL* url);
void parseXMLAttribute_ROW(_RSSChannelVODUI_ROW* row, String& text, _URL* url);
void parseXMLAttribute_PLAYLIST(_RSSChannelPLAYLIST* playlist, String& text, _URL* url);
void parseXMLAttribute_VOD(_RSSChannelVODUI* vod, String& text, _URL* url);
void parseXMLAttribute_VIDEOSETTING(_RSSChannelVIDEOSETTING* setting, String& text);
void parseXMLAttribute_LOGO(_RSSChannelLOGO_IMG* logo, String& text, _URL* url);
void parseXMLAttribute_BUFFERING_OSD(_RSSChanne_BUFFERING_OSD* notice, String& text, _URL* url);
// With a non-empty text, defaultAspect is stored before the attributes run.
void parseXMLAttribute_IPTV_LIVEVIDEO(_RSSChannelVIDEO* video, String& text, int defaultAspect);

// Replaces the first "@" of text by the host of url; unchanged without an
// "@", without a URL part or with an empty host.
void transXMLAttribute_URL(String& text, _URL* url);

// The complete text of the document's URL, empty when it has no part.
String documentBase(const _URL* url);

// Resolves target (after the "@" rule) against base into out, then refuses
// what a fetched document may not name.
void resolveDocumentURL(_URL& out, const String& base, String target, _URL* url);
