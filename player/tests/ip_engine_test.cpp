// The IP engine driven as the player drives it: the real command loop on its
// own thread plays a QJTCP title from the fake server through the engine's
// reader and feeder into the simulated decoder, and the applications' seek
// calls run from the test's thread.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "platform/BoxRoot.h"
#include "player/core/IpEngineCalls.h"
#include "player/core/PlayerControl.h"
#include "player/core/PlayerMain.h"
#include "player/core/SeekCalls.h"
#include "player/engine/IpControl.h"
#include "player/engine/IpEngine.h"
#include "player/state/AppControlInfo.h"
#include "player/tests/support/MediaBox.h"
#include "player/tests/support/QjtcpFakeServer.h"
#include "player/tests/support/StreamTestKit.h"
#include "toolkit/tests/support/LoadWait.h"

namespace {

// The address of a UDP port on 127.0.0.1.
sockaddr_in loopbackTo(int port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<uint16_t>(port));
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return sa;
}

// A UDP port on 127.0.0.1 that nobody listens on (bound, then closed).
int freeUdpPort() {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in sa = loopbackTo(0);
  bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  socklen_t len = sizeof sa;
  getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
  close(fd);
  return static_cast<int>(ntohs(sa.sin_port));
}

using qjtcptest::QjtcpFakeServer;
using qjtcptest::Title;

constexpr int kSeconds = 40;

// Within `timeoutMs`, as many times longer as the machine is busy.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
  return loadwait::eventually(done, std::chrono::milliseconds(timeoutMs));
}

bool contains(const std::vector<std::string>& list, const std::string& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

class IpEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    box_.start();
    title_ = box_.root().host("/movie.ts");
    ASSERT_TRUE(streamtest::makeTs(title_, kSeconds));
    zelMPLAY_mono_command_init();
  }
  void TearDown() override {
    zel_SetCommand('q');
    if (loop_.joinable()) loop_.join();
    ip_freeMenu();
    zelMPLAY_mono_command_uninit();
  }
  // The player thread: the command loop plays the title until stopped.
  void play(const QjtcpFakeServer& server) {
    AppControlInfo& a = appControlInfo;
    a.streamType = 7;
    strcpy(a.filename, "movie.ts");
    strcpy(a.ipInfo.multicastUrl, "127.0.0.1");
    a.ipInfo.port = server.controlPort();
    strcpy(a.ipInfo.mac, "001122334455");
    strcpy(a.ipInfo.id, "viewer");
    strcpy(a.ipInfo.password, "s3cret");
    a.ipInfo.packSize = 1316;
    loop_ = std::thread([] { tvHostApp_commandLoop(0, 0); });
  }
  std::string titleBytes() const { return streamtest::readFile(title_); }

  testdouble::MediaBox box_;
  std::string title_;
  std::thread loop_;
};

TEST_F(IpEngine, AQjtcpTitleSeeksThroughTheReaderAndRefusesASeekWhilePaused) {
  const std::string data = titleBytes();
  // The server seeks in whole packets.
  const size_t perSecond = data.size() / kSeconds / 188 * 188;
  QjtcpFakeServer server({{"movie.ts", Title{"tcp_port={port} sec=40 x user_point=10 movie_point=5", data, perSecond}}});
  play(server);
  ASSERT_TRUE(waitUntil([] { return tvHostAqp_supportSeek() != 0; }));
  const std::string firstCapture = box_.root().host("/var/capture/0001-dvr0");
  ASSERT_TRUE(waitUntil([&] { return streamtest::readFile(firstCapture).size() > 188 * 100; }));
  EXPECT_EQ(tvHostApp_getTotalTime(), kSeconds);

  ASSERT_EQ(tvHostApp_SeekPause_Command(), 1);
  ASSERT_EQ(tvHostApp_SeekPause_WaitOK(), 1);
  EXPECT_EQ(appControlInfo.ipInfo.seekState, 1);
  tvHostApp_SeekTo(10);
  EXPECT_EQ(appControlInfo.ipInfo.seekState, 0);
  EXPECT_EQ(appControlInfo.endOfStreamReported, 0);
  ASSERT_TRUE(server.waitControlTexts(3));
  const std::vector<std::string> texts = server.controlTexts();
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(texts.begin() + 1, texts.begin() + 3),
            (std::vector<std::string>{"BEFORE_SEEK", "SEEKTO 10"}));
  ASSERT_TRUE(waitUntil([&] { return server.dataGreetings().size() == 2; }));
  EXPECT_EQ(server.dataGreetings(), (std::vector<std::string>{"user_confirmation", "user_confirmation"}));
  // Until the new feeder has put the provider at the target, no new seek.
  EXPECT_EQ(tvHostApp_SeekPause_Command(), 0);
  const std::string secondCapture = box_.root().host("/var/capture/0002-dvr0");
  ASSERT_TRUE(waitUntil([&] { return streamtest::readFile(secondCapture).size() > 188 * 100; }));

  // The viewer pauses: a seek is refused at once, also one whose command
  // was already posted.
  ASSERT_TRUE(waitUntil([] { return !ip_reseekPending(); }));
  zel_SetCommand(' ');
  ASSERT_TRUE(waitUntil([] { return appControlInfo.mediaInfo.paused != 0; }));
  EXPECT_EQ(tvHostApp_SeekPause_Command(), 0);
  zel_SetCommand('s');
  EXPECT_EQ(tvHostApp_SeekPause_WaitOK(), 0);
  EXPECT_EQ(appControlInfo.ipInfo.seekState, 0);
  zel_SetCommand(' ');
  ASSERT_TRUE(waitUntil([] { return appControlInfo.mediaInfo.paused == 0; }));
  // The viewer's pause and resume reach the server.
  ASSERT_TRUE(waitUntil([&] { return contains(server.controlTexts(), "RESUME"); }));
  EXPECT_TRUE(contains(server.controlTexts(), "PAUSE"));

  zel_SetCommand('q');
  loop_.join();
  EXPECT_EQ(appControlInfo.ipInfo.active, 0);
  ASSERT_TRUE(waitUntil([&] { return contains(server.controlTexts(), "TEARDOWN"); }));

  // What reached the decoder: the title from its start, then, from the new
  // feeder, the title from the seek's target on.
  const std::string before = streamtest::readFile(firstCapture);
  EXPECT_EQ(before, data.substr(0, before.size()));
  const std::string after = streamtest::readFile(secondCapture);
  const size_t target = 10 * perSecond;
  ASSERT_GT(after.size(), 188u * 100);
  EXPECT_EQ(after, data.substr(target, after.size()));
}

