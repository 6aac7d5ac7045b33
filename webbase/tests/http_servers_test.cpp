#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "LoaderThread.h"
#include "LocalServers.h"
#include "NetTestKit.h"
#include "webbase/net/HTTPJob.h"
#include "webbase/net/Loader.h"
#include "webbase/net/ProxySettings.h"
#include "webbase/net/TCPSocket.h"

// The HTTP client against real servers on 127.0.0.1: nginx for bodies of
// every size class, tinyproxy for the proxy path, and the loader's five run
// slots against a slow nginx location.

namespace {

using namespace nettest;
using std::string;
using std::vector;

constexpr int C = HTTP_EVT_CONNECTING, K = HTTP_EVT_CONNECTED, S = HTTP_EVT_SENDING,
              H = HTTP_EVT_HEADERS, D = HTTP_EVT_DATA, E = HTTP_EVT_DONE;

string randomBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(gen());
  return s;
}

// What the package held at each event of one exchange.
struct Step {
  int event;
  int32_t total;
  int32_t held;    // body bytes stored so far, in the buffer or the pieces
  int32_t pieces;  // of those, bytes in body pieces
};

struct BodyTrace {
  vector<Step> steps;
  // Taken at 2020.
  int32_t bodyBuffer = -1, contentLength = -1, bufferCapacity = -1, bufferFlag = -1;
  bool hasBuffer = false;
  string status, lengthHeader;
  string body;  // at 2001
};

void traceBody(void* user, _HTTPPackage* p) {
  auto* t = static_cast<BodyTrace*>(user);
  const int32_t pieces = p->m_BodyPieces.m_lTotal;
  const int32_t held = p->m_nBodyBuffer ? p->m_lReceived : pieces;
  t->steps.push_back({p->m_nEvent, p->m_lTotal, held, pieces});
  if (p->m_nEvent == H) {
    t->bodyBuffer = p->m_nBodyBuffer;
    t->contentLength = p->m_lContentLength;
    t->hasBuffer = p->m_pBody != nullptr;
    if (p->m_pBody) {
      t->bufferCapacity = p->m_pBody->m_lCapacity;
      t->bufferFlag = p->m_pBody->m_nFlag;
    }
    t->status = text(p->m_Status);
    t->lengthHeader = text(p->m_Headers.getAnyHeader(String("Content-Length")));
  }
  if (p->m_nEvent == E) t->body = bodyOf(p);
}

enum class Mode { Buffer, Pieces };

// A receive takes at most this much in either mode.
constexpr int32_t kChunk = 32768;

