#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LoaderThread.h"
#include "NetTestKit.h"
#include "platform/TempBoxRoot.h"
#include "webbase/net/FileJob.h"
#include "webbase/net/HTTPJob.h"
#include "webbase/net/Loader.h"

// The loader run as the application "LOADER": run slots, queue order, init
// failures, stop, run-in-caller jobs and file jobs.

namespace {

using namespace std::chrono_literals;

// What the jobs did, in order, as "<what> <id>".
struct Journal {
  std::mutex mutex;
  std::vector<std::string> lines;
  std::atomic<int> running{0};
  std::atomic<int> maxRunning{0};
  std::atomic<bool> release{false};

  void add(const std::string& what, int id) {
    std::lock_guard<std::mutex> lock(mutex);
    lines.push_back(what + " " + std::to_string(id));
  }
  std::vector<std::string> copy() {
    std::lock_guard<std::mutex> lock(mutex);
    return lines;
  }
  int count(const std::string& what) {
    auto l = copy();
    return static_cast<int>(std::count_if(l.begin(), l.end(), [&](const std::string& s) {
      return s.rfind(what + " ", 0) == 0;
    }));
  }
  bool has(const std::string& line) {
    auto l = copy();
    return std::find(l.begin(), l.end(), line) != l.end();
  }
};

class TestJob : public _Job {
 public:
  TestJob(Journal& j, int id, bool initOk = true, bool heedsStop = true)
      : m_j(j), m_initOk(initOk), m_heedsStop(heedsStop) {
    m_lID = id;
  }
  ~TestJob() override { m_j.add("deleted", m_lID); }
  int init() override {
    m_j.add("init", m_lID);
    return m_initOk ? 1 : 0;
  }
  int job() override {
    const int now = ++m_j.running;
    int seen = m_j.maxRunning.load();
    while (now > seen && !m_j.maxRunning.compare_exchange_weak(seen, now)) {
    }
    m_j.add("job", m_lID);
    // Bounded (longer on a busy machine) so that a failing test cannot
    // leave a job thread behind.
    loadwait::eventually([this] { return m_j.release.load() || (m_heedsStop && m_stop.load()); }, 5s);
    --m_j.running;
    m_j.add("done", m_lID);
    return 1;
  }
  int final() override {
    m_j.add("final", m_lID);
    return 1;
  }
  int stop() override {
    m_j.add("stop", m_lID);
    m_stop = true;
    return 1;
  }

 private:
  Journal& m_j;
  bool m_initOk;
  bool m_heedsStop;
  std::atomic<bool> m_stop{false};
};

// The limit holds on an idle machine; a busy one gets longer.
template <class F>
bool eventually(F f, std::chrono::milliseconds limit = 10s) {
  return loadwait::eventually(f, limit);
}

class LoaderApp : public testing::Test {
 protected:
  ~LoaderApp() override {
    app.quit();
    EXPECT_EQ(zelGetNetWorkLoader(), nullptr);
  }

