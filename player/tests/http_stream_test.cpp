// The HTTP stream: against nginx (its 206 answer to the range request, the
// query in its access log, the body read whole, packs of 1,328 bytes), and
// against scripted servers for the answer forms nginx does not give.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "player/core/PlayerMain.h"
#include "player/net/HttpStream.h"
#include "player/net/Stream.h"
#include "player/state/AppControlInfo.h"
#include "player/tests/support/StreamTestKit.h"
#include "toolkit/tests/support/LoadWait.h"
#include "webbase/tests/LocalServers.h"

namespace {
class HttpStream : public ::testing::Test {
 protected:
  void SetUp() override {
    appInfo_init();
    appControlInfo.streamType = 8;
    appControlInfo.ipInfo.packSize = 1316;
    strcpy(appControlInfo.ipInfo.mac, "001122334455");
    strcpy(appControlInfo.ipInfo.id, "viewer");
    strcpy(appControlInfo.ipInfo.password, "s3cret");
    strcpy(appControlInfo.ipInfo.httpHost, "vod.example");
    tvHostApp_set_errorno(0);
  }
  static std::string url(int port, const char* path) {
    strcpy(appControlInfo.filename, path);
    return "http://127.0.0.1:" + std::to_string(port) + "/" + path;
  }
  static std::string readAll(Stream* s) {
    auto chunk = std::make_unique<IpChunk>();
    std::string got;
    for (int i = 0; i < 100000; ++i) {
      const int n = stream_read(s, chunk.get(), appControlInfo.ipInfo.packSize * 40);
      if (n <= 0 && appControlInfo.ipInfo.read_endOfFile) break;
      if (n < 0) break;
      got.append(reinterpret_cast<const char*>(chunk->data), static_cast<size_t>(n));
    }
    return got;
  }
  // Opens `u`, reads it to its end into `got` and closes it; the open's
  // result.
  static int readWhole(const std::string& u, std::string* got) {
    Stream* s = nullptr;
    const int rc = stream_create(u.c_str(), &s);
    if (rc != 0) return rc;
    *got = readAll(s);
    stream_destroy(s);
    return 0;
  }
};

// The TS with each 1,316 bytes followed by 12 filler bytes.
std::string packed(const std::string& ts) {
  std::string out;
  for (size_t at = 0; at < ts.size(); at += 1316) {
    std::string pack = ts.substr(at, 1316);
    pack.resize(1328, '\xEE');
    out += pack;
  }
  return out;
}
}  // namespace