TEST(NginxBodies, EverySizeFollowsTheEventsOfItsMode) {
  Nginx nginx;
  ASSERT_TRUE(nginx.ok()) << nginx.readFile("stdout.log") << nginx.readFile("error.log");
  struct Case {
    const char* file;
    size_t size;
    Mode mode;
    int32_t contentLength;  // as the package keeps it
    const char* lengthHeader;  // as nginx sent it
  } cases[] = {
      {"b0", 0, Mode::Pieces, 0, "0"},
      {"b1", 1, Mode::Buffer, 1, "1"},
      {"b1536", 1536, Mode::Buffer, 1536, "1536"},
      {"b2097151", 2097151, Mode::Buffer, 2097151, "2097151"},
      {"b2097152", 2097152, Mode::Pieces, 2097152, "2097152"},
      {"b3000000", 3000000, Mode::Pieces, 3000000, "3000000"},
      {"nolen/b100000", 100000, Mode::Pieces, 0, ""},
      {"clip.mp4", 300000, Mode::Pieces, 0, "300000"},
      {"tune.mp3", 5000, Mode::Pieces, 0, "5000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const string content = randomBytes(c.size, static_cast<unsigned>(c.size) + 7);
    nginx.put(c.file, content);
    BodyTrace t;
    _HTTPJob job(1, 0, _URL(String(url(nginx.port(), string("/") + c.file).c_str())), nullptr, nullptr,
                 traceBody, &t);
    job.init();
    EXPECT_EQ(job.job(), 1);
    job.final();

    EXPECT_TRUE(t.body == content) << t.body.size() << " bytes of " << c.size;
    EXPECT_EQ(t.status, "200");
    EXPECT_EQ(t.lengthHeader, c.lengthHeader);
    EXPECT_EQ(t.contentLength, c.contentLength);

    // Idle ticks may come at any time once the request is out; the rest is
    // connecting, connected, sending, headers, data events, done.
    vector<Step> seq;
    for (size_t i = 0; i < t.steps.size(); ++i) {
      if (t.steps[i].event != HTTP_EVT_WAITING) {
        seq.push_back(t.steps[i]);
        continue;
      }
      EXPECT_GE(i, 3u) << "a tick before the request was sent";
    }
    ASSERT_GE(seq.size(), 5u);
    EXPECT_EQ(seq[0].event, C);
    EXPECT_EQ(seq[1].event, K);
    EXPECT_EQ(seq[2].event, S);
    ASSERT_EQ(seq[3].event, H);
    ASSERT_EQ(seq.back().event, E);
    for (size_t i = 4; i + 1 < seq.size(); ++i) EXPECT_EQ(seq[i].event, D) << "event " << i;
    const size_t dataEvents = seq.size() - 5;
    const int32_t size = static_cast<int32_t>(c.size);

    // From the header block on, every data event brings new bytes, at most
    // one receive's worth, and reports them in total.
    int32_t before = seq[3].held;
    EXPECT_LE(before, size);
    for (size_t i = 4; i + 1 < seq.size(); ++i) {
      EXPECT_GT(seq[i].held, before) << "event " << i;
      EXPECT_LE(seq[i].held - before, kChunk) << "event " << i;
      EXPECT_EQ(seq[i].total, seq[i].held) << "event " << i;
      before = seq[i].held;
    }
    EXPECT_EQ(seq.back().total, size);
    EXPECT_EQ(seq.back().held, size);
    // The bytes the header block brought plus those of every data event are
    // the body; receives of at most one chunk need at least this many events.
    const int32_t afterHeader = size - seq[3].held;
    const size_t fewest = static_cast<size_t>((afterHeader + kChunk - 1) / kChunk);

    if (c.mode == Mode::Buffer) {
      // One buffer of the body's size plus its NUL, handed over whole; the
      // last receive fills it and ends the exchange without a data event.
      EXPECT_EQ(t.bodyBuffer, 1);
      EXPECT_TRUE(t.hasBuffer);
      EXPECT_EQ(t.bufferCapacity, size + 1);
      EXPECT_EQ(t.bufferFlag, 1);
      for (const Step& s : seq) EXPECT_EQ(s.pieces, 0) << "event " << s.event;
      for (size_t i = 4; i + 1 < seq.size(); ++i) EXPECT_LT(seq[i].held, size) << "event " << i;
      EXPECT_LE(size - before, kChunk) << "the last receive";
      EXPECT_GE(dataEvents + 1, fewest);
      if (c.size == 1) { EXPECT_EQ(dataEvents, 0u); }
    } else {
      // Pieces: every receive after the header block is one data event, and
      // the pieces add up to the body.
      EXPECT_EQ(t.bodyBuffer, 0);
      EXPECT_FALSE(t.hasBuffer);
      for (const Step& s : seq) EXPECT_EQ(s.pieces, s.held) << "event " << s.event;
      EXPECT_GE(dataEvents, fewest);
      if (c.size == 0) { EXPECT_EQ(dataEvents, 0u); }
      if (c.size > static_cast<size_t>(kChunk)) { EXPECT_GE(dataEvents, 1u); }
    }
  }
}

// Every receiver keeps the whole body, so one above 64 MiB fails before more
// than 64 MiB of it is stored, whatever says how long it is.
TEST(NginxBodies, BodiesAbove64MiBFail) {
  Nginx nginx;
  ASSERT_TRUE(nginx.ok()) << nginx.readFile("stdout.log") << nginx.readFile("error.log");
  constexpr int32_t kCap = 64 * 1024 * 1024;
  struct Case {
    const char* file;
    int32_t size;
    int result;
    int last;          // the final event
    int32_t mostHeld;  // body bytes stored at most, at any event
  } cases[] = {
      {"nolen/exact", kCap, 1, E, kCap},
      {"nolen/over", kCap + 1, 0, HTTP_EVT_FAILED, kCap},
      {"over.mp4", kCap + 1, 0, HTTP_EVT_FAILED, kCap},
      // The announced length alone is enough to refuse it.
      {"over", kCap + 1, 0, HTTP_EVT_FAILED, 0},
  };
  _XBXTCPSocket::mfxInitn2ipTbl();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // Sparse files: nginx reads zeros without the disk holding them.
    const string path = nginx.dir() + "/www/" + c.file;
    std::ofstream(path).close();
    std::filesystem::resize_file(path, static_cast<uintmax_t>(c.size));
    BodyTrace t;
    _HTTPJob job(1, 0, _URL(String(url(nginx.port(), string("/") + c.file).c_str())), nullptr, nullptr,
                 traceBody, &t);
    job.init();
    EXPECT_EQ(job.job(), c.result);
    ASSERT_FALSE(t.steps.empty());
    EXPECT_EQ(t.steps.back().event, c.last);
    int32_t most = 0;
    for (const Step& s : t.steps) most = std::max(most, s.held);
    EXPECT_LE(most, c.mostHeld);
    if (c.result) {
      EXPECT_EQ(most, kCap);
      EXPECT_EQ(t.body.size(), static_cast<size_t>(kCap));
    } else {
      EXPECT_EQ(job.m_pClient.load()->m_nLastError, TCP_ERR_BODY_TOO_LARGE);
    }
    job.final();
    std::filesystem::remove(path);
  }
  _XBXTCPSocket::mfxReleasen2ipTbl();
}

