// The player records of the media views against a recording player: the
// job each media link code gives, the OBJECT parameters, the media keys by
// job type, one record at a time, pausing and resuming the embedded record,
// and the refusals that must give the page back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "browser/plugins/PlayerPort.h"
#include "browser/plugins/PlayerRecord.h"
#include "browser/plugins/PlugViews.h"
#include "browser/window/BrowserWin.h"
#include "layout/embed/EmbedElements.h"
#include "toolkit/core/Event.h"
#include "toolkit/winsys/WinSys.h"
#include "webbase/text/ObList.h"

namespace {

// Replaces the real media player with one that writes each job, command and screen change as a
// line of text, so tests can check what the player records ask for and in which order. The fixture
// installs it as the player port, and the tests make a record, give it a URL, code and mode, then
// start it with WMPPlugin_doWork. Many tests clear the lines after the setup, so that just the
// step under test is compared. The global lOverlayStatus is shared by all record tests: 6 during
// full-screen play, 7 during play in a window, and 1 when nothing covers the page.
class RecordingPlayer : public PlayerPort {
 public:
  bool start(zelHVIEW) override { return false; }
  void end() override {}
  int run(const _VRQMPLAY_MPlay_Obj& job) override {
    calls.push_back("run mode " + std::to_string(job.m_nDisplayMode) + " type " + std::to_string(job.m_nJobType) +
                    " " + job.m_pszFilename + " at " + std::to_string(job.m_nX) + " " + std::to_string(job.m_nY) +
                    " " + std::to_string(job.m_nWidth) + " " + std::to_string(job.m_nHeight));
    return runAnswer;
  }
  // Leaves no line, so the exact call lists in the tests do not show the wait. False makes the
  // next job be refused.
  bool waitIdle() override { return idle; }
  // Commands are logged by their enum number, so changing the order of PlayerPort's values breaks
  // the tests that spell out "command 0" or "command 9".
  void command(Command c) override { calls.push_back("command " + std::to_string(static_cast<int>(c))); }
  void size(int x, int y, int w, int h) override {
    calls.push_back("size " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " +
                    std::to_string(h));
  }
  void channelKey(int message, int code, int key) override {
    calls.push_back("channel " + std::to_string(message) + " " + std::to_string(code) + " " + std::to_string(key));
  }
  void bitrateWindow() override { calls.push_back("bitrate"); }
  void clearScreen() override { calls.push_back("clear"); }
  void showBrowser(bool shown) override { calls.push_back(shown ? "show" : "hide"); }

