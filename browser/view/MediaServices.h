// What the document view hands to the media side, which records the calls
// until it is built: the full-screen player, playlists and feeds.
#pragma once

// Plays url full-screen (media link code: 50 multicast ... 56 http, 60 mms).
void playMediaLink(const char* url, long code);
