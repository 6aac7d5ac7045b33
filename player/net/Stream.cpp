/*
 * Opens, reads, steers and closes the player's network streams. stream_create picks the kind from
 * the global stream type and opens through net_open or rtsp_open; net_open fills in the remote
 * part, connects and sets the stream's reader pointer, through which stream_read later fetches
 * each chunk. The global type is read again for commands and at the close, so it has to keep its
 * value while a stream lives. stream_stop only raises flags that the waiting loops look at, and
 * stream_destroy stops the monitor before it touches a socket.
 */
#include "player/net/Stream.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "player/core/OsdCalls.h"
#include "player/core/PlayerMain.h"
#include "player/net/HttpChunked.h"
#include "player/net/HttpStream.h"
#include "player/net/MmsClient.h"
#include "player/net/NxpSocket.h"
#include "player/net/QjtcpVod.h"
#include "player/net/RtspClient.h"
#include "player/state/AppControlInfo.h"

uint32_t tvHostApp_DbgUnit_stream = 0;
uint16_t g_rtpExpectedSeq = 0;

// Cuts from the outside in: path, user info, port. "joe:a@b@host:8080/live/1" gives user "joe",
// password "a@b", host "host", port 8080 and path "live/1".
StreamUrlParts stream_splitUrl(const std::string& text) {
  StreamUrlParts parts;
  const size_t slash = text.find('/');
  const std::string authority = text.substr(0, slash);
  // The path is kept without its leading slash, but an empty one becomes "/": both "host" and
  // "host/" give "/".
  parts.path = slash == std::string::npos || slash + 1 >= text.size() ? "/" : text.substr(slash + 1);
  std::string host = authority;
  // The last "@" separates the host, so a password may hold one itself.
  const size_t at = authority.rfind('@');
  if (at != std::string::npos) {
    host = authority.substr(at + 1);
    const std::string info = authority.substr(0, at);
    const size_t colon = info.find(':');
    parts.user = info.substr(0, colon);
    if (colon != std::string::npos) parts.password = info.substr(colon + 1);
  }
  const size_t colon = host.find(':');
  if (colon != std::string::npos) {
    const long port = strtol(host.c_str() + colon + 1, nullptr, 10);
    // A port out of range leaves 0, which net_open takes as none given.
    if (port > 0 && port <= 65535) parts.port = static_cast<int>(port);
    host.resize(colon);
  }
  if (!host.empty() && host[0] == '[') {
    host.erase(0, 1);
    const size_t close = host.find(']');
    if (close != std::string::npos) host.resize(close);
  }
  parts.host = host;
  return parts;
}

// Expects the text without its scheme, since the first slash ends the part searched for an "@".
// "joe:secret@host:80/x" becomes "joe:***@host:80/x".
std::string stream_printableUrl(const std::string& text) {
  const size_t slash = text.find('/');
  const size_t at = text.substr(0, slash).rfind('@');
  if (at == std::string::npos) return text;
  const size_t colon = text.find(':');
  // A first colon behind the "@" belongs to the port: there is a user but no password to hide.
  if (colon == std::string::npos || colon > at) return text;
  return text.substr(0, colon + 1) + "***" + text.substr(at);
}

