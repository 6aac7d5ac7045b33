// Datagram streams on loopback (unicast, so nothing leaves the machine):
// plain UDP datagrams, RTP over UDP with its header and sequence checks, and
// the monitor ending a stream that has gone silent.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "player/net/Stream.h"
#include "player/state/AppControlInfo.h"
#include "webbase/tests/NetTestKit.h"

namespace {
class Sender {
 public:
  explicit Sender(int port) : m_fd(socket(AF_INET, SOCK_DGRAM, 0)) {
    m_to.sin_family = AF_INET;
    m_to.sin_port = htons(static_cast<uint16_t>(port));
    m_to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  }
  ~Sender() { close(m_fd); }
  void send(const std::string& datagram) {
    sendto(m_fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&m_to), sizeof m_to);
  }

 private:
  int m_fd;
  sockaddr_in m_to{};
};

std::string payload(int n, size_t size = 1316) {
  std::string p(size, static_cast<char>(n));
  p[0] = 0x47;
  return p;
}

std::string rtp(uint8_t first, uint16_t seq, const std::string& body) {
  std::string h(12, '\0');
  h[0] = static_cast<char>(first);
  h[1] = 33;
  h[2] = static_cast<char>(seq >> 8);
  h[3] = static_cast<char>(seq & 0xFF);
  return h + body;
}

std::string chunkText(const IpChunk& c) { return std::string(reinterpret_cast<const char*>(c.data), static_cast<size_t>(c.length)); }
}  // namespace

TEST(UdpStream, DatagramsBackToBack) {
  appInfo_init();
  appControlInfo.streamType = 2;
  const int port = nettest::freePort();
  Stream* s = nullptr;
  ASSERT_EQ(stream_create(("udp://127.0.0.1:" + std::to_string(port) + "/Multicast Stream").c_str(), &s), 0);
  EXPECT_TRUE(stream_usesUDP(s));
  Sender sender(port);
  std::string expected;
  for (int i = 0; i < 48; ++i) {
    sender.send(payload(i));
    expected += payload(i);
  }
  auto chunk = std::make_unique<IpChunk>();
  EXPECT_EQ(stream_read(s, chunk.get(), 48 * 1316), 48 * 1316);
  EXPECT_TRUE(chunkText(*chunk) == expected);
  EXPECT_EQ(stream_read(s, chunk.get(), 1000), 0) << "less than one datagram of room";
  stream_destroy(s);
}

TEST(UdpStream, RtpHeaderAndSequenceChecksThenSilenceEndsTheStream) {
  appInfo_init();
  appControlInfo.streamType = 9;
  g_rtpExpectedSeq = 0;
  const int port = nettest::freePort();
  Stream* s = nullptr;
  ASSERT_EQ(stream_create(("udp://127.0.0.1:" + std::to_string(port) + "/x").c_str(), &s), 0);
  Sender sender(port);
  std::string expected;
  uint16_t seq = 0;
  for (int i = 0; i < 48; ++i) {
    if (i == 3) seq = 7;  // three packets lost
    if (i == 5) sender.send(rtp(0x90, seq, payload(200)));  // extension bit: dropped
    sender.send(rtp(0x80, seq++, payload(i)));
    expected += payload(i);
  }
  testing::internal::CaptureStdout();
  auto chunk = std::make_unique<IpChunk>();
  const int n = stream_read(s, chunk.get(), 48 * 1316);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(n, 48 * 1316);
  EXPECT_TRUE(chunkText(*chunk) == expected);
  EXPECT_NE(out.find("UDP Lost packet (3) 0x80 0x21 0x0 0x7 size=1328"), std::string::npos) << out;
  EXPECT_NE(out.find("RTP_UDP Header Error (9) 0x90"), std::string::npos) << out;
  EXPECT_EQ(g_rtpExpectedSeq, seq);

  // Nothing more comes: within two windows of the monitor the stream ends.
  EXPECT_EQ(stream_read(s, chunk.get(), 48 * 1316), 0);
  EXPECT_EQ(stream_timeout(s), 1);
  EXPECT_EQ(stream_connect(s), 0);
  EXPECT_EQ(stream_read(s, chunk.get(), 48 * 1316), -1);
  stream_destroy(s);
}

TEST(UdpStream, UrlPasswordIsNeverPrinted) {
  appInfo_init();
  appControlInfo.streamType = 2;
  const int port = nettest::freePort();
  testing::internal::CaptureStdout();
  Stream* s = nullptr;
  ASSERT_EQ(stream_create(("udp://viewer:s3cret@127.0.0.1:" + std::to_string(port) + "/x").c_str(), &s), 0);
  EXPECT_EQ(s->remote.password, "s3cret");
  stream_destroy(s);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("s3cret"), std::string::npos) << out;
  EXPECT_NE(out.find("viewer:***@127.0.0.1"), std::string::npos) << out;
}

TEST(UdpStream, RtpStreamsWithoutAnOpenerFail) {
  for (int type : {3, 4, 6}) {
    appInfo_init();
    appControlInfo.streamType = type;
    Stream* s = nullptr;
    const std::string url = std::string(type == 6 ? "tcp://" : "udp://") + "127.0.0.1:9/x";
    EXPECT_EQ(stream_create(url.c_str(), &s), -1) << type;
    EXPECT_EQ(s, nullptr) << type;
  }
}
