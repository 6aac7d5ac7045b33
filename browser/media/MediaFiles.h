// Media addresses as the browser sorts them: media file kinds by extension,
// playlists, and the media link code of a URL scheme that names a stream.
#pragma once

// Kind of a media file by its extension (ignoring case): avi 6, ts 7, mpg 8,
// mpeg 9, mp2 10, m2p 11, m2t 12, wmv 13, mp3 14, wma 15, mp4 16, asf 17,
// asx 18, midi and mid 19; any other extension 0, none -1.
int brgetMediaFileType(const char* name);
// 1 when the extension begins with "asx" (ignoring case), else 0. length
// -1: up to the NUL.
int brIsAsx(const char* name, int length);
// The media link code of a stream scheme (IGMP 50, RTP 51, RTPVOD 52,
// RTP_TCP 53, RTP_TCPVOD 54, MMS 60); 0 for any other scheme.
long mediaLinkCodeOf(int scheme);
