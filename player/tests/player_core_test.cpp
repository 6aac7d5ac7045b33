// The player's front end and player main: the command word, the job command
// lines, the options and the stream type, and the channel numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/core/ChannelTable.h"
#include "player/core/CommandLine.h"
#include "player/core/PlayerControl.h"
#include "player/core/PlayerMain.h"
#include "player/state/AppControlInfo.h"

namespace {

// The command word holds one code at a time and reading it empties it. Commands sent before
// command_init are lost, which is why the first pause leaves nothing to read.
TEST(CommandWord, LastCodeWinsAndIsTakenOnce) {
  EXPECT_EQ(zel_CheckCommand(), 0u);  // no word before command_init
  zelMPLAY_mono_pause();
  EXPECT_EQ(zel_CheckCommand(), 0u);
  zelMPLAY_mono_command_init();
  zelMPLAY_mono_pause();
  // Stop replaces the pause that has not been read yet, so a single 'q' comes out and then
  // nothing.
  zelMPLAY_mono_stop();
  EXPECT_EQ(zel_CheckCommand(), static_cast<unsigned>('q'));
  EXPECT_EQ(zel_CheckCommand(), 0u);
  // A channel number shares the word with the letter codes and is marked by bit 15: 0x8000 + 5 =
  // 0x8005.
  zelMPLAY_mono_channel_set(5);
  EXPECT_EQ(zel_CheckCommand(), 0x8005u);
  zelMPLAY_mono_volume_mute();
  zelMPLAY_mono_command_clean();
  EXPECT_EQ(zel_CheckCommand(), 0u);
  zelMPLAY_mono_command_uninit();
}

TEST(PlayerControl, RunBeforeInitIsRefused) {
  _VRQMPLAY_MPlay_Obj job(nullptr);
  EXPECT_EQ(zelMPLAY_run(&job), 1);
}

// Each kind accepts its own form of address and maps it to options for the player. A port of 0
// becomes 80 for kind 11, and a path holding spaces or "-h" stays a single word, so it cannot turn
// into extra options.
TEST(UrlArgs, KindsAndParts) {
  struct Case {
    int kind;
    std::string url;
    bool built;
    // Just the leading words are compared; further arguments may follow them.
    std::vector<std::string> head;
  };
  const Case cases[] = {
      {11, "http://10.1.2.3:8080/movies/a.ts", true,
       {"./tvHostApp_qjnbox", "-filename", "movies/a.ts", "-http_url", "10.1.2.3", "-port", "8080"}},
      {11, "http://10.1.2.3:0/a b -h.ts", true,
       {"./tvHostApp_qjnbox", "-filename", "a b -h.ts", "-http_url", "10.1.2.3", "-port", "80"}},
      {10, "rtp_tcpvod://host:554/title", true,
       {"./tvHostApp_qjnbox", "-filename", "title", "-rtp_tcp_url", "host", "-port", "554"}},
      {11, "http://10.1.2.3", false, {}},         // neither port nor path
      {5, "rtp://1.2.3.4:5000", false, {}},       // kinds 5 to 9 start nothing
      {11, "http://", false, {}},
      {4, "http://1.2.3.4:80/x", false, {}},
      {11, "http://" + std::string(200, 'h') + ":80/x", false, {}},  // host too long
  };
  for (const Case& c : cases) {
    PlayerArgs args;
    EXPECT_EQ(buildUrlArgs(c.kind, c.url.c_str(), args), c.built) << c.url;
    if (!c.built) continue;
    // The assertion guards the line below, which would step past the end of a shorter list.
    ASSERT_GE(args.size(), c.head.size());
    EXPECT_EQ(PlayerArgs(args.begin(), args.begin() + c.head.size()), c.head) << c.url;
  }
}

// The word after -password is replaced by a fixed text, so the result hides even the length of the
// password.
TEST(UrlArgs, PasswordIsHiddenInTheText) {
  EXPECT_EQ(playerArgsText({"./p", "-password", "secret", "-id", "x"}), "./p -password *** -id x");
}

// Kind 7 puts the four window numbers in front of the file name, while kind 6 ignores them.
TEST(FileArgs, WindowedAndFullScreen) {
  EXPECT_EQ(buildFileArgs(7, "/a b.ts", 1, 2, 3, 4),
            (PlayerArgs{"./tvHostApp_qjnbox", "-window", "1", "2", "3", "4", "-filename", "/a b.ts"}));
  EXPECT_EQ(buildFileArgs(6, "/a.ts", 1, 2, 3, 4), (PlayerArgs{"./tvHostApp_qjnbox", "-filename", "/a.ts"}));
}

struct OptionsCase {
  std::vector<std::string> words;
  int streamType;
  int repeat;
};

// Runs the option reader on fresh defaults, so no case sees values from an earlier one. The words
// are taken by value because argv points into their storage. The program name must be inserted
// before the pointers are collected, as the insertion can move the strings. The assertion leaves
// only this helper, not the calling test.
void readOptions(std::vector<std::string> words) {
  appInfo_init();
  words.insert(words.begin(), "./tvHostApp_qjnbox");
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  ASSERT_TRUE(tvHostApp_readOptions(static_cast<int>(argv.size()), argv.data()));
}

// The stream type follows from the combination of options, not from one alone: a file name by
// itself gives 1, -rtp_tcp_url by itself 6, and both together 7. Some addresses are incomplete
// without a file name, so -mms_url alone stays at 0.
TEST(Options, StreamTypeDerivation) {
  const OptionsCase cases[] = {
      {{"-filename", "a.ts"}, 1, 0},
      {{"-filename", "a.ts", "-rtp_tcp_url", "1.2.3.4"}, 7, 0},
      {{"-rtp_tcp_url", "1.2.3.4"}, 6, 1},
      {{"-mms_url", "1.2.3.4"}, 0, 0},
      {{"-mms_url", "1.2.3.4", "-filename", "t"}, 5, 0},
      {{"-rtp_url", "1.2.3.4", "-filename", "t"}, 4, 0},
      {{"-http_url", "1.2.3.4"}, 8, 1},
      {{"-http_url", "1.2.3.4", "-filename", "x"}, 8, 1},
      {{"-multicast_url", "239.1.1.1"}, 2, 0},
  };
  for (const OptionsCase& c : cases) {
    readOptions(c.words);
    EXPECT_EQ(appControlInfo.streamType, c.streamType) << c.words[0];
    EXPECT_EQ(appControlInfo.ipInfo.repeat, c.repeat) << c.words[0];
  }
}

TEST(Options, ValuesAndLimits) {
  readOptions({"-port", "70000"});
  EXPECT_EQ(appControlInfo.ipInfo.port, 0);
  readOptions({"-port", "65535"});
  EXPECT_EQ(appControlInfo.ipInfo.port, 65535);
  // Reading stops at the first word that is not a number, so the height stays 0 although "40" is
  // valid.
  readOptions({"-window", "10", "20", "x", "40"});
  EXPECT_EQ(appControlInfo.videoWindow.x, 10);
  EXPECT_EQ(appControlInfo.videoWindow.y, 20);
  EXPECT_EQ(appControlInfo.videoWindow.width, 0);
  EXPECT_EQ(appControlInfo.videoWindow.height, 0);
  // Twenty digits are given and the first twelve are kept; unlike a file name, this value is cut.
  readOptions({"-mac", "00112233445566778899"});
  EXPECT_STREQ(appControlInfo.ipInfo.mac, "001122334455");
  // A packet size of 0 cannot be used and gives 1316 instead.
  readOptions({"-http_packsize", "0"});
  EXPECT_EQ(appControlInfo.ipInfo.packSize, 1316);
  // A file name longer than its field is refused, never cut.
  readOptions({"-filename", std::string(1024, 'f')});
  EXPECT_EQ(appControlInfo.streamType, 0);
  EXPECT_STREQ(appControlInfo.filename, "");
  // 1023 characters is the longest name accepted; with one more the field stays empty and the
  // stream type 0, as above.
  readOptions({"-filename", std::string(1023, 'f')});
  EXPECT_EQ(appControlInfo.streamType, 1);
  readOptions({"-http_url", std::string(256, 'h')});
  EXPECT_EQ(appControlInfo.streamType, 0);
}

// The last octet runs from 0 to 254. From 250, channel 4 gives 254, and channel 5 goes on to 0
// with the third octet raised by one, so the group never ends in 255.
TEST(Channels, MulticastGroupAddresses) {
  appInfo_init();
  const int32_t base[4] = {239, 1, 1, 250};
  std::copy(base, base + 4, appControlInfo.ipInfo.groupOctets);
  // Sixteen characters hold the longest IPv4 address, 15 characters, and its terminator.
  char text[16];
  change_multicasting_ip(text, 0);
  EXPECT_STREQ(text, "239.1.1.250");
  change_multicasting_ip(text, 5);  // steps of 255
  EXPECT_STREQ(text, "239.1.2.0");
  change_multicasting_ip(text, 4);
  EXPECT_STREQ(text, "239.1.1.254");
}

// Items are numbered from 1, so item 2 is the array entry at index 1. Items 0 and 4 lie outside
// the table of three; item 3 is inside but has no type or address. A refused item must leave the
// stored stream type as it was.
TEST(Channels, TableItems) {
  int32_t types[] = {11, 8, 0};
  const char* addresses[] = {"10.0.0.1", "10.0.0.2", nullptr};
  const char* hosts[] = {"a", "b", nullptr};
  int32_t ports[] = {554, 80, 0};
  const char* paths[] = {"live", nullptr, nullptr};
  HTTPChannelList list{3, types, addresses, hosts, ports, paths};
  appInfo_init();
  appControlInfo.ipInfo.channelList = &list;
  EXPECT_EQ(ip_getHTTPChannelList_Item(0), 0);
  EXPECT_EQ(ip_getHTTPChannelList_Item(4), 0);
  EXPECT_EQ(ip_getHTTPChannelList_Item(3), 0);
  EXPECT_EQ(appControlInfo.listStreamType, 0);
  ASSERT_EQ(ip_getHTTPChannelList_Item(2), 1);
  EXPECT_EQ(appControlInfo.listStreamType, 8);
  EXPECT_STREQ(appControlInfo.ipInfo.httpHost, "b");
  EXPECT_STREQ(appControlInfo.ipInfo.multicastUrl, "10.0.0.2");
  readOptions({"-http_list", "1"});  // appInfo_init cleared the table
  EXPECT_EQ(appControlInfo.streamType, 0);
  // The table is attached again and the option reader called directly, because readOptions would
  // clear it once more. Item 1 then supplies type 11 and its path as the file name.
  appControlInfo.ipInfo.channelList = &list;
  // The reader takes writable character pointers, so the words live in named strings that outlast
  // the call.
  std::string w0 = "./p", w1 = "-http_list", w2 = "1";
  char* argv[] = {w0.data(), w1.data(), w2.data()};
  ASSERT_TRUE(tvHostApp_readOptions(3, argv));
  EXPECT_EQ(appControlInfo.streamType, 11);
  EXPECT_EQ(appControlInfo.ipInfo.repeat, 1);
  EXPECT_STREQ(appControlInfo.filename, "live");
  // The count is the table's length and includes the empty third item.
  EXPECT_EQ(ip_getMaxChannelCount(), 3);
}

TEST(Channels, UpAndDownWrap) {
  appInfo_init();
  EXPECT_EQ(menuApp_channelUp(), 8);
  appControlInfo.ipInfo.active = 1;
  appControlInfo.streamType = 1;
  EXPECT_EQ(menuApp_channelUp(), 10);
}

}  // namespace
