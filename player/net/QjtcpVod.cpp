/*
 * Plays a title over two TCP connections to one host, a control connection for the handshake and
 * commands and a data connection for the video. qjtcp_open runs the handshake with the
 * application's settings and keeps the control socket and the data port in two globals, so there
 * is one session at a time. Commands later use that socket, while the data connection can be
 * closed and opened again on the kept port without a new handshake. The reader passes on received
 * data only when its transport stream packets are aligned.
 */
#include "player/net/QjtcpVod.h"

#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "player/core/PlayerMain.h"
#include "player/net/NxpSocket.h"
#include "player/net/Stream.h"
#include "player/state/AppControlInfo.h"

int g_TCP_nSocket = -1;
int g_nDataPort = -1;

namespace {
constexpr int kReplyMax = 126;
constexpr int kWaitMs = 2000;
constexpr int kWaits = 3;
// 84 transport stream packets of 188 bytes, so a full read ends on a packet boundary.
constexpr int kTsReceive = 15792;
constexpr int kCommandReplyMax = 8;

// Gives 0 both for another key and for a value that is not a number; "sec=5400" with the key
// "sec=" gives 5400.
long valueAfter(const std::string& token, const char* key) {
  return token.compare(0, strlen(key), key) == 0 ? strtol(token.c_str() + strlen(key), nullptr, 10) : 0;
}

// Two blanks in a row give an empty token, which keeps later fields at their positions. Even an
// empty text gives one token, so the caller may use the first without a check.
std::vector<std::string> tokens(const char* text) {
  std::vector<std::string> out;
  const std::string s(text);
  size_t pos = 0;
  while (pos <= s.size()) {
    const size_t blank = s.find(' ', pos);
    out.push_back(s.substr(pos, blank == std::string::npos ? std::string::npos : blank - pos));
    if (blank == std::string::npos) break;
    pos = blank + 1;
  }
  return out;
}

// Takes the descriptor by reference and sets it to -1, so closing it a second time does nothing.
void closeFd(int& fd) {
  if (fd >= 0) zelTCP_nxp_close(fd);
  fd = -1;
}

// Waits for the reply as the request says: 1 readable, 0 given up.
bool awaitReply(const udptcpvod_connect_request* rq, int sd) {
  // Without the flag, or with it at 0, the wait has no time limit.
  if (!rq->replyWait || *rq->replyWait == 0) return nxp_waitReadable(sd, -1) == 1;
  // At most three steps of 2 seconds, 6 in all. The flag is read again after each silent step, so
  // clearing it ends the wait early.
  for (int i = 0; i < kWaits; ++i) {
    const int w = nxp_waitReadable(sd, kWaitMs);
    if (w == 1) return true;
    if (w < 0 || *rq->replyWait == 0) return false;
  }
  return false;
}

// A partial write counts as a failure, since the server would get a cut message.
bool send(int sd, const std::string& text) {
  return zelTCP_nxp_write(sd, text.data(), static_cast<int>(text.size())) == static_cast<int>(text.size());
}

// With 50 user points a title of 30 is confirmed and one of 60 is not. A viewer with 0 points is
// refused even if the title costs 0, but a reply without point fields does not stop the purchase.
bool confirms(const udptcpvod_connect_request* rq, const udptcpvod_connect_result* r) {
  return rq->confirm == 1 && (r->pointsMissing || (r->userPoints > 0 && r->userPoints >= r->moviePoints));
}
}  // namespace

const char* qjtcp_errorText(long code) {
  static const char* kTexts[] = {"no MACID Filed",     "no USERNAME Filed",          "no PASSOWRD Field",
                                 "Password Error",     "Time Expired",               "Video File not Found",
                                 "no VIDEONAME Field", "No User Billing Information", "No Video Billing Informaiton"};
  // Codes -1 to -9 map to indexes 0 to 8, so -4 gives "Password Error".
  return code <= -1 && code >= -9 ? kTexts[-code - 1] : nullptr;
}

