// The signage player's decisions, driven through its calls interface with a
// recorder: the channel change and the end of a job (new state and XML UI
// status, what stopped or started, the playlist thread's semaphore, the
// printed line), stop-all, the keys and the start of a VOD item.
#include <gtest/gtest.h>
#include <semaphore.h>

#include <string>
#include <vector>

#include "player/core/MPlayJob.h"
#include "signage/documents/ChannelState.h"
#include "signage/messages/AppMessage.h"
#include "signage/playerapp/PlayerCalls.h"
#include "signage/playerapp/PlayerHandlers.h"
#include "signage/state/SignageState.h"
#include "signage/tests/support/RecordingPlayerCalls.h"
#include "toolkit/core/Message.h"
#include "webbase/url/URL.h"

namespace {

using playertest::Calls;
using playertest::RecordingCalls;

// Gives each test a known start: player state 1, channels running, no overlay, no pending refresh
// and XML UI status 0. The handlers keep their state in process-wide globals, so a value left by
// one test would otherwise reach the next. A test sets the globals and the recorder's answers,
// calls one handler, then compares the globals, the semaphore count and the exact list of recorded
// calls. The recorder belongs to the fixture object, and googletest builds a new one for every
// test, so its list starts afresh.
class PlayerTables : public ::testing::Test {
 protected:
  void SetUp() override {
    g_pSemaWmpInitwait = new _SEMA_WMP_INITWAIT;
    // The count starts at zero, so its later value is the number of posts a handler made, as long
    // as nothing waits on it in between.
    sem_init(&g_pSemaWmpInitwait->sema, 0, 0);
    g_nMPLAY_status = 1;
    g_nChannelRunning = 1;
    g_nOverlayState = 0;
    g_nFtpRefreshPending = 0;
    g_nSetupMenuIndex = 0;
    zelXMLUI_SET_STATUS(0);
  }
  void TearDown() override {
    sem_destroy(&g_pSemaWmpInitwait->sema);
    delete g_pSemaWmpInitwait;
    g_pSemaWmpInitwait = nullptr;
  }
  // Reading the value takes nothing from the semaphore, so a test may ask more than once and get
  // the same answer.
  int posts() {
    int value = 0;
    sem_getvalue(&g_pSemaWmpInitwait->sema, &value);
    return value;
  }
  // The lock is free again after every handler.
  bool lockFree() {
    // Trying instead of waiting turns a lock that a handler kept into a failed expectation rather
    // than a hung test. The post afterwards gives back what the try took, so the check leaves the
    // lock as it found it.
    if (sem_trywait(&g_MutexPlay) != 0) return false;
    sem_post(&g_MutexPlay);
    return true;
  }
  RecordingCalls rec;
};

// The expected lists are compared element by element, so the order of these three matters. Every
// row that changes to a VOD menu begins with them, even the one that does nothing else because a
// stop is already under way.
const Calls kPauses = {"set_pause_marquee", "set_pause_showjpg", "set_pause_videoplayer"};

// The first list is taken by value, so appending to it leaves shared constants such as kPauses
// unchanged for the next row.
Calls join(Calls a, const Calls& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct ChangeCase {
  const char* name;
  // The type is 0 for a VOD menu, 1 for a live channel and 2 for a playlist, as the printed lines
  // show. State and ui are the values of g_nMPLAY_status and of the XML UI status before the call.
  int type, state, ui, position;
  bool iptvMsg;
  int newState, newUi;
  Calls calls;
  const char* line;  // null: nothing printed
  // Rows that leave this out expect no post. Only the row that stops a playing playlist video
  // while changing to another playlist sets it to 1.
  int posts = 0;     // of the playlist thread's semaphore
};

class ChannelChange : public PlayerTables, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChannelChange, MovesStateAndStartsOrStopsTheContent) {
  const ChangeCase& c = GetParam();
  g_nMPLAY_status = c.state;
  zelXMLUI_SET_STATUS(c.ui);
  rec.iptvMsg = c.iptvMsg;
  testing::internal::CaptureStdout();
  changeChannel(rec, c.type, c.position);
  // The capture ends before the first expectation because googletest reports failures on stdout,
  // and a report made during the capture would end up in the compared text.
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(g_nMPLAY_status.load(), c.newState);
  EXPECT_EQ(zelXMLUI_GET_STATUS(), c.newUi);
  EXPECT_EQ(rec.calls, c.calls);
  EXPECT_EQ(out, c.line ? c.line : "");
  EXPECT_EQ(posts(), c.posts);
  EXPECT_TRUE(lockFree());
}

// The number in these lines is the XML UI status before the change, not g_nMPLAY_status. A
// playlist video in state 2 with UI status 4 therefore prints status=4 when the menu is chosen,
// and a change from the menu to live prints 2 although the status ends as 1.
const char* const kToVod0 = "changeChannel to XMLCHANNEL_TYPE_VODUI (status=0) \n";
const char* const kToVod1 = "changeChannel to XMLCHANNEL_TYPE_VODUI (status=1) \n";
const char* const kToVod2 = "changeChannel to XMLCHANNEL_TYPE_VODUI (status=2) \n";
const char* const kToVod3 = "changeChannel to XMLCHANNEL_TYPE_VODUI (status=3) \n";
const char* const kToVod4 = "changeChannel to XMLCHANNEL_TYPE_VODUI (status=4) \n";
const char* const kToIptv0 = "changeChannel to XMLCHANNEL_TYPE_IPTV (status=0) \n";
const char* const kToIptv1 = "changeChannel to XMLCHANNEL_TYPE_IPTV (status=1) \n";
const char* const kToIptv2 = "changeChannel to XMLCHANNEL_TYPE_IPTV (status=2) \n";
const char* const kToIptv3 = "changeChannel to XMLCHANNEL_TYPE_IPTV (status=3) \n";
const char* const kToIptv4 = "changeChannel to XMLCHANNEL_TYPE_IPTV (status=4) \n";
const char* const kToList1 = "changeChannel to XMLCHANNEL_TYPE_PLAYLIST (status=1) \n";
const char* const kToList2 = "changeChannel to XMLCHANNEL_TYPE_PLAYLIST (status=2) \n";
const char* const kToList3 = "changeChannel to XMLCHANNEL_TYPE_PLAYLIST (status=3) \n";
const char* const kToList4 = "changeChannel to XMLCHANNEL_TYPE_PLAYLIST (status=4) \n";

// When something must stop first, the change only records what is to follow, and the end of the
// job completes it. A playlist video (2, UI 4) goes to 5 for the menu, 6 for live and 7 for
// another playlist, while live (4) goes to 9 for the menu. The UI status stays as it was until
// then: EndOfJob takes 5 with UI 4 on to state 1 with UI 2. The row names become test names, so
// they must be unique and hold only characters googletest accepts.
INSTANTIATE_TEST_SUITE_P(
    Table, ChannelChange,
    ::testing::Values(
        // To a VOD menu.
        ChangeCase{"MenuAlreadyShownGoesHome", 0, 1, 2, 3, false, 1, 2, join(kPauses, {"SET_HOME(1)"}), kToVod2},
        ChangeCase{"IdleShowsTheMenu", 0, 1, 4, 3, false, 1, 2,
                   join(kPauses, {"SET_HOME(0)", "Set_Visible(1,0)", "Draw"}), kToVod4},
        ChangeCase{"PlaylistVideoIsStoppedFirst", 0, 2, 4, 3, false, 5, 4,
                   join(kPauses, {"SET_HOME(0)", "stop"}), kToVod4},
        ChangeCase{"VodItemIsStopped", 0, 3, 3, 3, false, 3, 3, join(kPauses, {"stop"}), kToVod3},
        ChangeCase{"LiveIsStoppedFirst", 0, 4, 1, 3, false, 9, 1, join(kPauses, {"SET_HOME(0)", "stop"}), kToVod1},
        ChangeCase{"AfterFileNotFoundShowsTheMenu", 0, 14, 1, 3, false, 1, 2,
                   join(kPauses, {"SET_HOME(0)", "Set_Visible(1,0)", "Draw"}), kToVod1},
        ChangeCase{"WhileStoppingOnlyPauses", 0, 7, 0, 3, false, 7, 0, kPauses, kToVod0},
        // To a live channel.
        ChangeCase{"FromTheMenu", 1, 1, 2, 2, false, 4, 1,
                   {"Draw_Clear", "Set_Visible(0,0)", "xml_iptv_player", "xml_run_marquee", "set_pause_iptv_msg"},
                   kToIptv2},
        ChangeCase{"FromAVodItem", 1, 3, 3, 2, true, 4, 3, {"stop", "xml_run_marquee", "xml_run_iptv_msg"}, kToIptv3},
        ChangeCase{"LiveToLiveSwitchesTheRow", 1, 4, 1, 3, false, 4, 1,
                   {"xml_iptv_set_aspectratio", "channel_set(3)", "set_pause_iptv_msg"}, kToIptv1},
        ChangeCase{"AfterFileNotFoundStartsAfresh", 1, 14, 1, 3, true, 4, 1, {"xml_iptv_player", "xml_run_iptv_msg"},
                   kToIptv1},
        ChangeCase{"PlaylistVideoIsStoppedFirst2", 1, 2, 4, 2, false, 6, 4,
                   {"set_pause_showjpg", "set_pause_videoplayer", "stop", "clean_videoplayer_window",
                    "clean_showjpg_window", "set_pause_iptv_msg"},
                   kToIptv4},
        ChangeCase{"PlaylistBetweenVideosStartsLive", 1, 1, 4, 2, false, 4, 1,
                   {"set_pause_showjpg", "set_pause_videoplayer", "xml_iptv_player", "clean_videoplayer_window",
                    "clean_showjpg_window", "set_pause_iptv_msg"},
                   kToIptv4},
        ChangeCase{"NothingRunYet", 1, 1, 0, 2, false, 1, 0, {"set_pause_iptv_msg"}, kToIptv0},
        // To a playlist.
        ChangeCase{"FromLive", 2, 4, 1, 1, false, 7, 1, {"stop"}, kToList1},
        ChangeCase{"FromAVodItem2", 2, 3, 3, 1, false, 7, 3, {"stop"}, kToList3},
        ChangeCase{"FromTheMenu2", 2, 1, 2, 1, false, 1, 4,
                   {"Draw_Clear", "Set_Visible(0,0)", "xml_run_playlist", "xml_run_marquee"}, kToList2},
        // The playlist thread is let go at once: the end of the stopped video
        // switches it to the new list, which waits for it to park.
        ChangeCase{"PlaylistVideoIsStopped", 2, 2, 4, 1, false, 7, 4,
                   {"set_pause_showjpg", "set_pause_videoplayer", "stop", "clean_videoplayer_window",
                    "clean_showjpg_window"},
                   kToList4, 1},
        // The slide-shows are cleared too, so a list the new channel lacks
        // does not stay on screen.
        ChangeCase{"PlaylistBetweenVideosRestarts", 2, 1, 4, 1, false, 1, 4,
                   {"set_pause_showjpg", "clean_showjpg_window", "xml_run_playlist"}, kToList4},
        ChangeCase{"PlaylistWhileStopping", 2, 7, 4, 1, false, 7, 4, {}, kToList4},
        // Ignored.
        ChangeCase{"UnknownType", 5, 1, 2, 1, false, 1, 2, {}, nullptr},
        ChangeCase{"PressAnyKeyScreen", 1, 13, 2, 1, false, 13, 2, {}, nullptr}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

// From the same state and UI status, the row FromTheMenu starts live playback and ends in state 4.
// Here only g_nChannelRunning differs, so it alone accounts for the silence and the unchanged
// state.
TEST_F(PlayerTables, ChannelChangeBeforeTheFirstConnectIsIgnored) {
  g_nChannelRunning = 0;
  zelXMLUI_SET_STATUS(2);
  testing::internal::CaptureStdout();
  changeChannel(rec, 1, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(rec.calls.empty());
  EXPECT_EQ(g_nMPLAY_status.load(), 1);
}

struct EndCase {
  const char* name;
  // The error number is what the recorder answers when the handler asks how the job ended; 0
  // stands for a normal end.
  int state, ui, errorno;
  int newState, newUi, posts, setupIndex;
  Calls calls;
};

class EndOfJob : public PlayerTables, public ::testing::WithParamInterface<EndCase> {};

// Unlike the list of a stop-all this one has no "stop", since the job has already ended. All three
// pauses are requested before the first wait, so the players can come to rest side by side instead
// of one after the other.
const Calls kStopForSetup = {"set_pause_marquee",         "set_pause_showjpg",     "set_pause_videoplayer",
                             "set_invisible_video_player", "set_invisible_showjpg", "wait_pause_showjpg",
                             "wait_pause_video_player",    "wait_pause_marquee",    "Set_Visible(0,0)",
                             "clear_main_window"};

// Forty sleeps of 50 make 2000 in the units of that call. They hold the "File not found" message
// on screen before the menu is drawn over it.
Calls sleeps40() { return Calls(40, "sleep(50)"); }

// Runs the handler with event 1, the end of a job, and checks what the state left by the channel
// change leads to.
TEST_P(EndOfJob, StartsWhatFollowsTheEndedJob) {
  const EndCase& c = GetParam();
  g_nMPLAY_status = c.state;
  zelXMLUI_SET_STATUS(c.ui);
  // No row expects the handler to choose 7, so a 7 afterwards shows that the index was left alone.
  // The rows that end in the setup screen expect 0.
  g_nSetupMenuIndex = 7;
  rec.errorno = c.errorno;
  testing::internal::CaptureStdout();
  doMediaBrowser_statusctrl(rec, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(g_nMPLAY_status.load(), c.newState);
  EXPECT_EQ(zelXMLUI_GET_STATUS(), c.newUi);
  EXPECT_EQ(posts(), c.posts);
  EXPECT_EQ(g_nSetupMenuIndex.load(), c.setupIndex);
  EXPECT_EQ(rec.calls, c.calls);
  // The line names the state before the handler changes it, so it is built from the row's starting
  // state. The second line is expected just for the rows that end in state 13, the press-any-key
  // screen.
  std::string want = "get wmppsStopped message, g_nMPLAY_status is " + std::to_string(c.state) + "\n";
  if (c.newState == 13) want += "qjnbox_stop_all_player_goto_setup\n";
  EXPECT_EQ(out, want);
  EXPECT_TRUE(lockFree());
}

// The starting state decides what an error means. "File not found" leaves live in state 14 with a
// message, takes a VOD item back to the menu after the message, and is a normal end for a
// playlist. Expiry and account errors lead to state 13 from the menu's film, live and playlist
// alike. The semaphore is posted just where a playlist video had been playing (states 2, 5 and 6),
// because the playlist thread is waiting for that end.
INSTANTIATE_TEST_SUITE_P(
    Table, EndOfJob,
    ::testing::Values(
        EndCase{"PlaylistVideoWakesThePlaylist", 2, 4, 0, 1, 4, 1, 7, {}},
        EndCase{"StoppedForTheMenu", 5, 4, 0, 1, 2, 1, 7,
                {"set_pause_videoplayer", "Set_Visible(1,0)", "Draw"}},
        EndCase{"StoppedForLive", 6, 4, 0, 4, 1, 1, 7, {"set_pause_videoplayer", "xml_iptv_player"}},
        EndCase{"VodItemBackToTheMenu", 3, 3, 0, 1, 2, 0, 7, {"Set_Visible(1,0)", "Draw"}},
        EndCase{"LiveStoppedForTheMenu", 9, 1, 0, 1, 2, 0, 7, {"Set_Visible(1,0)", "Draw"}},
        EndCase{"LiveStartsAgain", 4, 1, 0, 4, 1, 0, 7, {"xml_iptv_player"}},
        EndCase{"StoppedForThePlaylist", 7, 1, 0, 1, 4, 0, 7, {"xml_run_playlist", "xml_run_marquee"}},
        // A film of the menu stopped by a channel key: the menu's view, kept
        // under the film, goes before the channel draws.
        EndCase{"VodItemStoppedForThePlaylist", 7, 3, 0, 1, 4, 0, 7,
                {"Set_Visible(0,0)", "xml_run_playlist", "xml_run_marquee"}},
        EndCase{"VodItemStoppedForLive", 4, 3, 0, 4, 1, 0, 7, {"Set_Visible(0,0)", "xml_iptv_player"}},
        EndCase{"UnknownErrorEndsNormally", 7, 1, 5, 1, 4, 0, 7, {"xml_run_playlist", "xml_run_marquee"}},
        EndCase{"LiveFileNotFound", 4, 1, 401, 14, 1, 0, 7,
                {"two_lines(File not found|please change channel)"}},
        EndCase{"VodItemFileNotFound", 3, 3, -6, 1, 2, 0, 7,
                join(join({"osd_message(File not found)"}, sleeps40()), {"Set_Visible(1,0)", "Draw"})},
        EndCase{"PlaylistFileNotFoundEndsNormally", 2, 4, -7, 1, 4, 1, 7, {}},
        EndCase{"PlaylistVideoExpired", 2, 4, -5, 13, 4, 1, 0,
                join(kStopForSetup, {"two_lines(Time Expired. Please pay fee asap.|press any key to setup)"})},
        EndCase{"VodItemAccountError", 3, 3, 1001, 13, 2, 0, 0,
                join(kStopForSetup, {"two_lines(userid and password error|press any key to setup)"})},
        EndCase{"LiveExpiredOnTheServer", 4, 1, 1002, 13, 1, 0, 0,
                join(kStopForSetup, {"two_lines(Time Expired. Please pay fee asap.|press any key to setup)"})},
        EndCase{"StoppedForLiveWrongPassword", 6, 4, -4, 13, 4, 1, 0,
                join(kStopForSetup, {"two_lines(userid and password error|press any key to setup)"})},
        // A stop-all came first: the error does not count.
        EndCase{"AfterStopAllAnErrorIsANormalEnd", 1, 2, -4, 1, 2, 0, 7, {}}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// State 2 is chosen because the end event would post the semaphore and move it to 1 there, so any
// reaction to the other events would show.
TEST_F(PlayerTables, JobStartAndOtherEventsChangeNothing) {
  g_nMPLAY_status = 2;
  for (int event : {0, 3, 2}) {
    testing::internal::CaptureStdout();
    doMediaBrowser_statusctrl(rec, event);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  }
  EXPECT_EQ(g_nMPLAY_status.load(), 2);
  EXPECT_TRUE(rec.calls.empty());
  EXPECT_EQ(posts(), 0);
}

TEST_F(PlayerTables, EndOfJobClosesTheSeekBarFirst) {
  g_nMPLAY_status = 4;
  zelXMLUI_SET_STATUS(1);
  // Overlay state 1 is the seek bar. The expected order puts SeekQuit before live starts again, so
  // the bar is gone by the time the new picture comes.
  g_nOverlayState = 1;
  testing::internal::CaptureStdout();
  doMediaBrowser_statusctrl(rec, 1);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(g_nOverlayState.load(), 0);
  EXPECT_EQ(rec.calls, (Calls{"SeekQuit", "xml_iptv_player"}));
}

// A refresh replaces the content the playlist is showing, so while the player reports status 2
// syncDone only sets the pending flag and makes no recorded call. The end of the video then does
// the whole job: stop-all, writing the synced files to disk, clearing the four contents, and only
// then fetching and running the new list.
TEST_F(PlayerTables, SyncWaitingForTheVideoIsAppliedAtItsEnd) {
  // The sync finished while the playlist's video played.
  g_nMPLAY_status = 2;
  zelXMLUI_SET_STATUS(4);
  rec.ftpQueued = 1;
  rec.playerStatus = 2;
  syncDone(rec);
  EXPECT_EQ(g_nFtpRefreshPending.load(), 1);
  EXPECT_TRUE(rec.calls.empty());
  rec.playerStatus = 0;
  testing::internal::CaptureStdout();
  doMediaBrowser_statusctrl(rec, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "get wmppsStopped message, g_nMPLAY_status is 2\n");
  EXPECT_EQ(g_nFtpRefreshPending.load(), 0);
  EXPECT_EQ(rec.calls, (Calls{"stop", "set_pause_marquee", "set_pause_showjpg", "set_pause_videoplayer",
                              "wait_pause_showjpg", "wait_pause_video_player", "wait_pause_marquee",
                              "Set_Visible(0,0)", "ClearScreen", "ftp_write_disk", "marquee_clear_content",
                              "showjpg_clear_content", "video_player_clear_content", "iptv_msg_clear_content",
                              "Link", "Run(5)"}));
  EXPECT_EQ(g_nMPLAY_status.load(), 1);
  EXPECT_EQ(posts(), 1);  // the stop-all let the playlist thread go
  EXPECT_TRUE(lockFree());
}

// The flag alone is not enough: the queue is asked again at the end of the video. With nothing
// queued the flag is cleared and the end runs its usual course, with one post for the playlist
// thread.
TEST_F(PlayerTables, SyncPendingWithNothingQueuedEndsNormally) {
  g_nMPLAY_status = 2;
  g_nFtpRefreshPending = 1;
  rec.ftpQueued = 0;
  testing::internal::CaptureStdout();
  doMediaBrowser_statusctrl(rec, 1);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(g_nFtpRefreshPending.load(), 0);
  EXPECT_TRUE(rec.calls.empty());
  EXPECT_EQ(posts(), 1);
}

TEST_F(PlayerTables, SyncDoneWithoutAVideoRefreshesAtOnceAndNotAgainWithoutUpdates) {
  rec.ftpQueued = 0;
  syncDone(rec);
  EXPECT_TRUE(rec.calls.empty());
  rec.ftpQueued = 1;
  // A link result of 0 is a failed fetch. The refresh has got as far as clearing the old contents
  // by then, and the list must not be run.
  rec.linkResult = 0;
  syncDone(rec);
  EXPECT_EQ(rec.calls.back(), "Link");  // a failed fetch runs nothing
  EXPECT_EQ(g_nFtpRefreshPending.load(), 0);
}

// Posts are expected for states 2, 5 and 6, where the playlist thread waits for a video's end. The
// UI status becomes 2 for a VOD item (3) and for live being stopped for the menu (9), the same
// status their normal end would give; in the other rows it stays.
struct StopAllCase {
  int state, ui;
  int posts, newUi;
};

class StopAll : public PlayerTables, public ::testing::WithParamInterface<StopAllCase> {};

TEST_P(StopAll, StopsAndWaitsForEveryPlayer) {
  const StopAllCase& c = GetParam();
  g_nMPLAY_status = c.state;
  zelXMLUI_SET_STATUS(c.ui);
  qjnbox_stop_all_player(rec);
  // State 1 also matters for the end event that may still arrive from the stopped job: the
  // EndOfJob row AfterStopAllAnErrorIsANormalEnd shows that an error is ignored in that state.
  EXPECT_EQ(g_nMPLAY_status.load(), 1);
  EXPECT_EQ(posts(), c.posts);
  EXPECT_EQ(zelXMLUI_GET_STATUS(), c.newUi);
  EXPECT_EQ(rec.calls, (Calls{"stop", "set_pause_marquee", "set_pause_showjpg", "set_pause_videoplayer",
                              "wait_pause_showjpg", "wait_pause_video_player", "wait_pause_marquee",
                              "Set_Visible(0,0)"}));
  EXPECT_TRUE(lockFree());
}

INSTANTIATE_TEST_SUITE_P(Table, StopAll,
                         ::testing::Values(StopAllCase{2, 4, 1, 4}, StopAllCase{5, 4, 1, 4}, StopAllCase{6, 4, 1, 4},
                                           StopAllCase{3, 3, 0, 2}, StopAllCase{9, 1, 0, 2},
                                           StopAllCase{4, 1, 0, 1}, StopAllCase{1, 4, 0, 4}));

// Letters map as on a phone keypad, in either case, and the punctuation typed with 0 and 1 maps to
// those keys.
TEST(MultiTap, EveryTypedCharacterActsAsItsDigit) {
  const struct {
    long character;
    int digit;
  } cases[] = {{'0', 0}, {' ', 0}, {'_', 0}, {'\\', 0}, {'1', 1}, {':', 1}, {'@', 1}, {'b', 2}, {'C', 2},
               {'f', 3},  {'I', 4}, {'5', 5}, {'o', 6},  {'S', 7}, {'t', 8}, {'Z', 9}, {'9', 9}};
  for (const auto& c : cases) EXPECT_EQ(multiTapDigit(c.character), c.digit) << c.character;
  // These must not pass for digits. Codes 1, 4, 6 and 13 are key codes that handleKey treats in
  // other ways, quite apart from the character '1', which is 49. 'a' + 256 is 353, whose low byte
  // is again 'a', so a conversion that cut the value to a byte would wrongly give 2. The 0L makes
  // the elements one type, which the braced list needs.
  for (long other : {0L, 1L, 4L, 6L, 13L, 'a' + 256L, '!' + 0L, 0x80L}) EXPECT_EQ(multiTapDigit(other), -1) << other;
}

TEST_F(PlayerTables, DigitsGoToTheChannelManagerOnlyWhenRunningWithoutOverlay) {
  handleKey(rec, 'b', 0);
  // The typed 'b' counts as key 2, and what is passed on is the character '2', which is 50.
  EXPECT_EQ(rec.calls, (Calls{"doChannelKey(1005,50,0)"}));
  rec.calls.clear();
  g_nOverlayState = 1;
  handleKey(rec, '3', 0);
  g_nOverlayState = 0;
  g_nChannelRunning = 0;
  handleKey(rec, '3', 0);
  EXPECT_TRUE(rec.calls.empty());
}

// Codes 1 to 4 are the arrows, and their meaning depends first on the overlay, then on the UI
// status. The confirm dialog (2) takes them for itself, and the seek bar (1) lets this one go
// without a call. With no overlay, UI status 2 moves the selection, while elsewhere the first two
// change the channel and the last two the volume.
TEST_F(PlayerTables, ArrowsMoveTheMenuSelectionInTheMenuAndSwitchChannelsElsewhere) {
  zelXMLUI_SET_STATUS(2);
  handleKey(rec, 1, 0);
  handleKey(rec, 3, 0);
  g_nOverlayState = 2;
  handleKey(rec, 2, 0);
  g_nOverlayState = 1;
  handleKey(rec, 4, 0);
  EXPECT_EQ(rec.calls, (Calls{"zelXMLUI_key(1)", "zelXMLUI_key(3)", "confirm_key(2)"}));
  rec.calls.clear();
  g_nOverlayState = 0;
  zelXMLUI_SET_STATUS(4);
  handleKey(rec, 1, 0);
  handleKey(rec, 2, 0);
  handleKey(rec, 3, 0);
  handleKey(rec, 4, 0);
  EXPECT_EQ(rec.calls, (Calls{"doChannelKey(1150,6,73)", "doChannelKey(1150,6,81)", "volume+", "volume-"}));
}

// In state 13 a key loses its usual meaning: scan 63 is volume up elsewhere and '7' a channel
// digit, yet both open the setup here. Index 1, which a failed connect leaves behind, picks the
// server page; 0 and 2 give the general one. The player lets go of the input between the two
// messages, after the page has been accepted and before the last one is sent.
TEST_F(PlayerTables, AnyKeyOnThePressAnyKeyScreenOpensTheSetupPages) {
  const struct {
    int message;
    long p1, p2;
    int index;
    const char* url;
  } cases[] = {{zelMSG_KEY, 3, 0, 1, "file://setup/QJNBox_server_setup_menu.htm"},
               {zelMSG_KEYCTRL, 6, 63, 0, "file://setup/QJNBox_setup_menu.htm"},
               {zelMSG_KEY, '7', 0, 2, "file://setup/QJNBox_setup_menu.htm"}};
  for (const auto& c : cases) {
    rec.calls.clear();
    g_nMPLAY_status = 13;
    g_nSetupMenuIndex = c.index;
    if (c.message == zelMSG_KEY)
      handleKey(rec, c.p1, c.p2);
    else
      handleKeyCtrl(rec, c.p1, c.p2);
    EXPECT_EQ(g_nMPLAY_status.load(), 1);
    EXPECT_EQ(rec.calls, (Calls{"send(QTW,20008," + std::string(c.url) + ",-1,1,1)", "releaseInput",
                                "send(QTW,20010)"}));
  }
}

// OK would normally answer the dialog through confirm_ok. State 13 takes precedence, so the dialog
// is removed unanswered and the window cleared before the browser gets the screen.
TEST_F(PlayerTables, PressAnyKeyOverTheConfirmDialogClosesItFirst) {
  g_nMPLAY_status = 13;
  g_nOverlayState = 2;
  handleKey(rec, 13, 0);
  EXPECT_EQ(g_nOverlayState.load(), 0);
  EXPECT_EQ(rec.calls, (Calls{"Set_Visible(0,0)", "clear_main_window",
                              "send(QTW,20008,file://setup/QJNBox_setup_menu.htm,-1,1,1)", "releaseInput",
                              "send(QTW,20010)"}));
}

TEST_F(PlayerTables, SetupKeyStopsAllAndHandsOverUnlessTheBrowserIsLeftOut) {
  handleKey(rec, 6, 66);
  EXPECT_EQ(rec.calls.front(), "stop");
  EXPECT_EQ(rec.calls.back(), "send(QTW,20010)");
  rec.calls.clear();
  // Two separate refusals follow: first a boot value of '3' with no overlay, then a boot value
  // that allows the browser but with the seek bar open. Neither may stop the players, since
  // nothing would take over the screen.
  rec.boot = '3';
  handleKey(rec, 6, 66);
  g_nOverlayState = 1;
  rec.boot = '1';
  handleKey(rec, 6, 66);
  EXPECT_TRUE(rec.calls.empty());
}

TEST_F(PlayerTables, HandOffWithoutABrowserLeavesTheScreenAsItIs) {
  // A send result of 0 means nobody received the page. The input must then stay with the player,
  // so neither releaseInput nor the second message is expected, though state 13 is left all the
  // same.
  rec.sendResult = 0;
  g_nMPLAY_status = 13;
  handleKeyCtrl(rec, 6, 60);
  EXPECT_EQ(g_nMPLAY_status.load(), 1);
  EXPECT_EQ(rec.calls, (Calls{"send(QTW,20008,file://setup/QJNBox_setup_menu.htm,-1,1,1)"}));
}

// Each row gives scan code, overlay, running flag and the answer to SeekPlay, then the calls and
// the overlay afterwards. Volume and mute work before channels run, but volume is blocked by the
// dialog. Scan 59 with the bar open hands over to SeekPlay, whose answer 1 closes the bar and 0
// keeps it. Scan 60 breaks the HTTP channel in all three of its rows, and with the bar open it
// closes the bar instead of stopping playback.
TEST_F(PlayerTables, MediaKeys) {
  const struct {
    long scan;
    int overlay;
    int running;
    int seekPlay;
    Calls calls;
    int newOverlay;
  } cases[] = {
      {73, 0, 1, 0, {"doChannelKey(1150,6,73)"}, 0},
      {68, 1, 1, 0, {}, 1},
      {68, 0, 0, 0, {}, 0},
      {63, 0, 0, 0, {"volume+"}, 0},
      {64, 2, 1, 0, {}, 2},
      {67, 0, 0, 0, {"mute"}, 0},
      {59, 0, 1, 0, {"pauseplay_video_player_jpg", "pause"}, 0},
      {59, 1, 1, 1, {"SeekPlay"}, 0},
      {59, 1, 1, 0, {"SeekPlay"}, 1},
      {59, 0, 0, 0, {}, 0},
      {65, 0, 1, 0, {"play_video_player_jpg", "play"}, 0},
      {65, 2, 1, 0, {"play_video_player_jpg"}, 2},
      {60, 0, 1, 0, {"stop_video_player_jpg", "stop", "HTTPChannel_Break"}, 0},
      {60, 1, 1, 0, {"SeekQuit", "HTTPChannel_Break"}, 0},
      {60, 0, 0, 0, {"HTTPChannel_Break"}, 0},
      {99, 0, 1, 0, {}, 0},
  };
  for (const auto& c : cases) {
    rec.calls.clear();
    g_nOverlayState = c.overlay;
    g_nChannelRunning = c.running;
    rec.seekPlay = c.seekPlay;
    handleKeyCtrl(rec, 6, c.scan);
    EXPECT_EQ(rec.calls, c.calls) << c.scan;
    EXPECT_EQ(g_nOverlayState.load(), c.newOverlay) << c.scan;
  }
}

TEST_F(PlayerTables, SeekKeysOpenTheBarOnlyOnASeekableStream) {
  rec.supportSeek = 0;
  // SeekRun is set to succeed before the first key, so the bar stays shut there only because the
  // stream does not support seeking.
  rec.seekRun = 1;
  handleKeyCtrl(rec, 6, 61);
  EXPECT_EQ(g_nOverlayState.load(), 0);
  rec.supportSeek = 1;
  handleKeyCtrl(rec, 6, 62);
  EXPECT_EQ(g_nOverlayState.load(), 1);
  EXPECT_EQ(rec.calls, (Calls{"SeekRun(0)"}));
}

struct LinkCase {
  const char* url;
  // The expected job type follows from the URL's scheme. With -1 the test wants no call at all and
  // an unchanged state 1.
  int jobType;  // -1: nothing plays
  const char* name;  // the URL's complete text (scheme names upper-case), a file's path
};

class VodLink : public PlayerTables, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(VodLink, OkOnALinkPlaysItFullScreenByItsScheme) {
  const LinkCase& c = GetParam();
  // The recorder only holds a pointer to this local URL, so it has to outlive the key handler's
  // call.
  _URL link{String(c.url)};
  rec.link = &link;
  zelXMLUI_SET_STATUS(2);
  handleKey(rec, 13, 0);
  if (c.jobType < 0) {
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_EQ(g_nMPLAY_status.load(), 1);
    return;
  }
  EXPECT_EQ(rec.calls, (Calls{"command_clean", "Set_Visible(0,1)", "ClearScreen", "run"}));
  EXPECT_EQ(g_nMPLAY_status.load(), 3);
  EXPECT_EQ(zelXMLUI_GET_STATUS(), 3);
  EXPECT_EQ(rec.lastJob.m_nJobType, c.jobType);
  EXPECT_EQ(rec.lastJob.m_nDisplayMode, 6);
  EXPECT_EQ(rec.lastJob.m_nID, 1);
  EXPECT_EQ(rec.lastJob.m_pReplyWin, g_hAdplayMainWindow);
  EXPECT_EQ(rec.lastJobName, c.name);
  EXPECT_TRUE(lockFree());
}

// A file URL is handed over as its bare path, the others as complete text; the igmp scheme keeps
// its lower case, unlike HTTP, MMS and RTPVOD. The mms link to a .xml shows that the ending counts
// as well as the scheme: without it the same scheme would start job type 8.
INSTANTIATE_TEST_SUITE_P(Table, VodLink,
                         ::testing::Values(LinkCase{"http://127.0.0.1:8080/v/a.ts", 11, "HTTP://127.0.0.1:8080/v/a.ts"},
                                           LinkCase{"file:///media/disk/videos/a.ts", 0, "/media/disk/videos/a.ts"},
                                           LinkCase{"mms://127.0.0.1/a", 8, "MMS://127.0.0.1/a"},
                                           LinkCase{"igmp://239.1.1.1:1234", 7, "igmp://239.1.1.1:1234"},
                                           LinkCase{"rtpvod://127.0.0.1:554/a", 6, "RTPVOD://127.0.0.1:554/a"},
                                           LinkCase{"rtsp://127.0.0.1/a", -1, ""},
                                           LinkCase{"udp://127.0.0.1:1234", -1, ""},
                                           // A page of another scheme does nothing.
                                           LinkCase{"mms://127.0.0.1/page.xml", -1, ""}));

// The first URL ends in upper-case .XML, so the ending has to be matched without regard to case. A
// page replaces the menu and starts no job, hence the single call.
TEST_F(PlayerTables, OkOnAPageLinkLoadsThePage) {
  zelXMLUI_SET_STATUS(2);
  for (const char* url : {"http://127.0.0.1/vod/page2.XML", "file:///media/disk/vod/page2.xml"}) {
    _URL link{String(url)};
    rec.link = &link;
    rec.calls.clear();
    handleKey(rec, 13, 0);
    EXPECT_EQ(rec.calls, (Calls{"zelXMLUI_Load"})) << url;
  }
}

TEST_F(PlayerTables, OkOnAPaidItemAsksFirst) {
  zelXMLUI_SET_STATUS(2);
  _URL link{String("qjtcp://127.0.0.1:4000/movie.ts")};
  rec.link = &link;
  const struct {
    int confirm;
    int overlay, state;
    bool runs;
  } cases[] = {{0, 0, 3, true}, {1, 2, 1, false}, {2, 2, 1, false}, {3, 0, 13, false}, {-1, 0, 1, false}};
  // The answer to the payment question decides: 0 plays at once, 1 and 2 open the dialog (overlay
  // 2) and leave the state at 1, 3 leads to the press-any-key screen, and -1 drops the request.
  // State, overlay and UI status are set back for each row because the previous one may have
  // changed them.
  for (const auto& c : cases) {
    rec.calls.clear();
    g_nMPLAY_status = 1;
    g_nOverlayState = 0;
    zelXMLUI_SET_STATUS(2);
    rec.confirm = c.confirm;
    handleKey(rec, 13, 0);
    EXPECT_EQ(g_nOverlayState.load(), c.overlay) << c.confirm;
    EXPECT_EQ(g_nMPLAY_status.load(), c.state) << c.confirm;
    EXPECT_EQ(!rec.calls.empty() && rec.calls.back() == "run", c.runs) << c.confirm;
  }
  // OK in the dialog: yes plays, no shows the menu again.
  g_nMPLAY_status = 1;
  zelXMLUI_SET_STATUS(2);
  g_nOverlayState = 2;
  rec.calls.clear();
  rec.confirmOk = false;
  handleKey(rec, 13, 0);
  EXPECT_EQ(rec.calls, (Calls{"confirm_ok", "Set_Visible(1,1)", "Draw"}));
  EXPECT_EQ(g_nOverlayState.load(), 0);
  // The refused dialog has just closed itself, so it is opened again by hand for the accepted
  // case.
  g_nOverlayState = 2;
  rec.calls.clear();
  rec.confirmOk = true;
  handleKey(rec, 13, 0);
  EXPECT_EQ(rec.lastJob.m_nJobType, 10);
  EXPECT_EQ(g_nOverlayState.load(), 0);
  EXPECT_EQ(g_nMPLAY_status.load(), 3);
}

// By the time run refuses, the menu is already hidden and the screen cleared. The same steps as at
// a film's normal end bring it back: state 1, UI status 2, then the menu visible and drawn.
TEST_F(PlayerTables, AJobThePlayerRefusesEndsAtOnceWithTheMenuBack) {
  _URL link{String("http://127.0.0.1/a.ts")};
  rec.runResult = 2;
  play_xmlui_link(rec, &link, 0);
  EXPECT_EQ(g_nMPLAY_status.load(), 1);
  EXPECT_EQ(zelXMLUI_GET_STATUS(), 2);
  EXPECT_EQ(rec.calls, (Calls{"command_clean", "Set_Visible(0,1)", "ClearScreen", "run", "Set_Visible(1,0)",
                              "Draw"}));
}

TEST_F(PlayerTables, AVodItemWaitsForThePlayerToBeFree) {
  struct Busy : RecordingCalls {
    int left = 3;
    // Answers busy (2) while left is 3, 2 and 1 and free (0) on the fourth poll, which makes
    // exactly three sleeps. They come before command_clean, so the old job's commands are not
    // cleaned away while it still runs.
    int zelMPLAY_getStatus() override { return left-- > 0 ? 2 : 0; }
  } busy;
  _URL link{String("http://127.0.0.1/a.ts")};
  play_xmlui_link(busy, &link, 0);
  EXPECT_EQ(busy.calls, (Calls{"sleep(5)", "sleep(5)", "sleep(5)", "command_clean", "Set_Visible(0,1)",
                               "ClearScreen", "run"}));
}

TEST_F(PlayerTables, ConnectAndRun) {
  connect_channel_list(rec);
  EXPECT_EQ(rec.calls, (Calls{"line(Connecting To Server)", "Link", "prepareBufferingNotice", "Run(0)",
                              "clear_main_window"}));
  EXPECT_EQ(g_nChannelRunning.load(), 1);
  // A failed reconnect leaves the box running.
  rec.calls.clear();
  // After a failed fetch the index is 1, so the next key opens the server setup page, where the
  // address of the server can be put right.
  rec.linkResult = 0;
  connect_channel_list(rec);
  EXPECT_EQ(rec.calls, (Calls{"line(Connecting To Server)", "Link", "clear_line",
                              "two_lines(Failed To Connect|press any key to setup)"}));
  EXPECT_EQ(g_nMPLAY_status.load(), 13);
  EXPECT_EQ(g_nSetupMenuIndex.load(), 1);
  EXPECT_EQ(g_nChannelRunning.load(), 1);
}

// Every content player lets go of the old list before the new one replaces
// it (the message ticker reads its record from the list while it fetches).
TEST_F(PlayerTables, ReloadClearsEveryContentBeforeTheListIsReplaced) {
  // Input is taken last, after the new list runs and the window is cleared.
  reloadChannels(rec);
  EXPECT_EQ(rec.calls, (Calls{"ClearScreen", "marquee_clear_content", "showjpg_clear_content",
                              "video_player_clear_content", "iptv_msg_clear_content", "line(Connecting To Server)",
                              "Link", "prepareBufferingNotice", "Run(0)", "clear_main_window", "takeInput"}));
  EXPECT_TRUE(lockFree());
}

// Every row starts by clearing what the browser drew and ends by taking the input back, the
// counterpart of releaseInput at the hand-over. Between them the UI status picks what to redraw:
// the menu (2), live (1) or the playlist (4). Status 0 means nothing has been shown yet, so a
// running box connects anew, while one that is not running only clears the screen.
TEST_F(PlayerTables, BrowserReturnRedrawsByTheXmlUiStatus) {
  const struct {
    int ui;
    int running;
    Calls calls;
  } cases[] = {
      {2, 1, {"ClearScreen", "Set_Visible(1,0)", "Draw", "takeInput"}},
      {1, 1, {"ClearScreen", "xml_iptv_player", "xml_run_marquee", "takeInput"}},
      // The slide-shows paused first, so that the run draws them anew.
      {4, 1, {"ClearScreen", "set_pause_showjpg", "xml_run_marquee", "xml_run_playlist", "takeInput"}},
      {0, 1,
       {"ClearScreen", "line(Connecting To Server)", "Link", "prepareBufferingNotice", "Run(0)", "clear_main_window",
        "takeInput"}},
      {3, 1, {"ClearScreen", "takeInput"}},
      {0, 0, {"ClearScreen", "takeInput"}},
  };
  for (const auto& c : cases) {
    rec.calls.clear();
    zelXMLUI_SET_STATUS(c.ui);
    g_nChannelRunning = c.running;
    browserReturn(rec);
    EXPECT_EQ(rec.calls, c.calls) << c.ui;
  }
}

}  // namespace