  LoaderThread app;
  _Loader* loader = app.loader();
  Journal j;
};

TEST_F(LoaderApp, FiveSlotsAndArrivalOrder) {
  ASSERT_NE(loader, nullptr);
  for (int id = 1; id <= 7; ++id) EXPECT_EQ(loader->load(new TestJob(j, id)), 1);
  EXPECT_TRUE(eventually([&] { return j.count("job") == 5; }));
  std::this_thread::sleep_for(loadwait::scaled(100ms));
  EXPECT_EQ(j.count("job"), 5);  // the sixth waits for a slot
  j.release = true;
  EXPECT_TRUE(eventually([&] { return j.count("deleted") == 7; }));
  EXPECT_EQ(j.maxRunning.load(), 5);
  // Jobs are taken from the queue (init) in arrival order; the last two only
  // after a running job has ended.
  std::vector<std::string> taken;
  for (const auto& l : j.copy())
    if (l.rfind("init ", 0) == 0) taken.push_back(l);
  EXPECT_EQ(taken, (std::vector<std::string>{"init 1", "init 2", "init 3", "init 4", "init 5", "init 6", "init 7"}));
  const auto all = j.copy();
  const auto firstDone = std::find_if(all.begin(), all.end(), [](const std::string& l) { return l.rfind("done", 0) == 0; });
  EXPECT_LT(firstDone - all.begin(), std::find(all.begin(), all.end(), "init 6") - all.begin());
  EXPECT_EQ(j.count("final"), 7);
  EXPECT_EQ(loader->load(nullptr), 0);
}

TEST_F(LoaderApp, FailedInitDeletesTheJobAndFreesItsSlot) {
  loader->load(new TestJob(j, 1, false));
  loader->load(new TestJob(j, 2));
  j.release = true;
  EXPECT_TRUE(eventually([&] { return j.has("deleted 2"); }));
  EXPECT_TRUE(j.has("deleted 1"));
  EXPECT_FALSE(j.has("job 1"));
  EXPECT_FALSE(j.has("final 1"));
  EXPECT_TRUE(eventually([&] { return _Loader::m_psemaRunQue->value() == 5; }));
}

TEST_F(LoaderApp, EndingJobsPassTheirSlotsToWaitingOnesInOrder) {
  // Five runners, then waiting jobs whose turn comes as runners end: one
  // whose init() fails (deleted unrun, its slot passed on), then three more.
  for (int id = 1; id <= 5; ++id) loader->load(new TestJob(j, id));
  ASSERT_TRUE(eventually([&] { return j.count("job") == 5; }));
  loader->load(new TestJob(j, 6, false));
  for (int id = 7; id <= 9; ++id) loader->load(new TestJob(j, id));
  j.release = true;
  EXPECT_TRUE(eventually([&] { return j.count("deleted") == 9; }));
  EXPECT_FALSE(j.has("job 6"));
  EXPECT_FALSE(j.has("final 6"));
  for (int id = 7; id <= 9; ++id) EXPECT_TRUE(j.has("final " + std::to_string(id))) << id;
  EXPECT_EQ(j.maxRunning.load(), 5);
  std::vector<std::string> taken;
  for (const auto& l : j.copy())
    if (l.rfind("init ", 0) == 0) taken.push_back(l);
  EXPECT_EQ(taken, (std::vector<std::string>{"init 1", "init 2", "init 3", "init 4", "init 5", "init 6", "init 7",
                                             "init 8", "init 9"}));
  EXPECT_TRUE(eventually([&] { return _Loader::m_psemaRunQue->value() == 5; }));
}

TEST_F(LoaderApp, NoJobStartsOnceTheProcessorHasEnded) {
  // Runners that finish only when released, whatever stop() says, outlast
  // the processor; a job queued meanwhile is never taken into their slots.
  for (int id = 1; id <= 5; ++id) loader->load(new TestJob(j, id, true, false));
  ASSERT_TRUE(eventually([&] { return j.count("job") == 5; }));
  loader->stopJobProcessor();
  loader->load(new TestJob(j, 6));
  j.release = true;
  EXPECT_TRUE(eventually([&] { return j.count("deleted") == 5; }));
  EXPECT_TRUE(eventually([&] { return _Loader::m_psemaRunQue->value() == 5; }));
  std::this_thread::sleep_for(loadwait::scaled(100ms));
  EXPECT_FALSE(j.has("init 6"));
}

TEST_F(LoaderApp, StopTellsRunningJobsAndDeletesWaitingOnes) {
  // Fill four slots with jobs that run until stopped, then two more runners
  // and three waiting jobs.
  for (int id = 1; id <= 3; ++id) loader->load(new TestJob(j, id));
  EXPECT_TRUE(eventually([&] { return j.count("job") == 3; }));
  for (int id = 4; id <= 8; ++id) loader->load(new TestJob(j, id));
  EXPECT_TRUE(eventually([&] { return j.count("job") == 5; }));
  loader->stop();
  for (int id = 1; id <= 5; ++id) EXPECT_TRUE(j.has("stop " + std::to_string(id))) << id;
  for (int id = 6; id <= 8; ++id) {
    EXPECT_TRUE(j.has("deleted " + std::to_string(id))) << id;
    EXPECT_FALSE(j.has("init " + std::to_string(id))) << id;
    EXPECT_FALSE(j.has("stop " + std::to_string(id))) << id;
  }
  EXPECT_TRUE(eventually([&] { return j.count("final") == 5 && j.count("deleted") == 8; }));
  EXPECT_EQ(_Loader::m_psemaRunQue->value(), 5);
}

TEST_F(LoaderApp, StopClientTouchesOnlyThatClientsJobs) {
  const long mine = newClientTag();
  const long other = newClientTag();
  ASSERT_NE(mine, 0);
  ASSERT_NE(mine, other);
  // Five runners (1-3 mine, 4-5 another client's), then waiting ones: 6
  // mine, 7 the other's, 8 untagged.
  const long tags[] = {0, mine, mine, mine, other, other, mine, other, 0};
  auto add = [&](int id) {
    auto* job = new TestJob(j, id);
    job->m_lClientTag = tags[id];
    loader->load(job);
  };
  for (int id = 1; id <= 5; ++id) add(id);
  EXPECT_TRUE(eventually([&] { return j.count("job") == 5; }));
  for (int id = 6; id <= 8; ++id) add(id);
  loader->stopClient(0);
  EXPECT_EQ(j.count("stop"), 0);
  loader->stopClient(mine);
  for (int id : {1, 2, 3}) EXPECT_TRUE(j.has("stop " + std::to_string(id))) << id;
  for (int id : {4, 5}) EXPECT_FALSE(j.has("stop " + std::to_string(id))) << id;
  EXPECT_TRUE(j.has("deleted 6"));
  EXPECT_FALSE(j.has("init 6"));
  // The freed slots run the other waiting jobs.
  EXPECT_TRUE(eventually([&] { return j.has("job 7") && j.has("job 8"); }));
  j.release = true;
  EXPECT_TRUE(eventually([&] { return j.count("deleted") == 8; }));
  EXPECT_TRUE(eventually([&] { return _Loader::m_psemaRunQue->value() == 5; }));
}

struct FileSeen {
  int calls = 0;
  int status = -1;
  int size = -1;
  bool data = false;
  std::string bytes;
  std::thread::id thread;
};

void onFile(void* user, _FilePackage* p) {
  auto* s = static_cast<FileSeen*>(user);
  ++s->calls;
  s->status = p->m_nStatus;
  s->size = p->m_lSize;
  s->data = p->m_pData != nullptr;
  if (p->m_pData) s->bytes.assign(p->m_pData, static_cast<size_t>(p->m_lSize));
  s->thread = std::this_thread::get_id();
}

TEST_F(LoaderApp, FileJobsRunInTheCallersThread) {
  platform::TempBoxRoot root;
  std::filesystem::create_directories(root.host("/data"));
  std::ofstream(root.host("/data/empty.txt")).close();
  std::ofstream(root.host("/data/ten.txt")) << "0123456789";
  struct Case {
    const char* url;
    int calls, status, size;
    bool data;
    std::string bytes;
  } cases[] = {
      {"file:///data/empty.txt", 1, 1, 0, false, ""},
      {"file:///data/ten.txt", 1, 0, 11, true, std::string("0123456789\0", 11)},
      {"file:///data/missing.txt", 1, 1, 0, false, ""},
      {"http://127.0.0.1/ten.txt", 0, -1, -1, false, ""},
  };
  for (const auto& c : cases) {
    FileSeen seen;
    _URL url{String(c.url)};
    EXPECT_EQ(loader->load(new _FileJob(3, url, onFile, &seen)), 1);
    EXPECT_EQ(seen.calls, c.calls) << c.url;
    EXPECT_EQ(seen.status, c.status) << c.url;
    EXPECT_EQ(seen.size, c.size) << c.url;
    EXPECT_EQ(seen.bytes, c.bytes) << c.url;
    EXPECT_EQ(seen.data, c.data) << c.url;
    if (c.calls) {
      EXPECT_EQ(seen.thread, std::this_thread::get_id()) << c.url;
    }
  }
}

// A FIFO, a folder or a device named by a file address fails its job at
// once, in the caller's thread, instead of holding that thread: only regular
// files are read. A job still running after the bound is freed by writing
// to the FIFO, so the test ends either way.
TEST_F(LoaderApp, FileJobsTakeOnlyRegularFiles) {
  platform::TempBoxRoot root;
  std::filesystem::create_directories(root.host("/data/folder"));
  ASSERT_EQ(mkfifo(root.host("/data/fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/null", root.host("/data/null"));
  std::filesystem::create_symlink("/dev/zero", root.host("/data/zero"));
  std::ofstream(root.host("/data/plain.txt")) << "plain";
  struct Case {
    const char* url;
    int status;
  } cases[] = {
      {"file:///data/fifo", 1},   {"file:///data/folder", 1}, {"file:///data/null", 1},
      {"file:///data/zero", 1},   {"file:///data/plain.txt", 0},
  };
  for (const auto& c : cases) {
    FileSeen seen;
    std::atomic<bool> done{false};
    std::thread caller([&] {
      _URL url{String(c.url)};
      loader->load(new _FileJob(5, url, onFile, &seen));
      done = true;
    });
    const bool ended = eventually([&] { return done.load(); }, 20s);
    EXPECT_TRUE(ended) << c.url << " holds its caller";
    if (!ended) {
      const int w = open(root.host("/data/fifo").c_str(), O_WRONLY | O_NONBLOCK);
      if (w >= 0) close(w);
    }
    caller.join();
    EXPECT_EQ(seen.calls, 1) << c.url;
    EXPECT_EQ(seen.status, c.status) << c.url;
    EXPECT_EQ(seen.data, c.status == 0) << c.url;
  }
}

// File addresses name files by their decoded path, and no escape leads out
// of the box root: the root is "<tmp>/box", with a file "secret.txt" beside
// it that no address may reach.
TEST_F(LoaderApp, FileJobsDecodeTheirPathWithinTheBoxRoot) {
  platform::TempBoxRoot tmp;
  const std::string box = tmp.path() + "/box";
  platform::setBoxRootForTest(box);
  std::filesystem::create_directories(box + "/mnt/data");
  std::ofstream(tmp.path() + "/secret.txt") << "outside";
  std::ofstream(box + "/secret.txt") << "inside";
  std::ofstream(box + "/mnt/a b.htm") << "blank";
  std::ofstream(box + "/mnt/100%.htm") << "percent";
  std::ofstream(box + "/mnt/a%20b.htm") << "escaped";
  std::ofstream(box + "/mnt/bad%zz.htm") << "plain";
  struct Case {
    const char* url;
    int status;
    std::string bytes;  // without the added NUL
  } cases[] = {
      {"file:///mnt/a b.htm", 0, "blank"},  // the job's copy holds "a%20b.htm"
      {"file:///mnt/a%20b.htm", 0, "blank"},
      {"file:///mnt/%61%20b.htm", 0, "blank"},
      {"file:///mnt/100%25.htm", 0, "percent"},
      {"file:///mnt/a%2520b.htm", 0, "escaped"},  // decoded once only
      {"file:///mnt/bad%zz.htm", 0, "plain"},
      {"file:///mnt%2Fa%20b.htm", 0, "blank"},
      // Decoded dots and slashes fold inside the box root.
      {"file:///%2e%2e/secret.txt", 0, "inside"},
      {"file:///mnt/data/..%2F..%2F..%2Fsecret.txt", 0, "inside"},
      {"file:///mnt/%2E%2E/%2e%2E/%2e./.%2e/secret.txt", 0, "inside"},
      {"file://../secret.txt", 0, "inside"},
      {"file://%2e%2e%2fsecret.txt", 0, "inside"},
      // A decoded NUL would cut the path: nothing is read.
      {"file:///secret.txt%00.htm", 1, ""},
  };
  for (const auto& c : cases) {
    FileSeen seen;
    _URL url{String(c.url)};
    EXPECT_EQ(loader->load(new _FileJob(4, url, onFile, &seen)), 1);
    EXPECT_EQ(seen.calls, 1) << c.url;
    EXPECT_EQ(seen.status, c.status) << c.url;
    const std::string want = c.status == 0 ? c.bytes + std::string(1, '\0') : std::string();
    EXPECT_EQ(seen.bytes, want) << c.url;
  }
}

// Five servers that dawdle (three over the head, two over the body, sending
// a byte now and then for ever) take every run slot; their exchanges fail on
// the head deadline and the body's minimum rate, so a sixth, fast job is
// served. The limits are shortened for the test.
TEST_F(LoaderApp, DawdlingServersGiveTheirSlotsBack) {
  ASSERT_NE(loader, nullptr);
  nettest::ShortTimeLimits limits({1500, 1000, 100});
  std::atomic<bool> finished{false};
  const nettest::RawServer::Serve lateHead = [&](int fd, const std::string&) {
    nettest::trickle(fd, "HTTP/1.0 200 OK\r\nX-Pad: " + std::string(100000, 'a'), 100, finished);
  };
  const nettest::RawServer::Serve slowBody = [&](int fd, const std::string&) {
    nettest::writeAll(fd, "HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\n");
    nettest::trickle(fd, std::string(100000, 'b'), 100, finished);
  };
  std::vector<std::unique_ptr<nettest::RawServer>> servers;
  for (int i = 0; i < 5; ++i) servers.push_back(std::make_unique<nettest::RawServer>(i < 3 ? lateHead : slowBody));
  nettest::RawServer fast([](int fd, const std::string&) {
    nettest::writeAll(fd, "HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\nfast");
  });
  // The servers stop dawdling before they are taken down, however the test ends.
  struct Finish {
    std::atomic<bool>& flag;
    ~Finish() { flag = true; }
  } finish{finished};
  std::vector<std::unique_ptr<nettest::Recording>> recs;
  auto start = [&](int port) {
    recs.push_back(std::make_unique<nettest::Recording>());
    _URL address(String(nettest::url(port, "/").c_str()));
    return loader->load(new _HTTPJob(static_cast<long>(recs.size()), 0, address, nullptr, nullptr,
                                     nettest::record, recs.back().get()));
  };
  for (auto& s : servers) ASSERT_EQ(start(s->port()), 1);
  // All five hold their slots before the sixth is queued.
  ASSERT_TRUE(eventually([&] {
    for (auto& s : servers)
      if (s->connections() == 0) return false;
    return true;
  }));
  ASSERT_EQ(start(fast.port()), 1);
  auto ended = [](nettest::Recording& r, int event) {
    const auto ev = r.eventsCopy();
    return !ev.empty() && ev.back() == event;
  };
  EXPECT_TRUE(eventually([&] { return ended(*recs[5], HTTP_EVT_DONE); }, 60s));
  EXPECT_EQ(recs[5]->body, "fast");
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(eventually([&] { return ended(*recs[i], HTTP_EVT_FAILED); }, 30s)) << i;
}

TEST_F(LoaderApp, RunModeOneJobRunsInsideLoad) {
  auto* job = new TestJob(j, 9);
  job->m_nRunMode = 1;
  j.release = true;
  EXPECT_EQ(loader->load(job), 1);
  EXPECT_EQ(j.copy(), (std::vector<std::string>{"init 9", "job 9", "done 9", "deleted 9"}));
}

// A job of run mode 1 whose callback is still busy when "LOADER" ends goes
// on in its caller's thread and returns from load() cleanly; a caller that
// still holds the loader afterwards is refused and keeps its jobs.
struct SlowCaller {
  nettest::Recording rec;
  std::atomic<bool> connected{false};
  std::atomic<bool> loaderEnded{false};
};

void sleepOnConnected(void* user, _HTTPPackage* p) {
  auto* s = static_cast<SlowCaller*>(user);
  nettest::record(&s->rec, p);
  if (p->m_nEvent == HTTP_EVT_CONNECTED) {
    s->connected = true;
    // Busy until "LOADER" has ended (bounded: were the loader's end to wait
    // for this callback, the test must still finish).
    loadwait::eventually([s] { return s->loaderEnded.load(); }, 10s);
  }
}

TEST(LoaderShutDown, RunModeOneJobOutlivesTheLoader) {
  nettest::RawServer server([](int fd, const std::string&) { nettest::writeAll(fd, "HTTP/1.0 200 OK\r\n\r\nx"); });
  LoaderThread app;
  _Loader* loader = app.loader();
  ASSERT_NE(loader, nullptr);
  SlowCaller slow;
  const std::string address = nettest::url(server.port(), "/");
  int loaded = -1;
  std::thread caller([&] {
    auto* job = new _HTTPJob(1, 0, _URL(String(address.c_str())), nullptr, nullptr, sleepOnConnected, &slow);
    job->m_nRunMode = 1;
    loaded = loader->load(job);
  });
  ASSERT_TRUE(eventually([&] { return slow.connected.load(); }));
  app.quit();
  slow.loaderEnded = true;
  caller.join();
  EXPECT_EQ(loaded, 1);
  // Stopped by the shut-down: no end event.
  EXPECT_EQ(slow.rec.eventsCopy(), (std::vector<int>{HTTP_EVT_CONNECTING, HTTP_EVT_CONNECTED}));

  Journal j;
  for (int mode : {0, 1}) {
    auto* late = new TestJob(j, 20 + mode);
    late->m_nRunMode = mode;
    EXPECT_EQ(loader->load(late), 0) << mode;
    delete late;
  }
  EXPECT_EQ(j.copy(), (std::vector<std::string>{"deleted 20", "deleted 21"}));
  loader->stop();  // nothing left to stop; must not fail either
}

TEST(LoaderShutDown, AnotherApplicationStopsTheJobProcessorAsTheLoaderEnds) {
  // The browser's exit stops the job processor while the application
  // "LOADER" ends and deletes its loader: the processor's thread is released
  // once, and a loader that is gone is not touched.
  for (int round = 0; round < 3; ++round) {
    LoaderThread app;
    ASSERT_NE(app.loader(), nullptr);
    std::atomic<bool> started{false};
    std::thread browser([&] {
      do {
        zelNetWorkLoader_StopJobProcessor();
        started = true;
      } while (g_pNetWorkLoader.load());
    });
    while (!started.load()) std::this_thread::sleep_for(1ms);
    app.quit();
    browser.join();
    zelNetWorkLoader_StopJobProcessor();
  }
}

}  // namespace
