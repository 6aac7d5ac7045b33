#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "NetTestKit.h"
#include "webbase/net/CookieStore.h"
#include "webbase/net/HTTPJob.h"
#include "webbase/net/TCPSocket.h"

// The HTTP client against scripted servers on 127.0.0.1: the request bytes,
// response parsing whole and byte by byte, failures, time-outs and stop.

namespace {

using namespace nettest;
using std::string;
using std::vector;

constexpr int C = HTTP_EVT_CONNECTING, K = HTTP_EVT_CONNECTED, S = HTTP_EVT_SENDING,
              H = HTTP_EVT_HEADERS, D = HTTP_EVT_DATA, E = HTTP_EVT_DONE, F = HTTP_EVT_FAILED,
              W = HTTP_EVT_WAITING;

class HttpClient : public testing::Test {
 protected:
  HttpClient() {
    _XBXTCPSocket::mfxInitn2ipTbl();
    clearCookie();
  }
  ~HttpClient() override {
    _XBXTCPSocket::mfxReleasen2ipTbl();
    clearCookie();
  }
};

// Stays silent until the client closes (or the limit, stretched by the
// machine's load, passes).
void waitForClose(int fd, int limitMs) {
  char b;
  loadwait::eventually([fd, &b] { return recv(fd, &b, 1, MSG_DONTWAIT) == 0; },
                       std::chrono::milliseconds(limitMs), std::chrono::milliseconds(50));
}

TEST_F(HttpClient, RequestBytesAreTheLineTheSetSlotsInOrderAndTheBody) {
  struct Case {
    const char* name;
    long kind;
    string path;
    const char* body;
    string expected;
  } cases[] = {
      {"get", 0, "/dir/page?x=1", nullptr,
       "GET /dir/page?x=1 HTTP/1.0\r\nUser-Agent: qjn\r\nHost: 127.0.0.1\r\n\r\n"},
      {"post", 1, "/form", "hello",
       "POST /form HTTP/1.0\r\nUser-Agent: qjn\r\nHost: 127.0.0.1\r\nContent-length: 5\r\n\r\nhello"},
      {"get with a body sends it too", 0, "/g", "abcde",
       "GET /g HTTP/1.0\r\nUser-Agent: qjn\r\nHost: 127.0.0.1\r\nContent-length: 5\r\n\r\nabcde"},
  };
  for (const auto& c : cases) {
    // The server reads the body the request carries before it answers (a
    // request without one is whole at its empty line).
    RawServer server([](int fd, const string&) { writeAll(fd, "HTTP/1.0 200 OK\r\n\r\n"); },
                     c.body ? strlen(c.body) : 0);
    _HTTPReqHeader headers;
    headers.setSlot(_HTTPReqHeader::kHost, String("Host: 127.0.0.1"));
    headers.setSlot(_HTTPReqHeader::kUserAgent, String("User-Agent: qjn"));
    headers.setSlot(3, String(""));  // an empty slot is not sent
    _Buffer body;
    if (c.body) body = _Buffer(c.body, static_cast<long>(strlen(c.body)));
    Recording rec;
    EXPECT_EQ(runJob(url(server.port(), c.path), rec, c.kind, &headers, c.body ? &body : nullptr), 1)
        << c.name;
    // The job worked on copies: the caller's record is untouched.
    EXPECT_EQ(headers.m_pSlot[_HTTPReqHeader::kContentLength], nullptr) << c.name;
    headers.clear();
    ASSERT_FALSE(server.requests().empty());
    EXPECT_EQ(server.requests().back(), c.expected) << c.name;
  }
}

TEST_F(HttpClient, UnsupportedKindAndNonHttpUrlsDoNothing) {
  RawServer server([](int, const string&) {});
  Recording rec;
  EXPECT_EQ(runJob(url(server.port(), "/"), rec, 2), 0);
  Recording rec2;
  EXPECT_EQ(runJob("https://127.0.0.1:" + std::to_string(server.port()) + "/", rec2), 0);
  // A connection would have come by now (the jobs have returned); a busy
  // machine gets longer to show one.
  std::this_thread::sleep_for(loadwait::scaled(std::chrono::milliseconds(100)));
  EXPECT_EQ(server.connections(), 0);
  EXPECT_TRUE(rec.eventsCopy().empty());
  EXPECT_TRUE(rec2.eventsCopy().empty());
}

struct ParseCase {
  const char* name;
  string response;
  int result;
  vector<int> wholeShape;  // events when the response comes in one write
  vector<int> splitShape;  // ... and byte by byte (2008 runs folded)
  string version, status, reason, anyHeader, body;
};

vector<ParseCase> parseCases() {
  return {
      {"status, repeated header, body of known length",
       "HTTP/1.0 200 OK\r\nX-Test: a\r\nX-Test: b\r\nContent-Length: 5\r\n\r\nhello", 1,
       {C, K, S, H, E}, {C, K, S, H, D, E}, "HTTP/1.0", "200", "OK\r\n", "b, a", "hello"},
      {"no header lines", "HTTP/1.0 200 OK\r\n\r\nbody", 1, {C, K, S, H, E}, {C, K, S, H, D, E},
       "HTTP/1.0", "200", "OK\r\n", "", "body"},
      {"HTTP/0.9 is all body", "HTTP/0.9 200 OK\r\n\r\nabc", 1, {C, K, S, H, E}, {C, K, S, H, D, E},
       "", "", "", "", "HTTP/0.9 200 OK\r\n\r\nabc"},
      {"not HTTP at all is all body", "<html>hello</html>", 1, {C, K, S, H, E}, {C, K, S, H, D, E},
       "", "", "", "", "<html>hello</html>"},
      {"status line without a reason phrase", "HTTP/1.0 200\r\nX-Test: v\r\n\r\nxyz", 1, {C, K, S, H, E},
       {C, K, S, H, D, E}, "HTTP/1.0", "200", "", "v", "xyz"},
      {"no reason phrase keeps the Content-Length", "HTTP/1.1 200\r\nContent-Length: 3\r\n\r\nabc", 1,
       {C, K, S, H, E}, {C, K, S, H, D, E}, "HTTP/1.1", "200", "", "", "abc"},
      {"a status line without a code is no status line", "HTTP/1.0 \r\nX-Test: v\r\n\r\nxyz", 1,
       {C, K, S, H, E}, {C, K, S, H, D, E}, "", "", "", "", "xyz"},
      {"301 is reported, not followed",
       "HTTP/1.0 301 Moved\r\nLocation: /a%20b?x=%41\r\nContent-Length: 0\r\n\r\n", 1,
       {C, K, S, H, E}, {C, K, S, H, E}, "HTTP/1.0", "301", "Moved\r\n", "", ""},
      {"close before the header block ends", "HTTP/1.0 200 OK\r\nX-Test: a\r\n", 0, {C, K, S, F},
       {C, K, S, F}, "", "", "", "", ""},
      {"body shorter than its Content-Length",
       "HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\n" + string(500, 'x'), 0, {C, K, S, H, F},
       {C, K, S, H, D, F}, "HTTP/1.0", "200", "OK\r\n", "", ""},
  };
}

TEST_F(HttpClient, ParsesResponsesWholeAndByteByByte) {
  for (bool split : {false, true}) {
    for (const auto& c : parseCases()) {
      const string response = c.response;
      Recording rec;
      // Byte by byte, the body's last byte must come in a receive of its own
      // after the headers were handed over, however slow the client thread
      // runs on a loaded machine: the server waits for the header event.
      const size_t end = response.find("\r\n\r\n");
      const bool bodyAfterHeaders =
          response.compare(0, 5, "HTTP/") != 0 || (end != string::npos && end + 4 < response.size());
      auto headersTaken = [&] {
        loadwait::eventually(
            [&] {
              const auto ev = rec.eventsCopy();
              return std::find(ev.begin(), ev.end(), H) != ev.end();
            },
            std::chrono::seconds(5), std::chrono::milliseconds(1));
      };
      RawServer server([&](int fd, const string&) {
        if (!split) return writeAll(fd, response);
        writeByteByByte(fd, response, bodyAfterHeaders ? std::function<void()>(headersTaken) : nullptr);
      });
      const int r = runJob(url(server.port(), "/x"), rec);
      const string label = string(c.name) + (split ? " (byte by byte)" : " (whole)");
      EXPECT_EQ(r, c.result) << label;
      EXPECT_EQ(rec.shape(), split ? c.splitShape : c.wholeShape) << label;
      if (!c.result) continue;
      EXPECT_EQ(rec.version, c.version) << label;
      EXPECT_EQ(rec.status, c.status) << label;
      EXPECT_EQ(rec.reason, c.reason) << label;
      EXPECT_EQ(rec.anyHeader, c.anyHeader) << label;
      EXPECT_EQ(rec.body, c.body) << label;
      EXPECT_EQ(server.connections(), 1) << label;
    }
  }
}

// The body is exactly Content-Length bytes whether what follows it comes in
// the same segment as the head, the same one as the body's end, or later;
// in the single buffer (short bodies) and in pieces (from 2 MiB on).
TEST_F(HttpClient, BodyEndsAtContentLengthHoweverTheSegmentsFall) {
  struct Case {
    const char* name;
    size_t length;
    bool split;  // the body's end and what follows come after the head was taken
  } cases[] = {
      {"buffer, all in one segment", 10, false},
      {"buffer, extra bytes in a later segment", 10, true},
      {"pieces, all in one write", 3000000, false},
      {"pieces, extra bytes in a later write", 3000000, true},
  };
  for (const auto& c : cases) {
    string body;
    for (size_t i = 0; i < c.length; ++i) body += static_cast<char>('a' + i % 26);
    const string head = "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(c.length) + "\r\n\r\n";
    const string extra(100, '#');
    Recording rec;
    RawServer server([&](int fd, const string&) {
      if (!c.split) return writeAll(fd, head + body + extra);
      writeAll(fd, head + body.substr(0, c.length / 2));
      loadwait::eventually(
          [&] {
            const auto ev = rec.eventsCopy();
            return std::find(ev.begin(), ev.end(), H) != ev.end();
          },
          std::chrono::seconds(5), std::chrono::milliseconds(1));
      writeAll(fd, body.substr(c.length / 2) + extra);
    });
    EXPECT_EQ(runJob(url(server.port(), "/x"), rec), 1) << c.name;
    EXPECT_EQ(rec.body.size(), c.length) << c.name;
    EXPECT_TRUE(rec.body == body) << c.name;
    EXPECT_EQ(rec.total, static_cast<int32_t>(c.length)) << c.name;
  }
}

TEST_F(HttpClient, RedirectLocationIsDecodedBeforeTheQuery) {
  RawServer server([](int fd, const string&) {
    writeAll(fd, "HTTP/1.0 302 Found\r\nLocation: /a%20b?x=%41\r\n\r\n");
  });
  Recording rec;
  EXPECT_EQ(runJob(url(server.port(), "/"), rec), 1);
  EXPECT_EQ(rec.status, "302");
  EXPECT_EQ(rec.location, "/a b?x=%41");
  EXPECT_EQ(server.connections(), 1);
}

TEST_F(HttpClient, SetCookieGoesToTheStoreNotTheHeaderList) {
  RawServer server([](int fd, const string&) {
    writeAll(fd, "HTTP/1.0 200 OK\r\nSet-Cookie: a=1\r\nX-Test: kept\r\n\r\n");
  });
  Recording rec;
  rec.headerToAsk = "Set-Cookie";
  EXPECT_EQ(runJob(url(server.port(), "/x"), rec), 1);
  EXPECT_EQ(rec.anyHeader, "");
  EXPECT_EQ(text(getCookie(_URL(String(url(server.port(), "/y").c_str())))), "a=1");
}

TEST_F(HttpClient, CookiesComeBackOnLaterRequests) {
  int n = 0;
  RawServer server([&](int fd, const string&) {
    ++n;
    if (n == 1) writeAll(fd, "HTTP/1.0 200 OK\r\nSet-Cookie: a=1\r\n\r\n");
    if (n == 2) writeAll(fd, "HTTP/1.0 200 OK\r\nSet-Cookie: b=1; path=/\r\n\r\n");
    if (n >= 3) writeAll(fd, "HTTP/1.0 200 OK\r\n\r\n");
  });
  Recording r1, r2, r3;
  runJob(url(server.port(), "/x"), r1);
  runJob(url(server.port(), "/d/y"), r2);
  runJob(url(server.port(), "/z"), r3);
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1].find("Cookie:"), requests[1].find("Cookie: a=1\r\n"));
  EXPECT_NE(requests[2].find("\r\nCookie: b=1; a=1\r\n"), string::npos) << requests[2];
}

