// The content players' worker threads through their own calls, with the
// network loader running as the box runs it: start, pause, resume and quit
// (every quit ends its threads whatever state they were left in), and the
// message lines of a live channel from a message file. The window system has
// no drawing layer here: what the windows show is for the system tests.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "signage/content/IptvMsg.h"
#include "signage/content/Marquee.h"
#include "signage/content/PauseHandshake.h"
#include "signage/content/SlideShow.h"
#include "signage/documents/ChannelState.h"
#include "signage/state/SignageState.h"
#include "platform/BoxRoot.h"
#include "toolkit/device/HardwareInit.h"
#include "toolkit/tests/support/BoxRootWorkdir.h"
#include "toolkit/tests/support/LoadWait.h"
#include "toolkit/winsys/RemoteDepute.h"
#include "toolkit/winsys/ViewApi.h"
#include "webbase/tests/LoaderThread.h"
#include "webbase/tests/NetTestKit.h"
#include "webbase/text/ObList.h"
#include "webbase/net/CountingSemaphore.h"

namespace {

// Ends a worker and releases its handle, waiting at most ten seconds (as
// many times longer as the machine is busy).
bool releaseWithin10s(zelHTHREAD& thread) {
  return loadwait::eventually([&] {
    if (thread && zelThread_Release(thread) == 1) thread = 0;
    return thread == 0;
  }, std::chrono::seconds(10));
}

class ContentWorkers : public BoxRootWorkdir {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(BoxRootWorkdir::SetUp());
    std::ofstream("config.ini") << "[screen]\nwidth=800\nheight=600\nvisible=0\n";
    zelGUI_hardware_init(100);
    loader_ = std::make_unique<LoaderThread>();
    ASSERT_NE(loader_->loader(), nullptr);
    main_ = zelView_Create(0, 0, 0, 799, 599, reinterpret_cast<zelHPORT>(&port_));
    zelView_SetVisible(main_, 1);
    g_hAdplayMainWindow = main_;
    g_hAdplayMsgPort = reinterpret_cast<zelHPORT>(&port_);
    for (auto& t : g_hAdplay_Thread) t = 0;
    // The workers' lines go to a file that the test reads while they run.
    logPath_ = root_.path() + "/stdout.log";
    fflush(stdout);
    savedStdout_ = dup(1);
    int fd = open(logPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    dup2(fd, 1);
    close(fd);
  }
  void TearDown() override {
    fflush(stdout);
    dup2(savedStdout_, 1);
    close(savedStdout_);
    // Failures were reported into the file.
    if (HasFailure()) fprintf(stderr, "%s", output().c_str());
    zelYLMChannel_Drop();
    zelView_Destroy(main_);
    g_hAdplayMainWindow = 0;
    g_hAdplayMsgPort = 0;
    loader_.reset();
    zelGUI_hardware_release();
    BoxRootWorkdir::TearDown();
  }
  std::string output() {
    fflush(stdout);
    std::ifstream in(logPath_);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // A file under the box root, and its file URL.
  std::string boxFile(const std::string& boxPath, const std::string& bytes) {
    const std::string host = platform::resolvePath(boxPath);
    platform::makeParentDirs(host);
    std::ofstream(host, std::ios::binary) << bytes;
    return "file://" + boxPath;
  }

  // True once the workers have printed `text`, within five seconds (scaled
  // by the machine's load).
  bool printed(const std::string& text) {
    return loadwait::eventually([&] { return output().find(text) != std::string::npos; },
                                std::chrono::seconds(5));
  }

  std::unique_ptr<LoaderThread> loader_;
  RemoteDepute port_;
  zelHVIEW main_ = 0;
  std::string logPath_;
  int savedStdout_ = -1;
};

// A worker that parks when asked, or ends when its run flag goes first.
struct Worker {
  std::atomic<int32_t> run{1}, pause{0}, paused{0};
  _CountingSemaphore wake{0};
};

int workerLoop(void* arg) {
  auto* w = static_cast<Worker*>(arg);
  for (;;) {
    if (!w->run) return 0;
    if (w->pause) {
      parkWorker(w->paused, w->wake);
      continue;
    }
    usleep(1000);
  }
}

TEST_F(ContentWorkers, PauseWaitAnswersWhatTheWorkerDid) {
  // Parked worker: acknowledged.
  Worker parked;
  zelHTHREAD t = zelThread_Create(0, workerLoop, 0x4000, &parked);
  parked.pause = 1;
  EXPECT_EQ(waitWorkerPaused(parked.pause, parked.paused, t), 1);
  parked.run = 0;
  resumeWorker(parked.pause, &parked.wake);
  EXPECT_TRUE(releaseWithin10s(t));

  // No request: nothing to wait for.
  Worker running;
  t = zelThread_Create(0, workerLoop, 0x4000, &running);
  EXPECT_EQ(waitWorkerPaused(running.pause, running.paused, t), 0);

  // The run flag and the request together: the worker ends without parking,
  // and the wait must not poll for ever.
  running.run = 0;
  running.pause = 1;
  EXPECT_EQ(waitWorkerPaused(running.pause, running.paused, t), 0);
  EXPECT_TRUE(releaseWithin10s(t));
}

_RSSChannelPLAYLIST_IMGLIST* pictureList(const char* url, int time) {
  auto* list = new _RSSChannelPLAYLIST_IMGLIST();
  list->m_nLeft = 10;
  list->m_nTop = 20;
  list->m_nRight = 329;
  list->m_nBottom = 199;
  list->m_nTime = time;
  auto* picture = new _RSSChannelPLAYLIST_SMALL_IMG();
  picture->m_urlSrc = String(url);
  list->m_listImages.addTail(picture);
  return list;
}

TEST_F(ContentWorkers, SlideShowPausesResumesSwitchesAndQuits) {
  std::unique_ptr<_RSSChannelPLAYLIST_IMGLIST> first(pictureList("http://127.0.0.1:9/a.png", 1));
  std::unique_ptr<_RSSChannelPLAYLIST_IMGLIST> second(pictureList("http://127.0.0.1:9/b.png", 1));
  initial_showjpg();
  xml_run_playlist_jpg(first.get(), 0);
  ASSERT_NE(g_hAdplay_Thread[2], 0);
  EXPECT_EQ(g_hAdplay_Thread[3], 0);  // slide-show 1 has no list

  set_pause_showjpg();
  wait_pause_showjpg();
  EXPECT_TRUE(printed("myJPGMediaPlayer stop(0)"));
  xml_run_playlist_jpg(first.get(), 0);  // the same list: resumed
  // A new list parks the worker before it is handed over.
  xml_pause_playlist_jpg(second.get(), 0);
  xml_run_playlist_jpg(second.get(), 0);
  EXPECT_TRUE(printed("myJPGMediaPlayer restart(0)"));

  // Quit straight out of a display wait, then out of a parked state.
  quit_showjpg_thread();
  EXPECT_TRUE(releaseWithin10s(g_hAdplay_Thread[2]));
  EXPECT_TRUE(printed("quit myJPGMediaPlayer(0)"));

  uninit_showjpg();
  initial_showjpg();
  xml_run_playlist_jpg(first.get(), 1);
  set_pause_showjpg();
  wait_pause_showjpg();
  quit_showjpg_thread();
  EXPECT_TRUE(releaseWithin10s(g_hAdplay_Thread[3]));
  EXPECT_TRUE(printed("quit myJPGMediaPlayer(1)"));
  uninit_showjpg();
}

TEST_F(ContentWorkers, EmptyPictureListStartsNothing) {
  _RSSChannelPLAYLIST_IMGLIST empty;
  initial_showjpg();
  xml_run_playlist_jpg(&empty, 0);
  xml_run_playlist_jpg(nullptr, 1);
  EXPECT_EQ(g_hAdplay_Thread[2], 0);
  EXPECT_EQ(g_hAdplay_Thread[3], 0);
  uninit_showjpg();
}

// A channel list whose first channel is live with a message file, and two
// running texts.
_RSSChannelXML* liveList(int msgInterval, int textInterval) {
  auto* list = new _RSSChannelXML();
  auto* item = new _RSSChannelItem();
  item->m_nType = XMLCHANNEL_TYPE_IPTV;
  item->m_nChannelNo = 2;
  auto* live = new _RSSChannelIPTV();
  live->m_pMsg = new _RSSChannelIPTV_MSG();
  live->m_pMsg->m_urlSrc = String("http://127.0.0.1:9/msg.txt");
  live->m_pMsg->m_nInterval = msgInterval;
  item->m_pContent = live;
  list->m_listItems.addTail(item);
  for (int i = 0; i < 2; ++i) {
    auto* text = new _RSSChannelPLAYLIST_MARQUEE(i == 0 ? 1 : 4);
    text->m_urlSrc = String("http://127.0.0.1:9/text.txt");
    text->m_nRight = 639;
    text->m_nBottom = 49;
    text->m_nInterval = textInterval;
    list->m_pMarquee[i] = text;
  }
  return list;
}

_RSSChannelIPTV_MSG* getMsg(_RSSChannelXML* list) {
  auto* item = static_cast<_RSSChannelItem*>(list->m_listItems.m_pFirst->m_pObject);
  return static_cast<_RSSChannelIPTV*>(item->m_pContent)->m_pMsg;
}

TEST_F(ContentWorkers, TickerQuitsWithAPauseNotYetTaken) {
  zelYLMChannel_Keep(liveList(5, 0), nullptr);
  xml_run_iptv_msg();
  ASSERT_NE(g_hAdplay_Thread[8], 0);
  // Leaving the channel asks for a pause without waiting; the shut-down
  // follows at once, before the worker has looked at the request.
  set_pause_iptv_msg();
  quit_iptv_msg_thread();
  EXPECT_TRUE(releaseWithin10s(g_hAdplay_Thread[8]));
  EXPECT_TRUE(printed("msg interval thread quit"));
}

TEST_F(ContentWorkers, TickerWithoutIntervalParksAndIsWokenToQuit) {
  zelYLMChannel_Keep(liveList(0, 0), nullptr);
  xml_run_iptv_msg();
  ASSERT_NE(g_hAdplay_Thread[8], 0);
  ASSERT_TRUE(printed("g_psemaXMLInterva_stop"));
  // A switch to another channel (here: the same) wakes it for one fetch.
  xml_run_iptv_msg();
  quit_iptv_msg_thread();
  EXPECT_TRUE(releaseWithin10s(g_hAdplay_Thread[8]));
  EXPECT_TRUE(printed("g_psemaXMLInterva_stop restart"));
  EXPECT_TRUE(printed("msg interval thread quit"));
}

// The lines of the current channel's message record, as the info key reads
// them.
std::vector<std::string> messageLines(_RSSChannelIPTV_MSG* msg) {
  std::vector<std::string> out;
  zelYLMChannel_LockLines();
  if (msg->m_pLines) {
    void* pos = msg->m_pLines->m_pFirst;
    while (pos) {
      auto* line = static_cast<_RSSChannelTitle*>(msg->m_pLines->getNext(pos));
      out.emplace_back(line->m_pszText, line->m_nLength < 0 ? strlen(line->m_pszText) : size_t(line->m_nLength));
    }
  }
  zelYLMChannel_UnlockLines();
  return out;
}

TEST_F(ContentWorkers, TickerSplitsAChangedFileAndLeavesAnUnchangedOne) {
  const std::string url = boxFile("/media/disk/msg.txt", "first\r\nsecond\r\n");
  _RSSChannelXML* list = liveList(1, 0);
  _RSSChannelIPTV_MSG* msg = getMsg(list);
  msg->m_urlSrc = String(url.c_str());
  zelYLMChannel_Keep(list, nullptr);
  xml_run_iptv_msg();
  auto lines = [&] { return messageLines(msg); };
  loadwait::eventually([&] { return !lines().empty(); }, std::chrono::seconds(5));
  EXPECT_EQ(lines(), (std::vector<std::string>{"first", "second"}));

  // Fetched again unchanged: the list and the line shown last stay.
  zelYLMChannel_LockLines();
  _ObList* installed = msg->m_pLines;
  msg->m_nTickerValue = installed->m_pFirst;
  zelYLMChannel_UnlockLines();
  // Three intervals in which the ticker fetches the file again.
  std::this_thread::sleep_for(loadwait::scaled(std::chrono::seconds(3)));
  zelYLMChannel_LockLines();
  EXPECT_EQ(msg->m_pLines, installed);
  EXPECT_EQ(msg->m_nTickerValue, installed->m_pFirst);
  zelYLMChannel_UnlockLines();

  // Changed: a new list, shown from its first line.
  boxFile("/media/disk/msg.txt", "third\n");
  loadwait::eventually([&] { return lines() == std::vector<std::string>{"third"}; }, std::chrono::seconds(5));
  EXPECT_EQ(lines(), (std::vector<std::string>{"third"}));
  zelYLMChannel_LockLines();
  EXPECT_EQ(msg->m_nTickerValue, nullptr);
  zelYLMChannel_UnlockLines();

  quit_iptv_msg_thread();
  EXPECT_TRUE(releaseWithin10s(g_hAdplay_Thread[8]));
}

// A reload drops the list that holds the ticker's record: once its content
// is cleared the ticker touches the record no more (under ASan a fetch of
// the freed record fails the test), and the next live channel runs it again.
TEST_F(ContentWorkers, TickerLetsGoOfAListBeforeItIsReplaced) {
  const std::string url = boxFile("/media/disk/msg.txt", "first\r\n");
  _RSSChannelXML* list = liveList(1, 0);
  getMsg(list)->m_urlSrc = String(url.c_str());
  zelYLMChannel_Keep(list, nullptr);
  xml_run_iptv_msg();
  ASSERT_TRUE(printed("run  marquee interval thread"));
  loadwait::eventually([&] { return !messageLines(getMsg(list)).empty(); }, std::chrono::seconds(5));
  ASSERT_EQ(messageLines(getMsg(list)), std::vector<std::string>{"first"});

  iptv_msg_clear_content();
  zelYLMChannel_Drop();
  // Three intervals in which a ticker still serving it would fetch.
  std::this_thread::sleep_for(loadwait::scaled(std::chrono::seconds(3)));

  _RSSChannelXML* next = liveList(1, 0);
  getMsg(next)->m_urlSrc = String(boxFile("/media/disk/next.txt", "second\r\n").c_str());
  zelYLMChannel_Keep(next, nullptr);
  xml_run_iptv_msg();
  loadwait::eventually([&] { return !messageLines(getMsg(next)).empty(); }, std::chrono::seconds(5));
  EXPECT_EQ(messageLines(getMsg(next)), std::vector<std::string>{"second"});
  quit_iptv_msg_thread();
  EXPECT_TRUE(releaseWithin10s(g_hAdplay_Thread[8]));
}

TEST_F(ContentWorkers, RunningTextsStopAllRunAgainAndQuit) {
  zelYLMChannel_Keep(liveList(0, 0), nullptr);
  initial_marquee();
  xml_run_marquee();
  for (int slot = 4; slot <= 7; ++slot) ASSERT_NE(g_hAdplay_Thread[slot], 0) << slot;

  set_pause_marquee();
  wait_pause_marquee();
  EXPECT_TRUE(printed("myMarqueePlayer stop(0)"));
  EXPECT_TRUE(printed("myMarqueePlayer stop(1)"));
  // Without an interval the text was fetched once: running again does not
  // wake the refetch threads.
  xml_run_marquee();
  EXPECT_TRUE(printed("myMarqueePlayer restart(0)"));

  // A new list with other records: both threads handed over.
  set_pause_marquee();
  wait_pause_marquee();
  marquee_clear_content();
  zelYLMChannel_Keep(liveList(0, 3), nullptr);
  xml_run_marquee();
  EXPECT_TRUE(printed("xml_run_marquee:: set g_nXMLMarqueeInterval_Pause"));

  quit_marquee_thread();
  for (int slot = 4; slot <= 7; ++slot) EXPECT_TRUE(releaseWithin10s(g_hAdplay_Thread[slot])) << slot;
  EXPECT_TRUE(printed("marquee thread quit (0)"));
  EXPECT_TRUE(printed("marquee interval thread quit (1)"));
  // The refetch threads were woken once, by the hand-over to the new records
  // (which then wait out their interval when the quit comes), never by the
  // run with the old ones.
  std::string out = output();
  size_t restarts = 0;
  for (size_t at = out.find("myMarqueeInterval restart(0)"); at != std::string::npos;
       at = out.find("myMarqueeInterval restart(0)", at + 1))
    ++restarts;
  EXPECT_EQ(restarts, 1u);
  uninit_marquee();
}

// A reload frees the list whose text records the refetch threads fetch
// from. Whatever a refetch thread is doing when the reload comes, the stop's
// wait returns only once it reads no record any more; a fetch held by the
// server is not waited for. Under ASan a record read after the free fails.
TEST_F(ContentWorkers, RunningTextsLetGoOfAListBeforeItIsFreed) {
  std::atomic<bool> released{false};
  nettest::RawServer server([&](int fd, const std::string& request) {
    if (request.find("/held") != std::string::npos)
      // Held past the stop's wait below, so a stop that waited for the
      // fetch fails there rather than returning when the hold ends.
      loadwait::eventually([&] { return released.load(); }, std::chrono::seconds(60));
    const std::string reply = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nrunning text\n";
    if (write(fd, reply.data(), reply.size()) < 0) return;
  });
  const std::string held = nettest::url(server.port(), "/held.txt");
  const std::string fileText = boxFile("/media/disk/text.txt", "a running text\n");
  enum class Phase { kHeldInFetch, kJustStarted, kBetweenFetches };
  const struct {
    const char* name;
    Phase phase;
  } cases[] = {
      {"a fetch held by the server", Phase::kHeldInFetch},
      {"threads just started", Phase::kJustStarted},
      {"threads between fetches", Phase::kBetweenFetches},
  };
  auto textList = [&](const std::string& first) {
    _RSSChannelXML* list = liveList(0, 1);
    list->m_pMarquee[0]->m_urlSrc = String(first.c_str());
    list->m_pMarquee[1]->m_urlSrc = String(fileText.c_str());
    return list;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    released = false;
    const int before = server.connections();
    zelYLMChannel_Keep(textList(c.phase == Phase::kHeldInFetch ? held : fileText), nullptr);
    initial_marquee();
    xml_run_marquee();
    if (c.phase == Phase::kHeldInFetch) {
      loadwait::eventually([&] { return server.connections() > before; }, std::chrono::seconds(10));
      ASSERT_GT(server.connections(), before);
    } else if (c.phase == Phase::kBetweenFetches) {
      ASSERT_TRUE(printed("marquee interval thread (1)"));
      // Past its first fetch, into the interval's pause.
      std::this_thread::sleep_for(loadwait::scaled(std::chrono::milliseconds(300)));
    }
    // The reload, as the sync's refresh makes it.
    std::atomic<bool> waited{false};
    std::thread stopping([&] {
      set_pause_marquee();
      wait_pause_marquee();
      waited = true;
    });
    loadwait::eventually([&] { return waited.load(); }, std::chrono::seconds(30));
    EXPECT_TRUE(waited.load());
    released = true;
    stopping.join();
    marquee_clear_content();
    zelYLMChannel_Drop();
    // The next list's records are handed over and fetched.
    const int handedOver = server.connections();
    zelYLMChannel_Keep(textList(nettest::url(server.port(), "/next.txt")), nullptr);
    xml_run_marquee();
    loadwait::eventually([&] { return server.connections() > handedOver; }, std::chrono::seconds(10));
    EXPECT_GT(server.connections(), handedOver);
    quit_marquee_thread();
    for (int slot = 4; slot <= 7; ++slot) EXPECT_TRUE(releaseWithin10s(g_hAdplay_Thread[slot])) << slot;
    uninit_marquee();
    zelYLMChannel_Drop();
  }
  released = true;
}

}  // namespace
