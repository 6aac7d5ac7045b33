/*
 * Fetches a video over one HTTP GET and hands it out as 1,316-byte transport stream packs.
 * http_open sends the request, checks the answer head and keeps the body bytes that came with it;
 * net_read_packet_hd_http serves those first, then receives more and strips what each pack carries
 * beyond its payload. Both work on the same file-level state, which http_open resets, so there is
 * room for one stream at a time and it must be opened before it is read.
 */
#include "player/net/HttpStream.h"

#include <strings.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "player/core/PlayerMain.h"
#include "player/net/HttpChunked.h"
#include "player/net/NxpSocket.h"
#include "player/net/Stream.h"
#include "player/state/AppControlInfo.h"

namespace {
// The answer head must fit this; a longer one is refused.
constexpr size_t kHeadLimit = 8192;
constexpr int kWaitMs = 2000;

// Body bytes that came with the answer head, handed out by the first read.
std::vector<uint8_t> g_leftover;
// Body bytes still to come when the answer announced its length (-1: until
// the server closes). A server that keeps the connection open after the
// body would otherwise leave the last chunk waiting for the monitor's
// time-out, which drops it.
int64_t g_bodyLeft = -1;
// The answer's body comes in chunks: decoded before anything else sees it.
bool g_chunked = false;
// Keeps its place between calls, since a chunk or its size line may be split over two receives.
HttpChunkedBody g_chunks;

bool isUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// Leaves sd at -1 so the closed descriptor is not used again, and returns -1 for the caller to
// pass on.
int refuse(Stream* s, int errorNumber) {
  zelTCP_nxp_close(s->remote.sd);
  s->remote.sd = -1;
  appControlInfo.osdMessageShown = 1;
  tvHostApp_set_errorno(errorNumber);
  return -1;
}

// Receives until the head is complete; the bytes received, empty on failure.
std::string receiveHead(int sd, HttpAnswer& answer) {
  std::string got;
  char buf[2048];
  // The limit is checked before each receive, so `got` can end above it: 8,191 bytes plus a full
  // buffer make 10,239.
  while (got.size() < kHeadLimit) {
    if (nxp_waitReadable(sd, kNxpConnectTimeoutMs) != 1) break;
    const ssize_t r = recv(sd, buf, sizeof buf, 0);
    if (r <= 0) break;
    got.append(buf, static_cast<size_t>(r));
    // Parsed from the start each time, so an empty line split over two receives is still found.
    answer = http_parseAnswer(got.data(), got.size());
    if (answer.complete) return got;
  }
  if (!got.empty()) answer = http_parseAnswer(got.data(), got.size());
  return got;
}

int refuseChunks(Stream* s) {
  printf("HTTP chunked body not understood: %s\n", g_chunks.error().c_str());
  appControlInfo.osdMessageShown = 1;
  zelTCP_nxp_close(s->remote.sd);
  s->remote.sd = -1;
  return -1;
}

// Ten packs, or `size` when that is less: packs of 1,316 bytes ask for 13,160.
int receiveSize(int size) {
  const int wanted = appControlInfo.ipInfo.packSize * 10;
  return wanted < size ? wanted : size;
}
}  // namespace

