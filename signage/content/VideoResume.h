// Where a restarted video playlist goes on: the play log's resume record
// names the file and position reached before the box stopped.
#pragma once

#include <cstdint>
#include <string>

class _RSSChannelPLAYLIST_VIDEOLIST;
class _URL;

// The file a FILE URL names, as a box path; empty for any other URL.
std::string playlistLocalPath(const _URL& url);

// Reads the resume record against the channel-list file `listUrl`: when it
// was written today for the same list, points `seqCursor` at the sequential
// item it names and returns the position to start it from (0 when the item
// is played from its start or not found). Starts a new record in every case.
int64_t FindLogInVideo(const _URL& listUrl, const _RSSChannelPLAYLIST_VIDEOLIST& list, void*& seqCursor);
