/*
 * Drives the name, TCP and UDP calls of Socket.h over real loopback sockets, with the test holding
 * both ends. Most TCP tests start from a LoopbackListener on a port the kernel picked and keep the
 * two descriptors in a Connection, which closes whatever the test left open. SilentPeer supplies
 * the opposite case, a connect that stays pending. Printed error lines are part of the contract,
 * so several tests capture stdout and compare it. The look-up retry count outlives a test, so
 * those that change it put 1 back.
 */
#include "toolkit/device/Socket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// A listener of the test's own on 127.0.0.1 at a free port.
struct LoopbackListener {
  int fd = -1;
  int port = 0;
  explicit LoopbackListener(int backlog = 8) {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // sin_port is still 0 here, which makes the kernel choose a free port; getsockname below reads
    // back which one it took.
    bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    listen(fd, backlog);
    socklen_t len = sizeof sa;
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    port = ntohs(sa.sin_port);
  }
  ~LoopbackListener() { close(fd); }
};

// A port on 127.0.0.1 that nobody listens on.
int closedPort() {
  // The port number is copied out before l is destroyed, and the destructor then closes the
  // listener, so a connect to that port is refused.
  LoopbackListener l;
  return l.port;
}

// Owns both ends of a connection, with -1 meaning no descriptor. A test that closes an end itself
// must set the field back to -1, or the destructor closes that number again, by which time it may
// belong to another descriptor.
struct Connection {
  int client = -1;
  int server = -1;
  ~Connection() {
    if (client >= 0) close(client);
    if (server >= 0) close(server);
  }
};

// Results travel through c because ASSERT_ macros need a void function. One thread can do both
// ends: the kernel completes the handshake into the listen backlog, so the connect returns before
// accept is called.
void connectPair(LoopbackListener& l, Connection& c) {
  c.client = zelTCP_open(0, "127.0.0.1", l.port, 5);
  ASSERT_GE(c.client, 0);
  sockaddr_in peer{};
  c.server = zelTCP_accept(l.fd, 0, &peer);
  ASSERT_GE(c.server, 0);
  EXPECT_EQ(peer.sin_family, AF_INET);
  EXPECT_EQ(peer.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
}

TEST(Name2ip, DottedAddressesConvertWithoutLookUp) {
  zelNETWORK_Set_Name2IP_RetryCount(3);
  unsigned char out[4] = {0, 0, 0, 0};
  CaptureStdout();
  EXPECT_EQ(zelName2ip(out, "10.1.2.3"), 1);
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{10, 1, 2, 3}));
  char text[16];
  EXPECT_EQ(zelIP2str(text, out), 8);
  EXPECT_STREQ(text, "10.1.2.3");
  zelNETWORK_Set_Name2IP_RetryCount(1);
}

// The name ends in the reserved .invalid domain, so it never resolves. Zero retries print nothing
// yet still return -1, and the 9s show that a failed look-up leaves the output bytes alone.
TEST(Name2ip, UnknownNamePrintsOneLinePerTry) {
  struct Case {
    int retries;
    int lines;
  } cases[] = {{1, 1}, {3, 3}, {0, 0}};
  for (const auto& c : cases) {
    zelNETWORK_Set_Name2IP_RetryCount(c.retries);
    unsigned char out[4] = {9, 9, 9, 9};
    CaptureStdout();
    EXPECT_EQ(zelName2ip(out, "no-such-box.invalid"), -1);
    std::string expected;
    for (int i = 0; i < c.lines; ++i) expected += "[tcpip]name2ip: Error, no-such-box.invalid\n";
    EXPECT_EQ(GetCapturedStdout(), expected) << "retries " << c.retries;
    EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{9, 9, 9, 9}));
  }
  zelNETWORK_Set_Name2IP_RetryCount(1);
}

TEST(Name2ip, LooksUpNamesFromSeveralThreadsAtOnce) {
  std::vector<std::thread> threads;
  std::atomic<int> good{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&good] {
      for (int i = 0; i < 20; ++i) {
        unsigned char out[4] = {};
        if (zelName2ip(out, "localhost") == 1 && out[0] == 127) ++good;
      }
    });
  }
  for (auto& t : threads) t.join();
  // 4 threads with 20 look-ups each make 80; a single failed or mixed-up result lowers the count.
  EXPECT_EQ(good.load(), 80);
}

