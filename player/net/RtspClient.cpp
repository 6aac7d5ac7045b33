/*
 * Sets up and controls an RTSP session: rtsp_negotiate sends OPTIONS, DESCRIBE, one SETUP per
 * media and PLAY, then chooses the stream's data reader. A request that waits for its reply
 * returns at the status line, and after a success its sender reads the header lines, since
 * leftovers would be taken for the next reply or for media data. Over TCP, replies and media
 * frames share one connection, and the stream's rtsp_carry hands bytes between the line reader and
 * rtsp_readTcp so that neither loses the other's. The request counter, the session text and the
 * set-up deadline are also kept in the stream.
 */
#include "player/net/RtspClient.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/Clock.h"
#include "platform/DebugPrint.h"
#include "player/net/NxpSocket.h"
#include "player/net/RealChallenge.h"
#include "player/net/SdpParser.h"
#include "player/net/Stream.h"
#include "player/state/AppControlInfo.h"

namespace {
// Bounds a single wait for the socket, not a whole reply, which is read byte by byte with a wait
// for each.
constexpr int kReplyWaitMs = 15000;
// The whole set-up (OPTIONS to PLAY) must be done within this, however the
// server spreads its answers: a channel change waits no longer for it.
constexpr int kSetupDeadlineMs = 10000;
// Silence longer than this makes rtsp_readTcp give up the stream.
constexpr int kDataWaitMs = 2000;
constexpr int kLineSize = 1024;
// A description larger than this is refused rather than allocated.
constexpr long kMaxSdpLength = 1 << 20;
// The client port of RTSP over UDP.
constexpr int kUdpClientPort = 1233;
// The longest server challenge kept.
constexpr size_t kMaxChallenge = 63;

std::string sessionUrl(const Stream* s) {
  return "rtsp://" + s->remote.host + ":" + std::to_string(s->remote.port) + "/" + s->remote.path;
}

// How long the next wait for the server may be: the reply wait, cut to what
// is left of the set-up's time while it runs (0 once that has passed).
int replyWaitMs(const Stream* s) {
  // A deadline of 0 means that no set-up is running.
  if (s->rtsp_deadline_ms == 0) return kReplyWaitMs;
  const uint64_t now = platform::monotonicMs();
  if (now >= s->rtsp_deadline_ms) return 0;
  const uint64_t left = s->rtsp_deadline_ms - now;
  // With 4000 ms left the wait is 4000 rather than 15000.
  return left < static_cast<uint64_t>(kReplyWaitMs) ? static_cast<int>(left) : kReplyWaitMs;
}

bool setupTooLate(const Stream* s) {
  return s->rtsp_deadline_ms != 0 && platform::monotonicMs() >= s->rtsp_deadline_ms;
}

// Counts up before use: options() resets the counter to 0, so a session's first request carries 1.
std::string cseqLine(Stream* s) { return "CSeq: " + std::to_string(++s->cseq) + "\r\n"; }

// snprintf cuts a value that is too long for the array and still terminates it.
void storeSession(Stream* s, const std::string& value) {
  snprintf(s->session, sizeof s->session, "%s", value.c_str());
}

bool startsWithNoCase(const char* line, const char* name) { return strncasecmp(line, name, strlen(name)) == 0; }

// Reads header lines up to the empty line, handing each to `each`.
void readHeaders(Stream* s, const std::function<void(const char*)>& each) {
  // net_read_line returns 0 for the blank line and for a failed or timed-out read alike, so the
  // loop ends on both.
  char line[kLineSize];
  while (net_read_line(s, line, sizeof line) > 0) each(line);
}

// Takes "512" as well as "bytes=512". Anything else gives 0, which describe() refuses.
long contentLength(const char* value) {
  long n = 0;
  if (sscanf(value, "%ld", &n) == 1) return n;
  int m = 0;
  if (sscanf(value, " bytes=%d", &m) == 1) return m;
  return 0;
}

// Reads the socket directly, which works because the line reader takes one byte at a time and
// never reads ahead into the body. If the connection ends or stalls early, the bytes that came are
// kept; only an empty body counts as a failure.
bool readBody(Stream* s, long length, std::string& body) {
  body.assign(static_cast<size_t>(length), '\0');
  long got = 0;
  while (got < length) {
    if (nxp_waitReadable(s->remote.sd, replyWaitMs(s)) != 1) break;
    const ssize_t r = recv(s->remote.sd, &body[static_cast<size_t>(got)], static_cast<size_t>(length - got), 0);
    if (r <= 0) break;
    got += r;
  }
  body.resize(static_cast<size_t>(got));
  return got > 0;
}

// Returns -1 in every case, so a step can end with it. A second call finds the descriptor at -1
// and closes nothing.
int fail(Stream* s, const char* message) {
  printf("%s\n", message);
  if (s->remote.sd >= 0) close(s->remote.sd);
  s->remote.sd = -1;
  s->data_sd = -1;
  return -1;
}

// Clears what an earlier session left in the stream. A refused OPTIONS is only printed and the
// set-up goes on, as the reply matters just for the challenge it may carry.
int options(Stream* s) {
  s->cseq = 0;
  s->session[0] = 0;
  s->real_challenge.clear();
  const std::string req = "OPTIONS " + sessionUrl(s) + " RTSP/1.0\r\n" + cseqLine(s) + "User-Agent: tvHostApp\r\n";
  if (rtsp_send_request(s, req, 1) != 200) printf("rtsp error OPTIONS\n");
  readHeaders(s, [s](const char* line) {
    if (strncmp(line, "RealChallenge1:", 15) != 0) return;
    s->real_challenge = sdp_strip(line + 15).substr(0, kMaxChallenge);
    // From here on, DESCRIBE and SETUP send the header lines for this kind of server.
    s->real_server = 1;
  });
  return 0;
}

int describe(Stream* s, SdpDescription& sdp) {
  std::string req = "DESCRIBE " + sessionUrl(s) + " RTSP/1.0\r\n" + cseqLine(s) +
                    "Accept: application/sdp\r\nBandwidth: 20971600\r\nUser-Agent: tvHostApp\r\n";
  if (s->real_server) {
    req += "GUID: 00000000-0000-0000-0000-000000000000\r\nRegionData: 0\r\n"
           "SupportsMaximumASMBandwidth: 1\r\nRequire: com.real.retain-entity-for-setup\r\n";
  }
  if (rtsp_send_request(s, req, 1) != 200) return fail(s, "rtsp error DESCRIBE");
  long length = 0;
  readHeaders(s, [&](const char* line) {
    // The entity tag is parked in the session field: the first SETUP sends it as If-Match, and the
    // session id from that SETUP's reply then overwrites it.
    if (startsWithNoCase(line, "ETag:")) storeSession(s, sdp_strip(line + 5));
    if (startsWithNoCase(line, "Content-Length:")) length = contentLength(line + 15);
    if (startsWithNoCase(line, "Content-Base:")) s->content_base = sdp_strip(line + 13);
  });
  // The length comes from the server, so both bounds are checked before readBody allocates that
  // much.
  if (length <= 0) return fail(s, "Couldn't get sdp length!");
  if (length > kMaxSdpLength) return fail(s, "rtsp error DESCRIBE: description too long");
  std::string body;
  if (!readBody(s, length, body)) return fail(s, "rtsp error DESCRIBE: empty description");
  STREAMLOG("%s\n", body.c_str());
  if (!sdp_parse(body, sdp)) return fail(s, "rtsp error DESCRIBE: no media in the description");
  // A negative transport means that the description names none, and the stream's earlier choice
  // stays.
  if (sdp.transport >= 0) s->transport = sdp.transport;
  return 0;
}

std::string realChallengeLine(const std::string& challenge) {
  const RealChallengeAnswer a = rtsp_realChallengeAnswer(challenge);
  return "RealChallenge2: " + a.response + ", sd=" + a.sd + "\r\n";
}

// The sum is only kept; announced rates of any size hold it at the end of
// its range instead of overflowing it.
int32_t addBitRate(int32_t sum, int rate) {
  // The sum is formed in 64 bits before it is limited: 2000000000 + 500000000 gives 2147483647.
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{sum} + rate, INT32_MIN, INT32_MAX));
}