std::string http_percentEncode(const std::string& value, bool keepSlash) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  // The bytes must be unsigned: 0xE9 then gives the indexes 14 and 9 ("%E9"), where a negative
  // char would index before kHex.
  for (unsigned char c : value) {
    if (isUnreserved(c) || (keepSlash && c == '/')) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

HttpAnswer http_parseAnswer(const char* data, size_t length) {
  HttpAnswer a;
  const std::string text(data, length);
  const size_t end = text.find("\r\n\r\n");
  if (end == std::string::npos) return a;
  a.complete = true;
  a.headEnd = end + 4;
  const std::string first = text.substr(0, text.find('\n'));
  const size_t blank = first.find(' ');
  if (blank == std::string::npos) return a;  // error number 0, not playable
  // Stopping at the carriage return too keeps it out of the word when no reason text follows the
  // status.
  const size_t next = first.find_first_of(" \r", blank + 1);
  const std::string word = first.substr(blank + 1, next == std::string::npos ? std::string::npos : next - blank - 1);
  if (word == "200" || word == "206") {
    a.playable = true;
  } else if (word == "1001" || word == "1002") {
    a.errorNumber = word == "1001" ? 1001 : 1002;
  } else {
    a.errorNumber = 401;
  }
  // Begins at the end of the status line, so only header lines are looked at, and stops at the
  // empty line before any body bytes.
  for (size_t at = text.find("\r\n"); at != std::string::npos && at < end; at = text.find("\r\n", at + 2)) {
    const char* line = text.c_str() + at + 2;
    if (strncasecmp(line, "Transfer-Encoding:", 18) == 0) {
      const size_t lineEnd = text.find("\r\n", at + 2);
      // 20 is the line end's 2 bytes plus the 18 of the field name with its colon.
      const std::string value = text.substr(at + 20, lineEnd - (at + 20));
      a.chunked = strcasestr(value.c_str(), "chunked") != nullptr;
    }
    if (strncasecmp(line, "Content-Length:", 15) != 0) continue;
    char* stop = nullptr;
    // Without digits strtoll returns 0 and leaves `stop` at the start; that must not pass for an
    // announced length of 0.
    const long long n = strtoll(line + 15, &stop, 10);
    if (n >= 0 && stop != line + 15) a.contentLength = n;
  }
  if (a.chunked) a.contentLength = -1;  // the chunks tell where the body ends
  return a;
}

int http_unpack(uint8_t* data, int length, int packSize) {
  if (packSize <= kTsPackPayload) return length;
  int kept = 0;
  // With packs of 1,332 bytes and a length of 2,664, the second payload moves from 1,332 to 1,316
  // and 2,632 is returned. Source and target overlap there, hence memmove. A tail shorter than a
  // pack is not kept.
  for (int at = 0; at + packSize <= length; at += packSize) {
    if (data[at] != 0x47) break;
    memmove(data + kept, data + at, kTsPackPayload);
    kept += kTsPackPayload;
  }
  return kept;
}

std::string http_hostLine(const std::string& host, int port) {
  return port == 80 || port <= 0 ? host : host + ":" + std::to_string(port);
}

int http_open(Stream* s) {
  // Nothing of an earlier stream may reach this one, even when the open fails further down.
  g_leftover.clear();
  g_bodyLeft = -1;
  g_chunked = false;
  g_chunks = HttpChunkedBody();
  const IpInfo& ip = appControlInfo.ipInfo;
  // A pack must hold a whole payload, and the ten packs a read asks for must fit kChunkDataSize.
  if (ip.packSize < kTsPackPayload || ip.packSize * 10 > kChunkDataSize) {
    printf("HTTP pack size %d is not supported (1316 to %d)\n", ip.packSize, kChunkDataSize / 10);
    return -1;
  }
  s->remote.sd = zelTCP_nxp_open(s->remote.host.c_str(), s->remote.port, &s->stop_requested);
  if (s->remote.sd < 0) {
    printf("zelTCP_nxp_open fail\n");
    s->remote.sd = -1;
    return -1;
  }
  const std::string path = http_percentEncode(appControlInfo.filename, true);
  const std::string rest = " HTTP/1.1\r\nHost: " + http_hostLine(ip.httpHost, s->remote.port) +
                           "\r\nRange: bytes=0-\r\n\r\n";
  std::string request;
  if (!*ip.id && !*ip.password && !*ip.mac) {
    // A job without login words (a link the box does not trust): the
    // server is no stream server of the operator's and learns nothing of
    // the box.
    request = "GET /" + path + rest;
    printf("HTTP Command=[%s]\n", request.c_str());
  } else {
    // Split around the password so that the log can print the same head and tail with *** in its
    // place.
    const std::string head = "GET /" + path + "?u=" + http_percentEncode(ip.id, false);
    const std::string tail = "&m=" + http_percentEncode(ip.mac, false) + rest;
    request = head + "&p=" + http_percentEncode(ip.password, false) + tail;
    printf("HTTP Command=[%s&p=***%s]\n", head.c_str(), tail.c_str());
  }
  const int sent = zelTCP_nxp_write(s->remote.sd, request.data(), static_cast<int>(request.size()));
  if (sent != static_cast<int>(request.size())) {
    printf("zelTCP_write fail\n");
    zelTCP_nxp_close(s->remote.sd);
    s->remote.sd = -1;
    return -1;
  }
  HttpAnswer answer;
  const std::string got = receiveHead(s->remote.sd, answer);
  if (got.empty()) {
    zelTCP_nxp_close(s->remote.sd);
    s->remote.sd = -1;
    return -1;
  }
  const std::string first = got.substr(0, got.find('\n'));
  if (first.size() < 256) printf("HTTP rev : %s\n", first.c_str());
  if (!answer.complete) {
    printf("Not found LF/CR\n");
    return refuse(s, 0);
  }
  if (!answer.playable) return refuse(s, answer.errorNumber);
  std::string body = got.substr(answer.headEnd);
  if (answer.chunked) {
    g_chunked = true;
    // These bytes must go through the same decoder as the later ones, or it would start in the
    // middle of the framing.
    const int n = g_chunks.decode(reinterpret_cast<uint8_t*>(&body[0]), static_cast<int>(body.size()));
    if (n < 0) return refuseChunks(s);
    body.resize(static_cast<size_t>(n));
  } else if (answer.contentLength >= 0) {
    // With 5,000 bytes announced and 1,200 already here, 3,800 are left. A surplus is set to 0,
    // because a negative value would mean that the length is unknown.
    g_bodyLeft = answer.contentLength - static_cast<int64_t>(body.size());
    if (g_bodyLeft < 0) g_bodyLeft = 0;
  }
  // 'G' is 0x47, the sync byte http_unpack expects at each pack's start; bytes before the first
  // one are dropped. Without one the open still succeeds, with nothing left over.
  const size_t sync = body.find('G');
  if (sync == std::string::npos) {
    printf("HTTP Command Data NO sync\n");
  } else {
    printf("HTTP Command Data has sync\n");
    g_leftover.assign(body.begin() + static_cast<long>(sync), body.end());
  }
  return 0;
}

int net_read_packet_hd_http(Stream* s, IpChunk* chunk, int size) {
  // Set first, so a failed or empty read leaves no old length in the chunk.
  chunk->length = 0;
  const int want = receiveSize(size);
  int total = 0;
  if (!g_leftover.empty()) {
    // Leftover bytes beyond `want` stay for the next read.
    total = static_cast<int>(std::min<size_t>(g_leftover.size(), static_cast<size_t>(want)));
    memcpy(chunk->data, g_leftover.data(), static_cast<size_t>(total));
    g_leftover.erase(g_leftover.begin(), g_leftover.begin() + total);
  }
  // `total` goes in as the count of bytes already in the chunk, so new ones must land behind the
  // leftover.
  total = stream_receiveTcp(s, chunk->data, total, want, kWaitMs, &g_bodyLeft, g_chunked ? &g_chunks : nullptr);
  if (total < 0) return -1;
  if (total == 0) return 0;
  const int length = http_unpack(chunk->data, total, appControlInfo.ipInfo.packSize);
  chunk->length = length;
  // Both counters take the length after unpacking, not the bytes received from the socket.
  s->bytes_received += length;
  s->bytes_delivered += length;
  return length;
}
