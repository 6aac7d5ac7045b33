// Every field of a channel list or a VOD page as indented text lines, for
// the golden comparisons of the reader tests.
#pragma once

#include <string>

#include "player/core/HTTPChannelList.h"
#include "signage/documents/ChannelRecords.h"

std::string dumpList(const _RSSChannelXML* list);
std::string dumpPage(const _RSSChannelVOD_YLM* page);
std::string dumpTable(const HTTPChannelList* table);
// A URL as "(type) text", or "(26) -" without a part.
std::string urlText(const _URL& url);
