// The RTSP client against GStreamer's RTSP server (TCP interleaved): the
// requests in order, the data read carrying the source's PIDs, pause and
// resume, TEARDOWN at the end.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>
#include <string>
#include <thread>

#include "player/net/Stream.h"
#include "player/state/AppControlInfo.h"
#include "player/tests/support/StreamTestKit.h"
#include "toolkit/tests/support/LoadWait.h"
#include "webbase/tests/LocalServers.h"
#include "webbase/tests/NetTestKit.h"

namespace {
// Runs the Python server as a child process and uses its standard output, kept in a file, as the
// record of requests. The tests follow the session by searching that file and comparing it whole.
class RtspServer {
 public:
  explicit RtspServer(const std::string& tsFile) {
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/qjnrtsp-XXXXXX";
    m_dir = mkdtemp(tmpl);
    const std::string script = std::string(QJN_SOURCE_DIR) + "/player/tests/support/rtsp_server.py";
    m_port = nettest::startOnFreePort(
        [&](int port) {
          const std::string args[] = {"/usr/bin/python3", script, std::to_string(port), tsFile, "test"};
          // posix_spawn wants a null-terminated array of char pointers. They point into args,
          // which lives until the lambda returns and so outlasts the call.
          std::vector<char*> argv;
          for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
          argv.push_back(nullptr);
          posix_spawn_file_actions_t fa;
          posix_spawn_file_actions_init(&fa);
          // Standard output becomes the log the tests compare word for word, while error output
          // goes to its own file so that warnings cannot disturb it. Truncating means the log
          // holds the text of the latest start alone.
          posix_spawn_file_actions_addopen(&fa, 1, log().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
          posix_spawn_file_actions_addopen(&fa, 2, (m_dir + "/stderr.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                           0644);
          pid_t pid = -1;
          // posix_spawn returns an error number and may leave pid unspecified when it fails, so
          // pid is put back to -1.
          if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid = -1;
          posix_spawn_file_actions_destroy(&fa);
          return pid;
        },
        m_pid);
  }
  ~RtspServer() {
    // The check matters because kill with -1 would signal each process this user may signal.
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      int status = 0;
      // waitpid with WNOHANG gives 0 while the child still runs, so anything else ends the wait.
      // If SIGTERM does not end it in time, SIGKILL does, and the blocking waitpid collects it so
      // that no zombie stays. The folder goes last, as the child writes its logs there.
      const bool ended = loadwait::eventually([&] { return waitpid(m_pid, &status, WNOHANG) != 0; },
                                              std::chrono::seconds(2), std::chrono::milliseconds(20));
      if (!ended) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &status, 0);
      }
    }
    streamtest::run({"/bin/rm", "-rf", m_dir});
  }
  int port() const { return m_port; }
  std::string log() const { return m_dir + "/stdout.log"; }
  std::string requests() const { return streamtest::readFile(log()); }
  // Waits until the log holds `text`, within `timeoutMs` (as many times
  // longer as the machine is busy).
  bool waitFor(const std::string& text, int timeoutMs = 10000) const {
    // Searches the whole log from its start, so text from an earlier step counts as found. To wait
    // for a repeated request, include the one before it in the text.
    return loadwait::eventually([&] { return requests().find(text) != std::string::npos; },
                                std::chrono::milliseconds(timeoutMs), std::chrono::milliseconds(20));
  }

 private:
  std::string m_dir;
  int m_port = 0;
  pid_t m_pid = -1;
};

// Reads up to count chunks and returns what came, which is less when the stream ends or fails
// early; callers have to check the result.
std::string readChunks(Stream* s, int count) {
  auto chunk = std::make_unique<IpChunk>();
  std::string got;
  for (int i = 0; i < count; ++i) {
    const int n = stream_read(s, chunk.get(), kChunkDataSize);
    if (n <= 0) break;
    got.append(reinterpret_cast<const char*>(chunk->data), static_cast<size_t>(n));
  }
  return got;
}
}  // namespace