// Sends one SETUP for each media in the description, in its order. The server's session id is
// known only after the first reply, so the first request differs from those that follow.
int setup(Stream* s, const SdpDescription& sdp) {
  bool first = true;
  for (const SdpMedia& m : sdp.media) {
    s->bandwidth = addBitRate(s->bandwidth, m.avgBitRate);
    std::string req = "SETUP " + rtsp_setupUrl(s, m.control) + " RTSP/1.0\r\n" + cseqLine(s);
    if (s->session[0]) {
      // The challenge is answered once, on the first SETUP, and only when DESCRIBE brought an
      // entity tag.
      if (first && !s->real_challenge.empty()) req += realChallengeLine(s->real_challenge);
      req += std::string(first ? "If-Match" : "Session") + ": " + s->session + "\r\n";
    }
    if (s->real_server) {
      req += "Transport: x-pn-tng/tcp;mode=play,RTP/AVP/TCP;unicast;mode=play\r\nUser-Agent: tvHostApp\r\n";
    } else if (stream_usesUDP(s)) {
      req += "Transport: RAW/RAW/UDP;unicast;client_port=" + std::to_string(kUdpClientPort) + "\r\n";
    } else {
      req += "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\nUser-Agent: tvHostApp\r\n";
    }
    if (rtsp_send_request(s, req, 1) != 200) return fail(s, "rtsp error SETUP");
    readHeaders(s, [s](const char* line) {
      if (strncmp(line, "Session:", 8) == 0) storeSession(s, sdp_strip(line + 8));
    });
    first = false;
  }
  return 0;
}