TEST_F(HttpClient, HeaderBlockOverTheCapFails) {
  RawServer server([](int fd, const string&) {
    writeAll(fd, "HTTP/1.0 200 OK\r\nX-Big: " + string(100 * 1024, 'a'));
    // Keep the connection open until the client gives up by itself.
    waitForClose(fd, 5000);
  });
  Recording rec;
  EXPECT_EQ(runJob(url(server.port(), "/"), rec), 0);
  EXPECT_EQ(rec.shape(), (vector<int>{C, K, S, F}));
}

TEST_F(HttpClient, ConnectFailuresAreReportedAtOnce) {
  struct Case {
    const char* name;
    string address;
    int16_t error;
  } cases[] = {
      {"nobody listens", url(freePort(), "/"), TCP_ERR_CONNECT},
      {"name not resolved", "http://no-such-box.invalid/", TCP_ERR_NAME},
  };
  for (const auto& c : cases) {
    Recording rec;
    _HTTPJob job(1, 0, _URL(String(c.address.c_str())), nullptr, nullptr, record, &rec);
    job.init();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(job.job(), 0) << c.name;
    EXPECT_LT(std::chrono::steady_clock::now() - start, loadwait::scaled(std::chrono::seconds(10))) << c.name;
    EXPECT_EQ(rec.shape(), (vector<int>{C, F})) << c.name;
    EXPECT_EQ(job.m_pClient.load()->m_nLastError, c.error) << c.name;
    EXPECT_EQ(_XBXTCPSocket::mfxDeleteNodeOfN2ip("no-such-box.invalid"), 0) << c.name;
    job.final();
  }
}

