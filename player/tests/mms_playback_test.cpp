// MMS through the player main's own options ("-mms_url HOST -filename PATH"):
// the player main runs on its own thread against the fake MMS server and the
// engine feeds the saved ASF header and the packets to "/dev/demux/asf"; the
// stream's pause and resume reach the server.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "platform/MediaDecoder.h"
#include "player/core/PlayerControl.h"
#include "player/core/PlayerMain.h"
#include "player/net/MmsClient.h"
#include "player/net/Stream.h"
#include "player/state/AppControlInfo.h"
#include "player/tests/support/FakeMmsServer.h"
#include "player/tests/support/MediaBox.h"
#include "player/tests/support/TestPrograms.h"
#include "toolkit/tests/support/LoadWait.h"

namespace {

using testdouble::Bytes;

Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Within `timeoutMs`, as many times longer as the machine is busy.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 15000) {
  return loadwait::eventually(done, std::chrono::milliseconds(timeoutMs));
}

class MmsPlayback : public ::testing::Test {
 protected:
  void SetUp() override {
    box_.start();
    ASSERT_TRUE(testdouble::makeTestAsf(folder_.path() + "/t.asf", 3));
    ASSERT_TRUE(testdouble::loadAsfFile(folder_.path() + "/t.asf", file_));
    ASSERT_TRUE(server_.ok());
    zelMMS_setServerPortForTest(server_.port());
  }
  void TearDown() override { zelMMS_setServerPortForTest(0); }

  testdouble::MediaBox box_;
  testdouble::TempFolder folder_;
  testdouble::AsfFile file_;
  testdouble::FakeMmsServer server_{folder_.path()};
};

TEST_F(MmsPlayback, ThePlayerMainPlaysAnMmsUrlToTheAsfSinkHeaderFirst) {
  zelMPLAY_mono_command_init();
  std::thread player([] {
    std::string words[] = {"./tvHostApp_qjnbox", "-mms_url", "127.0.0.1", "-filename", "t.asf"};
    char* argv[] = {words[0].data(), words[1].data(), words[2].data(), words[3].data(), words[4].data()};
    tvHostApp_qjnbox(5, argv, 0, 0, nullptr);
  });
  Bytes expected = file_.header;
  for (const Bytes& p : file_.packets) expected.insert(expected.end(), p.begin(), p.end());
  const std::string capture = box_.root().host(std::string(platform::kCaptureDir) + "/0001-asf");
  // The whole title reaches the sink; its end then ends the player main.
  const bool fed = waitUntil([&] { return readFile(capture).size() >= expected.size(); });
  zel_SetCommand('q');
  player.join();
  zelMPLAY_mono_command_uninit();

  EXPECT_EQ(appControlInfo.streamType, 5);
  ASSERT_TRUE(fed);
  EXPECT_TRUE(readFile(capture) == expected);
  const auto m = server_.messages();
  const std::vector<uint16_t> start = {1, 2, 5, 21, 51, 7};
  ASSERT_GE(m.size(), start.size());
  for (size_t i = 0; i < m.size(); ++i) {
    if (i < start.size()) {
      EXPECT_EQ(m[i].command, start[i]) << i;
    }
    if (i > 0) {
      EXPECT_EQ(m[i].sequence, m[i - 1].sequence + 1) << i;
    }
  }
  // Streams 1 and 2 selected.
  EXPECT_EQ(m[4].payload, (Bytes{0x00, 0x00, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00}));
}

TEST_F(MmsPlayback, PauseAndResumeOfTheStreamReachTheServerAndThePacketsGoOn) {
  server_.setPacketBurst(4);
  appInfo_init();
  appControlInfo.streamType = 5;
  Stream* s = nullptr;
  ASSERT_EQ(stream_create("mms://127.0.0.1/t.asf", &s), 0);
  auto chunk = std::make_unique<IpChunk>();
  const int packet = static_cast<int>(file_.packetSize);
  EXPECT_EQ(getMMSPacketSize(), packet);
  ASSERT_EQ(stream_read(s, chunk.get(), kChunkDataSize), static_cast<int>(file_.header.size()));
  EXPECT_TRUE(Bytes(chunk->data, chunk->data + chunk->length) == file_.header);
  auto packets = [&](size_t first) {
    Bytes want;
    for (size_t i = first; i < first + 4; ++i) want.insert(want.end(), file_.packets[i].begin(), file_.packets[i].end());
    return want;
  };
  ASSERT_EQ(stream_read(s, chunk.get(), 4 * packet), 4 * packet);
  EXPECT_TRUE(Bytes(chunk->data, chunk->data + chunk->length) == packets(0));

  const size_t before = server_.messages().size();
  stream_process_command(s, 1);
  EXPECT_TRUE(stream_pause(s));
  ASSERT_EQ(zelMMS_Streaming_Resume(), 0);
  stream_process_command(s, 2);
  EXPECT_FALSE(stream_pause(s));
  // The end that closed the pause is passed over; the packets go on.
  ASSERT_EQ(stream_read(s, chunk.get(), 4 * packet), 4 * packet);
  EXPECT_TRUE(Bytes(chunk->data, chunk->data + chunk->length) == packets(4));
  stream_destroy(s);
  ASSERT_TRUE(server_.waitForMessages(before + 2));
  const auto m = server_.messages();
  EXPECT_EQ(m[before].command, 9);
  EXPECT_EQ(m[before + 1].command, 7);
}

}  // namespace