namespace {

// Returns 0 when data is there, -1 on a timeout or without a socket, and the error number when the
// wait itself fails.
int waitReadable(Stream* s, int timeoutMs) {
  if (s->data_sd < 0) return -1;
  const int r = nxp_waitReadable(s->data_sd, timeoutMs);
  if (r < 0) return errno ? errno : -1;
  return r == 1 ? 0 : -1;
}

bool isMulticast(const sockaddr* addr) {
  return addr->sa_family == AF_INET &&
         IN_MULTICAST(ntohl(reinterpret_cast<const sockaddr_in*>(addr)->sin_addr.s_addr));
}

int setupUdp(Stream* s, const addrinfo* ai) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) {
    printf("...connection failed [can't create socket].\n");
    return -1;
  }
  // Stored before the steps that can fail: the error returns below leave the socket open, and
  // stream_create closes it through this field.
  s->remote.sd = fd;
  const int one = 1;
  if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) {
    printf("...connection failed [can't reuse address].\n");
    return -1;
  }
  // Room for bursts while the reader hands a chunk over: a small default
  // buffer loses datagrams of fast streams.
  const int room = 4 << 20;
  // The result is not checked, as reception also works with the default buffer.
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_port = htons(static_cast<uint16_t>(s->remote.port));
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  if (bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) {
    printf("...connection failed [bind problem].\n");
    return -1;
  }
  // A unicast address is received on the bound port as it is; only a
  // group needs a membership.
  if (isMulticast(ai->ai_addr)) {
    ip_mreq mreq{};
    mreq.imr_multiaddr = reinterpret_cast<const sockaddr_in*>(ai->ai_addr)->sin_addr;
    mreq.imr_interface.s_addr = htonl(INADDR_ANY);
    if (setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof mreq) != 0) {
      printf("...connection failed [can't add membership].\n");
      return -1;
    }
  }
  printf("...connection succeeded.\n");
  return 0;
}

// One TCP attempt: 0 connected, 1 try the next address, an error number to give up.
int setupTcp(Stream* s, const addrinfo* ai) {
  const int fd = socket(ai->ai_family, SOCK_STREAM, 0);
  if (fd < 0) {
    printf("failed to create socket!\n\t->%d", errno);
    return 1;
  }
  s->remote.sd = fd;
  // Non-blocking, so that connect returns at once with EINPROGRESS and the loop below can watch
  // for a stop. The socket stays in this mode for the later reads.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  if (connect(fd, ai->ai_addr, ai->ai_addrlen) != 0 && errno != EINPROGRESS) {
    printf("...connection failed.\n");
    return 1;
  }
  // Wait in short steps so that a stop ends the wait.
  for (int waited = 0; waited < kNxpConnectTimeoutMs; waited += 100) {
    if (s->stop_requested.load()) break;
    const int r = nxp_waitWritable(fd, 100);
    if (r < 0) {
      // Saved first, because close may overwrite errno.
      const int err = errno;
      close(fd);
      s->remote.sd = -1;
      return err ? err : -1;
    }
    if (r == 1) {
      // Writable only means that the attempt has ended; SO_ERROR tells whether it succeeded.
      int err = 0;
      socklen_t len = sizeof err;
      getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
      if (err == 0) {
        printf("...connection succeeded.\n");
        return 0;
      }
      break;
    }
  }
  close(fd);
  s->remote.sd = -1;
  printf("...connection failed.\n");
  return 1;
}

int socketSetup(Stream* s, const addrinfo* list, bool tcp) {
  int result = -1;
  for (const addrinfo* ai = list; ai; ai = ai->ai_next) {
    printf("Connecting to %s ...\n", ai->ai_canonname ? ai->ai_canonname : s->remote.host.c_str());
    if (!tcp) {
      // UDP has no handshake that could show an address to be dead, so the first one decides.
      result = setupUdp(s, ai);
      return result;
    }
    const int r = setupTcp(s, ai);
    if (r == 0) return 0;
    // A 1 from setupTcp moves on to the next address and is reported as -1 if the list ends there;
    // other errors end the search at once.
    result = r == 1 ? -1 : r;
    if (r != 1) return result;
  }
  return result;
}

void chooseReader(Stream* s) {
  switch (appControlInfo.streamType) {
    case 3:
    case 4:
    case 9:
      s->read = stream_readRtpOverUdp;
      break;
    case 6:
    case 7:
      s->read = net_read_packet_hd_tcp;
      break;
    case 8:
      s->read = net_read_packet_hd_http;
      break;
    default:
      s->read = stream_readUdpDatagrams;
      break;
  }
}
}  // namespace

