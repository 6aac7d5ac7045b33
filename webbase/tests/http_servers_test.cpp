#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "LoaderThread.h"
#include "LocalServers.h"
#include "NetTestKit.h"
#include "webbase/HTTPJob.h"
#include "webbase/Loader.h"
#include "webbase/ProxySettings.h"
#include "webbase/TCPSocket.h"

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

TEST(NginxBodies, EverySizeArrivesWholeInItsMode) {
  Nginx nginx;
  ASSERT_TRUE(nginx.ok()) << nginx.readFile("stdout.log") << nginx.readFile("error.log");
  struct Case {
    const char* file;
    size_t size;
    bool buffer;
    int32_t contentLength;
  } cases[] = {
      {"b0", 0, false, 0},
      {"b1", 1, true, 1},
      {"b1536", 1536, true, 1536},
      {"b2097151", 2097151, true, 2097151},
      {"b2097152", 2097152, false, 2097152},
      {"b3000000", 3000000, false, 3000000},
      {"clip.mp4", 300000, false, 0},
      {"tune.mp3", 5000, false, 0},
  };
  for (const auto& c : cases) {
    const string content = randomBytes(c.size, static_cast<unsigned>(c.size));
    nginx.put(c.file, content);
    Recording rec;
    EXPECT_EQ(runJob(url(nginx.port(), string("/") + c.file), rec), 1) << c.file;
    EXPECT_TRUE(rec.body == content) << c.file << ": " << rec.body.size() << " bytes";
    EXPECT_EQ(rec.total, static_cast<int32_t>(c.size)) << c.file;
    EXPECT_EQ(rec.status, "200") << c.file;
    EXPECT_EQ(rec.bodyBuffer, c.buffer ? 1 : 0) << c.file;
    EXPECT_EQ(rec.contentLength, c.contentLength) << c.file;
    // connecting, connected, sending, headers, data (not for an empty body),
    // done; a body buffer that fills up ends without a data event for its
    // last piece.
    const auto shape = rec.shape();
    ASSERT_GE(shape.size(), 5u) << c.file;
    EXPECT_EQ(vector<int>(shape.begin(), shape.begin() + 4), (vector<int>{C, K, S, H})) << c.file;
    EXPECT_EQ(shape.back(), E) << c.file;
    if (c.size == 0) EXPECT_EQ(shape.size(), 5u) << c.file;
    if (!c.buffer && c.size > 100000) EXPECT_EQ(shape[4], D) << c.file;
  }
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
  for (int i = 0; i < 100 && proxy.readFile("tinyproxy.log").find(absolute) == string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_NE(proxy.readFile("tinyproxy.log").find(absolute), string::npos) << proxy.readFile("tinyproxy.log");

  char pattern[] = "127.0.0.*";
  _ProxyInfor::msfxn_addDmnName(pattern);
  Recording direct;
  EXPECT_EQ(runJob(url(nginx.port(), "/page?direct=1"), direct), 1);
  EXPECT_EQ(direct.body, "via");
  EXPECT_EQ(proxy.readFile("tinyproxy.log").find("direct=1"), string::npos);
  for (int i = 0; i < 100 && nginx.readFile("access.log").find("direct=1") == string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_NE(nginx.readFile("access.log").find("\"GET /page?direct=1 HTTP/1.0\""), string::npos);
}

// Connections the loader's jobs hold open at once.
struct Slots {
  std::mutex mutex;
  int open = 0;
  int maxOpen = 0;
  int done = 0;
  vector<int> starts;  // job ids in the order they began connecting
  vector<int> ends;
};

struct SlotUser {
  Slots* slots;
  int id;
};

void countSlots(void* user, _HTTPPackage* p) {
  auto* u = static_cast<SlotUser*>(user);
  std::lock_guard<std::mutex> lock(u->slots->mutex);
  if (p->m_nEvent == C) u->slots->starts.push_back(u->id);
  if (p->m_nEvent == K) u->slots->maxOpen = std::max(u->slots->maxOpen, ++u->slots->open);
  if (p->m_nEvent == E || p->m_nEvent == HTTP_EVT_FAILED) {
    --u->slots->open;
    u->slots->ends.push_back(u->id);
    if (p->m_nEvent == E) ++u->slots->done;
  }
}

TEST(LoaderSlots, SevenSlowFetchesRunFiveAtATime) {
  Nginx nginx;
  ASSERT_TRUE(nginx.ok());
  nginx.put("slow/file", randomBytes(60000, 1));
  LoaderThread app;
  _Loader* loader = app.loader();
  ASSERT_NE(loader, nullptr);

  Slots slots;
  vector<SlotUser> users;
  for (int id = 1; id <= 7; ++id) users.push_back({&slots, id});
  for (int id = 1; id <= 7; ++id) {
    loader->load(new _HTTPJob(id, 0, _URL(String(url(nginx.port(), "/slow/file").c_str())), nullptr,
                              nullptr, countSlots, &users[id - 1]));
  }
  for (int i = 0; i < 300; ++i) {
    {
      std::lock_guard<std::mutex> lock(slots.mutex);
      if (slots.ends.size() == 7) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  {
    std::lock_guard<std::mutex> lock(slots.mutex);
    EXPECT_EQ(slots.done, 7);
    EXPECT_EQ(slots.maxOpen, 5);
    ASSERT_EQ(slots.starts.size(), 7u);
    // The two waiting jobs start only after a running one has ended.
    const vector<int> lastTwo(slots.starts.begin() + 5, slots.starts.end());
    EXPECT_TRUE(lastTwo == vector<int>({6, 7}) || lastTwo == vector<int>({7, 6}));
  }
  app.quit();
}

}  // namespace