TEST_F(HttpStream, NginxRangeAnswerGivesTheWholeFile) {
  nettest::Nginx nginx;
  ASSERT_TRUE(nginx.ok());
  const std::string tsPath = nginx.dir() + "/www/movie.ts";
  ASSERT_TRUE(streamtest::makeTs(tsPath, 3));
  std::string ts = streamtest::readFile(tsPath);
  // Whole packs of 1,316 bytes, so that the file is the stream as fed.
  ts.resize(ts.size() / 1316 * 1316);
  nginx.put("movie.ts", ts);
  testing::internal::CaptureStdout();
  std::string got;
  ASSERT_EQ(readWhole(url(nginx.port(), "movie.ts"), &got), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(got == ts) << "got " << got.size() << " bytes of " << ts.size();
  EXPECT_NE(out.find("HTTP rev : HTTP/1.1 206 Partial Content"), std::string::npos) << out.substr(0, 2000);
  EXPECT_EQ(out.find("s3cret"), std::string::npos) << "a password was printed";
  std::string log;
  loadwait::eventually([&] { return !(log = nginx.readFile("access.log")).empty(); }, std::chrono::seconds(2),
                       std::chrono::milliseconds(20));
  EXPECT_NE(log.find("\"GET /movie.ts?u=viewer&p=s3cret&m=001122334455 HTTP/1.1\" 206"), std::string::npos) << log;
}

TEST_F(HttpStream, PacksOf1328GiveTheOriginalStream) {
  nettest::Nginx nginx;
  ASSERT_TRUE(nginx.ok());
  const std::string tsPath = nginx.dir() + "/source.ts";
  ASSERT_TRUE(streamtest::makeTs(tsPath, 2));
  std::string ts = streamtest::readFile(tsPath);
  ts.resize(ts.size() / 1316 * 1316);
  nginx.put("packs.bin", packed(ts));
  appControlInfo.ipInfo.packSize = 1328;
  std::string got;
  ASSERT_EQ(readWhole(url(nginx.port(), "packs.bin"), &got), 0);
  EXPECT_TRUE(got == ts) << "got " << got.size() << " bytes of " << ts.size();
}

TEST_F(HttpStream, PackSizeBelow1316IsRefusedClearly) {
  nettest::RawServer server([](int, const std::string&) {});
  appControlInfo.ipInfo.packSize = 1000;
  testing::internal::CaptureStdout();
  Stream* s = nullptr;
  EXPECT_EQ(stream_create(url(server.port(), "x.ts").c_str(), &s), -1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("HTTP pack size 1000 is not supported"), std::string::npos) << out;
  EXPECT_EQ(server.connections(), 0);
}

TEST_F(HttpStream, AnswerHeadSplitOverReceivesAndRefusedStatuses) {
  const std::string body = std::string("\x47") + std::string(1315, '\x11');
  struct Case {
    std::string head;
    bool opens;
    int error;
  };
  const Case cases[] = {
      {"HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-1315/1316\r\nContent-Length: 1316\r\n\r\n", true, 0},
      {"HTTP/1.1 200 OK\r\nContent-Length: 1316\r\n\r\n", true, 0},
      {"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", false, 401},
      {"HTTP/1.1 1002 Expired\r\n\r\n", false, 1002},
  };
  for (const Case& c : cases) {
    nettest::RawServer server([&](int fd, const std::string&) {
      nettest::writeByteByByte(fd, c.head);
      nettest::writeAll(fd, body);
    });
    tvHostApp_set_errorno(0);
    appControlInfo.ipInfo.read_endOfFile = 0;
    Stream* s = nullptr;
    const std::string name = "my movie&x.ts";
    ASSERT_EQ(stream_create(url(server.port(), name.c_str()).c_str(), &s), c.opens ? 0 : -1) << c.head;
    EXPECT_EQ(tvHostApp_get_errorno(), c.error) << c.head;
    if (s) {
      EXPECT_EQ(readAll(s), body) << c.head;
      stream_destroy(s);
    }
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0], "GET /my%20movie%26x.ts?u=viewer&p=s3cret&m=001122334455 HTTP/1.1\r\nHost: vod.example:" +
                                        std::to_string(server.port()) + "\r\nRange: bytes=0-\r\n\r\n");
  }
}

TEST_F(HttpStream, AJobWithoutLoginAsksForThePathAlone) {
  // A link the box does not trust gives the player no login words: its
  // server gets no player name, password or hardware address.
  appControlInfo.ipInfo.mac[0] = appControlInfo.ipInfo.id[0] = appControlInfo.ipInfo.password[0] = '\0';
  nettest::RawServer server([](int fd, const std::string&) {
    nettest::writeAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
  });
  testing::internal::CaptureStdout();
  Stream* s = nullptr;
  const int rc = stream_create(url(server.port(), "a.ts").c_str(), &s);
  const std::string out = testing::internal::GetCapturedStdout();
  if (s) stream_destroy(s);
  EXPECT_EQ(rc, 0);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0], "GET /a.ts HTTP/1.1\r\nHost: vod.example:" + std::to_string(server.port()) +
                                      "\r\nRange: bytes=0-\r\n\r\n");
  EXPECT_NE(out.find("HTTP Command=[GET /a.ts HTTP/1.1"), std::string::npos) << out;
}