int play(Stream* s) {
  std::string req = "PLAY " + sessionUrl(s) + " RTSP/1.0\r\n" + cseqLine(s);
  if (s->session[0]) req += std::string("Session: ") + s->session + "\r\n";
  char range[64];
  // Gives "Range: npt=0.000-", which is play from the start with no end.
  snprintf(range, sizeof range, "Range: npt=%.3f-\r\n", 0.0);
  req += std::string(range) + "User-Agent: tvHostApp\r\n";
  if (rtsp_send_request(s, req, 1) != 200) return fail(s, "rtsp error PLAY");
  readHeaders(s, [](const char*) {});
  return 0;
}

// Binds the port that SETUP announced as client_port, so the server's datagrams arrive here.
int openUdpData(Stream* s) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) {
    printf("ERROR: Opening socket\n");
    return -1;
  }
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(kUdpClientPort);
  sa.sin_addr.s_addr = htonl(INADDR_ANY);
  if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    printf("ERROR: binding socket\n");
    close(fd);
    return -1;
  }
  return fd;
}
}  // namespace

// "RTSP/1.0 200 OK" gives 200 and a header line such as "CSeq: 3" gives -1, which lets the caller
// skip lines that are no status.
int rtsp_parseStatusLine(const char* line) {
  int minor = 0, code = 0;
  char blank[4];
  if (sscanf(line, "HTTP/1.%d %3d", &minor, &code) == 2) return code;
  if (sscanf(line, "RTSP/1.%d %3d", &minor, &code) == 2) return code;
  if (sscanf(line, "ICY %3d", &code) == 1) return code;
  // The bare form "200 OK" counts only with a blank after the number. `blank` holds the three
  // characters the format allows, plus the terminator.
  if (sscanf(line, "%3d%3[ ]", &code, blank) == 2) return code;
  return -1;
}

