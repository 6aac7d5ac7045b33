/*
 * Runs an MMS session over one TCP connection. zelMMS_Streaming_Start goes through the opening
 * commands in order, reads the ASF header, selects its streams and starts playback; after that
 * zelMMS_Streaming_Read_Packet fetches packets while pause, resume and stop act on the same
 * socket. The socket and the last packet's location are atomics, and commands go out under a lock,
 * because reader and player may be different threads.
 */
#include "player/net/MmsClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "player/net/AsfHeader.h"
#include "player/net/MmsMessage.h"
#include "toolkit/device/Socket.h"

namespace {

constexpr size_t kMaxUrlLength = 1023;
constexpr size_t kMaxHostLength = 255;
// The scheme prefix ("mms://") is skipped by its length, unread.
constexpr size_t kSchemeLength = 6;
constexpr useconds_t kReadPauseUs = 5000;

// 0 stands for no connection, so the functions below accept only descriptors above 0.
std::atomic<int> g_socket{0};
std::atomic<int> g_port{kMmsPort};
std::string g_url;
// Grows with every message sent, across connections; taken under the send
// lock so that numbers go out in order even when the reader answers a ping
// while the player thread pauses.
std::mutex g_sendLock;
uint32_t g_sequence = 0;
std::vector<uint8_t> g_streams;
uint32_t g_fileSize = 0;
std::atomic<int> g_packetLength{0};
// -1 until a data packet arrives, so a resume then starts at the first.
std::atomic<int64_t> g_lastLocation{-1};
// The ASF header's length plus each returned packet length, zero padding included.
std::atomic<uint64_t> g_receivedBytes{0};

// The lock also covers the write, so two messages cannot mix on the wire. A short write counts as
// failure, and its sequence number is used up all the same.
bool sendCommand(int fd, const mms::Command& command) {
  std::lock_guard<std::mutex> lock(g_sendLock);
  const mms::Bytes message = mms::buildMessage(g_sequence++, command);
  const int size = static_cast<int>(message.size());
  return zelTCP_write(fd, reinterpret_cast<const char*>(message.data()), size) == size;
}

// Lets the message readers in MmsServerUnit work on a socket. It does not own the descriptor, so a
// temporary link can go away without closing the connection.
class SocketLink : public mms::ServerLink {
 public:
  explicit SocketLink(int fd) : fd_(fd) {}
  // Loops because TCP may deliver fewer bytes than asked for: 8 bytes can come as 3 and then 5. On
  // false, part of `out` may already be filled.
  bool readExact(uint8_t* out, size_t n) override {
    size_t got = 0;
    while (got < n) {
      const int r = zelTCP_read(fd_, reinterpret_cast<char*>(out + got), static_cast<int>(n - got), 0);
      if (r <= 0) {
        printf("zelTCP_nxp_read len=0\n");
        return false;
      }
      got += static_cast<size_t>(r);
      usleep(kReadPauseUs);
    }
    return true;
  }
  void answerPing() override { sendCommand(fd_, mms::pongCommand()); }

 private:
  int fd_;
};

// The address this end of the connection has, in dotted form.
std::string localAddress(int fd) {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  // Stays in use when the socket's address cannot be read.
  char text[INET_ADDRSTRLEN] = "0.0.0.0";
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) == 0) inet_ntop(AF_INET, &sa.sin_addr, text, sizeof text);
  return text;
}

struct UrlParts {
  std::string host;
  std::string path;
};

bool splitUrl(const std::string& url, UrlParts& parts) {
  const size_t slash = url.size() > kSchemeLength ? url.find('/', kSchemeLength) : std::string::npos;
  if (slash == std::string::npos) {
    printf("no path in the URL\n");
    return false;
  }
  parts.host = url.substr(kSchemeLength, slash - kSchemeLength);
  parts.path = url.substr(slash + 1);
  if (parts.host.size() > kMaxHostLength) {
    printf("host longer than %zu characters refused\n", kMaxHostLength);
    return false;
  }
  return true;
}

// Connect, transport and open, each waited for; then the header request.
bool openFile(int fd, const UrlParts& parts) {
  if (!sendCommand(fd, mms::connectCommand(parts.host))) return false;
  get_answer(fd);
  if (!sendCommand(fd, mms::transportCommand(localAddress(fd)))) return false;
  get_answer(fd);
  if (!sendCommand(fd, mms::openFileCommand(parts.path))) return false;
  get_answer(fd);
  // No answer is awaited here, because readAsfHeader handles the commands that arrive among the
  // header packets.
  return sendCommand(fd, mms::readHeaderCommand());
}

// The packet length of the walked header, or 0 when there is none a
// packet can carry.
int usablePacketLength(const mms::AsfHeaderInfo& info) {
  // The 0 makes the start fail, as a header without a packet length does.
  if (info.packetLength > mms::kMaxPacketData) {
    printf("packet length %u larger than an MMS packet\n", info.packetLength);
    return 0;
  }
  return static_cast<int>(info.packetLength);
}