// Fields count by position: in "tcp_port=9000 sec=5400 x user_point=50 movie_point=30" the third
// is only printed. An error reply such as "qjtcp_error=-4" also returns true, with -4 left in
// dataPort, so the caller must check the sign.
bool qjtcp_parseReply(const char* reply, udptcpvod_connect_result* r) {
  r->dataPort = 0;
  r->userPoints = r->moviePoints = 0;
  r->pointsMissing = 0;
  r->totalSeconds = 0;
  const char* key = "tcp_port=";
  if (strncmp(reply, key, strlen(key)) != 0) {
    printf("parse qjtcp_error\n");
    key = "qjtcp_error=";
    if (strncmp(reply, key, strlen(key)) != 0) return false;
  }
  const std::vector<std::string> t = tokens(reply);
  r->dataPort = valueAfter(t[0], key);
  printf("get port is %ld\n", r->dataPort);
  if (r->dataPort <= 0) return true;
  for (size_t i = 1; i < t.size() && i < 5; ++i) printf("get %s\n", t[i].c_str());
  r->totalSeconds = t.size() > 1 ? valueAfter(t[1], "sec=") : 0;
  const std::string user = t.size() > 3 ? t[3] : std::string();
  const std::string movie = t.size() > 4 ? t[4] : std::string();
  // Either field absent or under another key marks the points as missing, and confirms() then
  // skips the comparison.
  if (user.empty() || user.compare(0, 11, "user_point=") != 0 || movie.compare(0, 12, "movie_point=") != 0) {
    r->pointsMissing = 1;
  }
  r->userPoints = valueAfter(user, "user_point=");
  r->moviePoints = valueAfter(movie, "movie_point=");
  return true;
}

int tvHostApp_udptcpvod_connect(const udptcpvod_connect_request* rq, udptcpvod_connect_result* r) {
  *r = udptcpvod_connect_result{};
  printf("ip is %s port = %ld\n", rq->address, rq->controlPort);
  int control = zelTCP_nxp_open(rq->address, static_cast<int>(rq->controlPort), rq->stop);
  if (control < 0) {
    printf("zelTCP_nxp_open fail\n");
    return -1;
  }
  const std::string hello = std::string("MACID=") + rq->mac + " USERNAME=" + rq->user + " PASSWORD=" +
                            rq->password + " VIDEONAME=" + rq->videoName;
  printf("MACID=%s USERNAME=%s PASSWORD=*** VIDEONAME=%s\n", rq->mac, rq->user, rq->videoName);
  if (!send(control, hello)) {
    printf("zelTCP_write fail\n");
    closeFd(control);
    return -1;
  }
  if (!awaitReply(rq, control)) {
    closeFd(control);
    return -1;
  }
  // The array has one byte more than recv may fill and starts zeroed, so the reply is a terminated
  // string.
  char reply[kReplyMax + 1] = {};
  const ssize_t got = recv(control, reply, kReplyMax, 0);
  if (got <= 0) {
    closeFd(control);
    return -1;
  }
  printf("zelTCP_nxp_read  get %s\n", reply);
  if (!qjtcp_parseReply(reply, r)) {
    printf("command not defined\n");
    closeFd(control);
    return -1;
  }
  if (r->dataPort <= 0) {
    if (const char* text = qjtcp_errorText(r->dataPort)) printf("%s\n", text);
    closeFd(control);
    return -1;
  }
  // The data connection is opened even when the purchase will be cancelled, because the answer is
  // sent over it.
  int data = zelTCP_nxp_open(rq->address, static_cast<int>(r->dataPort), rq->stop);
  if (data < 0) {
    printf("zelTCP_nxp_open DataSocket fail\n");
    closeFd(control);
    return -1;
  }
  const bool confirmed = confirms(rq, r);
  const char* answer = confirmed ? "user_confirmation" : "user_cancellation";
  printf("tvHostApp_udptcpvod_connect send %s \n", answer);
  if (zelTCP_nxp_write(data, answer, static_cast<int>(strlen(answer))) <= 0) {
    printf("DataSocket send confirm fail\n");
    closeFd(data);
    closeFd(control);
    return -1;
  }
  if (!confirmed) {
    closeFd(data);
    closeFd(control);
    r->controlSocket = r->dataSocket = -1;
    return 0;
  }
  r->controlSocket = control;
  r->dataSocket = data;
  return control;
}