std::string rtsp_setupUrl(const Stream* s, const std::string& control) {
  if (control.empty() || control == "*") return sessionUrl(s) + "/";
  if (strncasecmp(control.c_str(), "rtsp://", 7) == 0) return control;
  std::string base = s->content_base.empty() ? sessionUrl(s) : s->content_base;
  if (base.back() != '/') base += '/';
  return base + control;
}

namespace {
// Bytes for the line reader: carried bytes first, then the connection.
struct ByteSource {
  // `pos` counts the carried bytes used so far. The carry itself stays unchanged until the
  // destructor rewrites it.
  Stream* s;
  size_t pos = 0;
  std::string frames;  // interleaved frames met between reply lines

  bool next(char& c) {
    if (pos < s->rtsp_carry.size()) {
      c = s->rtsp_carry[pos++];
      return true;
    }
    if (nxp_waitReadable(s->remote.sd, replyWaitMs(s)) != 1) return false;
    const ssize_t r = s->sock_type == SOCK_DGRAM ? recvfrom(s->remote.sd, &c, 1, 0, nullptr, nullptr)
                                                 : recv(s->remote.sd, &c, 1, 0);
    return r == 1;
  }
  // MSG_PEEK leaves the byte on the connection, so next() still delivers it, whether it starts a
  // frame or a reply.
  bool peekIsFrame() {
    if (pos < s->rtsp_carry.size()) return s->rtsp_carry[pos] == '$';
    char c = 0;
    if (nxp_waitReadable(s->remote.sd, replyWaitMs(s)) != 1) return false;
    if (recv(s->remote.sd, &c, 1, MSG_PEEK) != 1) return false;
    return c == '$';
  }
  // Moves one interleaved frame aside for the data reader.
  bool takeFrame() {
    char head[4];
    for (char& c : head)
      if (!next(c)) return false;
    // The head is "$", a channel byte and the payload length, high byte first: 0x05 0x78 is 1400.
    const size_t len = static_cast<uint8_t>(head[2]) << 8 | static_cast<uint8_t>(head[3]);
    std::string frame(head, 4);
    for (size_t i = 0; i < len; ++i) {
      char c = 0;
      if (!next(c)) return false;
      frame += c;
    }
    // Beyond the limit a frame is still read to its end but dropped, because the reply behind it
    // can be reached no other way.
    if (frames.size() < kMaxCarry) frames += frame;
    return true;
  }
  // The frames go in front of the unused carry, in the order they arrived, so rtsp_readTcp later
  // sees a continuous run of frames without the reply lines.
  ~ByteSource() { s->rtsp_carry = frames + s->rtsp_carry.substr(std::min(pos, s->rtsp_carry.size())); }
  static constexpr size_t kMaxCarry = 1 << 20;
};
}  // namespace

// Returns the length without the line end, and 0 for a blank line as well as for a failed read. A
// line longer than `size` - 1 comes back in pieces over several calls.
int net_read_line(Stream* s, char* buffer, int size) {
  int n = 0;
  ByteSource src{s, 0, {}};
  // Only the RTSP TCP reader's connection carries frames; at a line's start
  // a "$" is one of them, not a reply.
  while (s->read == rtsp_readTcp && src.peekIsFrame()) {
    if (!src.takeFrame()) break;
  }
  while (n < size - 1) {
    char c = 0;
    if (!src.next(c)) break;
    if (c == '\n') break;
    buffer[n++] = c;
  }
  if (n > 0 && buffer[n - 1] == '\r') --n;
  buffer[n] = 0;
  return n;
}