  // Matches a whole line at any position. Tests that care about order or about extra calls compare
  // the full list instead.
  bool has(const std::string& call) const {
    for (const std::string& c : calls)
      if (c == call) return true;
    return false;
  }
  std::vector<std::string> calls;
  // The answer run() gives to a job: 0 accepts it, while 1 and 2 are the refusals tried below.
  int runAnswer = 0;
  bool idle = true;
};

class PlayerRecords : public testing::Test {
 protected:
  void SetUp() override {
    setPlayerPort(&player);
    lOverlayStatus = 1;
  }
  // Records go before the port is taken away, since ending one may still call the player. The
  // overlay status is global and is reset for the next test.
  void TearDown() override {
    for (void* r : records) WMPPlugin_Destory(r);
    setPlayerPort(nullptr);
    lOverlayStatus = 1;
  }
  // WMPPlugin_New gives null while another record owns the player; a null is returned but not kept
  // for TearDown. A test that destroys a record itself must also clear the list, or TearDown would
  // destroy it a second time.
  void* newRecord() {
    void* r = WMPPlugin_New();
    if (r) records.push_back(r);
    return r;
  }
  // A record playing text with code in mode.
  void* playing(const char* text, long code, int mode) {
    void* r = newRecord();
    // The text is handed over as a heap copy, which nothing in the fixture frees.
    WMPPlugin_setPlayURL(r, strdup(text), static_cast<int>(code));
    WMPPlugin_setMode(r, mode);
    return r;
  }
  RecordingPlayer player;
  std::vector<void*> records;
};

TEST_F(PlayerRecords, EachMediaLinkCodeGivesItsJobFullScreen) {
  struct Row {
    long code;
    const char* text;
    int type;
  } rows[] = {{50, "igmp://239.1.1.1:5000", 7}, {51, "rtp://127.0.0.1:5004", 5},  {52, "rtpvod://127.0.0.1/v", 6},
              {53, "rtp_tcp://127.0.0.1/v", 9}, {54, "rtp_tcpvod://127.0.0.1/v", 10}, {55, "/media/a.ts", 0},
              {56, "HTTP://127.0.0.1:8080/v.mpg", 11}, {60, "MMS://127.0.0.1/s", 8}, {57, "x://y", 0}};
  for (const Row& r : rows) {
    player.calls.clear();
    void* record = playing(r.text, r.code, 6);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(WMPPlugin_doWork(record));
    // The whole list is compared because order matters: the command and the clearing of the screen
    // come before the job. No range was set, so the rectangle is all zeros.
    EXPECT_EQ(player.calls, (std::vector<std::string>{"command 0", "clear",
                                                      "run mode 6 type " + std::to_string(r.type) + " " + r.text +
                                                          " at 0 0 0 0"}))
        << r.code;
    EXPECT_EQ(lOverlayStatus.load(), 6);
    WMPPlugin_Destory(record);
    records.clear();
    // Destroying the record must hand the screen back, or the next row would start with the
    // overlay still at 6.
    EXPECT_EQ(lOverlayStatus.load(), 1);
  }
}

TEST_F(PlayerRecords, AnEmbeddedJobPlaysInItsWindowAndKey66SwitchesFullScreen) {
  void* record = playing("/media/a.ts", 55, 7);
  // The range holds the left, top, right and bottom edges, with both ends included: 420 - 100 + 1
  // = 321 wide and 340 - 100 + 1 = 241 high.
  WMPPlugin_setRange(record, 100, 100, 420, 340);
  ASSERT_TRUE(WMPPlugin_doWork(record));
  EXPECT_TRUE(player.has("run mode 7 type 0 /media/a.ts at 100 100 321 241"));
  EXPECT_EQ(lOverlayStatus.load(), 7);
  player.calls.clear();
  testing::internal::CaptureStdout();
  // Two presses take the overlay from 7 to 6 and back to 7. The size call repeats the window's
  // rectangle, so the clip returns to where it was.
  WMPPlugin_playKey(zelMSG_KEYCTRL, 6, 66);
  EXPECT_EQ(lOverlayStatus.load(), 6);
  WMPPlugin_playKey(zelMSG_KEYCTRL, 6, 66);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "set _OVERLAY_FULL\nset _OVERLAY_FREE\n");
  EXPECT_EQ(lOverlayStatus.load(), 7);
  // The key arrives on the window system's thread: the page behind the clip
  // is left to the browser's (WMPPlugin_showOverlayPage).
  EXPECT_EQ(player.calls, (std::vector<std::string>{"command 9", "size 100 100 321 241"}));
}

// On the browser's thread the page follows the switch that is in force when
// it gets there: a switch undone meanwhile or a clip that ended leaves it.
TEST_F(PlayerRecords, ThePageBehindASwitchedClipFollowsTheSwitchInForce) {
  // The page changes when the request agrees with the overlay status at that moment. Hiding under
  // _OVERLAY_FULL gives "hide" and "clear", showing under _OVERLAY_FREE gives "show"; a mismatch,
  // or no overlay at all, gives no calls.
  struct Row {
    long overlay;
    bool shown;
    std::vector<std::string> calls;
  } rows[] = {
      {_OVERLAY_FULL, false, {"hide", "clear"}}, {_OVERLAY_FREE, true, {"show"}}, {_OVERLAY_FREE, false, {}},
      {_OVERLAY_FULL, true, {}},                 {_OVERLAY_NONE, false, {}},      {_OVERLAY_NONE, true, {}},
  };
  for (const Row& r : rows) {
    player.calls.clear();
    lOverlayStatus = r.overlay;
    WMPPlugin_showOverlayPage(r.shown);
    EXPECT_EQ(player.calls, r.calls) << r.overlay << " " << r.shown;
  }
}