int net_open(Stream* s, const char* text, bool tcp) {
  const int type = appControlInfo.streamType;
  if (type == 5) return mms_open(s, text);
  const StreamUrlParts parts = stream_splitUrl(text);
  s->remote.host = parts.host;
  s->remote.user = parts.user;
  s->remote.password = parts.password;
  s->remote.path = parts.path;
  // Without a port in the URL the value already in the stream stays.
  if (parts.port) s->remote.port = parts.port;
  printf("net_open : finename=%s\n hots=%s,port=%d\n", stream_printableUrl(text).c_str(), parts.host.c_str(),
         s->remote.port);
  s->sock_type = tcp ? SOCK_STREAM : SOCK_DGRAM;
  const std::string portText = std::to_string(s->remote.port);
  addrinfo* list = nullptr;
  // Names are resolved here only for the types that connect through socketSetup. qjtcp_open and
  // http_open get just the stream with its remote fields.
  if (!tcp || type == 11) {
    addrinfo hints{};
    hints.ai_flags = AI_CANONNAME;
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = tcp ? SOCK_STREAM : SOCK_DGRAM;
    if (getaddrinfo(parts.host.c_str(), portText.c_str(), &hints, &list) != 0) {
      printf("failed to resolve host '%s'!\n", parts.host.c_str());
      return -1;
    }
  }
  int result = -1;
  if (type == 2 || type == 9 || type == 10 || type == 11) {
    result = list ? socketSetup(s, list, tcp) : -1;
  } else if (type == 7 && tcp) {
    result = qjtcp_open(s);
  } else if (type == 8 && tcp) {
    result = http_open(s);
  } else {
    s->remote.sd = -1;
  }
  if (list) freeaddrinfo(list);
  if (result != 0) return result == 0 ? 0 : -1;
  if (appControlInfo.bufferingOsdEnabled == 1 && appControlInfo.osdMessageShown == 0) {
    _zel_draw_buffering_osd();
    appControlInfo.osdMessageShown = 1;
  }
  // Both fields now hold the same descriptor. stream_destroy compares them so that it is closed
  // only once.
  s->data_sd = s->remote.sd;
  // A negative limit switches off the check in stream_read.
  s->byte_limit = -1;
  s->wait_readable = waitReadable;
  chooseReader(s);
  return 0;
}

// The new stream is handed out before the connect, which may take long, so that stream_stop can
// reach it meanwhile. When the open fails, the pointer is set back to null and the stream deleted.
int stream_create(const char* url, Stream** out) {
  if (!out) return -1;
  *out = nullptr;
  auto* s = new (std::nothrow) Stream;
  if (!s) return -1;
  tvHostApp_set_errorno(0);
  *out = s;
  const std::string text = url ? url : "";
  auto after = [&](size_t n) { return text.size() > n ? text.substr(n) : std::string(); };
  int r = -1;
  switch (appControlInfo.streamType) {
    case 5:
      s->kind = s->transport = kStreamMms;
      r = net_open(s, text.c_str(), true);
      break;
    case 6:
    case 7:
      s->kind = s->transport = kStreamTcp;
      r = net_open(s, after(6).c_str(), true);
      break;
    case 8:
      s->kind = s->transport = kStreamHttp;
      r = net_open(s, after(7).c_str(), true);
      break;
    case 11:
      s->kind = s->transport = kStreamRtsp;
      r = rtsp_open(s, after(7).c_str());
      break;
    default:
      s->kind = s->transport = kStreamUdp;
      r = net_open(s, after(6).c_str(), false);
      break;
  }
  if (r != 0) {
    if (s->remote.sd >= 0 && appControlInfo.streamType != 7) close(s->remote.sd);
    *out = nullptr;
    delete s;
    return -1;
  }
  // Started only once the open has succeeded, so the failure path above can delete the stream
  // without a thread to stop.
  stream_startMonitor(s);
  return 0;
}

