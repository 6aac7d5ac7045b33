// The datagram readers: plain UDP (multicast groups, RTSP over UDP) and RTP
// over UDP with its sequence check.
#include <sys/socket.h>

#include <cstdio>
#include <cstring>

#include "player/net/NxpSocket.h"
#include "player/net/Stream.h"
#include "player/state/AppControlInfo.h"

namespace {
constexpr int kDatagram = 1316;
// One full payload plus the RTP header: 1316 + 12 = 1328.
constexpr int kRtpDatagram = 1328;
constexpr int kRtpHeader = 12;

// Publishes the finished chunk and advances the counter that the stream monitor samples. Paths
// that return -1 skip this, so their partial data has length 0 and is not counted.
void deliver(Stream* s, IpChunk* chunk, int total) {
  chunk->length = total;
  s->bytes_received += total;
  s->bytes_delivered += total;
}
}  // namespace

// Reads while a full datagram still fits. With size 4000, three datagrams of 1316 give 3948, and
// the 52 bytes left end the loop; shorter datagrams allow further reads.
int stream_readUdpDatagrams(Stream* s, IpChunk* chunk, int size) {
  chunk->length = 0;
  if (!s->connection_active.load()) return -1;
  if (size < kDatagram) return 0;
  int total = 0;
  int failures = 0;
  while (size - total >= kDatagram) {
    // The flag is tested on both sides of the wait because it may be cleared meanwhile. A timeout
    // ends the read too, since only a result of 1 goes on.
    if (!s->connection_active.load() || nxp_waitReadable(s->data_sd, 1000) != 1 ||
        !s->connection_active.load()) {
      printf("Connection closed - stopping receive\n");
      return -1;
    }
    const ssize_t got = recv(s->data_sd, chunk->data + total, kDatagram, 0);
    if (got < 0) {
      // The count covers the whole call and a good read does not reset it, so the fourth failure
      // gives up.
      if (++failures > 3) {
        printf("Connection error - stopping receive\n");
        return -1;
      }
      continue;
    }
    total += static_cast<int>(got);
  }
  deliver(s, chunk, total);
  return total;
}

int stream_readRtpOverUdp(Stream* s, IpChunk* chunk, int size) {
  chunk->length = 0;
  if (!s->connection_active.load()) return -1;
  uint8_t packet[kRtpDatagram];
  int total = 0;
  while (size - total >= kDatagram) {
    if (!s->connection_active.load()) {
      printf("net_read_packet_rdp -> stream->connection_active=0\n");
      chunk->length = 0;
      return -1;
    }
    const int w = nxp_waitReadable(s->data_sd, 1000);
    if (w < 0) {
      printf("net_read_packet_rdp -> select error\n");
      chunk->length = 0;
      return -1;
    }
    // Unlike the plain UDP reader, a timeout here only waits again; clearing connection_active is
    // what ends a silent wait.
    if (w == 0) continue;
    const ssize_t got = recv(s->data_sd, packet, sizeof packet, 0);
    if (got == 0) {
      printf("Get UDP close\n");
      // An empty datagram marks the end of the stream; payload gathered before it is still
      // delivered below.
      appControlInfo.ipInfo.read_endOfFile = 1;
      break;
    }
    // Exactly 12 bytes is a header without payload and is skipped without a message.
    if (got < 13) {
      if (got > 0 && got < 12) printf("zelUDP_nxp_read fail size=%d\n", static_cast<int>(got));
      continue;
    }
    const int n = static_cast<int>(got);
    if (n < kRtpDatagram) printf("size = %d\n", n);
    // 0x80 means RTP version 2 with no padding, extension or contributing sources, so the payload
    // starts right after the fixed 12 bytes.
    if (packet[0] != 0x80) {
      printf("RTP_UDP Header Error (%d) 0x%x 0x%x 0x%x 0x%x size=%d \n", g_rtpExpectedSeq, packet[0], packet[1],
             packet[2], packet[3], n);
      continue;
    }
    // The sequence number is big-endian: bytes 0x12 0x34 give 0x1234.
    const uint16_t seq = static_cast<uint16_t>(packet[2] << 8 | packet[3]);
    if (seq != g_rtpExpectedSeq) {
      printf("UDP Lost packet (%d) 0x%x 0x%x 0x%x 0x%x size=%d \n", g_rtpExpectedSeq, packet[0], packet[1],
             packet[2], packet[3], n);
    }
    // A gap is only logged: the payload is kept and counting resumes from this packet. The cast
    // wraps 65535 to 0.
    g_rtpExpectedSeq = static_cast<uint16_t>(seq + 1);
    // The datagram is at most 1,328 bytes, so its payload fits the room the
    // loop condition leaves.
    memcpy(chunk->data + total, packet + kRtpHeader, static_cast<size_t>(n - kRtpHeader));
    total += n - kRtpHeader;
  }
  deliver(s, chunk, total);
  return total;
}