// With no rectangle set there would be no window to come back to, so the key leaves the overlay at
// 7.
TEST_F(PlayerRecords, Key66WithoutRangeDoesNothing) {
  void* record = playing("/media/a.ts", 55, 7);
  ASSERT_TRUE(WMPPlugin_doWork(record));
  WMPPlugin_playKey(zelMSG_KEYCTRL, 6, 66);
  EXPECT_EQ(lOverlayStatus.load(), 7);
}

TEST_F(PlayerRecords, SeekKeysOnlyForFilesAndVodStreams) {
  struct Row {
    long code;
    bool seeks;
  } rows[] = {{55, true}, {52, true}, {54, true}, {56, false}, {50, false}, {60, false}};
  for (const Row& r : rows) {
    // The text is the same in each row, so the link code alone decides whether the clip can seek.
    void* record = playing("x.ts", r.code, 7);
    ASSERT_TRUE(WMPPlugin_doWork(record));
    player.calls.clear();
    WMPPlugin_playKey(zelMSG_KEYCTRL, 6, 61);
    WMPPlugin_playKey(zelMSG_KEYCTRL, 6, 62);
    // Key 61 asks for fast forward and key 62 for the backward step. For a job that cannot seek
    // the list must stay empty, not merely lack these two lines.
    const std::vector<std::string> seeks{"command " + std::to_string(PlayerPort::kFastForward),
                                         "command " + std::to_string(PlayerPort::kIframeBackward)};
    EXPECT_EQ(player.calls, r.seeks ? seeks : std::vector<std::string>{}) << r.code;
    WMPPlugin_Destory(record);
    records.clear();
  }
}

TEST_F(PlayerRecords, ChannelAndBitrateKeysByJobType) {
  void* record = playing("rtp://127.0.0.1:5004", 51, 7);
  ASSERT_TRUE(WMPPlugin_doWork(record));
  player.calls.clear();
  WMPPlugin_playKey(zelMSG_KEYCTRL, 6, 73);
  WMPPlugin_playKey(zelMSG_KEY, '5', 0);
  WMPPlugin_playKey(zelMSG_KEYCTRL, 6, 68);
  // Channel keys pass on with message, code and key untouched: 1150 is the control key message,
  // 1005 the plain one, and 53 is the character '5'. Key 68 opens the bitrate window and is not
  // forwarded as a channel key.
  EXPECT_EQ(player.calls, (std::vector<std::string>{"channel 1150 6 73", "channel 1005 53 0", "bitrate"}));
}

TEST_F(PlayerRecords, RefusedJobsGiveThePageBack) {
  struct Row {
    const char* name;
    int runAnswer;
    // Two rows refuse through run()'s answer and the last through a player that does not become
    // idle; each must end with the same message, overlay status and "show".
    bool idle;
  } rows[] = {{"not started", 1, true}, {"job pending", 2, true}, {"busy player", 0, false}};
  for (const Row& r : rows) {
    player.runAnswer = r.runAnswer;
    player.idle = r.idle;
    player.calls.clear();
    void* record = playing("/media/a.ts", 55, 6);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(WMPPlugin_doWork(record)) << r.name;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "media player refused /media/a.ts\n") << r.name;
    EXPECT_EQ(lOverlayStatus.load(), 1) << r.name;
    EXPECT_TRUE(player.has("show")) << r.name;
    // The player is made idle again before the record goes, so that destroying it does not meet a
    // busy player.
    player.idle = true;
    WMPPlugin_Destory(record);
    records.clear();
  }
}

TEST_F(PlayerRecords, AJobThatNeverStartsIsRefused) {
  void* record = playing("/media/a.ts", 55, 6);
  ASSERT_TRUE(WMPPlugin_doWork(record));
  testing::internal::CaptureStdout();
  // The job was accepted at first, so the overlay was taken; a later refusal has to undo that as
  // an immediate one does.
  WMPPlugin_refuse(record);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "media player refused /media/a.ts\n");
  EXPECT_EQ(lOverlayStatus.load(), 1);
}