// Closes the socket through g_socket, so it works only once the new descriptor is stored there.
int failStart() {
  zelMMS_Streaming_Stop();
  return 0;
}

}  // namespace

int zelMMS_Streaming_Start(const char* url, unsigned char* header, int* headerLength, int* packetLength,
                           int headerCapacity) {
  if (!url || !header || !headerLength || !packetLength || headerCapacity < 0) return 0;
  *headerLength = 0;
  *packetLength = 0;
  if (strlen(url) > kMaxUrlLength) {
    printf("URL longer than %zu characters refused\n", kMaxUrlLength);
    return 0;
  }
  g_url = url;
  printf("Full URL=%s\n", url);
  UrlParts parts;
  // Done before the old connection is stopped, so a URL that cannot be split leaves a running
  // session connected.
  if (!splitUrl(g_url, parts)) return 0;
  // One connection at a time: a new start replaces the old one.
  zelMMS_Streaming_Stop();
  const int fd = zelTCP_openWithin(parts.host.c_str(), g_port.load(), kTcpConnectTimeoutMs, nullptr);
  printf("zelTCP_nxp_open %s ,nSocket=%d\n", parts.host.c_str(), fd);
  if (fd < 1) return 0;
  printf("connected\n");
  // Stored before the first command, so that failStart can close it.
  g_socket = fd;
  g_lastLocation = -1;
  if (!openFile(fd, parts)) return failStart();

  g_streams.clear();
  g_receivedBytes = 0;
  SocketLink link(fd);
  const size_t length = mms::readAsfHeader(link, header, static_cast<size_t>(headerCapacity));
  g_receivedBytes = length;
  *headerLength = static_cast<int>(length);

  const mms::AsfHeaderInfo info = mms::walkAsfHeader(header, length);
  g_fileSize = info.fileSize;
  g_streams = info.streams;
  *packetLength = usablePacketLength(info);
  g_packetLength = *packetLength;
  printf("Reader_packet_length is %d \n", *packetLength);
  if (*packetLength < 1) return failStart();
  // selectStreamsCommand and front() below both need at least one stream. The two lengths are
  // already set by now, so the caller must go by the return value.
  if (g_streams.empty()) {
    printf("no stream in the ASF header\n");
    return failStart();
  }

  if (!sendCommand(fd, mms::selectStreamsCommand(g_streams))) return failStart();
  get_answer(fd);
  // The reply is left to zelMMS_Streaming_Read_Packet, which returns kMmsServerCommand when it
  // meets kSrvMediaFollows.
  if (!sendCommand(fd, mms::startPlayingCommand(g_streams.front()))) return failStart();
  return fd;
}

int zelMMS_Streaming_Read_Packet(unsigned char* buffer, int size) {
  const int fd = g_socket.load();
  if (fd <= 0 || !buffer || size < 0) return mms::kMmsReadFailed;
  SocketLink link(fd);
  int64_t location = -1;
  const int result = mms::readMediaPacket(link, buffer, static_cast<size_t>(size),
                                          static_cast<size_t>(g_packetLength.load()), &location);
  // Set for a packet dropped as too large as well, so a resume goes on behind it. Without a data
  // packet it stays -1 and the old location is kept.
  if (location >= 0) g_lastLocation = location;
  if (result > 0) g_receivedBytes += static_cast<uint64_t>(result);
  return result;
}

int zelMMS_Streaming_Pause() {
  const int fd = g_socket.load();
  return fd > 0 && sendCommand(fd, mms::pauseCommand()) ? 0 : -1;
}

int zelMMS_Streaming_Resume() {
  printf("enter zelMMS_Streaming_Resume\n");
  const int fd = g_socket.load();
  // After packet 41 this asks for 42; before any packet, -1 becomes 0, the first.
  const uint64_t next = static_cast<uint64_t>(g_lastLocation.load() + 1);
  return fd > 0 && sendCommand(fd, mms::resumeCommand(next)) ? 0 : -1;
}

int zelMMS_Streaming_Backword() {
  printf("enter zelMMS_Streaming_Backword\n");
  const int fd = g_socket.load();
  // Location 0 is sent whatever g_lastLocation holds.
  return fd > 0 && sendCommand(fd, mms::resumeCommand(0)) ? 0 : -1;
}

int zelMMS_Streaming_Stop() {
  // The exchange gives the descriptor to one caller only; a second stop gets 0 and cannot close a
  // number the system has since reused.
  const int fd = g_socket.exchange(0);
  if (fd > 0) zelTCP_close(fd);
  return 0;
}

int get_answer(int socket) {
  SocketLink link(socket);
  return mms::readAnswer(link);
}

// Read when connecting, so a change applies from the next start.
void zelMMS_setServerPortForTest(int port) { g_port = port > 0 ? port : kMmsPort; }