TEST_F(HttpClient, StopDuringTheTransferEndsQuietly) {
  RawServer server([](int fd, const string&) {
    writeAll(fd, "HTTP/1.0 200 OK\r\n\r\npartial");
    waitForClose(fd, 3000);
  });
  Recording rec;
  _HTTPJob job(1, 0, _URL(String(url(server.port(), "/").c_str())), nullptr, nullptr, record, &rec);
  job.init();
  std::thread runner([&] { EXPECT_EQ(job.job(), 0); });
  EXPECT_TRUE(loadwait::eventually([&] { return rec.eventsCopy().size() >= 4; }, std::chrono::seconds(10),
                                   std::chrono::milliseconds(10)));
  const auto stopAt = std::chrono::steady_clock::now();
  job.stop();
  runner.join();
  EXPECT_LT(std::chrono::steady_clock::now() - stopAt, loadwait::scaled(std::chrono::seconds(2)));
  EXPECT_EQ(rec.shape(), (vector<int>{C, K, S, H}));
  EXPECT_EQ(job.m_pClient.load()->m_Socket.m_nLastError, TCP_ERR_STOPPED);
  job.final();
}

TEST_F(HttpClient, StopBeforeTheJobRunsMeansNoConnection) {
  RawServer server([](int, const string&) {});
  Recording rec;
  _HTTPJob job(1, 0, _URL(String(url(server.port(), "/").c_str())), nullptr, nullptr, record, &rec);
  job.stop();
  job.init();
  EXPECT_EQ(job.job(), 0);
  job.final();
  std::this_thread::sleep_for(loadwait::scaled(std::chrono::milliseconds(100)));
  EXPECT_EQ(server.connections(), 0);
  EXPECT_TRUE(rec.eventsCopy().empty());
}