// A UDP stream without service tables: the PID search gives up after one
// round of the ring instead of holding the start, a new start joins the
// reader left behind, and the stop ends a reader that waits for a free chunk.
TEST(IpEngineStart, AStreamWithoutTablesFailsItsStartAndStops) {
  testdouble::MediaBox box;
  box.start();
  const int port = freeUdpPort();
  std::atomic<bool> sending{true};
  std::thread sender([&] {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to = loopbackTo(port);
    std::string datagram(1316, '\x47');
    while (sending) {
      sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    close(fd);
  });
  appControlInfo.streamType = 10;
  strcpy(appControlInfo.ipInfo.multicastUrl, "127.0.0.1");
  appControlInfo.ipInfo.port = port;
  for (int start = 0; start < 2; ++start) {
    ip_startVideo();
    EXPECT_EQ(appControlInfo.ipInfo.active, 0) << start;
  }
  ip_freeMenu();
  EXPECT_EQ(appControlInfo.endOfStreamReported, 1);
  sending = false;
  sender.join();
}

// A stream fast enough to fill the whole ring before its first tables (at
// 320 Mbit/s the ring passes in 65 ms, the tables every 93 ms): the search
// reads on past the ring's first round, finds them and the start plays.
// The sender sends data without tables until the ring is full, then the
// clip with its tables.
TEST(IpEngineStart, TablesAfterAFullRingAreFound) {
  testdouble::MediaBox box;
  box.start();
  const std::string clip = box.root().host("/clip.ts");
  ASSERT_TRUE(streamtest::makeTs(clip, 2));
  const std::string ts = streamtest::readFile(clip);
  ASSERT_GT(ts.size(), 1316u * 10);
  const int port = freeUdpPort();
  std::atomic<bool> sending{true};
  std::atomic<bool> ringWasFull{false};
  std::thread sender([&] {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to = loopbackTo(port);
    const std::string noTables(1316, '\x47');
    size_t at = 0;
    while (sending) {
      // The reader's flag orders the ring's allocation before this look.
      if (!ringWasFull && ip.networkThreadAlive.load() && ip_chunkFilled(ip.inputBuffer[ip.ringCount - 1]))
        ringWasFull = true;
      const std::string datagram = ringWasFull ? ts.substr(at, 1316) : noTables;
      if (ringWasFull) at = at + 1316 < ts.size() ? at + 1316 : 0;
      sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    close(fd);
  });
  // Long enough for a busy machine; the tables follow the full ring at once.
  ip_setPidSearchMs(30000);
  appControlInfo.streamType = 10;
  strcpy(appControlInfo.ipInfo.multicastUrl, "127.0.0.1");
  appControlInfo.ipInfo.port = port;
  ip_startVideo();
  const bool active = appControlInfo.ipInfo.active != 0;
  const IpPidInfo pids = ip.pids;
  ip_stopVideo();
  ip_setPidSearchMs(1000);
  sending = false;
  sender.join();
  EXPECT_TRUE(ringWasFull);
  EXPECT_TRUE(active);
  EXPECT_EQ(pids.videoPid, 256);
  ASSERT_EQ(pids.audioCount, 1);
  EXPECT_EQ(pids.audioPids[0], 257);
}

}  // namespace
