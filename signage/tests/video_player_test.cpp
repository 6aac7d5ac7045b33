// The video playlist thread against the player's front end with no player
// started (every job is refused): the pause handshake while the play lock is
// held elsewhere, refused jobs, where a resumed list goes on, and the quit.
#include <gtest/gtest.h>
#include <semaphore.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "player/core/PlayerControl.h"
#include "signage/content/VideoPlayer.h"
#include "signage/documents/ChannelRecords.h"
#include "signage/documents/ChannelState.h"
#include "signage/playerapp/PlayerHandlers.h"
#include "signage/state/SignageState.h"
#include "toolkit/core/Message.h"
#include "signage/tests/support/DocumentBox.h"
#include "signage/tests/support/RecordingPlayerCalls.h"
#include "toolkit/device/Setup.h"
#include "toolkit/tests/support/CoreWinSys.h"
#include "toolkit/tests/support/LoadWait.h"

namespace {

using namespace std::chrono_literals;

// Standard output through a pipe, read as it comes, so the test can wait for
// the thread's lines.
class StdoutTap {
 public:
  StdoutTap() {
    fflush(stdout);
    saved_ = dup(1);
    if (pipe(fds_) != 0) return;
    dup2(fds_[1], 1);
    close(fds_[1]);
    reader_ = std::thread([this] {
      char buf[4096];
      ssize_t n;
      while ((n = read(fds_[0], buf, sizeof buf)) > 0) {
        std::lock_guard<std::mutex> hold(lock_);
        text_.append(buf, static_cast<size_t>(n));
        cond_.notify_all();
      }
    });
  }
  ~StdoutTap() {
    fflush(stdout);
    dup2(saved_, 1);
    close(saved_);
    if (reader_.joinable()) reader_.join();
    close(fds_[0]);
    // What the test read goes on to the real output, failures included.
    fputs(text_.c_str(), stdout);
    fflush(stdout);
  }
  // True when line appears count times within the time-out (as many times
  // longer as the machine is busy).
  bool waitFor(const std::string& line, int count = 1, std::chrono::seconds timeout = 20s) {
    std::unique_lock<std::mutex> hold(lock_);
    return cond_.wait_for(hold, loadwait::scaled(timeout), [&] { return occurrences(line) >= count; });
  }
  std::string text() {
    std::lock_guard<std::mutex> hold(lock_);
    return text_;
  }
  std::vector<std::string> linesStartingWith(const std::string& prefix) {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < text_.size()) {
      size_t end = text_.find('\n', pos);
      if (end == std::string::npos) break;
      std::string line = text_.substr(pos, end - pos);
      if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
      pos = end + 1;
    }
    return out;
  }

 private:
  int occurrences(const std::string& line) const {
    int n = 0;
    for (size_t pos = text_.find(line); pos != std::string::npos; pos = text_.find(line, pos + 1)) ++n;
    return n;
  }
  int saved_ = -1;
  int fds_[2] = {-1, -1};
  std::thread reader_;
  std::mutex lock_;
  std::condition_variable cond_;
  std::string text_;
};

_RSSChannelPLAYLIST_VIDEOIMG* video(const char* url) {
  auto* item = new _RSSChannelPLAYLIST_VIDEOIMG(1);
  item->m_urlSrc = String(url);
  return item;
}

void fill(_RSSChannelPLAYLIST_VIDEOLIST& list, const std::vector<const char*>& urls) {
  for (const char* url : urls) list.m_listLoop.addTail(video(url));
  list.m_nLeft = 100;
  list.m_nTop = 50;
  list.m_nRight = 739;
  list.m_nBottom = 409;
}

class VideoPlaylist : public CoreWinSys {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(CoreWinSys::SetUp());
    Start();
    initial_video_player();
    g_nMPLAY_status = 1;
    g_pSemaWmpInitwait = new _SEMA_WMP_INITWAIT;
    sem_init(&g_pSemaWmpInitwait->sema, 0, 0);
  }
  void TearDown() override {
    endThread();
    uninit_video_player();
    sem_destroy(&g_pSemaWmpInitwait->sema);
    delete g_pSemaWmpInitwait;
    g_pSemaWmpInitwait = nullptr;
    CoreWinSys::TearDown();
  }

  // As the signage player's shut-down: stop, quit, wait for the thread's end.
  void endThread() {
    zelHTHREAD& slot = g_hAdplay_Thread[1];
    if (!slot) return;
    set_pause_videoplayer();
    g_nMPLAY_status = 1;
    quit_video_player_thread();
    const bool released = loadwait::eventually([&] { return zelThread_Release(slot) == 1; }, 10s);
    ASSERT_TRUE(released) << "the playlist thread did not end";
    slot = 0;
  }

  // Runs call on a thread of its own; false when it has not returned within
  // the limit (scaled by the machine's load) (the thread is then left behind, so the test fails instead of
  // hanging).
  static bool returnsWithin(void (*call)(), std::chrono::seconds limit) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> returned = done->get_future();
    std::thread([call, done] {
      call();
      done->set_value();
    }).detach();
    return returned.wait_for(loadwait::scaled(limit)) == std::future_status::ready;
  }
  // Pauses as the stop-all does; false when the pause is not acknowledged.
  static bool pauseWithin(std::chrono::seconds limit) {
    set_pause_videoplayer();
    return returnsWithin(wait_pause_video_player, limit);
  }
};