TEST_F(HttpClient, SilentServerTicksEveryTwoSecondsThenFailsAfterTwenty) {
  RawServer server([](int fd, const string&) {
    waitForClose(fd, 25000);
  });
  Recording rec;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(runJob(url(server.port(), "/"), rec), 0);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  vector<int> expected{C, K, S};
  expected.insert(expected.end(), 10, W);
  expected.push_back(F);
  EXPECT_EQ(rec.eventsCopy(), expected);
  EXPECT_GE(elapsed, std::chrono::seconds(19));
  // The upper bounds leave room for the sanitizers, and more on a machine
  // busy with other work, whose client thread comes late to its cores.
  EXPECT_LT(elapsed, std::chrono::seconds(20) + loadwait::scaled(std::chrono::seconds(8)));
  // The ticks are about two seconds apart.
  const double slack = 600.0 * loadwait::busy();
  for (size_t i = 4; i < 13 && i < rec.times.size(); ++i) {
    const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(rec.times[i] - rec.times[i - 1]);
    EXPECT_NEAR(static_cast<double>(gap.count()), 2000.0, slack) << i;
  }
}

// Bytes that keep trickling restart the idle ticks, but not the exchange's
// limits: a head that is not whole in time or a body slower than the
// minimum rate fails the request with its own error. A slow body above the
// minimum is received whole. (The limits are shortened for the test; the
// servers keep well away from them on either side.)
TEST_F(HttpClient, LateHeadAndSlowBodyFailWithTheirOwnErrors) {
  ShortTimeLimits limits({1500, 1000, 100});
  const string body(2000, 'b');
  struct Case {
    const char* name;
    std::function<void(int, const std::atomic<bool>&)> serve;
    int result;
    int16_t error;
    size_t bodyBytes;
  } cases[] = {
      {"the head one byte every 100 ms",
       [](int fd, const std::atomic<bool>& stop) {
         trickle(fd, "HTTP/1.0 200 OK\r\nX-Pad: " + string(5000, 'a'), 100, stop);
       },
       0, TCP_ERR_HEAD_DEADLINE, 0},
      {"the body one byte every 100 ms",
       [](int fd, const std::atomic<bool>& stop) {
         writeAll(fd, "HTTP/1.0 200 OK\r\nContent-Length: 5000\r\n\r\n");
         trickle(fd, string(5000, 'b'), 100, stop);
       },
       0, TCP_ERR_BODY_TOO_SLOW, 0},
      {"the body 100 bytes every 100 ms",
       [&](int fd, const std::atomic<bool>& stop) {
         writeAll(fd, "HTTP/1.0 200 OK\r\nContent-Length: 2000\r\n\r\n");
         for (size_t at = 0; at < body.size() && !stop.load(); at += 100) {
           writeAll(fd, body.substr(at, 100));
           std::this_thread::sleep_for(std::chrono::milliseconds(100));
         }
       },
       1, 0, 2000},
  };
  for (const auto& c : cases) {
    std::atomic<bool> stop{false};
    RawServer server([&](int fd, const string&) { c.serve(fd, stop); });
    Recording rec;
    _HTTPJob job(1, 0, _URL(String(url(server.port(), "/").c_str())), nullptr, nullptr, record, &rec);
    job.init();
    EXPECT_EQ(job.job(), c.result) << c.name;
    stop = true;
    const auto events = rec.eventsCopy();
    ASSERT_FALSE(events.empty()) << c.name;
    EXPECT_EQ(events.back(), c.result ? E : F) << c.name;
    if (!c.result) {
      EXPECT_EQ(job.m_pClient.load()->m_nLastError, c.error) << c.name;
    }
    EXPECT_EQ(rec.body.size(), c.bodyBytes) << c.name;
    job.final();
  }
}