TEST(TcpSocket, RoundTripIgnoresTextAfterColonAndSendsEverything) {
  LoopbackListener l;
  Connection c;
  // The ":1" must be dropped: the connection succeeds only if the port comes from the separate
  // argument.
  c.client = zelTCP_open(0, "127.0.0.1:1", l.port, 5);
  ASSERT_GE(c.client, 0);
  c.server = zelTCP_accept(l.fd, 0, nullptr);
  ASSERT_GE(c.server, 0);

  // Far more than a socket buffer holds, so one send cannot take it all.
  std::vector<char> big(8 * 1024 * 1024);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  std::vector<char> got;
  // Reading needs its own thread, since the write below blocks once the socket buffers are full
  // and would otherwise wait for ever. got is compared only after the join.
  std::thread reader([&] {
    char buf[65536];
    while (got.size() < big.size()) {
      const int n = zelTCP_read(c.server, buf, sizeof buf, 0);
      if (n <= 0) break;
      got.insert(got.end(), buf, buf + n);
    }
  });
  EXPECT_EQ(zelTCP_write(c.client, big.data(), static_cast<int>(big.size())),
            static_cast<int>(big.size()));
  reader.join();
  EXPECT_TRUE(got == big);

  EXPECT_EQ(zelTCP_write(c.server, "pong", 4), 4);
  char back[8] = {};
  // Only 4 of the 8 zeroed bytes are filled, so the rest terminate the string for the comparison
  // below.
  EXPECT_EQ(zelTCP_read(c.client, back, sizeof back, 0), 4);
  EXPECT_STREQ(back, "pong");
  EXPECT_EQ(zelTCP_close(c.client), 1);
  c.client = -1;
  EXPECT_EQ(zelTCP_read(c.server, back, sizeof back, 0), 0);
}

TEST(TcpSocket, WriteToAClosedPeerFailsInsteadOfKillingTheProcess) {
  LoopbackListener l;
  Connection c;
  connectPair(l, c);
  close(c.server);
  c.server = -1;
  std::vector<char> data(1 << 20, 'x');
  int r = 0;
  // The first writes may still succeed, because data goes into the send buffer before the peer's
  // reset arrives; hence up to 50 tries of 1 MiB. A write after the reset raises SIGPIPE by
  // default, which would end the test program.
  for (int i = 0; i < 50 && r >= 0; ++i) r = zelTCP_write(c.client, data.data(), static_cast<int>(data.size()));
  EXPECT_EQ(r, -1);
}

// The result counts the characters before the CR, while the CR and LF are stored only where they
// fit. With n = 3, "OK\r\nnext" gives 2 and stores "OK\r"; the LF is still taken from the stream,
// leaving "next". "ABCDE\r\n" fills the buffer before any CR, so it gives 3 and leaves "DE\r\n"
// for the next read.
TEST(TcpSocket, ReadlineStaysInsideItsBuffer) {
  struct Case {
    std::string input;
    int n;
    int result;
    std::string stored;  // the bytes the buffer holds afterwards
    std::string rest;    // what the stream still holds
  } cases[] = {
      {"OK\r\nnext", 80, 2, std::string("OK\r\n", 4), "next"},
      {"OK\r\nnext", 3, 2, std::string("OK\r", 3), "next"},  // CR is the last byte
      {"ABCDE\r\n", 3, 3, "ABC", "DE\r\n"},
      {"AB", 80, 2, "AB", ""},  // end of stream before any CR
      {"\r\nx", 1, 0, "\r", "x"},
  };
  for (const auto& tc : cases) {
    LoopbackListener l;
    Connection c;
    connectPair(l, c);
    ASSERT_EQ(zelTCP_write(c.server, tc.input.data(), static_cast<int>(tc.input.size())),
              static_cast<int>(tc.input.size()));
    // Ending the sending side lets the "AB" case meet the end of the stream, and lets the draining
    // loop below stop on a read of 0.
    shutdown(c.server, SHUT_WR);
    // Guard bytes behind the buffer show any write past its end.
    std::vector<char> buf(static_cast<size_t>(tc.n) + 4, '#');
    EXPECT_EQ(zelTCP_readline(c.client, buf.data(), tc.n), tc.result) << tc.input;
    EXPECT_EQ(std::string(buf.data(), tc.stored.size()), tc.stored) << tc.input;
    EXPECT_EQ(std::string(buf.data() + tc.n, 4), "####") << tc.input;
    std::string rest;
    char b[64];
    int k;
    while ((k = zelTCP_read(c.client, b, sizeof b, 0)) > 0) rest.append(b, static_cast<size_t>(k));
    EXPECT_EQ(rest, tc.rest) << tc.input;
  }
}

TEST(TcpSocket, ServerOnABusyPortReportsBinding) {
  LoopbackListener busy;
  CaptureStdout();
  const int fd = zelTCP_open(0, nullptr, busy.port, 5);
  const std::string out = GetCapturedStdout();
  EXPECT_EQ(fd, -1);
  // rfind with position 0 looks only at the start, so this is a prefix test; the rest of the line
  // is the system's own error text.
  EXPECT_EQ(out.rfind("[tcpip]Server Binding: Error, description=", 0), 0u) << out;
}