TEST(RtspStream, InterleavedSessionAgainstGStreamer) {
  char tmpl[] = "/tmp/qjnts-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  const std::string ts = dir + "/source.ts";
  ASSERT_TRUE(streamtest::makeTs(ts, 20));
  const std::set<int> sourcePids = streamtest::pidsOf(streamtest::readFile(ts));
  // A floor on the source's PIDs, so that the later comparison of the two sets cannot succeed on
  // empty ones.
  ASSERT_GE(sourcePids.size(), 4u);
  RtspServer server(ts);
  // The server has to be up before the client connects; "ready" is the first line of its log.
  ASSERT_TRUE(server.waitFor("ready")) << server.requests();

  appInfo_init();
  appControlInfo.streamType = 11;
  Stream* s = nullptr;
  ASSERT_EQ(stream_create(("rtsp://127.0.0.1:" + std::to_string(server.port()) + "/test").c_str(), &s), 0);
  EXPECT_FALSE(stream_usesUDP(s));
  EXPECT_NE(s->session[0], 0);
  // The server logs a request as it takes it, which may be after its reply.
  ASSERT_TRUE(server.waitFor("PLAY\n"));
  EXPECT_EQ(server.requests(), "ready\nOPTIONS\nDESCRIBE\nSETUP\nPLAY\n");

  int packets = 0;
  const std::string payload = streamtest::rtpPayloadsOf(readChunks(s, 6), &packets);
  EXPECT_GT(packets, 100);
  // Equal sets mean that no PID was lost and that no stray one appeared, as bytes left over from
  // the RTP or interleaved headers could produce.
  EXPECT_EQ(streamtest::pidsOf(payload), sourcePids);

  stream_process_command(s, 1);
  EXPECT_TRUE(stream_pause(s));
  ASSERT_TRUE(server.waitFor("PAUSE\n"));
  stream_process_command(s, 2);
  // The log already holds a PLAY from the start, so waiting for "PLAY" alone would return at once;
  // the pair with PAUSE before it can only be the resume.
  ASSERT_TRUE(server.waitFor("PAUSE\nPLAY\n"));
  EXPECT_FALSE(stream_pause(s));
  // After the resume the data start again at an interleaved frame.
  const std::string again = readChunks(s, 2);
  ASSERT_FALSE(again.empty());
  // '$' opens an interleaved frame in RTSP. Another first byte would mean that the PLAY reply or
  // the rest of a cut frame had leaked into the data.
  EXPECT_EQ(again[0], '$');
  EXPECT_FALSE(streamtest::rtpPayloadsOf(again).empty());

  stream_destroy(s);
  EXPECT_TRUE(server.waitFor("TEARDOWN\n")) << server.requests();
  EXPECT_EQ(server.requests(), "ready\nOPTIONS\nDESCRIBE\nSETUP\nPLAY\nPAUSE\nPLAY\nTEARDOWN\n");
  streamtest::run({"/bin/rm", "-rf", dir});
}

namespace {
// A scripted RTSP server: answers each request of one connection with the
// next answer of the script (no answer left: the connection closes).
struct ScriptedRtsp {
  // Set once by the constructor and read by serve without the lock, so it must not change while
  // the server runs.
  std::vector<std::string> answers;
  std::mutex mutex;
  std::vector<std::string> requests;
  // Declared last so that the script, the mutex and the list exist before a connection can reach
  // serve, and so that the server is destroyed before them.
  nettest::RawServer server{[this](int fd, const std::string& first) { serve(fd, first); }};

