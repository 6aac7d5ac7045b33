// The HTTP stream (video on demand over one GET): the request with the
// viewer's id, password and hardware address, the answer's status, and the
// reader that turns the server's packs back into a transport stream.
#pragma once
#include <cstdint>
#include <string>

struct Stream;
struct IpChunk;

inline constexpr int kTsPackPayload = 1316;

int http_open(Stream* stream);
int net_read_packet_hd_http(Stream* stream, IpChunk* chunk, int size);

// Percent-encodes every byte but letters, digits and "-._~" (and "/" when
// `keepSlash`): plain alphanumeric values go out unchanged.
std::string http_percentEncode(const std::string& value, bool keepSlash);

// The answer head as far as the stream needs it.
struct HttpAnswer {
  bool complete = false;   // the empty line ending the head was found
  size_t headEnd = 0;      // offset after the empty line
  int errorNumber = 0;     // player error number for a refused status; 0 when playable
  bool playable = false;   // status 200 or 206
  int64_t contentLength = -1;  // the body's announced length, -1 when none
  bool chunked = false;        // "Transfer-Encoding: chunked": the length is the chunks'
};
// Reads the head in `data` (the bytes received so far).
HttpAnswer http_parseAnswer(const char* data, size_t length);

// Keeps the first 1,316 bytes of every pack of `packSize` bytes that begins
// with the sync byte, moving them together, up to the first pack that does
// not; the new length.
int http_unpack(uint8_t* data, int length, int packSize);

// The Host line's value: the host, with ":port" unless the port is 80.
std::string http_hostLine(const std::string& host, int port);