TEST_F(PlayerRecords, OneRecordOwnsThePlayer) {
  auto* first = new _WMPPlugView();
  auto* second = new _WMPPlugView();
  EXPECT_NE(first->m_pRecord, nullptr);
  // A view made while another holds the player still exists, but without a record, so code using
  // m_pRecord must allow for null.
  EXPECT_EQ(second->m_pRecord, nullptr);
  delete second;
  delete first;
  auto* third = new _WMPPlugView();
  EXPECT_NE(third->m_pRecord, nullptr);
  delete third;
}

TEST_F(PlayerRecords, TheRegisteredRecordPausesAndStartsAgainFromItsBeginning) {
  void* record = playing("/media/a.ts", 55, 7);
  WMPPlugin_Register(record);
  ASSERT_TRUE(WMPPlugin_doWork(record));
  player.calls.clear();
  // Pausing gives up the player as well as stopping the clip: the overlay returns to 1 and there
  // is no current record, which lets the next lines create another one.
  EXPECT_EQ(WMPPlugin_pauseRegistered(), 1);
  EXPECT_EQ(WMPPlugin_isPauseForRegister(), 1);
  EXPECT_EQ(lOverlayStatus.load(), 1);
  EXPECT_EQ(WMPPlugin_current(), nullptr);
  // Meanwhile another record may own the player.
  void* other = WMPPlugin_New();
  ASSERT_NE(other, nullptr);
  // Rewinding fails with 0 while the other record owns the player and works once that one is
  // destroyed. The paused record stays registered through the failure.
  EXPECT_EQ(WMPPlugin_rewindRegistered(), 0);
  WMPPlugin_Destory(other);
  EXPECT_EQ(WMPPlugin_rewindRegistered(), 1);
  EXPECT_EQ(WMPPlugin_isPauseForRegister(), 0);
  // The calls span both halves: the stop comes first, from the pause, and the last line is a fresh
  // run of the same file in the same mode.
  EXPECT_EQ(player.calls.front(), "command " + std::to_string(PlayerPort::kStop));
  EXPECT_EQ(player.calls.back(), "run mode 7 type 0 /media/a.ts at 0 0 0 0");
  EXPECT_EQ(lOverlayStatus.load(), 7);
  // Unregistered before TearDown destroys the record, so the global registration does not keep a
  // dead pointer.
  WMPPlugin_UnRegister(record);
}

// Global because the window system takes a plain function as key handler, which cannot carry test
// state.
std::vector<std::string> g_passedOn;
void savedHandler(const Event& e) { g_passedOn.push_back(std::to_string(e.msg()) + " " + std::to_string(e[1])); }

TEST_F(PlayerRecords, TheKeyHookSwallowsKeysOverFullScreenVideoButTheStopKeys) {
  WinSys ws(WinSys::kCoreOnly);
  ws.SetKeyEvtHandler(savedHandler);
  void* record = playing("/media/a.ts", 55, 6);
  ASSERT_TRUE(WMPPlugin_doWork(record));
  // Puts the hook in front of the handler set above. The test turns it off again at the end, while
  // ws still exists, and expects the saved handler back.
  WMPPlugin_setKeyHandler(1);
  const KeyEvtHandler hook = ws.GetKeyEvtHandler();
  ASSERT_NE(hook, savedHandler);
  struct Row {
    long overlay;
    int msg;
    intptr_t p1, p2;
    // stops means the stop command reached the player, passed that the saved handler saw the key.
    // F3 stops the clip at overlay 6 but goes on to the page at 7.
    bool stops, passed;
  } rows[] = {
      {6, zelMSG_KEY, 6, 61, true, false},       // F3
      {6, zelMSG_KEYCTRL, 6, 60, true, false},   // the stop media key
      {6, zelMSG_KEY, 3, 0xE04D, false, false},  // an arrow goes nowhere
      {6, zelMSG_KEYCTRL, 6, 63, false, false},  // volume, kept by the player
      {7, zelMSG_KEY, 3, 0xE04D, false, true},   // the page has the arrows
      {7, zelMSG_KEY, 6, 61, false, true},
  };
  for (const Row& r : rows) {
    // Set by hand after the job has started, so the same hook is tried for both full screen and a
    // window.
    lOverlayStatus = r.overlay;
    player.calls.clear();
    g_passedOn.clear();
    hook(Event(r.msg, r.p1, r.p2, 0, 0));
    EXPECT_EQ(player.has("command " + std::to_string(PlayerPort::kStop)), r.stops) << r.msg << " " << r.p2;
    EXPECT_EQ(!g_passedOn.empty(), r.passed) << r.msg << " " << r.p2;
  }
  WMPPlugin_setKeyHandler(0);
  EXPECT_EQ(ws.GetKeyEvtHandler(), savedHandler);
}

