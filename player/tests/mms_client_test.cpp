// The MMS client against the fake MMS server serving ASF content made with
// ffmpeg: the session's commands in order, the header and packets that
// reach the simulated decoder's ASF sink, pause and resume, and the starts
// that must fail.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/MediaDecoder.h"
#include "platform/TempBoxRoot.h"
#include "player/net/MmsClient.h"
#include "player/tests/support/FakeMmsServer.h"
#include "player/tests/support/TestPrograms.h"

namespace {

using testdouble::Bytes;
using testdouble::MmsClientMessage;

constexpr int kHeaderCapacity = 65536;
constexpr int kBufferSize = 65536;

Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Low byte first with a zero high byte, which is right for ASCII text only.
Bytes utf16(const std::string& text) {
  Bytes out;
  for (const char c : text) {
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(0);
  }
  return out;
}

bool contains(const Bytes& haystack, const Bytes& needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

// The ASF file is made once for the suite, while each test gets its own server, so message lists
// and server settings start fresh. The client keeps its session in global state; the fixture must
// therefore stop it after each test.
class MmsClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = std::make_unique<testdouble::TempFolder>();
    ASSERT_TRUE(testdouble::makeTestAsf(folder_->path() + "/t.asf", 3));
    ASSERT_TRUE(testdouble::loadAsfFile(folder_->path() + "/t.asf", file_));
    // two streams and enough packets for a pause in the middle
    ASSERT_GT(file_.packets.size(), 10u);
  }
  static void TearDownTestSuite() { folder_.reset(); }

  void SetUp() override {
    server_ = std::make_unique<testdouble::FakeMmsServer>(folder_->path());
    ASSERT_TRUE(server_->ok());
    // The test URLs carry no port, so the client has to be told where this server listens.
    zelMMS_setServerPortForTest(server_->port());
  }
  void TearDown() override {
    // The client is stopped while its server still exists; only then is the server destroyed and
    // the port setting put to 0.
    zelMMS_Streaming_Stop();
    server_.reset();
    zelMMS_setServerPortForTest(0);
  }

  int start(const std::string& path = "t.asf") {
    // Cleared each time, so a second start cannot pass with the header left by the first.
    header_.assign(kHeaderCapacity, 0);
    const std::string url = "mms://127.0.0.1/" + path;
    return zelMMS_Streaming_Start(url.c_str(), header_.data(), &headerLength_, &packetLength_, kHeaderCapacity);
  }

  // The next data packet, skipping server commands; empty at the end.
  Bytes nextPacket() {
    // A read may handle a server command and return no packet; up to ten reads allow for that. Any
    // other result without data gives an empty packet, which matches none in the file.
    for (int i = 0; i < 10; ++i) {
      const int n = zelMMS_Streaming_Read_Packet(buffer_.data(), kBufferSize);
      if (n > 0) return Bytes(buffer_.begin(), buffer_.begin() + n);
      if (n != mms::kMmsServerCommand) break;
    }
    return {};
  }

  // Reads until the server reports the end of the stream: the result of
  // that read.
  int readToEnd(std::vector<Bytes>& packets) {
    // The limit leaves ten reads for commands, so a stream that does not end cannot hang the test.
    // The 1 returned then differs from every result of a finished read, as those are zero or
    // negative.
    for (size_t i = 0; i < file_.packets.size() + 10; ++i) {
      const int n = zelMMS_Streaming_Read_Packet(buffer_.data(), kBufferSize);
      if (n > 0) packets.emplace_back(buffer_.begin(), buffer_.begin() + n);
      if (n <= 0 && n != mms::kMmsServerCommand) return n;
    }
    return 1;
  }

  static std::unique_ptr<testdouble::TempFolder> folder_;
  static testdouble::AsfFile file_;
  std::unique_ptr<testdouble::FakeMmsServer> server_;
  Bytes header_;
  // Starts at -1 so that a start which leaves the lengths unset is noticed.
  int headerLength_ = -1;
  int packetLength_ = -1;
  // Stale bytes, so that a packet not filled to its end shows.
  Bytes buffer_ = Bytes(kBufferSize, 0xAA);
};

std::unique_ptr<testdouble::TempFolder> MmsClientTest::folder_;
testdouble::AsfFile MmsClientTest::file_;