  explicit ScriptedRtsp(std::vector<std::string> script) : answers(std::move(script)) {}
  void serve(int fd, std::string request) {
    // Each connection starts the script from its first answer, while requests go on collecting.
    // The request read after the last answer is neither recorded nor answered, so a TEARDOWN at
    // the end does not change the counts the tests check.
    for (const std::string& answer : answers) {
      if (request.empty()) return;
      {
        std::lock_guard<std::mutex> lock(mutex);
        // Recorded before the answer is written, so a client that has its reply finds its request
        // in taken().
        requests.push_back(request);
      }
      nettest::writeAll(fd, answer);
      // Waited for until the client sends it or goes: a client that other
      // work keeps from its core may take seconds to send its next one.
      request = nettest::readRequest(fd, 0, 15000);
    }
  }
  std::vector<std::string> taken() {
    std::lock_guard<std::mutex> lock(mutex);
    return requests;
  }
  std::string url() const { return "rtsp://127.0.0.1:" + std::to_string(server.port()) + "/live"; }
};

// extra must be whole header lines, each with its own line end, as it is put directly before
// Content-Length. The length is taken from sdp, so the two cannot disagree.
std::string describeAnswer(const std::string& sdp, const std::string& extra = "") {
  return "RTSP/1.0 200 OK\r\nCSeq: 2\r\n" + extra + "Content-Length: " + std::to_string(sdp.size()) + "\r\n\r\n" + sdp;
}

const std::string kOk = "RTSP/1.0 200 OK\r\nCSeq: 1\r\n\r\n";
// Neither item has a control attribute, which is why the SETUP requests below go to the base
// address with just a slash added.
const std::string kTwoMedia = "v=0\r\nm=video 0 RTP/AVP 33\r\nm=audio 0 RTP/AVP 14\r\n";
}  // namespace

TEST(RtspSession, TwoMediaItemsCSeqsAndSessionHeaders) {
  ScriptedRtsp rtsp({kOk, describeAnswer(kTwoMedia, "ETag: \"abc123\"\r\n"),
                     "RTSP/1.0 200 OK\r\nCSeq: 3\r\nSession: 12345678;timeout=60\r\n\r\n",
                     "RTSP/1.0 200 OK\r\nCSeq: 4\r\nSession: 12345678;timeout=60\r\n\r\n",
                     "RTSP/1.0 200 OK\r\nCSeq: 5\r\n\r\n$\0\0\x04GGGG"});
  appInfo_init();
  appControlInfo.streamType = 11;
  Stream* s = nullptr;
  ASSERT_EQ(stream_create(rtsp.url().c_str(), &s), 0);
  const std::vector<std::string> req = rtsp.taken();
  // Asserted and not merely expected, because the lines below index up to req[4].
  ASSERT_EQ(req.size(), 5u);
  const std::string base = "rtsp://127.0.0.1:" + std::to_string(rtsp.server.port()) + "/live";
  EXPECT_EQ(req[0], "OPTIONS " + base + " RTSP/1.0\r\nCSeq: 1\r\nUser-Agent: tvHostApp\r\n\r\n");
  EXPECT_EQ(req[1], "DESCRIBE " + base + " RTSP/1.0\r\nCSeq: 2\r\nAccept: application/sdp\r\n"
                    "Bandwidth: 20971600\r\nUser-Agent: tvHostApp\r\n\r\n");
  // The ETag returns without its quotes as If-Match, and on the first SETUP only. From the second
  // SETUP on the Session header takes its place, copied whole with its timeout part.
  EXPECT_EQ(req[2], "SETUP " + base + "/ RTSP/1.0\r\nCSeq: 3\r\nIf-Match: abc123\r\n"
                    "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\nUser-Agent: tvHostApp\r\n\r\n");
  EXPECT_EQ(req[3], "SETUP " + base + "/ RTSP/1.0\r\nCSeq: 4\r\nSession: 12345678;timeout=60\r\n"
                    "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\nUser-Agent: tvHostApp\r\n\r\n");
  EXPECT_EQ(req[4], "PLAY " + base + " RTSP/1.0\r\nCSeq: 5\r\nSession: 12345678;timeout=60\r\n"
                    "Range: npt=0.000-\r\nUser-Agent: tvHostApp\r\n\r\n");
  stream_stop(s);
  stream_destroy(s);
}

TEST(RtspSession, AnnouncedRatesOfAnySizeKeepTheBandwidthInRange) {
  // Each rate is far above the 32-bit maximum of 2147483647. Cut to 32 bits, 50055555550 would
  // turn into -1484052002, so the bandwidth has to stop at INT32_MAX and not wrap.
  const std::string sdp = "v=0\r\nm=video 0 RTP/AVP 33\r\na=AvgBitRate:integer;50055555550\r\n"
                          "m=audio 0 RTP/AVP 14\r\na=AvgBitRate:integer;50055555550\r\n";
  ScriptedRtsp rtsp({kOk, describeAnswer(sdp), "RTSP/1.0 200 OK\r\nCSeq: 3\r\n\r\n",
                     "RTSP/1.0 200 OK\r\nCSeq: 4\r\n\r\n", "RTSP/1.0 200 OK\r\nCSeq: 5\r\n\r\n$\0\0\x04GGGG"});
  appInfo_init();
  appControlInfo.streamType = 11;
  Stream* s = nullptr;
  ASSERT_EQ(stream_create(rtsp.url().c_str(), &s), 0);
  EXPECT_EQ(s->bandwidth, INT32_MAX);
  stream_stop(s);
  stream_destroy(s);
}

