// The play controls of a running IP stream and the applications' seek calls,
// seen through the player state and the engine's command word.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/core/ChannelTable.h"
#include "player/core/HTTPChannelList.h"
#include "player/core/IpEngineCalls.h"
#include "player/core/PlayerControl.h"
#include "player/core/SeekCalls.h"
#include "player/engine/IpControl.h"
#include "player/engine/IpEngine.h"
#include "player/state/AppControlInfo.h"
#include "player/tests/support/MediaLayerCallsDouble.h"

namespace {

// Two separate outlets are checked. The ip_ play controls leave their order in g_nCommand, while
// the applications' tvHostApp_ seek calls post a character that zel_CheckCommand reads back. No
// command loop runs here, so a posted command stays where the test can see it and the player state
// changes just through the calls made.
class IpControl : public ::testing::Test {
 protected:
  // The engine's globals outlive a test, so they are put back by hand beside appInfo_init. The
  // table tests also call this again for each row, so it has to work repeatedly within one test.
  void SetUp() override {
    appInfo_init();
    testdouble::clearMediaCalls();
    g_nCommand = COMMAND_NONE;
    g_ipSeekRefused = false;
    ip.reSeek = false;
    zelMPLAY_mono_command_init();
    zel_SetCommand(0);
  }
  void TearDown() override { zelMPLAY_mono_command_uninit(); }
  // A seekable QJTCP title playing.
  static void seekable() {
    appControlInfo.ipInfo.active = 1;
    appControlInfo.streamType = 7;
  }
};

// The paused flag picks the direction: the first call posts COMMAND_PAUSE and draws symbol 1, the
// second finds the flag set, posts COMMAND_RESUME and draws symbol 0.
TEST_F(IpControl, PauseTogglesAndTellsTheReader) {
  ip_pause();
  EXPECT_EQ(g_nCommand.load(), COMMAND_PAUSE);
  EXPECT_EQ(appControlInfo.mediaInfo.paused, 1);
  ip_pause();
  EXPECT_EQ(g_nCommand.load(), COMMAND_RESUME);
  EXPECT_EQ(appControlInfo.mediaInfo.paused, 0);
  EXPECT_EQ(testdouble::mediaCalls(), (std::vector<std::string>{"drawSymbol 1", "drawSymbol 0"}));
}

// The return value tells whether there was a trick speed to leave. With none active the call
// returns 0 and posts and draws nothing; otherwise it also turns a backward direction of -1 back
// to 1.
TEST_F(IpControl, NormalSpeedOnlyLeavesATrickSpeed) {
  EXPECT_EQ(ip_play_normal(), 0);
  EXPECT_EQ(g_nCommand.load(), COMMAND_NONE);
  EXPECT_TRUE(testdouble::mediaCalls().empty());
  appControlInfo.mediaInfo.trickModeActive = 1;
  appControlInfo.mediaInfo.trickDirection = -1;
  EXPECT_EQ(ip_play_normal(), 1);
  EXPECT_EQ(g_nCommand.load(), COMMAND_NORMAL);
  EXPECT_EQ(appControlInfo.mediaInfo.trickModeActive, 0);
  EXPECT_EQ(appControlInfo.mediaInfo.trickDirection, 1);
}

TEST_F(IpControl, SeekHalvesActOnlyInTheirState) {
  struct Case {
    const char* name;
    bool pausedBefore;
    void (*call)();
    int32_t command;
    bool pausedAfter;
    bool refused;
  };
  const Case cases[] = {
      {"seek pause while playing", false, ip_seek_pause, COMMAND_SEEK_PAUSE, true, false},
      {"seek pause while the viewer paused is refused", true, ip_seek_pause, COMMAND_NONE, true, true},
      {"seek play while paused for the seek", true, ip_seek_play, COMMAND_SEEKTO_PLAY, false, false},
      {"seek play while playing does nothing", false, ip_seek_play, COMMAND_NONE, false, false},
  };
  for (const Case& c : cases) {
    // A row leaves its command, paused flag and refusal behind: the second one ends with
    // g_ipSeekRefused set, which must not colour the third row's result.
    SetUp();
    appControlInfo.mediaInfo.paused = c.pausedBefore;
    c.call();
    EXPECT_EQ(g_nCommand.load(), c.command) << c.name;
    EXPECT_EQ(appControlInfo.mediaInfo.paused != 0, c.pausedAfter) << c.name;
    EXPECT_EQ(g_ipSeekRefused.load(), c.refused) << c.name;
  }
}

// Support and readiness are different answers. Support needs active playback, type 7 and a reader
// not yet at the end of the data. Posting the seek pause also needs seekState 0, no pending reSeek
// and no pause, so the last three rows give support 1 but posted 0.
TEST_F(IpControl, SeekSupportAndTheSeekPauseRequest) {
  struct Case {
    const char* name;
    uint8_t active;
    int32_t type;
    int32_t readEnd;
    int32_t seekState;
    bool reseek;
    uint8_t paused;
    int support;
    int posted;
  };
  const Case cases[] = {
      {"a playing QJTCP title", 1, 7, 0, 0, false, 0, 1, 1},
      {"IP playback inactive", 0, 7, 0, 0, false, 0, 0, 0},
      {"an HTTP stream", 1, 8, 0, 0, false, 0, 0, 0},
      {"a multicast stream", 1, 2, 0, 0, false, 0, 0, 0},
      {"the reader met the end of the data", 1, 7, 1, 0, false, 0, 0, 0},
      {"a seek under way", 1, 7, 0, 3, false, 0, 1, 0},
      {"the last seek's repositioning pending", 1, 7, 0, 0, true, 0, 1, 0},
      {"the viewer paused", 1, 7, 0, 0, false, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    appControlInfo.ipInfo.active = c.active;
    appControlInfo.streamType = c.type;
    appControlInfo.ipInfo.read_endOfFile = c.readEnd;
    appControlInfo.ipInfo.seekState = c.seekState;
    ip.reSeek = c.reseek;
    appControlInfo.mediaInfo.paused = c.paused;
    EXPECT_EQ(tvHostAqp_supportSeek(), c.support) << c.name;
    EXPECT_EQ(tvHostApp_SeekPause_Command(), c.posted) << c.name;
    // A refused request must leave the command word at the 0 that SetUp stored, not merely return
    // 0.
    EXPECT_EQ(zel_CheckCommand(), c.posted ? unsigned{'s'} : 0u) << c.name;
  }
  ip.reSeek = false;
}

// Each step sets up one condition that settles the wait. No player thread exists to change the
// state later, so a wait that missed its condition would get no help from outside.
TEST_F(IpControl, WaitsEndAtOnceWhenTheirAnswerIsKnown) {
  seekable();
  appControlInfo.ipInfo.seekState = 1;
  EXPECT_EQ(tvHostApp_SeekPause_WaitOK(), 1);
  appControlInfo.ipInfo.seekState = 0;
  g_ipSeekRefused = true;
  EXPECT_EQ(tvHostApp_SeekPause_WaitOK(), 0);
  // Cleared so that the next 0 can come from endOfStreamReported and not from the earlier refusal.
  g_ipSeekRefused = false;
  appControlInfo.endOfStreamReported = 1;
  EXPECT_EQ(tvHostApp_SeekPause_WaitOK(), 0);
}

TEST_F(IpControl, SeekToOutsideTheSeekPausePostsNothing) {
  seekable();
  // A marker different from the requested 30, so that a target stored in the wrong state shows up.
  appControlInfo.ipInfo.lVODSeekToSec = 7;
  for (int32_t state : {0, 3}) {
    appControlInfo.ipInfo.seekState = state;
    tvHostApp_SeekTo(30);
    EXPECT_EQ(appControlInfo.ipInfo.lVODSeekToSec, 7) << state;
    EXPECT_EQ(zel_CheckCommand(), 0u) << state;
  }
  // In the seek pause: the target is stored and posted; the end of the
  // stream ends the wait.
  appControlInfo.ipInfo.seekState = 1;
  appControlInfo.endOfStreamReported = 1;
  tvHostApp_SeekTo(30);
  EXPECT_EQ(appControlInfo.ipInfo.lVODSeekToSec, 30);
  // Capital 'S' carries the seek target's command, distinct from the lower-case 's' of the seek
  // pause.
  EXPECT_EQ(zel_CheckCommand(), unsigned{'S'});
}

// Types 2, 3 and 6 give 999 with or without a list. Types 7 to 11 give the list's count, here 2,
// and 0 when the list pointer is null. The player's streamType decides this, not the types inside
// the list, which are both 10.
TEST_F(IpControl, MaximumChannelCountByStreamType) {
  int32_t types[] = {10, 10};
  const char* texts[] = {"224.1.1.3", "224.1.1.4"};
  int32_t ports[] = {9001, 9001};
  HTTPChannelList list{2, types, texts, texts, ports, nullptr};
  for (int type = 0; type <= 12; ++type) {
    appControlInfo.streamType = type;
    appControlInfo.ipInfo.channelList = nullptr;
    const int expectedWithout = (type == 2 || type == 3 || type == 6) ? 999 : 0;
    EXPECT_EQ(ip_getMaxChannelCount(), expectedWithout) << type;
    appControlInfo.ipInfo.channelList = &list;
    const int expectedWith = (type >= 7 && type <= 11) ? 2 : expectedWithout;
    EXPECT_EQ(ip_getMaxChannelCount(), expectedWith) << type;
  }
}

TEST_F(IpControl, MulticastTypesOverEveryStreamType) {
  // Starts at -1 and runs to 12 so that values on both sides of the multicast types are shown to
  // give 0.
  for (int type = -1; type <= 12; ++type) {
    appControlInfo.streamType = type;
    const bool multicast = type == 2 || type == 3 || type == 6 || type == 9 || type == 10;
    EXPECT_EQ(ip_isMulticastType(), multicast ? 1 : 0) << type;
  }
}

// The comparison is unsigned and includes the limit: 999 passes a limit of 999, and 1000 becomes
// 0. A number of -1 turns into 0xFFFFFFFF, which is stored only in the row whose limit is that
// same value.
TEST_F(IpControl, SelectedChannelAboveTheLimitIsStoredAsZero) {
  struct Row {
    uint32_t limit;
    int number;
    uint32_t stored;
  };
  const Row rows[] = {
      {999, 1, 1}, {999, 999, 999}, {999, 1000, 0}, {999, 0, 0},
      {999, -1, 0},  // unsigned: above any limit
      {0, 1, 0},     // the state's default limit takes no channel
      {0xFFFFFFFFu, -1, 0xFFFFFFFFu},
  };
  for (const Row& r : rows) {
    // Neither 77 nor a leftover from the previous row is an expected result, so a stored 0 proves
    // that the call wrote it.
    appControlInfo.ipInfo.selectedChannel = 77;
    appControlInfo.ipInfo.channelLimit = r.limit;
    ip_setChannelNumber(r.number);
    EXPECT_EQ(appControlInfo.ipInfo.selectedChannel, r.stored) << r.limit << " " << r.number;
    EXPECT_EQ(appControlInfo.ipInfo.channelNumber, 1);  // the playing channel is not touched
  }
}

// The address keeps at most 15 characters. The port is padded on the left to four characters and
// cut after four, so 80 becomes two spaces and "80", while 12345 becomes "1234".
TEST_F(IpControl, SavedStreamInfoIsCutToItsFields) {
  struct Row {
    std::string address, name;
    int port;
    const char *savedAddress, *savedPort;
  };
  const Row rows[] = {
      {"224.1.1.3", "Multicast Stream", 9001, "224.1.1.3", "9001"},
      {"239.255.255.250", "a.ts", 80, "239.255.255.250", "  80"},
      {"stream-server.example.invalid", "movies/a.ts", 12345, "stream-server.e", "1234"},
      {"", "", 0, "", "   0"},
  };
  // SetUp resets just reSeek in the shared ip object, so the fields changed here are kept and put
  // back at the end for later tests.
  const std::string address = ip.address, name = ip.streamName;
  const int32_t port = ip.port;
  for (const Row& r : rows) {
    ip.address = r.address;
    ip.streamName = r.name;
    ip.port = r.port;
    ip_saveStreamInfo();
    const IpStreamInfo& s = appControlInfo.ipInfo.streamInfo;
    EXPECT_STREQ(s.address, r.savedAddress) << r.address;
    EXPECT_EQ(std::string(s.name), r.name);
    EXPECT_STREQ(s.port, r.savedPort) << r.port;
  }
  // Longer than the name field: 1023 characters survive, followed by the terminator that the
  // string conversion below relies on.
  ip.streamName = std::string(2000, 'n');
  ip_saveStreamInfo();
  EXPECT_EQ(std::string(appControlInfo.ipInfo.streamInfo.name), std::string(1023, 'n'));
  ip.address = address;
  ip.streamName = name;
  ip.port = port;
  ip_reserved();  // does nothing, whatever the state
  // The text still comes from the last save, made with port 0; restoring ip.port does not alter
  // the saved copy.
  EXPECT_EQ(appControlInfo.ipInfo.streamInfo.port, std::string("   0"));
}

}  // namespace