// `text` ends after its last header line, as the closing blank line is added here. The result is
// the status code, -1 when the request could not be sent, or 0 when no status line came. `size`
// only tells whether to wait: 0 sends and returns at once.
int rtsp_send_request(Stream* s, const std::string& text, int size) {
  const std::string req = text + "\r\n";
  const int w = nxp_waitWritable(s->remote.sd, replyWaitMs(s));
  if (w != 1) {
    if (w == 0) printf("Timeout!\n");
    printf("command -1\n");
    return -1;
  }
  STREAMLOG("Send : %s", req.c_str());
  if (zelTCP_nxp_write(s->remote.sd, req.data(), static_cast<int>(req.size())) <= 0) return -1;
  if (size == 0) return 0;
  char line[kLineSize];
  for (;;) {
    // Lines that are no status are skipped, but a blank line ends the search.
    if (net_read_line(s, line, sizeof line) <= 0) return 0;
    const int code = rtsp_parseStatusLine(line);
    if (code >= 0) {
      STREAMLOG("Recv : %s\n", line);
      return code;
    }
  }
}

int rtsp_open(Stream* s, const char* text) {
  printf("call rtsp_open %s\n", stream_printableUrl(text).c_str());
  s->remote.port = 554;
  // With a reader other than rtsp_readTcp, net_read_line does not look for interleaved frames.
  s->read = stream_readUdpDatagrams;
  if (net_open(s, text, true) != 0) return -1;
  return rtsp_negotiate(s);
}

int rtsp_negotiate(Stream* s) {
  SdpDescription sdp;
  s->rtsp_deadline_ms = platform::monotonicMs() + kSetupDeadlineMs;
  // The first step that fails stops the chain, having already closed the connection through
  // fail().
  const bool done = options(s) == 0 && !setupTooLate(s) && describe(s, sdp) == 0 && setup(s, sdp) == 0 &&
                    play(s) == 0;
  // Must be read before the deadline is cleared, since setupTooLate is false once it is 0. A
  // set-up that succeeded but ended late is abandoned too.
  const bool late = setupTooLate(s);
  s->rtsp_deadline_ms = 0;
  if (late) {
    printf("rtsp error: the server did not finish the session set-up within %d s\n", kSetupDeadlineMs / 1000);
    return fail(s, "rtsp set-up abandoned");
  }
  if (!done) return -1;
  // Clears only the non-blocking flag and keeps the others; rtsp_readTcp asks for non-blocking
  // receives call by call.
  fcntl(s->data_sd, F_SETFL, fcntl(s->data_sd, F_GETFL) & ~O_NONBLOCK);
  if (stream_usesUDP(s)) {
    const int fd = openUdpData(s);
    // Only the data moves to the UDP socket. remote.sd stays the RTSP connection for later
    // requests.
    if (fd >= 0) s->data_sd = fd;
    s->read = stream_readUdpDatagrams;
  } else {
    s->read = rtsp_readTcp;
  }
  return 0;
}

int rtsp_session_pause(Stream* s) {
  std::string req = "PAUSE " + sessionUrl(s) + " RTSP/1.0\r\n" + cseqLine(s);
  if (s->session[0]) req += std::string("Session: ") + s->session + "\r\n";
  // This request does not pass through rtsp_send_request, so it adds the closing blank line
  // itself.
  req += "\r\n";
  printf("%s", req.c_str());
  const int w = nxp_waitWritable(s->remote.sd, kReplyWaitMs);
  if (w != 1) {
    if (w == 0) printf("Timeout!\n");
    printf("command -1\n");
    return -1;
  }
  STREAMLOG("Send : %s", req.c_str());
  if (zelTCP_nxp_write(s->remote.sd, req.data(), static_cast<int>(req.size())) <= 0) return -1;
  char line[kLineSize];
  for (;;) {
    const int n = net_read_line(s, line, sizeof line);
    if (n <= 0) {
      printf("net_command return %d\n", -1);
      return -1;
    }
    // Looks for a line that ends in "OK", such as "RTSP/1.0 200 OK". An error reply has none, so
    // the search reaches its blank line and returns -1.
    if (n >= 3 && strcmp(line + n - 2, "OK") == 0) {
      // The reply's header lines too, so that the next request reads its
      // own status line.
      readHeaders(s, [](const char*) {});
      return 0;
    }
  }
}

