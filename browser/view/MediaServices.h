// What the document view hands to the media side, which records the calls
// until it is built: the full-screen player, playlists and feeds.
#pragma once

// Plays url full-screen (media link code: 50 multicast ... 56 http, 60 mms).
// sendLogin: the link comes from a page or playlist the box trusts, so its
// stream server may learn the box's player name, password and hardware
// address; any other link's server learns none of them.
void playMediaLink(const char* url, long code, bool sendLogin);