TEST_F(VideoPlaylist, APauseIsTakenWhileTheStopAllHoldsThePlayLock) {
  StdoutTap tap;
  _RSSChannelPLAYLIST_VIDEOLIST list;
  fill(list, {"file:///media/disk/a.ts"});
  ASSERT_EQ(sem_wait(&g_MutexPlay), 0);
  xml_run_playlist_video(&list);
  ASSERT_TRUE(tap.waitFor("##########run loop , zelMPLAY_mono_command_clean###############"));
  const bool paused = pauseWithin(10s);
  sem_post(&g_MutexPlay);
  ASSERT_TRUE(paused) << "the thread stays blocked on the play lock:\n" << tap.text();
  EXPECT_TRUE(tap.waitFor("myVideoMediaPlayer stop"));
  EXPECT_EQ(g_nMPLAY_status.load(), 1) << "a video was handed over during the pause";
  EXPECT_EQ(tap.text().find("g_nMPLAY_status is 2"), std::string::npos);
  endThread();
  EXPECT_TRUE(tap.waitFor("video thread quit"));
}

TEST_F(VideoPlaylist, AJobThePlayerRefusesIsNotWaitedFor) {
  StdoutTap tap;
  _RSSChannelPLAYLIST_VIDEOLIST list;
  fill(list, {"file:///media/disk/a.ts", "rtsp://127.0.0.1/x.ts"});
  xml_run_playlist_video(&list);
  // Past the refused local video twice.
  ASSERT_TRUE(tap.waitFor("no support Protocol - RTSP://127.0.0.1/x.ts\n", 2)) << tap.text();
  EXPECT_TRUE(tap.waitFor("g_nMPLAY_status is 2", 2));
  ASSERT_TRUE(pauseWithin(10s));
  EXPECT_EQ(g_nMPLAY_status.load(), 1);
}

TEST_F(VideoPlaylist, TheSameListGoesOnWhereItStoppedAndANewOneFromItsStart) {
  StdoutTap tap;
  _RSSChannelPLAYLIST_VIDEOLIST first, second;
  fill(first, {"rtsp://127.0.0.1/1", "rtsp://127.0.0.1/2", "rtsp://127.0.0.1/3"});
  fill(second, {"rtsp://127.0.0.1/n1", "rtsp://127.0.0.1/n2"});
  const std::string prefix = "no support Protocol - ";
  xml_run_playlist_video(&first);
  ASSERT_TRUE(tap.waitFor(prefix, 2));
  ASSERT_TRUE(pauseWithin(10s));
  const size_t before = tap.linesStartingWith(prefix).size();
  const std::string last = tap.linesStartingWith(prefix).back();
  const char next = last.back() == '3' ? '1' : static_cast<char>(last.back() + 1);

  xml_run_playlist_video(&first);
  ASSERT_TRUE(tap.waitFor(prefix, static_cast<int>(before) + 1));
  EXPECT_EQ(tap.linesStartingWith(prefix)[before], prefix + "RTSP://127.0.0.1/" + next);

  ASSERT_TRUE(pauseWithin(10s));
  const size_t switched = tap.linesStartingWith(prefix).size();
  xml_run_playlist_video(&second);
  ASSERT_TRUE(tap.waitFor(prefix, static_cast<int>(switched) + 1));
  EXPECT_EQ(tap.linesStartingWith(prefix)[switched], prefix + "RTSP://127.0.0.1/n1");
  ASSERT_TRUE(pauseWithin(10s));
}

TEST_F(VideoPlaylist, AQuitRightAfterAPauseRequestReturnsWhenTheThreadEndsInstead) {
  StdoutTap tap;
  _RSSChannelPLAYLIST_VIDEOLIST list;
  fill(list, {"rtsp://127.0.0.1/1"});
  xml_run_playlist_video(&list);
  ASSERT_TRUE(tap.waitFor("no support Protocol - "));
  set_pause_videoplayer();
  ASSERT_TRUE(returnsWithin(quit_video_player_thread, 10s)) << "the quit waits for a pause that never comes";
  EXPECT_TRUE(tap.waitFor("video thread quit"));
}

TEST_F(VideoPlaylist, NothingStartsForAnEmptyListAndAQuitWithoutThreadReturns) {
  _RSSChannelPLAYLIST_VIDEOLIST empty;
  xml_run_playlist_video(&empty);
  EXPECT_EQ(g_hAdplay_Thread[1], 0u);
  EXPECT_EQ(getviewport_video_player(), 0);
  set_pause_videoplayer();
  EXPECT_TRUE(returnsWithin(quit_video_player_thread, 10s));
}

