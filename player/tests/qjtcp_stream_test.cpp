// QJTCP video on demand against the fake server: the handshake text, the
// reply variants, the title read whole, pause and resume, the seek's
// commands and new data connection, TEARDOWN at the end.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "player/core/PlayerMain.h"
#include "player/net/NxpSocket.h"
#include "player/net/QjtcpVod.h"
#include "player/net/Stream.h"
#include "player/state/AppControlInfo.h"
#include "player/tests/support/QjtcpFakeServer.h"
#include "toolkit/tests/support/LoadWait.h"

using qjtcptest::QjtcpFakeServer;
using qjtcptest::Title;

namespace {
// Builds a title of 188-byte packets, each with the 0x47 sync byte first and its own number after
// the four header bytes. The numbers make the packets differ, so a comparison notices a lost,
// repeated or shifted one: packet 1000 starts at byte 188000 and holds 1000 in bytes 4 to 7.
std::string titleBytes(int packets) {
  std::string data(static_cast<size_t>(packets) * 188, '\0');
  for (int i = 0; i < packets; ++i) {
    data[static_cast<size_t>(i) * 188] = 0x47;
    memcpy(&data[static_cast<size_t>(i) * 188 + 4], &i, sizeof i);
  }
  return data;
}

// The control connection's first text up to the title, which the tests append. Its values must
// match those in Request and in SetUp, as both ways of connecting are checked against it.
const std::string kHello = "MACID=001122334455 USERNAME=viewer PASSWORD=s3cret VIDEONAME=";

// rq keeps the address of this object's own wait, so the object must outlive the connect call, and
// a copy would still point at the first object's wait.
struct Request {
  volatile int32_t wait = 1;
  udptcpvod_connect_request rq{};
  Request(int port, const char* video, int confirm = 1) {
    rq = udptcpvod_connect_request{"127.0.0.1", port, "001122334455", "viewer", "s3cret", video, &wait, confirm};
  }
};

class QjtcpStream : public ::testing::Test {
 protected:
  void SetUp() override {
    appInfo_init();
    appControlInfo.streamType = 7;
    strcpy(appControlInfo.ipInfo.mac, "001122334455");
    strcpy(appControlInfo.ipInfo.id, "viewer");
    strcpy(appControlInfo.ipInfo.password, "s3cret");
    // Cleared so that an error number found later comes from the test's own connect and not from
    // an earlier test.
    tvHostApp_set_errorno(0);
  }
  // Also stores the title in appControlInfo.filename, so it has to run before stream_create; as an
  // argument of that call it does.
  std::string url(const QjtcpFakeServer& server, const char* video) {
    strcpy(appControlInfo.filename, video);
    return "tcp://127.0.0.1:" + std::to_string(server.controlPort()) + "/" + video;
  }
  // Collects data until a read gives 0 or less. End and failure look the same here, so callers
  // compare the whole result. A read asks for 63168 bytes, which is 336 whole packets, and the
  // 1000 passes bound a stream that would not end.
  static std::string readAll(Stream* s) {
    auto chunk = std::make_unique<IpChunk>();
    std::string got;
    for (int i = 0; i < 1000; ++i) {
      const int n = stream_read(s, chunk.get(), 63168);
      if (n <= 0) break;
      got.append(reinterpret_cast<const char*>(chunk->data), static_cast<size_t>(n));
    }
    return got;
  }
};
}  // namespace

TEST_F(QjtcpStream, HandshakeRepliesAndConfirmation) {
  struct Case {
    const char* video;
    const char* reply;
    int confirm;
    int result;  // 1 control socket, 0 cancelled, -1 failed
    long port;   // expected data port (or error code); 0 = the server's data port
    const char* greeting;
  };
  // The points decide the outcome: 10 against 5 and 5 against 5 are confirmed, 10 against 20 is
  // cancelled. A reply with just the port is confirmed, 0 against 0 with sec=1 is cancelled, and
  // confirm 0 cancels even when the points suffice.
  const Case cases[] = {
      {"enough", "tcp_port={port} sec=3600 x user_point=10 movie_point=5", 1, 1, 0, "user_confirmation"},
      {"equal", "tcp_port={port} sec=3600 x user_point=5 movie_point=5", 1, 1, 0, "user_confirmation"},
      {"toofew", "tcp_port={port} sec=3600 x user_point=10 movie_point=20", 1, 0, 0, "user_cancellation"},
      {"nopoints", "tcp_port={port}", 1, 1, 0, "user_confirmation"},
      {"zero", "tcp_port={port} sec=1 x user_point=0 movie_point=0", 1, 0, 0, "user_cancellation"},
      {"noconfirm", "tcp_port={port} sec=3600 x user_point=10 movie_point=5", 0, 0, 0, "user_cancellation"},
      {"garbage", "welcome", 1, -1, 0, nullptr},
  };
  std::map<std::string, Title> titles;
  for (const Case& c : cases) titles[c.video] = Title{c.reply, "", 1};
  for (int code = -1; code >= -9; --code) titles["err" + std::to_string(-code)] = Title{"qjtcp_error=" + std::to_string(code), "", 1};
  QjtcpFakeServer server(titles);
  // Counts the greetings due so far, because the server's list grows over the cases. A cancelled
  // case adds one too, while the reply without a port adds none.
  size_t greetings = 0;
  for (const Case& c : cases) {
    Request r(server.controlPort(), c.video, c.confirm);
    udptcpvod_connect_result res;
    const int rc = tvHostApp_udptcpvod_connect(&r.rq, &res);
    EXPECT_EQ(rc > 0 ? 1 : rc, c.result) << c.video;
    // A cancelled connect still has to report the data port, as its cancellation goes out on the
    // data connection.
    if (c.result >= 0) {
      EXPECT_EQ(res.dataPort, server.dataPort()) << c.video;
    }
    if (c.greeting) {
      ++greetings;
      // The server may note the greeting after the connect call has returned. The exact count is
      // asserted before back() is read, so the text compared belongs to this case.
      loadwait::eventually([&] { return server.dataGreetings().size() >= greetings; }, std::chrono::seconds(2));
      ASSERT_EQ(server.dataGreetings().size(), greetings);
      EXPECT_EQ(server.dataGreetings().back(), c.greeting) << c.video;
    }
    if (rc > 0) {
      zelTCP_nxp_close(res.dataSocket);
      zelTCP_nxp_close(res.controlSocket);
    }
  }
  for (int code = -1; code >= -9; --code) {
    const std::string video = "err" + std::to_string(-code);
    Request r(server.controlPort(), video.c_str());
    udptcpvod_connect_result res;
    EXPECT_EQ(tvHostApp_udptcpvod_connect(&r.rq, &res), -1) << video;
    // On a server error the return value is just -1; the code itself comes back in dataPort.
    EXPECT_EQ(res.dataPort, code) << video;
  }
  ASSERT_TRUE(server.waitControlTexts(1));
  EXPECT_EQ(server.controlTexts()[0], kHello + "enough");
}