// Sends no Range, which in RTSP resumes a paused session at the point where it stopped.
int rtsp_session_play(Stream* s) {
  std::string req = "PLAY " + sessionUrl(s) + " RTSP/1.0\r\n" + cseqLine(s);
  if (s->session[0]) req += std::string("Session: ") + s->session + "\r\n";
  if (rtsp_send_request(s, req, 1) != 200) return -1;
  // All of the reply's header lines: what is left would reach the feeder as data.
  readHeaders(s, [](const char* line) { printf("%s\n", line); });
  return 0;
}

int rtsp_session_keepalive(Stream* s) {
  // Over TCP nothing is sent and the call counts as a success.
  if (!stream_usesUDP(s)) return 0;
  const std::string req = "GET_PARAMETER " + sessionUrl(s) + " RTSP/1.0\r\n" + cseqLine(s) + "Session: " +
                          s->session + "\r\nUser-Agent: tvHostApp\r\n";
  if (rtsp_send_request(s, req, 1) != 200) return -1;
  readHeaders(s, [](const char*) {});
  return 0;
}

void rtsp_teardown(Stream* s) {
  if (s->remote.sd < 0) return;
  std::string req = "TEARDOWN " + sessionUrl(s) + " RTSP/1.0\r\n" + cseqLine(s);
  if (s->session[0]) req += std::string("Session: ") + s->session + "\r\nConnection: Close\r\n";
  // The 0 means that no reply is awaited. The descriptor stays open, so closing it is left to the
  // caller.
  rtsp_send_request(s, req, 0);
}

namespace {
// The end of the last whole interleaved frame in `data`, which starts at a
// frame; all of it when it does not look like frames (nothing to keep back)
// or when one frame is larger than the chunk.
int lastFrameEnd(const uint8_t* data, int length) {
  // With 3000 bytes of frames that carry 1400 each, frames end at 1404 and 2808 and the third is
  // cut, so the result is 2808.
  int at = 0;
  while (at < length) {
    if (data[at] != '$') return length;
    if (at + 4 > length) break;
    const int len = data[at + 2] << 8 | data[at + 3];
    if (at + 4 + len > length) break;
    at += 4 + len;
  }
  return at > 0 ? at : length;
}
}  // namespace

// Fills the whole chunk, from the carry first and then from the connection, and afterwards cuts it
// back to the last whole frame. It returns -1 when the stream goes inactive, falls silent or fails
// before `size` bytes are there.
int rtsp_readTcp(Stream* s, IpChunk* chunk, int size) {
  chunk->length = 0;
  if (!s->connection_active.load()) return -1;
  int total = static_cast<int>(std::min(s->rtsp_carry.size(), static_cast<size_t>(size)));
  memcpy(chunk->data, s->rtsp_carry.data(), static_cast<size_t>(total));
  s->rtsp_carry.erase(0, static_cast<size_t>(total));
  while (total < size) {
    if (!s->connection_active.load() || nxp_waitReadable(s->data_sd, kDataWaitMs) != 1) {
      printf("Connection closed - stopping receive\n");
      return -1;
    }
    // The wait above has reported data, and MSG_DONTWAIT makes sure that this call cannot block
    // even if there is none.
    const ssize_t r = recv(s->data_sd, chunk->data + total, static_cast<size_t>(size - total), MSG_DONTWAIT);
    if (r <= 0) {
      printf("Connection error - stopping receive\n");
      return -1;
    }
    total += static_cast<int>(r);
  }
  const int whole = lastFrameEnd(chunk->data, total);
  // The cut frame goes in front of whatever is still carried, because it arrived earlier. Of 3000
  // bytes with 2808 whole, 192 are kept, and the next chunk begins at a frame's "$".
  s->rtsp_carry.insert(0, reinterpret_cast<const char*>(chunk->data) + whole, static_cast<size_t>(total - whole));
  chunk->length = whole;
  s->bytes_received += whole;
  s->bytes_delivered += whole;
  return whole;
}