TEST(RtspSession, RefusedSetUps) {
  struct Case {
    const char* name;
    std::vector<std::string> script;
    // Part of the text the client must print, so that a case passes for its own reason and not for
    // just any failure.
    const char* message;
  };
  // Each script ends at the answer that must stop the set-up. "huge length" announces 99999999999
  // bytes but sends three, so the client has to refuse the number itself and not wait for the
  // body. In "silent close" the DESCRIBE is read and the connection then closes without a reply.
  const Case cases[] = {
      {"no length", {kOk, "RTSP/1.0 200 OK\r\nCSeq: 2\r\n\r\n" + kTwoMedia}, "Couldn't get sdp length!"},
      {"454", {kOk, "RTSP/1.0 454 Session Not Found\r\nCSeq: 2\r\n\r\n"}, "rtsp error DESCRIBE"},
      {"no media", {kOk, describeAnswer("v=0\r\ns=x\r\n")}, "no media"},
      {"huge length", {kOk, "RTSP/1.0 200 OK\r\nContent-Length: 99999999999\r\n\r\nv=0"}, "too long"},
      {"setup refused", {kOk, describeAnswer(kTwoMedia), "RTSP/1.0 461 Unsupported Transport\r\n\r\n"},
       "rtsp error SETUP"},
      {"silent close", {kOk}, "rtsp error DESCRIBE"},
  };
  for (const Case& c : cases) {
    ScriptedRtsp rtsp(c.script);
    appInfo_init();
    appControlInfo.streamType = 11;
    testing::internal::CaptureStdout();
    Stream* s = nullptr;
    const int r = stream_create(rtsp.url().c_str(), &s);
    // Capture ends before the first check, so that a failure's own message reaches the test
    // output.
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r, -1) << c.name;
    EXPECT_EQ(s, nullptr) << c.name;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.name << "\n" << out;
  }
}

namespace {
// Builds count interleaved frames and appends their payloads to payloads, so calls must be made in
// the order the frames are sent. The filler byte is the frame's number; the test goes up to 252,
// which still fits a byte, so swapped or lost frames show.
std::string frames(int first, int count, std::string& payloads) {
  std::string out;
  for (int i = first; i < first + count; ++i) {
    // 1316 bytes, the size of seven 188-byte packets.
    const std::string payload = "G" + std::string(1315, static_cast<char>(i));
    std::string rtpHeader(12, '\0');
    // 0x80 is RTP version 2 without padding, extension or contributing sources, which makes the
    // header exactly 12 bytes.
    rtpHeader[0] = '\x80';
    rtpHeader[1] = 33;
    const size_t len = rtpHeader.size() + payload.size();
    // The length is two bytes, high byte first: 12 + 1316 = 1328 gives 0x05 0x30, and the whole
    // frame takes 1332 bytes. "$\0" needs its explicit size, because the zero channel byte would
    // otherwise end the string.
    out += std::string("$\0", 2) + static_cast<char>(len >> 8) + static_cast<char>(len & 0xFF) + rtpHeader + payload;
    payloads += payload;
  }
  return out;
}
}  // namespace

