// MMS streams in the stream layer: the session is started by the MMS client,
// whose saved ASF header is the first data the reader hands over, followed
// by the data packets, as many whole packets as a chunk holds.
#include <cstdio>
#include <cstring>

#include "player/net/MmsClient.h"
#include "player/net/Stream.h"
#include "player/state/AppControlInfo.h"

namespace {

constexpr int kHeaderCapacity = kChunkDataSize;
int g_packetSize = 0;

void deliver(Stream* s, IpChunk* chunk, int total) {
  chunk->length = total;
  s->bytes_received += total;
  s->bytes_delivered += total;
}

int readMms(Stream* s, IpChunk* chunk, int size) {
  chunk->length = 0;
  if (!s->connection_active.load()) return -1;
  if (!s->mms_header.empty()) {
    const int n = static_cast<int>(s->mms_header.size());
    memcpy(chunk->data, s->mms_header.data(), s->mms_header.size());
    s->mms_header.clear();
    deliver(s, chunk, n);
    return n;
  }
  int total = 0;
  while (size - total >= s->mms_packetSize && s->connection_active.load()) {
    const int n = zelMMS_Streaming_Read_Packet(chunk->data + total, size - total);
    if (n > 0) {
      total += n;
      continue;
    }
    if (n == mms::kMmsServerCommand) continue;
    if (n == mms::kMmsEndOfStream && s->mms_pauseEndPending) {
      s->mms_pauseEndPending = false;
      continue;
    }
    if (n == mms::kMmsEndOfStream) {
      printf("MMS end of stream\n");
      appControlInfo.ipInfo.read_endOfFile = 1;
      break;
    }
    if (total == 0) return -1;
    break;
  }
  deliver(s, chunk, total);
  return total;
}

}  // namespace

int mms_open(Stream* s, const char* url) {
  std::vector<uint8_t> header(kHeaderCapacity);
  int headerLength = 0, packetLength = 0;
  if (zelMMS_Streaming_Start(url, header.data(), &headerLength, &packetLength, kHeaderCapacity) <= 0) {
    printf("MMS session start failed\n");
    return -1;
  }
  if (headerLength <= 0 || packetLength <= 0 || packetLength > kChunkDataSize) {
    printf("MMS header of %d bytes or packet size %d refused\n", headerLength, packetLength);
    zelMMS_Streaming_Stop();
    return -1;
  }
  header.resize(static_cast<size_t>(headerLength));
  s->mms_header = std::move(header);
  s->mms_packetSize = packetLength;
  g_packetSize = packetLength;
  // The client keeps its own socket: the layer closes none.
  s->remote.sd = -1;
  s->data_sd = -1;
  s->read = readMms;
  return 0;
}

int getMMSPacketSize() { return g_packetSize; }
