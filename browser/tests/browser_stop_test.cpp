// A stop from the toolbar ends the browser's own loads only: a slow fetch
// of the browser and one of another client (the signage player) run against
// nginx's limited rate; the browser's is cancelled, the other arrives whole.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "browser/entry/BrowserApp.h"
#include "browser/load/DocumentTable.h"
#include "browser/toolbar/ToolbarManager.h"
#include "browser/tests/support/Poll.h"
#include "signage/tests/support/VodNginx.h"
#include "webbase/net/HTTPJob.h"
#include "webbase/net/HTTPPackage.h"
#include "webbase/net/Loader.h"

namespace {

using namespace std::chrono_literals;
using polltest::eventually;

constexpr int32_t kDone = 2001, kData = 2008;

struct Fetch {
  std::atomic<int32_t> bytes{0};
  std::atomic<bool> data{false};
  std::atomic<bool> done{false};
};

void record(void* user, _HTTPPackage* p) {
  auto* f = static_cast<Fetch*>(user);
  if (p->m_nEvent == kData) f->data = true;
  if (p->m_nEvent == kDone) {
    f->bytes = p->m_lTotal;
    f->done = true;
  }
}

int runningJobs() {
  _MutexHold hold(*_Loader::m_pmxRunQue);
  return _Loader::m_pRunQue->Count();
}

long noXct() { return 0; }

TEST(BrowserStop, CancelsOnlyTheBrowsersLoads) {
  vodtest::VodNginx nginx;
  ASSERT_TRUE(nginx.ok());
  const std::string body(100 * 1024, 'x');  // about 5 s at the slow location's rate
  nginx.put("slow/browser.bin", body);
  nginx.put("slow/player.bin", body);

  _Loader loader(4);
  _DocumentTable table(noXct);
  _BrowserApp::m_pLoader = &loader;
  _BrowserApp::m_pDocTable = &table;
  const long viewTag = newClientTag(), docTag = newClientTag(), playerTag = newClientTag();
  table.addClientTag(viewTag);
  table.addDoc(0x5000, docTag);

  Fetch browserPage, browserImage, player;
  auto start = [&](const std::string& path, long tag, Fetch& f) {
    auto* job = new _HTTPJob(1, 0, _URL(String(nginx.url(path).c_str())), nullptr, nullptr, record, &f);
    job->m_lClientTag = tag;
    ASSERT_EQ(loader.load(job), 1);
  };
  start("/slow/browser.bin", viewTag, browserPage);
  start("/slow/browser.bin", docTag, browserImage);
  start("/slow/player.bin", playerTag, player);
  ASSERT_TRUE(eventually([&] { return browserPage.data && browserImage.data && player.data; }));

  _BrwsrTlbrMgr mgr(nullptr);
  mgr.tlbrStop();
  // The browser's two jobs end; the player's runs on and arrives whole.
  EXPECT_TRUE(eventually([] { return runningJobs() <= 1; }));
  EXPECT_TRUE(eventually([&] { return player.done.load(); }));
  EXPECT_EQ(player.bytes.load(), static_cast<int32_t>(body.size()));
  EXPECT_TRUE(eventually([] { return runningJobs() == 0; }));
  EXPECT_FALSE(browserPage.done.load());
  EXPECT_FALSE(browserImage.done.load());

  _BrowserApp::m_pLoader = nullptr;
  _BrowserApp::m_pDocTable = nullptr;
}

}  // namespace
