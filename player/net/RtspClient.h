// The RTSP client of the stream layer: the session set-up (OPTIONS,
// DESCRIBE, SETUP per media item, PLAY), pause and play, TEARDOWN, and the
// reader of RTP interleaved on the control connection.
#pragma once
#include <string>

struct Stream;
struct IpChunk;

int rtsp_open(Stream* stream, const char* text);
// The session set-up on the connected control connection `remote.sd`:
// OPTIONS, DESCRIBE, SETUP per media item, PLAY. 0 or -1 (connection closed).
int rtsp_negotiate(Stream* stream);
int rtsp_session_pause(Stream* stream);
int rtsp_session_play(Stream* stream);
int rtsp_session_keepalive(Stream* stream);
// Sends TEARDOWN without reading a reply.
void rtsp_teardown(Stream* stream);
// Sends `text` plus the empty line; with `size` 0 returns 0 without reading,
// else the reply's status code (0 when no status line came).
int rtsp_send_request(Stream* stream, const std::string& text, int size);
// One line from the control connection, without its CR LF; its length.
int net_read_line(Stream* stream, char* buffer, int size);
// The status code of a reply's first line, -1 when it is none.
int rtsp_parseStatusLine(const char* line);
// The URL a SETUP names for a media item: its control attribute resolved
// against the description's base, or the session URL with a "/" when it has none.
std::string rtsp_setupUrl(const Stream* stream, const std::string& control);
int rtsp_readTcp(Stream* stream, IpChunk* chunk, int size);