TEST(HostCache, KeepsTwentyNewestAndAHitKeepsTheOrder) {
  _XBXTCPSocket::mfxInitn2ipTbl();
  unsigned char a[4];
  for (int i = 1; i <= 21; ++i) {
    const string host = "10.0.0." + std::to_string(i);
    ASSERT_EQ(_XBXTCPSocket::mfxSearchN2ip(a, host.c_str()), 1);
  }
  EXPECT_EQ(_XBXTCPSocket::sm_n2ipNodeList.m_nCount, 20);
  auto first = [] { return string(static_cast<_N2ipNode*>(_XBXTCPSocket::sm_n2ipNodeList.m_pFirst->m_pObject)->m_pszName); };
  EXPECT_EQ(first(), "10.0.0.21");
  ASSERT_EQ(_XBXTCPSocket::mfxSearchN2ip(a, "10.0.0.5"), 1);
  EXPECT_EQ(first(), "10.0.0.21");
  EXPECT_EQ(vector<int>(a, a + 4), (vector<int>{10, 0, 0, 5}));
  EXPECT_EQ(_XBXTCPSocket::mfxDeleteNodeOfN2ip("10.0.0.1"), 0);  // pushed out
  EXPECT_EQ(_XBXTCPSocket::mfxDeleteNodeOfN2ip("10.0.0.2"), 1);
  EXPECT_EQ(_XBXTCPSocket::mfxSearchN2ip(a, ""), 0);
  _XBXTCPSocket::mfxReleasen2ipTbl();
}