class ProxyPath : public testing::Test {
 protected:
  ProxyPath() { _ProxyInfor::init(); }
  ~ProxyPath() override {
    _ProxyInfor::uninit();
    _ProxyInfor::m_fUseproxy = 0;
  }
};

TEST_F(ProxyPath, RequestsGoThroughTheProxyUnlessBypassed) {
  Nginx nginx;
  TinyProxy proxy;
  ASSERT_TRUE(nginx.ok());
  ASSERT_TRUE(proxy.ok()) << proxy.readFile("stdout.log");
  nginx.put("page", "via");
  _ProxyInfor::m_fUseproxy = 1;
  snprintf(_ProxyInfor::m_szProxyserver, sizeof _ProxyInfor::m_szProxyserver, "127.0.0.1");
  snprintf(_ProxyInfor::m_szProxyport, sizeof _ProxyInfor::m_szProxyport, "%d", proxy.port());

  Recording viaProxy;
  EXPECT_EQ(runJob(url(nginx.port(), "/page?x=1"), viaProxy), 1);
  EXPECT_EQ(viaProxy.body, "via");
  const string absolute = "HTTP://127.0.0.1:" + std::to_string(nginx.port()) + "/page?x=1";
  // The proxy may write its log line a little after it has answered.
  loadwait::eventually([&] { return proxy.readFile("tinyproxy.log").find(absolute) != string::npos; },
                       std::chrono::seconds(5), std::chrono::milliseconds(50));
  EXPECT_NE(proxy.readFile("tinyproxy.log").find(absolute), string::npos) << proxy.readFile("tinyproxy.log");

  char pattern[] = "127.0.0.*";
  _ProxyInfor::msfxn_addDmnName(pattern);
  Recording direct;
  EXPECT_EQ(runJob(url(nginx.port(), "/page?direct=1"), direct), 1);
  EXPECT_EQ(direct.body, "via");
  loadwait::eventually([&] { return nginx.readFile("access.log").find("direct=1") != string::npos; },
                       std::chrono::seconds(5), std::chrono::milliseconds(50));
  EXPECT_NE(nginx.readFile("access.log").find("\"GET /page?direct=1 HTTP/1.0\""), string::npos);
  // Checked once nginx has logged the request: had it gone through the
  // proxy, the proxy would have logged it before.
  EXPECT_EQ(proxy.readFile("tinyproxy.log").find("direct=1"), string::npos);
}

// The loader's jobs as they run: each holds its slot at its header block
// until the test lets it go on, so slots free one at a time in an order the
// test chooses.
struct Slots {
  std::mutex mutex;
  std::condition_variable changed;
  int running = 0;  // from connecting to the end: a job with its connection
  int maxRunning = 0;
  int done = 0;
  vector<int> starts;  // job ids in the order they began connecting
  vector<int> ends;
  std::map<int, size_t> endedBeforeStart;  // id -> jobs ended when it began
  std::set<int> held, released;