TEST_F(QjtcpStream, SilentServerGivesUp) {
  QjtcpFakeServer server({{"quiet", Title{"", "", 1}}});
  Request r(server.controlPort(), "quiet");
  udptcpvod_connect_result res;
  EXPECT_EQ(tvHostApp_udptcpvod_connect(&r.rq, &res), -1);
}

TEST_F(QjtcpStream, ServerErrorBecomesThePlayersErrorNumber) {
  QjtcpFakeServer server({{"gone.ts", Title{"qjtcp_error=-6", "", 1}}});
  // Starts as a non-null dummy, so the null check below proves that a failed stream_create
  // overwrites the caller's pointer. It must not be dereferenced.
  Stream* s = reinterpret_cast<Stream*>(1);
  EXPECT_EQ(stream_create(url(server, "gone.ts").c_str(), &s), -1);
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(tvHostApp_get_errorno(), -6);
  EXPECT_EQ(g_TCP_nSocket, -1);
}

TEST_F(QjtcpStream, PlaysPausesSeeksAndTearsDown) {
  const std::string data = titleBytes(2000);
  // The numbers fit together: 2000 packets are 376000 bytes, and at 18800 bytes a second they last
  // the 20 seconds of the reply.
  QjtcpFakeServer server({{"movie.ts", Title{"tcp_port={port} sec=20 x user_point=10 movie_point=5", data, 188 * 100}}});
  // Capture starts before the connect and ends after stream_destroy, so the password check covers
  // the handshake as well as the teardown.
  testing::internal::CaptureStdout();
  Stream* s = nullptr;
  ASSERT_EQ(stream_create(url(server, "movie.ts").c_str(), &s), 0);
  EXPECT_EQ(appControlInfo.ipInfo.totalSeconds, 20);
  EXPECT_GT(g_TCP_nSocket, 0);
  EXPECT_EQ(g_nDataPort, server.dataPort());

  stream_process_command(s, 1);
  EXPECT_TRUE(stream_pause(s));
  stream_process_command(s, 2);
  EXPECT_FALSE(stream_pause(s));
  // Nothing was read before the pause, so the title must arrive whole from its first byte after
  // the resume.
  EXPECT_EQ(readAll(s), data);

  // The seek as the engine runs it: BEFORE_SEEK, data connection closed,
  // SEEKTO, a new data connection that gives the title from the target on.
  appControlInfo.ipInfo.read_endOfFile = 0;
  // The third argument is the text's length without its end zero, 11 here and 9 for "SEEKTO 10";
  // it has to change with the text.
  EXPECT_EQ(net_write_command_rdp(s, "BEFORE_SEEK", 11, 1), 0);
  stream_close_datasock(s);
  EXPECT_EQ(s->data_sd, -1);
  EXPECT_EQ(net_write_command_rdp(s, "SEEKTO 10", 9, 1), 0);
  ASSERT_EQ(stream_open_new_datasock(s), 0);
  // Second 10 at 18800 bytes a second is byte 188000, the start of packet 1000, so the second half
  // of the title is left.
  EXPECT_EQ(readAll(s), data.substr(188 * 1000));

  stream_destroy(s);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("s3cret"), std::string::npos) << "a password was printed";
  EXPECT_EQ(g_TCP_nSocket, -1);
  // Six texts are the greeting line, four commands and TEARDOWN. The wait is needed because the
  // server may note the last one after stream_destroy has returned.
  ASSERT_TRUE(server.waitControlTexts(6));
  const std::vector<std::string> expected = {kHello + "movie.ts", "PAUSE", "RESUME", "BEFORE_SEEK", "SEEKTO 10", "TEARDOWN"};
  EXPECT_EQ(server.controlTexts(), expected);
  EXPECT_EQ(server.dataGreetings(), (std::vector<std::string>{"user_confirmation", "user_confirmation"}));
}
