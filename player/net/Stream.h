// The stream layer: one uniform way for the IP engine's reader thread to
// receive a network stream, opened by the player's stream type (UDP
// multicast, RTP over UDP, RTSP, HTTP, QJTCP video on demand), read chunk by
// chunk, steered by the engine's commands and closed.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/DebugPrint.h"

// The stream layer's debug unit: its lines go through the platform's debug
// print, at the ordinary level unless the caller names another.
extern uint32_t tvHostApp_DbgUnit_stream;
#define STREAMLOG(...) tmDbg_Print(tvHostApp_DbgUnit_stream, 0x100, __VA_ARGS__)

inline constexpr int kChunkDataSize = 65536;

// One slot of the engine's ring: the reader fills data and length, the
// engine sets `filled`, the feeder clears it.
struct IpChunk {
  uint8_t data[kChunkDataSize];
  int32_t filled;
  int32_t length;
};

enum StreamKind : int32_t { kStreamRtsp = 0, kStreamMms = 3, kStreamHttp = 5, kStreamTcp = 19, kStreamUdp = 20 };

struct StreamRemote {
  int sd = -1;
  std::string host;
  int port = 0;
  std::string user, password;
  std::string path;
};

struct Stream;
class HttpChunkedBody;
using StreamReader = int (*)(Stream*, IpChunk*, int size);

struct Stream {
  int32_t ref_count = 1;
  // Flags the monitor thread and the reader share.
  std::atomic<int32_t> paused{0};
  std::atomic<int32_t> backward{0};
  std::atomic<int32_t> connection_timeout{0};
  std::atomic<int32_t> connection_active{1};
  std::atomic<int64_t> bytes_received{0};
  std::thread monitor;
  int32_t cseq = 0;
  char session[32] = {};
  int32_t kind = 0;
  int32_t transport = 0;
  std::atomic<int> data_sd{-1};  // also read by the monitor
  int64_t bytes_delivered = 0;
  int64_t byte_limit = -1;
  int sock_type = 0;
  std::atomic<int32_t> monitor_running{0};
  StreamRemote remote;
  int32_t bandwidth = 0;
  int32_t real_server = 0;
  // RTSP: the server's "RealChallenge1" value (at most 63 characters),
  // answered on the first SETUP.
  std::string real_challenge;
  // The base that relative SDP control values resolve against (RTSP).
  std::string content_base;
  // RTSP over TCP: interleaved bytes received but not yet delivered (a
  // frame cut by the chunk's end, frames met while reading a reply). Chunks
  // end on frame boundaries, so a reply to PAUSE or PLAY is read between
  // frames and the data around it stay whole.
  std::string rtsp_carry;
  // RTSP: the monotonic time (ms) by which the session set-up must be done,
  // 0 outside it. Every wait for a reply byte ends there at the latest.
  uint64_t rtsp_deadline_ms = 0;
  // MMS: the ASF header the session start received, handed over as the
  // first chunk, and the data packet size.
  std::vector<uint8_t> mms_header;
  int32_t mms_packetSize = 0;
  // A pause ends the server's sending with an end of stream that the reader
  // meets after the resume and passes over.
  bool mms_pauseEndPending = false;
  // Set by stream_stop: a connect under way gives up.
  std::atomic<uint8_t> stop_requested{0};
  int (*wait_readable)(Stream*, int timeoutMs) = nullptr;
  StreamReader read = nullptr;
};

// Parts of a URL text after its scheme: "[user[:password]@]host[:port][/path]".
struct StreamUrlParts {
  std::string user, password, host, path;
  int port = 0;  // 0 when the text has none (or an unusable one)
};
StreamUrlParts stream_splitUrl(const std::string& text);
// The text as it may be printed: a password in it shows as "***".
std::string stream_printableUrl(const std::string& text);

int stream_create(const char* url, Stream** out);
int stream_read(Stream* stream, IpChunk* chunk, int size);
void stream_destroy(Stream* stream);
void stream_stop(Stream* stream);
int stream_timeout(Stream* stream);
int stream_connect(Stream* stream);
bool stream_pause(Stream* stream);
void stream_set_pause(Stream* stream, int value);
bool stream_usesUDP(Stream* stream);
void stream_process_command(Stream* stream, int command);

// Opens `text` (the URL after its scheme) for the player's stream type;
// `tcp` chooses a stream socket. 0 or -1.
int net_open(Stream* stream, const char* text, bool tcp);

// The RTP sequence number the RTP-over-UDP reader expects next.
extern uint16_t g_rtpExpectedSeq;

// Receives on the stream's TCP data socket into `buf` from `total` bytes
// up to `want`, waiting `waitMs` at a time while the stream stays active.
// `bodyLeft`, when not null and not negative, caps the bytes still due and
// is counted down; at 0 ("HTTP body complete") and at the peer's close the
// end of file is marked. Returns the bytes held, or -1 when the stream stops
// or the wait fails. With `chunks` the received bytes are a chunked body,
// decoded in place as they come; its last chunk ends the body, and a framing
// it does not understand stops the stream (-1).
int stream_receiveTcp(Stream* stream, uint8_t* buf, int total, int want, int waitMs, int64_t* bodyLeft,
                      HttpChunkedBody* chunks = nullptr);

// MMS (stream type 5): starts the session for the "mms://host/path" URL
// and chooses the MMS reader. 0 or -1.
int mms_open(Stream* stream, const char* url);
// The data packet size of the running MMS session, 0 without one.
int getMMSPacketSize();

// The readers chosen at open time.
int stream_readUdpDatagrams(Stream* stream, IpChunk* chunk, int size);
int stream_readRtpOverUdp(Stream* stream, IpChunk* chunk, int size);

// Monitor: kbit/s (1,024 bits) for `bytes` received in a window of `seconds`.
int stream_bitrateKbit(int64_t bytes, int seconds);
void stream_startMonitor(Stream* stream);
void stream_stopMonitor(Stream* stream);