  // Waits (bounded, longer on a busy machine) until `ready` holds; the lock
  // is taken.
  template <class Ready>
  bool waitFor(Ready ready, int seconds = 20) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, loadwait::scaled(std::chrono::seconds(seconds)), ready);
  }
  void release(int id) {
    std::lock_guard<std::mutex> lock(mutex);
    released.insert(id);
    changed.notify_all();
  }
  void releaseAll() {
    for (int id = 1; id <= 7; ++id) release(id);
  }
};

struct SlotUser {
  Slots* slots;
  int id;
};

void holdSlot(void* user, _HTTPPackage* p) {
  auto* u = static_cast<SlotUser*>(user);
  Slots& s = *u->slots;
  std::unique_lock<std::mutex> lock(s.mutex);
  if (p->m_nEvent == C) {
    s.starts.push_back(u->id);
    s.endedBeforeStart[u->id] = s.ends.size();
    s.maxRunning = std::max(s.maxRunning, ++s.running);
  } else if (p->m_nEvent == H) {
    s.held.insert(u->id);
    s.changed.notify_all();
    // Bounded, so that a failing test cannot leave a job thread behind.
    s.changed.wait_for(lock, loadwait::scaled(std::chrono::seconds(25)), [&] { return s.released.count(u->id) > 0; });
    s.held.erase(u->id);
  } else if (p->m_nEvent == E || p->m_nEvent == HTTP_EVT_FAILED) {
    --s.running;
    s.ends.push_back(u->id);
    if (p->m_nEvent == E) ++s.done;
  }
  s.changed.notify_all();
}

// Lets every held job go on when the test leaves, before the loader ends.
struct ReleaseAll {
  Slots& slots;
  ~ReleaseAll() { slots.releaseAll(); }
};

TEST(LoaderSlots, SevenSlowFetchesRunFiveAtATimeInArrivalOrder) {
  Nginx nginx;
  ASSERT_TRUE(nginx.ok());
  for (int id = 1; id <= 7; ++id) nginx.put("slow/f" + std::to_string(id), randomBytes(60000, id));
  Slots slots;
  vector<SlotUser> users;
  for (int id = 1; id <= 7; ++id) users.push_back({&slots, id});
  LoaderThread app;
  ReleaseAll releaseOnExit{slots};
  _Loader* loader = app.loader();
  ASSERT_NE(loader, nullptr);

  for (int id = 1; id <= 7; ++id) {
    const string address = url(nginx.port(), "/slow/f" + std::to_string(id));
    loader->load(new _HTTPJob(id, 0, _URL(String(address.c_str())), nullptr, nullptr, holdSlot, &users[id - 1]));
  }
  // Five run and hold their slots; the other two wait.
  ASSERT_TRUE(slots.waitFor([&] { return slots.held.size() == 5; }));
  // Long enough for a sixth to have started were the slots not limited.
  std::this_thread::sleep_for(loadwait::scaled(std::chrono::milliseconds(300)));
  {
    std::lock_guard<std::mutex> lock(slots.mutex);
    EXPECT_EQ(slots.held, (std::set<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(slots.starts.size(), 5u);
  }
  // Each slot that frees lets exactly the oldest waiting job start.
  slots.release(5);
  ASSERT_TRUE(slots.waitFor([&] { return slots.starts.size() == 6; }));
  slots.release(2);
  ASSERT_TRUE(slots.waitFor([&] { return slots.starts.size() == 7; }));
  slots.releaseAll();
  ASSERT_TRUE(slots.waitFor([&] { return slots.ends.size() == 7; }, 25));
  {
    std::lock_guard<std::mutex> lock(slots.mutex);
    EXPECT_EQ(slots.done, 7);
    EXPECT_EQ(slots.maxRunning, 5);
    vector<int> firstFive(slots.starts.begin(), slots.starts.begin() + 5);
    std::sort(firstFive.begin(), firstFive.end());
    EXPECT_EQ(firstFive, (vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(slots.starts[5], 6);
    EXPECT_EQ(slots.starts[6], 7);
    EXPECT_GE(slots.endedBeforeStart[6], 1u);
    EXPECT_GE(slots.endedBeforeStart[7], 2u);
  }
  app.quit();
}

}  // namespace