TEST_F(MmsClientTest, StartsTheSessionWithItsCommandsInOrder) {
  const int socket = start();
  ASSERT_GT(socket, 0);
  EXPECT_EQ(headerLength_, static_cast<int>(file_.header.size()));
  EXPECT_EQ(Bytes(header_.begin(), header_.begin() + headerLength_), file_.header);
  EXPECT_EQ(packetLength_, static_cast<int>(file_.packetSize));

  // The client does not wait for the server to record its last command, so the list is read only
  // once all six are there.
  ASSERT_TRUE(server_->waitForMessages(6));
  const std::vector<MmsClientMessage> m = server_->messages();
  const std::vector<uint16_t> order = {1, 2, 5, 21, 51, 7};
  ASSERT_EQ(m.size(), order.size());
  for (size_t i = 0; i < m.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(m[i].command, order[i]);
    if (i > 0) {
      EXPECT_EQ(m[i].sequence, m[i - 1].sequence + 1);
    }
    // The length counts 32 bytes beyond the payload. The file request below has 8 + 10 + 4 = 22
    // bytes of payload, so its length is 54.
    EXPECT_EQ(m[i].messageLength, m[i].payload.size() + 32);
  }
  EXPECT_TRUE(contains(m[0].payload, utf16("; Host: 127.0.0.1")));
  EXPECT_TRUE(contains(m[1].payload, utf16("\\\\127.0.0.1\\TCP\\1037")));
  // Eight zero bytes, the name without its leading slash, and four zero bytes.
  EXPECT_EQ(m[2].payload, [] {
    Bytes p(8, 0);
    const Bytes name = utf16("t.asf");
    p.insert(p.end(), name.begin(), name.end());
    p.insert(p.end(), 4, 0);
    return p;
  }());
  // streams 1 and 2 selected
  EXPECT_EQ(m[4].first, 2u);
  // As little-endian 16-bit words, `second` and then the payload read FFFF 0001 0000 and FFFF 0002
  // 0000: three words a stream with its number in the middle. The first stream's entry thus begins
  // in `second` and ends in the payload.
  EXPECT_EQ(m[4].second, 0x0001FFFFu);
  EXPECT_EQ(m[4].payload, (Bytes{0x00, 0x00, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00}));
  EXPECT_EQ(m[5].second, 0x0001FFFFu);
}

TEST_F(MmsClientTest, HeaderAndPacketsReachTheAsfSinkAsInTheFile) {
  // Holds the folder in which the simulated sink captures what is written to it.
  platform::TempBoxRoot root;
  // Packets come without their trailing zeros, as servers may send them.
  server_->setTrimPackets(true);
  ASSERT_GT(start(), 0);
  const int sink = platform::mediaDeviceOpen(platform::kAsfDevice, O_WRONLY);
  ASSERT_GE(sink, 0);
  // The header goes in before any packet, so the capture has the layout of the file.
  ASSERT_EQ(platform::mediaDeviceWrite(sink, header_.data(), static_cast<size_t>(headerLength_)), headerLength_);
  std::vector<Bytes> packets;
  EXPECT_EQ(readToEnd(packets), mms::kMmsEndOfStream);
  for (const Bytes& p : packets) {
    ASSERT_EQ(platform::mediaDeviceWrite(sink, p.data(), p.size()), static_cast<ssize_t>(p.size()));
  }
  // Closed before the capture is read back.
  platform::mediaDeviceClose(sink);

  Bytes expected = file_.header;
  for (const Bytes& p : file_.packets) expected.insert(expected.end(), p.begin(), p.end());
  EXPECT_EQ(packets.size(), file_.packets.size());
  const Bytes captured = readFile(root.host(std::string(platform::kCaptureDir) + "/0001-asf"));
  EXPECT_EQ(captured.size(), expected.size());
  // Compared as a bool, after the sizes, so that a mismatch does not print the whole content.
  EXPECT_TRUE(captured == expected);
}

TEST_F(MmsClientTest, PauseStopsTheStreamAndResumeGoesOnAfterTheLastPacket) {
  // Bursts of four let the test pause at a known place: packets 0 to 3 are read and packet 4 is
  // still to come.
  server_->setPacketBurst(4);
  ASSERT_GT(start(), 0);
  for (size_t i = 0; i < 4; ++i) ASSERT_EQ(nextPacket(), file_.packets[i]) << i;

  EXPECT_EQ(zelMMS_Streaming_Pause(), 0);
  std::vector<Bytes> rest;
  // A paused stream reads as ended, with no packet left over from before the pause.
  EXPECT_EQ(readToEnd(rest), mms::kMmsEndOfStream);
  EXPECT_TRUE(rest.empty());

  EXPECT_EQ(zelMMS_Streaming_Resume(), 0);
  EXPECT_EQ(nextPacket(), file_.packets[4]);

  // Six commands from the start, then the pause and the resume.
  ASSERT_TRUE(server_->waitForMessages(8));
  const std::vector<MmsClientMessage> m = server_->messages();
  EXPECT_EQ(m[6].command, 9);
  EXPECT_EQ(m[6].first, 1u);
  EXPECT_EQ(m[6].second, 4u);
  EXPECT_TRUE(m[6].payload.empty());
  EXPECT_EQ(m[7].command, 7);
  EXPECT_EQ(m[7].second, 1142u);
  // Bytes 12 to 19 hold 4 after four packets have been read, and the stream continues with the
  // packet at index 4. The next test expects zeros there when none has been read.
  EXPECT_EQ(m[7].payload, (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xEF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF,
                                 4, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0}));
  EXPECT_EQ(m[7].sequence, m[6].sequence + 1);
}