TEST(RtspSession, PauseAndPlayRepliesBetweenInterleavedFramesKeepTheData) {
  std::string sent;
  const std::string a = frames(0, 100, sent);  // more than a chunk: one frame is cut by its end
  const std::string b = frames(100, 3, sent);  // still in flight when PAUSE is answered
  const std::string c = frames(103, 150, sent);
  const std::string sdp = "v=0\r\nm=video 0 RTP/AVP 33\r\na=control:track1\r\n";
  // The fifth answer puts three frames ahead of the PAUSE reply, so the client must look past them
  // for the reply and still deliver them. The last answer sends frames straight after the PLAY
  // reply, in the same write.
  ScriptedRtsp rtsp({kOk, describeAnswer(sdp), "RTSP/1.0 200 OK\r\nCSeq: 3\r\nSession: 42\r\n\r\n",
                     "RTSP/1.0 200 OK\r\nCSeq: 4\r\nSession: 42\r\n\r\n" + a,
                     b + "RTSP/1.0 200 OK\r\nCSeq: 5\r\nSession: 42\r\n\r\n",
                     "RTSP/1.0 200 OK\r\nCSeq: 6\r\nSession: 42\r\n\r\n" + c});
  appInfo_init();
  appControlInfo.streamType = 11;
  Stream* s = nullptr;
  ASSERT_EQ(stream_create(rtsp.url().c_str(), &s), 0);
  auto chunk = std::make_unique<IpChunk>();
  std::string got;
  // Reads one chunk and checks that it begins at a frame and holds whole frames: for n packets the
  // payloads must come to n times 1316 bytes. A frame cut by the chunk's end therefore has to wait
  // for the next read. Returns false at the end or on failure.
  auto readOne = [&] {
    const int n = stream_read(s, chunk.get(), kChunkDataSize);
    if (n <= 0) return false;
    const std::string data(reinterpret_cast<const char*>(chunk->data), static_cast<size_t>(n));
    int packets = 0;
    const std::string payloads = streamtest::rtpPayloadsOf(data, &packets);
    EXPECT_EQ(data[0], '$');
    EXPECT_EQ(payloads.size(), static_cast<size_t>(packets) * 1316) << "a chunk that ends inside a frame";
    got += payloads;
    return true;
  };
  // One read before the pause leaves the rest of the first 100 frames waiting, so the PAUSE goes
  // out with data still ahead of its reply.
  ASSERT_TRUE(readOne());
  stream_process_command(s, 1);
  EXPECT_TRUE(stream_pause(s));
  stream_process_command(s, 2);
  EXPECT_FALSE(stream_pause(s));
  // A read takes a whole chunk's worth, so the stream's last bytes stay
  // unread; everything up to there must be there, in order.
  const size_t wanted = 140 * 1316;
  for (int i = 0; i < 20 && got.size() < wanted; ++i) ASSERT_TRUE(readOne());
  ASSERT_GE(got.size(), wanted);
  // Compared inside EXPECT_TRUE so that a failure prints the byte count and not two long binary
  // strings.
  EXPECT_TRUE(got == sent.substr(0, got.size())) << got.size() << " payload bytes";
  const std::vector<std::string> req = rtsp.taken();
  ASSERT_EQ(req.size(), 6u);
  // The search starts at 6, just after "SETUP ", and so finds the blank behind the address. The
  // relative control value track1 is joined to the base address with a slash.
  EXPECT_EQ(req[2].substr(0, req[2].find(' ', 6)), "SETUP " + rtsp.url() + "/track1");
  EXPECT_EQ(req[4].substr(0, 6), "PAUSE ");
  EXPECT_EQ(req[5].substr(0, 5), "PLAY ");
  stream_stop(s);
  stream_destroy(s);
}

namespace {
// Sends `answer` one byte a second, as long as the client stays.
void trickle(const nettest::RawServer& server, int fd, const std::string& answer) {
  for (const char c : answer) {
    // MSG_NOSIGNAL makes a send to a client that has gone fail with an error; without it SIGPIPE
    // would end the whole test program.
    if (server.stopping() || send(fd, &c, 1, MSG_NOSIGNAL) != 1) return;
    pollfd p{fd, POLLIN, 0};
    char scratch[256];
    // The poll sets the pace and also watches the client: it waits up to a second, and a readable
    // socket that gives no bytes means the client has closed. Bytes that do arrive are thrown
    // away.
    if (poll(&p, 1, 1000) > 0 && recv(fd, scratch, sizeof scratch, 0) <= 0) return;
  }
}
}  // namespace