TEST_F(PlayerRecords, ObjectParameters) {
  struct Row {
    std::vector<std::pair<const char*, const char*>> params;
    const char* url;  // null: none
    // The flag is 1 when the parameter is missing. Of the values tried, "FALSE" and "abc" give 0,
    // "true" and "2" give 1.
    int zoomClean;
  } rows[] = {
      {{{"Filename", "b.ts"}, {"url", "a.ts"}}, "HTTP://127.0.0.1/p/a.ts", 1},
      {{{"URL", ""}, {"FileName", "b.ts"}}, "HTTP://127.0.0.1/p/b.ts", 1},
      {{{"autostart", "1"}}, nullptr, 1},
      {{{"ZoomClean", "FALSE"}}, nullptr, 0},
      {{{"zoomclean", "2"}}, nullptr, 1},
      {{{"ZoomClean", "abc"}}, nullptr, 0},
      {{{"ZoomClean", "true"}}, nullptr, 1},
  };
  for (const Row& r : rows) {
    void* record = newRecord();
    _ObList params;
    for (const auto& p : r.params) {
      auto* param = new _TagPARAM(String(""));
      param->m_strName = String(p.first);
      param->m_strValue = String(p.second);
      params.addTail(param);
    }
    // Names match in any letter case, and a non-empty url wins over Filename even when it comes
    // later; an empty one falls back to it. The name is resolved against the page: a.ts beside
    // /p/x.htm becomes /p/a.ts.
    WMPPlugin_setParamAttribute(record, &params, String("http://127.0.0.1/p/x.htm"));
    _URL* url = WMPPlugin_getURL(record);
    if (r.url) {
      ASSERT_NE(url, nullptr);
      const String href = url->getHref();
      EXPECT_EQ(std::string(href.data(), static_cast<size_t>(href.length())), r.url);
    } else {
      EXPECT_EQ(url, nullptr);
    }
    EXPECT_EQ(static_cast<_WMPPlugin*>(record)->ZoomClean, r.zoomClean);
    while (_Object* o = params.removeHead()) delete o;
    // Each row needs the player free, because a second record cannot be made while this one
    // exists.
    WMPPlugin_Destory(record);
    records.clear();
  }
}

// The word must be a whole attribute name or a whole value, in any letter case. With
// src=marquee.xml it is just part of a value, so the ticker stays 0.
TEST(FeedViews, TheMarqueeWordAsNameOrValueChoosesTheTicker) {
  struct Row {
    const char* attr;
    long ticker;
  } rows[] = {
      {" type=\"application/rss+xml\" marquee src=feed.xml", 1},
      {" type=application/rss+xml src=feed.xml layout=\"MARQUEE\"", 1},
      {" type=application/rss+xml src=marquee.xml", 0},
      {" type=application/rss+xml src=feed.xml", 0},
      {"", 0},
  };
  for (const Row& r : rows) {
    _Tag tag;
    tag.m_strAttr = String(r.attr);
    _TagEMBED embed(&tag, nullptr);
    // A new view for each row, so a ticker set by one tag cannot carry over to the next.
    _RSSPlugView view;
    view.setAttribute(&embed);
    EXPECT_EQ(view.m_lTicker, r.ticker) << r.attr;
  }
}

}  // namespace