TEST(TcpSocket, ServerListensAndAccepts) {
  const int port = closedPort();
  const int server = zelTCP_open(0, nullptr, port, 5);
  ASSERT_GE(server, 0);
  EXPECT_EQ(zelTCP_listen(server, 5), 0);
  const int client = zelTCP_open(0, "127.0.0.1", port, 5);
  ASSERT_GE(client, 0);
  const int conn = zelTCP_accept(server, 0, nullptr);
  EXPECT_GE(conn, 0);
  EXPECT_EQ(zelTCP_setRecvBuffer(conn, 65536), 0);
  zelTCP_close(conn);
  zelTCP_close(client);
  zelTCP_close(server);
}

TEST(TcpSocket, ConnectToAClosedPortFailsAtOnce) {
  const int port = closedPort();
  const auto start = std::chrono::steady_clock::now();
  CaptureStdout();
  EXPECT_EQ(zelTCP_open(0, "127.0.0.1", port, 5), -1);
  const std::string out = GetCapturedStdout();
  EXPECT_EQ(out.rfind("[tcpip]Connecting: Error, description=", 0), 0u) << out;
  // Well below the connect time-out: a refusal is not waited out.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// A listener whose accept queue is full drops further SYNs, so a connect to
// it stays pending: the stand-in for a peer that never answers.
struct SilentPeer {
  // With a backlog of 0 very few connects fill the queue. The constructor connects until one
  // fails, and keeps the successful ones open so that the queue stays full.
  LoopbackListener l{0};
  std::vector<int> queued;
  SilentPeer() {
    for (int i = 0; i < 4; ++i) {
      const int fd = zelTCP_openWithin("127.0.0.1", l.port, 300, nullptr);
      if (fd < 0) break;
      queued.push_back(fd);
    }
  }
  ~SilentPeer() {
    for (int fd : queued) close(fd);
  }
};

TEST(TcpSocket, PendingConnectTimesOutWithTheConnectError) {
  SilentPeer peer;
  CaptureStdout();
  const int fd = zelTCP_openWithin("127.0.0.1", peer.l.port, 500, nullptr);
  const std::string out = GetCapturedStdout();
  EXPECT_EQ(fd, -1);
  EXPECT_NE(out.find("[tcpip]Connecting: Error, description="), std::string::npos) << out;
}

TEST(TcpSocket, StopEndsAPendingConnectQuietly) {
  // Built before the capture starts, because the constructor's own timed-out connect prints an
  // error line that would spoil the check for empty output.
  SilentPeer peer;
  std::atomic<uint8_t> stop{0};
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop = 1;
  });
  const auto start = std::chrono::steady_clock::now();
  CaptureStdout();
  const int fd = zelTCP_openWithin("127.0.0.1", peer.l.port, 20000, &stop);
  const std::string out = GetCapturedStdout();
  stopper.join();
  EXPECT_EQ(fd, -1);
  EXPECT_EQ(out, "");
  // Far below the limit of 20000 passed to the connect, so only the stop flag can have ended it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(UdpSocket, DatagramsTravelBothWays) {
  // A second argument of 2 is rejected, while 1 opens a socket.
  EXPECT_EQ(zelUDP_open(0, 2, 0), -1);
  const int a = zelUDP_open(0, 1, 0);
  ASSERT_GE(a, 0);
  const int b = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in sb{};
  sb.sin_family = AF_INET;
  sb.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(b, reinterpret_cast<sockaddr*>(&sb), sizeof sb), 0);
  socklen_t len = sizeof sb;
  getsockname(b, reinterpret_cast<sockaddr*>(&sb), &len);

  EXPECT_EQ(zelUDP_send(a, "hello", 5, 0, "127.0.0.1:99", ntohs(sb.sin_port)), 5);
  char buf[16] = {};
  EXPECT_EQ(zelUDP_recv(b, buf, sizeof buf, 0, nullptr, 0), 5);
  EXPECT_STREQ(buf, "hello");

  sockaddr_in from{};
  int fromLen = 0;
  // b sends to its own bound address, so the sender reported further down must carry b's port.
  // Both length outputs start at 0 and must come back as 16, the size of sockaddr_in.
  EXPECT_EQ(zelUDP_sendto(b, "x", 1, 0, &sb, &fromLen), 1);  // to itself
  EXPECT_EQ(fromLen, 16);
  fromLen = 0;
  EXPECT_EQ(zelUDP_recvfrom(b, buf, sizeof buf, 0, &from, &fromLen), 1);
  EXPECT_EQ(fromLen, 16);
  EXPECT_EQ(from.sin_port, sb.sin_port);
  EXPECT_EQ(zelUDP_close(a), 1);
  close(b);
}

}  // namespace