TEST_F(MmsClientTest, ResumeBeforeAnyPacketStartsAtTheFirst) {
  // The server may already have sent a packet, but the test reads none, so the resume must still
  // ask for the first.
  server_->setPacketBurst(1);
  ASSERT_GT(start(), 0);
  EXPECT_EQ(zelMMS_Streaming_Pause(), 0);
  EXPECT_EQ(zelMMS_Streaming_Resume(), 0);
  ASSERT_TRUE(server_->waitForMessages(8));
  const Bytes resume = server_->messages()[7].payload;
  ASSERT_EQ(resume.size(), 24u);
  // Only the eight bytes of the position are compared.
  EXPECT_EQ(Bytes(resume.begin() + 12, resume.begin() + 20), Bytes(8, 0));
}

TEST_F(MmsClientTest, SequenceNumbersGoOnOverConnections) {
  ASSERT_GT(start(), 0);
  ASSERT_TRUE(server_->waitForMessages(6));
  zelMMS_Streaming_Stop();
  ASSERT_GT(start(), 0);
  ASSERT_TRUE(server_->waitForMessages(12));
  // The server collects the messages of both connections in one list, so index 5 is the last of
  // the first session and index 6 the first of the second. The sequence counter must outlive the
  // connection.
  const std::vector<MmsClientMessage> m = server_->messages();
  EXPECT_EQ(m[5].connection, 1);
  EXPECT_EQ(m[6].connection, 2);
  EXPECT_EQ(m[6].command, 1);
  EXPECT_EQ(m[6].sequence, m[5].sequence + 1);
}

TEST_F(MmsClientTest, APingDuringTheHeaderIsAnsweredAndTheStartGoesOn) {
  server_->setPingBeforeHeader(true);
  server_->setHeaderPacketData(200);
  ASSERT_GT(start(), 0);
  EXPECT_EQ(Bytes(header_.begin(), header_.begin() + headerLength_), file_.header);
  ASSERT_TRUE(server_->waitForMessages(7));
  std::vector<uint16_t> order;
  for (const auto& m : server_->messages()) order.push_back(m.command);
  // The answer, command 27, falls between the header request, 21, and the stream selection, 51. It
  // adds a seventh message without upsetting the order of the rest.
  EXPECT_EQ(order, (std::vector<uint16_t>{1, 2, 5, 21, 27, 51, 7}));
}

TEST_F(MmsClientTest, StartsThatFail) {
  struct Case {
    const char* name;
    std::string url;
    int capacity;
    size_t messages;  // what reached the server
  };
  // The prefix has 16 characters, so 1008 more make 1024, one over the limit. A bad URL must be
  // refused before anything is sent. The other two fail after four commands, before streams are
  // selected. Capacity 300 is only what the client is told; the buffer keeps its full size.
  const std::vector<Case> cases = {
      {"unknown file", "mms://127.0.0.1/missing.asf", kHeaderCapacity, 4},
      {"no path", "mms://127.0.0.1", kHeaderCapacity, 0},
      {"URL over 1023 characters", "mms://127.0.0.1/" + std::string(1008, 'a'), kHeaderCapacity, 0},
      {"header larger than its buffer", "mms://127.0.0.1/t.asf", 300, 4},
  };
  // The server's list grows over all cases, so each case waits for the sum so far.
  size_t seen = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    header_.assign(kHeaderCapacity, 0);
    EXPECT_EQ(zelMMS_Streaming_Start(c.url.c_str(), header_.data(), &headerLength_, &packetLength_, c.capacity), 0);
    EXPECT_EQ(packetLength_, 0);
    EXPECT_TRUE(server_->waitForMessages(seen + c.messages));
    seen += c.messages;
    // A failed start must leave no session behind: reading and pausing both report failure.
    EXPECT_EQ(zelMMS_Streaming_Read_Packet(buffer_.data(), kBufferSize), mms::kMmsReadFailed);
    EXPECT_EQ(zelMMS_Streaming_Pause(), -1);
  }
  // Catches messages beyond the expected number, such as a command sent after a failure.
  EXPECT_EQ(server_->messages().size(), seen);
}

TEST_F(MmsClientTest, NoServerListening) {
  // a port that was free a moment ago
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof sa;
  // Port 0 in the zeroed address lets the system choose a free port, which getsockname() then
  // reports. The socket does not listen and is closed, so a connection to that port is refused.
  ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  ASSERT_EQ(getsockname(probe, reinterpret_cast<sockaddr*>(&sa), &len), 0);
  close(probe);
  // The setter takes the port in host byte order, as server_->port() gives it in SetUp.
  zelMMS_setServerPortForTest(ntohs(sa.sin_port));
  EXPECT_EQ(start(), 0);
  EXPECT_EQ(zelMMS_Streaming_Read_Packet(buffer_.data(), kBufferSize), mms::kMmsReadFailed);
}

}  // namespace