// A server that answers too slowly, or not at all, cannot hold the set-up
// past its one deadline; the next channel then plays as usual.
TEST(RtspSession, SlowServersEndTheSetUpAtItsDeadline) {
  // The trickled reply has 28 bytes and would take about 28 seconds, well past the 10 allowed. As
  // a byte arrives each second, a limit on single reads would keep starting anew; a deadline over
  // the whole set-up is what ends it.
  const struct {
    const char* name;
    std::string answer;  // trickled one byte a second
  } cases[] = {
      {"trickling", kOk},
      {"silent", ""},
  };
  for (const auto& c : cases) {
    nettest::RawServer slow([&](int fd, const std::string&) {
      trickle(slow, fd, c.answer);
      // Silent: keep the connection until the client goes (at most a
      // minute, as many times longer as the machine is busy).
      char scratch[256];
      const auto end = std::chrono::steady_clock::now() + loadwait::scaled(std::chrono::seconds(60));
      // Wakes at least ten times a second to look at stopping(), so the server's shutdown is not
      // held up by a connection that stays quiet.
      while (!slow.stopping() && std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) > 0 && recv(fd, scratch, sizeof scratch, 0) <= 0) return;
      }
    });
    appInfo_init();
    appControlInfo.streamType = 11;
    testing::internal::CaptureStdout();
    Stream* s = nullptr;
    const int r = stream_create(("rtsp://127.0.0.1:" + std::to_string(slow.port()) + "/live").c_str(), &s);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r, -1) << c.name;
    EXPECT_EQ(s, nullptr) << c.name;
    EXPECT_NE(out.find("rtsp error: the server did not finish the session set-up within 10 s"), std::string::npos)
        << c.name << "\n"
        << out;

    // appInfo_init is not called again, so this also shows that the failed set-up left nothing
    // behind that blocks the next one. Two media items mean two SETUPs, hence five requests.
    ScriptedRtsp next({kOk, describeAnswer(kTwoMedia), "RTSP/1.0 200 OK\r\nCSeq: 3\r\nSession: 7\r\n\r\n",
                       "RTSP/1.0 200 OK\r\nCSeq: 4\r\nSession: 7\r\n\r\n",
                       "RTSP/1.0 200 OK\r\nCSeq: 5\r\n\r\n$\0\0\x04GGGG"});
    ASSERT_EQ(stream_create(next.url().c_str(), &s), 0) << c.name;
    EXPECT_EQ(next.taken().size(), 5u) << c.name;
    stream_stop(s);
    stream_destroy(s);
  }
}

// The request, reply and description lines go through the stream's debug
// unit: a unit mask without the ordinary level hides them, while the
// printed messages stay.
TEST(RtspSession, StreamDebugUnitCarriesTheExchangeLines) {
  struct Case {
    uint32_t unit;
    bool shown;
  };
  // A mask of 0 shows the lines just as 0x100 does; 0x8000 sets a bit but not the one these lines
  // need, so they must vanish.
  const Case cases[] = {{0, true}, {0x100, true}, {0x8000, false}};
  for (const Case& c : cases) {
    // Refusing the first SETUP ends the session once a request, a reply and the description have
    // been through, which is enough for the three lines looked for.
    ScriptedRtsp rtsp({kOk, describeAnswer(kTwoMedia), "RTSP/1.0 461 Unsupported Transport\r\n\r\n"});
    appInfo_init();
    appControlInfo.streamType = 11;
    tvHostApp_DbgUnit_stream = c.unit;
    testing::internal::CaptureStdout();
    Stream* s = nullptr;
    EXPECT_EQ(stream_create(rtsp.url().c_str(), &s), -1);
    const std::string out = testing::internal::GetCapturedStdout();
    // The mask is a global, so it is put back before the checks and cannot hide lines in a later
    // test.
    tvHostApp_DbgUnit_stream = 0;
    // This message must appear under each mask, which separates it from the exchange lines checked
    // next.
    EXPECT_NE(out.find("rtsp error SETUP"), std::string::npos) << c.unit << "\n" << out;
    for (const char* line : {"Send : OPTIONS", "Recv : RTSP/1.0 200 OK", "m=audio 0 RTP/AVP 14"}) {
      EXPECT_EQ(out.find(line) != std::string::npos, c.shown) << c.unit << " " << line << "\n" << out;
    }
  }
}