namespace {
// `body` as chunks whose sizes repeat `sizes`, with an extension on one and
// a trailer after the last.
std::string chunked(const std::string& body, const std::vector<size_t>& sizes) {
  std::string out;
  char line[32];
  size_t turn = 0;
  for (size_t at = 0; at < body.size(); ++turn) {
    const size_t n = std::min(sizes[turn % sizes.size()], body.size() - at);
    snprintf(line, sizeof line, turn == 1 ? "%zx;part=2\r\n" : "%zX\r\n", n);
    out += line + body.substr(at, n) + "\r\n";
    at += n;
  }
  return out + "0\r\nX-Trailer: end\r\n\r\n";
}

// Waits until the client closes its end, at most 30 s (as many times longer
// as the machine is busy).
void holdOpenUntilClosed(const nettest::RawServer& server, int fd) {
  char buf[256];
  const auto end = std::chrono::steady_clock::now() + loadwait::scaled(std::chrono::seconds(30));
  while (!server.stopping() && std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) > 0 && recv(fd, buf, sizeof buf, 0) <= 0) return;
  }
}
}  // namespace

// A chunked answer is decoded before the decoder sees it, whatever the chunk
// sizes, and its last chunk ends the stream though the server keeps the
// connection open. The Host line carries the port.
TEST_F(HttpStream, ChunkedAnswersGiveTheWholeFile) {
  const std::string tsPath = testing::TempDir() + "/chunked_source.ts";
  ASSERT_TRUE(streamtest::makeTs(tsPath, 2));
  std::string ts = streamtest::readFile(tsPath);
  ts.resize(ts.size() / 1316 * 1316);
  const std::vector<size_t> cases[] = {{1}, {1316}, {65536}, {1, 1316, 65536, 7}};
  for (const auto& sizes : cases) {
    const std::string wire = chunked(ts, sizes);
    nettest::RawServer server([&](int fd, const std::string&) {
      nettest::writeAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: video/mp2t\r\nTransfer-Encoding: chunked\r\n\r\n");
      nettest::writeAll(fd, wire);
      holdOpenUntilClosed(server, fd);
    });
    strcpy(appControlInfo.ipInfo.httpHost, "127.0.0.1");
    appControlInfo.ipInfo.read_endOfFile = 0;
    std::string got;
    ASSERT_EQ(readWhole(url(server.port(), "clip.ts"), &got), 0) << sizes[0];
    EXPECT_TRUE(got == ts) << "chunks of " << sizes[0] << ": got " << got.size() << " bytes of " << ts.size();
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_NE(server.requests()[0].find("\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"),
              std::string::npos)
        << server.requests()[0];
  }
}

// nginx answers a file it filters with chunks of its own choosing.
TEST_F(HttpStream, NginxChunkedAnswerGivesTheWholeFile) {
  nettest::Nginx nginx;
  ASSERT_TRUE(nginx.ok());
  const std::string tsPath = nginx.dir() + "/source.ts";
  ASSERT_TRUE(streamtest::makeTs(tsPath, 2));
  std::string ts = streamtest::readFile(tsPath);
  ts.resize(ts.size() / 1316 * 1316);
  nginx.put("nolen/clip.ts", ts);
  strcpy(appControlInfo.ipInfo.httpHost, "127.0.0.1");
  std::string got;
  ASSERT_EQ(readWhole(url(nginx.port(), "nolen/clip.ts"), &got), 0);
  EXPECT_TRUE(got == ts) << "got " << got.size() << " bytes of " << ts.size();
}

// Bad framing stops the stream with a clear line instead of feeding the
// size lines to the decoder.
TEST_F(HttpStream, ChunkedFramingNotUnderstoodStopsTheStream) {
  const std::string body = std::string("\x47") + std::string(1315, '\x11');
  nettest::RawServer server([&](int fd, const std::string&) {
    nettest::writeAll(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n524\r\n" + body + "\r\nnot-a-size\r\n");
    holdOpenUntilClosed(server, fd);
  });
  testing::internal::CaptureStdout();
  // The bad line may come with the answer's head (the open fails) or later
  // (the reading stops): either way no size line reaches the decoder.
  Stream* s = nullptr;
  if (stream_create(url(server.port(), "bad.ts").c_str(), &s) == 0) {
    EXPECT_EQ(readAll(s).find("not-a-size"), std::string::npos);
    stream_destroy(s);
  }
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("HTTP chunked body not understood: chunk size line without a size"), std::string::npos) << out;
}