int qjtcp_open(Stream* s) {
  const IpInfo& ip = appControlInfo.ipInfo;
  // Stays 1 throughout, so the reply is awaited for at most three steps.
  volatile int32_t wait = 1;
  udptcpvod_connect_request rq{s->remote.host.c_str(), s->remote.port, ip.mac, ip.id, ip.password,
                               appControlInfo.filename, &wait, 1, &s->stop_requested};
  udptcpvod_connect_result r;
  const int control = tvHostApp_udptcpvod_connect(&rq, &r);
  if (control == -1) {
    // A negative data port is the server's error code. After a failed connect it is still 0 and no
    // error number is set.
    if (r.dataPort < 0) tvHostApp_set_errorno(static_cast<int>(r.dataPort));
    s->remote.sd = -1;
    return -1;
  }
  g_nDataPort = static_cast<int>(r.dataPort);
  appControlInfo.ipInfo.totalSeconds = static_cast<int32_t>(r.totalSeconds);
  s->remote.sd = r.dataSocket;
  g_rtpExpectedSeq = 0;
  g_TCP_nSocket = control;
  printf("g_TCP_nSocket is %d\n", g_TCP_nSocket);
  // 0 means a cancelled purchase, whose connections are already closed, so the stream gets no data
  // socket.
  if (control <= 0) {
    s->remote.sd = -1;
    return -1;
  }
  return 0;
}

void qjtcp_closeControl() {
  if (g_TCP_nSocket >= 0) zelTCP_nxp_close(g_TCP_nSocket);
  g_TCP_nSocket = -1;
}

// `force` sends even without an active stream, and `s` may then be null. 0 means that a reply came
// or that there was nothing to send on; the reply's text is printed but not judged.
int net_write_command_rdp(Stream* s, const char* text, int length, int force) {
  if ((!force && !(s && s->connection_active.load())) || g_TCP_nSocket < 0) return 0;
  printf("net_write_command_rdp send %s\n", text);
  if (zelTCP_nxp_write(g_TCP_nSocket, text, length) != length) {
    printf("send result -1\n");
    return -1;
  }
  // Up to 6 seconds in three steps, given up sooner when the stream goes inactive, unless forced.
  for (int i = 0; i < kWaits && (force || (s && s->connection_active.load())); ++i) {
    const int w = nxp_waitReadable(g_TCP_nSocket, kWaitMs);
    if (w < 0) break;
    if (w == 0) continue;
    char reply[kCommandReplyMax + 1] = {};
    const ssize_t got = recv(g_TCP_nSocket, reply, kCommandReplyMax, 0);
    printf("result is %d\n", static_cast<int>(got));
    if (got <= 0) return -1;
    printf("net_write_command_rdp get %s\n", reply);
    return 0;
  }
  return -1;
}

// Leaves the control connection and the data port alone, so stream_open_new_datasock can open the
// data connection again.
void stream_close_datasock(Stream* s) {
  if (appControlInfo.streamType != 7 || s->remote.sd < 0) return;
  zelTCP_nxp_close(s->remote.sd);
  s->remote.sd = -1;
  s->data_sd = -1;
  printf("close stream->remote.sd\n");
}

int stream_open_new_datasock(Stream* s) {
  if (appControlInfo.streamType != 7 || g_nDataPort < 0) return 0;
  printf("stream_open_new_datasock :  g_nDataPort is \n");
  printf("zelTCP_nxp_open stream->remote.host is %s g_nDataPort is %d\n", s->remote.host.c_str(), g_nDataPort);
  const int sd = zelTCP_nxp_open(s->remote.host.c_str(), g_nDataPort, &s->stop_requested);
  if (sd < 1) {
    printf("stream->remote.sd is %d\n", sd);
    return -1;
  }
  // A new data connection starts with the same confirmation that the handshake sends on the first.
  const char* confirm = "user_confirmation";
  printf("send %s\n", confirm);
  if (zelTCP_nxp_write(sd, confirm, static_cast<int>(strlen(confirm))) <= 0) {
    printf("DataSocket send confirm fail\n");
    zelTCP_nxp_close(sd);
    return -1;
  }
  s->remote.sd = sd;
  s->data_sd = sd;
  return 0;
}

int net_read_packet_hd_tcp(Stream* s, IpChunk* chunk, int size) {
  chunk->length = 0;
  const int want = kTsReceive < size ? kTsReceive : size;
  const int total = stream_receiveTcp(s, chunk->data, 0, want, kWaitMs, nullptr);
  if (total < 0) return -1;
  if (total == 0) return 0;
  // Each whole packet must start with the sync byte 0x47. One miss drops the entire read and
  // returns 0, with the chunk's length still 0. Of 400 bytes, offsets 0 and 188 are checked and
  // the 24-byte rest is not.
  for (int at = 0; at + 188 <= total; at += 188) {
    if (chunk->data[at] != 0x47) {
      printf("No Sync\n");
      return 0;
    }
  }
  chunk->length = total;
  s->bytes_received += total;
  s->bytes_delivered += total;
  return total;
}