// The signage player's handlers with the real video playlist behind them;
// a playlist channel's run switches the thread to `next`.
class PlaylistCalls : public playertest::RecordingCalls {
 public:
  _RSSChannelPLAYLIST_VIDEOLIST* next = nullptr;

  void set_pause_videoplayer() override { ::set_pause_videoplayer(); }
  void wait_pause_video_player() override { ::wait_pause_video_player(); }
  void clean_videoplayer_window() override { ::clean_videoplayer_window(); }
  void xml_run_playlist() override { ::xml_run_playlist_video(next); }
};

PlaylistCalls* g_pPlaylistCalls = nullptr;

// With the player taking jobs, each playlist video waits for its end, which
// the test reports through the end-of-job handler as the player's message
// would.
class PlaylistChannels : public VideoPlaylist {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(VideoPlaylist::SetUp());
    zelMPLAY_init(0);
    g_nChannelRunning = 1;
    zelXMLUI_SET_STATUS(4);
    g_pPlaylistCalls = &calls_;
  }
  void TearDown() override {
    g_pPlaylistCalls = nullptr;
    // A thread waiting for the end of its video is let go, as that end's
    // report would, so it can take the pause of the thread's end.
    sem_post(&g_pSemaWmpInitwait->sema);
    VideoPlaylist::TearDown();
    zelMPLAY_uninit();
    g_nChannelRunning = 0;
    zelXMLUI_SET_STATUS(0);
  }
  // The thread handed `count` videos over and waits for the end of the last.
  static bool waitsForTheEndOfVideo(StdoutTap& tap, int count) {
    return tap.waitFor("##########run loop , g_pSemaWmpInitwait->wait###############", count) &&
           tap.waitFor("send ZELMPLAY_PLAY_MESSAGE STOP message", count);
  }
  static void endOfJob() { doMediaBrowser_statusctrl(*g_pPlaylistCalls, 1); }
  static void toPlaylist() { changeChannel(*g_pPlaylistCalls, XMLCHANNEL_TYPE_PLAYLIST, 2); }

  PlaylistCalls calls_;
};

TEST_F(PlaylistChannels, AnotherPlaylistChosenWhileAVideoPlaysStartsAfterItsEnd) {
  StdoutTap tap;
  _RSSChannelPLAYLIST_VIDEOLIST first, second;
  fill(first, {"file:///media/disk/a.ts"});
  fill(second, {"file:///media/disk/b.ts"});
  calls_.next = &second;
  xml_run_playlist_video(&first);
  ASSERT_TRUE(waitsForTheEndOfVideo(tap, 1)) << tap.text();
  ASSERT_EQ(g_nMPLAY_status.load(), 2);

  ASSERT_TRUE(returnsWithin(toPlaylist, 10s)) << tap.text();
  EXPECT_EQ(g_nMPLAY_status.load(), 7);
  const bool switched = returnsWithin(endOfJob, 10s);
  // A thread still waiting for the stopped video is let go, so the test
  // fails instead of hanging.
  if (!switched) sem_post(&g_pSemaWmpInitwait->sema);
  ASSERT_TRUE(switched) << "the switch waits for a thread that waits for the stopped video:\n" << tap.text();
  EXPECT_TRUE(tap.waitFor("pCurPlayJob->m_pszFilename is /media/disk/b.ts")) << tap.text();
  EXPECT_TRUE(waitsForTheEndOfVideo(tap, 2));
  EXPECT_EQ(g_nMPLAY_status.load(), 2);
}

TEST_F(PlaylistChannels, AQuitRightAfterTheMenuStoppedAVideoLetsTheThreadEnd) {
  StdoutTap tap;
  _RSSChannelPLAYLIST_VIDEOLIST list;
  fill(list, {"file:///media/disk/a.ts"});
  xml_run_playlist_video(&list);
  ASSERT_TRUE(waitsForTheEndOfVideo(tap, 1)) << tap.text();
  // The menu's key stopped the video and asked for a pause; the box's exit
  // comes before that video's end is reported.
  changeChannel(calls_, XMLCHANNEL_TYPE_VODUI, 3);
  ASSERT_EQ(g_nMPLAY_status.load(), 5);
  const bool quit = returnsWithin(quit_video_player_thread, 10s);
  if (!quit) sem_post(&g_pSemaWmpInitwait->sema);
  ASSERT_TRUE(quit) << "the quit waits for a pause the thread cannot take:\n" << tap.text();
  EXPECT_TRUE(tap.waitFor("video thread quit"));
}

class SetupAspect : public DocumentBox {};

TEST_F(SetupAspect, OnlyAFourByThreeSettingIsNotWide) {
  const struct {
    const char* value;
    int wide;
  } cases[] = {
      {"16x9", 1}, {"4x3", 0}, {"4x3 ", 0}, {"4x30", 0}, {"", 1}, {"16x1", 1}, {"auto", 1}, {"4X3", 1},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(zelSetup_SetItem_ByString("aspectratio", 11, c.value, -1), 1) << c.value;
    EXPECT_EQ(setup_aspect_is_wide(), c.wide) << '"' << c.value << '"';
  }
}

}  // namespace