// Sockets of jobs that still run when the application "LOADER" ends keep
// looking names up while the cache is released (and set up again by the
// next start).
TEST(HostCache, LookUpsGoOnWhileTheCacheIsReleased) {
  std::atomic<bool> done{false};
  std::atomic<int> wrong{0};
  std::vector<std::thread> sockets;
  for (int t = 0; t < 3; ++t) {
    sockets.emplace_back([&, t] {
      const string host = "10.1.2." + std::to_string(t + 1);
      while (!done.load()) {
        unsigned char a[4] = {};
        if (_XBXTCPSocket::mfxSearchN2ip(a, host.c_str()) != 1 || a[3] != t + 1) ++wrong;
        _XBXTCPSocket::mfxDeleteNodeOfN2ip(host.c_str());
      }
    });
  }
  for (int i = 0; i < 20000; ++i) {
    _XBXTCPSocket::mfxInitn2ipTbl();
    _XBXTCPSocket::mfxReleasen2ipTbl();
  }
  done = true;
  for (auto& t : sockets) t.join();
  EXPECT_EQ(wrong.load(), 0);
  // Released: nothing is remembered any more.
  unsigned char a[4];
  EXPECT_EQ(_XBXTCPSocket::mfxSearchN2ip(a, "10.1.2.9"), 1);
  EXPECT_EQ(_XBXTCPSocket::mfxDeleteNodeOfN2ip("10.1.2.9"), 0);
}

TEST(TcpSocketRequest, EmptyRequestFailsWith2508) {
  RawServer server([](int, const string&) {});
  _XBXTCPSocket sock;
  vector<int> events;
  auto cb = [](void* user, const _NetST& e) { static_cast<vector<int>*>(user)->push_back(e.m_nEvent); };
  ASSERT_EQ(sock.srvConnect("127.0.0.1", static_cast<short>(server.port()), cb, &events), 1);
  _Buffer empty;
  EXPECT_EQ(sock.sndRequest(empty, nullptr, cb, &events), 0);
  EXPECT_EQ(sock.m_nLastError, TCP_ERR_EMPTY_REQUEST);
  EXPECT_EQ(events, (vector<int>{C, K, S, F}));
}

}  // namespace