// Returns the chunk's length, 0 on a connection timeout, and -1 when the stream is inactive, its
// byte limit is reached or the reader fails. The reader's own result counts only by its sign.
int stream_read(Stream* s, IpChunk* chunk, int size) {
  if (!s || !chunk || !s->connection_active.load()) return -1;
  if (s->byte_limit >= 0 && s->bytes_delivered >= s->byte_limit) return -1;
  if (!s->read) return -1;
  // The chunk's data array holds no more than this.
  if (size > kChunkDataSize) {
    size = kChunkDataSize;
    printf("Requested length greater than buffer size - resetting to %d\n", size);
  }
  if (s->connection_timeout.load()) {
    printf(" 1 stream_read stream->connection_timeout\n");
    return 0;
  }
  const int r = s->read(s, chunk, size);
  // Checked again because the flag may be raised while the reader waits; what it has read by then
  // is discarded.
  if (s->connection_timeout.load()) {
    chunk->filled = 0;
    chunk->length = 0;
    printf(" 2 stream_read stream->connection_timeout \n");
    return 0;
  }
  if (r < 0) return -1;
  return chunk->length;
}

// Closes nothing. stop_requested ends a connect under way, connection_active ends the reads, each
// at the next look at the flag.
void stream_stop(Stream* s) {
  if (!s) return;
  s->stop_requested = 1;
  s->connection_active = 0;
}
int stream_timeout(Stream* s) { return s ? s->connection_timeout.load() : 0; }
int stream_connect(Stream* s) { return s ? s->connection_active.load() : 0; }
bool stream_pause(Stream* s) { return s && s->connection_active.load() && s->paused.load(); }
void stream_set_pause(Stream* s, int value) {
  if (s) s->paused = value;
}
bool stream_usesUDP(Stream* s) { return s && s->transport == kStreamUdp; }

// Command 1 pauses, 2 resumes, 5 starts backward play and 6 ends it. Nothing happens on an
// inactive stream.
void stream_process_command(Stream* s, int command) {
  if (!s) return;
  printf("command =[%d]\n", command);
  if (!s->connection_active.load() || command == 0) return;
  const int type = appControlInfo.streamType;
  const bool qjtcp = type == 4 || type == 6 || type == 7;
  switch (command) {
    case 1:
      if (s->paused.load()) break;
      // Set ahead of the request and taken back below if a PAUSE cannot be sent. A resume works
      // the other way round: the flag falls only after RESUME has gone out.
      s->paused = 1;
      if (type == 5) {
        if (zelMMS_Streaming_Pause() == 0) s->mms_pauseEndPending = true;
      } else if (qjtcp) {
        // The 5 is the length of the text; it has to change with it.
        if (net_write_command_rdp(s, "PAUSE", 5, 0) == -1) s->paused = 0;
      } else if (type == 11) {
        printf("rtsp_session_pause return %d\n", rtsp_session_pause(s));
      }
      break;
    case 2:
      if (s->paused.load() != 1) break;
      if (qjtcp) {
        if (net_write_command_rdp(s, "RESUME", 6, 0) == 0) s->paused = 0;
      } else if (type == 11) {
        rtsp_session_play(s);
        s->paused = 0;
      } else {
        // The remaining types, MMS among them, resume by the flag alone.
        s->paused = 0;
      }
      break;
    case 5:
      if (s->backward.load() == 0) net_write_command_rdp(s, "BACKWARD", 8, 0);
      break;
    case 6:
      if (s->backward.load() == 1) s->backward = 0;
      break;
    default:
      break;
  }
}

void stream_destroy(Stream* s) {
  if (!s) return;
  // Only the last holder's call goes on to close and delete.
  if (--s->ref_count > 0) return;
  // Has to come first: the monitor reads data_sd and other fields of the stream that is deleted
  // below.
  stream_stopMonitor(s);
  const int type = appControlInfo.streamType;
  if (s->kind == kStreamMms) {
    // The MMS client owns its connection.
    zelMMS_Streaming_Stop();
    s->remote.sd = -1;
    s->data_sd = -1;
  }
  if (s->kind == kStreamRtsp) {
    rtsp_teardown(s);
    printf("Done Teardown\n");
    if (s->remote.sd >= 0) close(s->remote.sd);
    // A data socket of its own is kept here and closed at the end of the method.
    if (s->data_sd == s->remote.sd) s->data_sd = -1;
    s->remote.sd = -1;
  }
  // MMS and RTSP streams have -1 here by now, so the branches below see only the other kinds.
  if (s->remote.sd > 0) {
    if (s->kind == kStreamHttp) {
      printf("HTTP Call Closed\n");
      printf("close stream->remote.sd=%d\n", s->remote.sd);
      zelTCP_nxp_close(s->remote.sd);
    } else if (s->kind == kStreamTcp) {
      printf("UDP_TCP call close\n");
      // Sent while the socket is still open.
      net_write_command_rdp(s, "TEARDOWN", 8, 1);
      printf("close stream->remote.sd=%d\n", s->remote.sd);
      zelTCP_nxp_close(s->remote.sd);
      printf("zelTCP_nxp_close ok\n");
      if (type == 6 || type == 7) {
        qjtcp_closeControl();
        // The expected number is global and outlives the stream; the next one must not start from
        // it.
        g_rtpExpectedSeq = 0;
      }
    } else {
      printf("IGMP/UDP call close\n");
      printf("close stream->remote.sd=%d\n", s->remote.sd);
      zelUDP_nxp_close(s->remote.sd);
    }
    if (s->data_sd == s->remote.sd) s->data_sd = -1;
    s->remote.sd = -1;
  } else if (type == 7) {
    qjtcp_closeControl();
    g_rtpExpectedSeq = 0;
  }
  if (s->data_sd >= 0) close(s->data_sd);
  s->data_sd = -1;
  delete s;
}

int stream_receiveTcp(Stream* s, uint8_t* buf, int total, int want, int waitMs, int64_t* bodyLeft,
                      HttpChunkedBody* chunks) {
  while (total < want) {
    if (!s->connection_active.load()) {
      printf("net_read_packet_rdp -> stream->connection_active=0\n");
      return -1;
    }
    // Checked before the wait, so that a finished body does not wait for bytes that will not come
    // on a connection kept open.
    if ((bodyLeft && *bodyLeft == 0) || (chunks && chunks->done())) {
      printf("HTTP body complete\n");
      appControlInfo.ipInfo.read_endOfFile = 1;
      break;
    }
    const int w = nxp_waitReadable(s->data_sd, waitMs);
    if (w < 0) {
      printf("net_read_packet_rdp -> select error\n");
      return -1;
    }
    // A timeout only leads back to the check of connection_active, so a stop is noticed after
    // waitMs at the latest.
    if (w == 0) continue;
    int64_t room = want - total;
    // Bytes behind the body stay in the socket: with want 65536, total 60000 and 1000 bytes due,
    // room is 1000, not 5536.
    if (bodyLeft && *bodyLeft > 0 && *bodyLeft < room) room = *bodyLeft;
    const ssize_t r = recv(s->data_sd, buf + total, static_cast<size_t>(room), 0);
    if (r > 0 && bodyLeft && *bodyLeft > 0) *bodyLeft -= r;
    if (r == 0) {
      printf("Get TCP close\n");
      appControlInfo.ipInfo.read_endOfFile = 1;
      break;
    }
    // On the non-blocking socket a failed recv can just mean that nothing is there yet, so the
    // wait starts over.
    if (r < 0) continue;
    // Raw bytes never exceed the room, so their body bytes always fit.
    const int body = chunks ? chunks->decode(buf + total, static_cast<int>(r)) : static_cast<int>(r);
    if (body < 0) {
      printf("HTTP chunked body not understood: %s\n", chunks->error().c_str());
      return -1;
    }
    // Decoding drops the chunk framing, so this can be less than was received, even 0.
    total += body;
  }
  return total;
}
