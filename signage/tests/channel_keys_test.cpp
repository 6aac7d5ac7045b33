// The channel keys on a visible 1280x720 screen: typed numbers and channel
// up and down in the number window, the number timer that switches (by
// message to the player's window, or straight in the player without a
// list), the info cycle in the name window, and running a channel. The
// timers run on a clock the test moves; what the windows show is read back
// from the frame buffer.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "player/core/PlayerControl.h"
#include "signage/channels/ChannelManager.h"
#include "signage/documents/ChannelState.h"
#include "signage/documents/ChannelTable.h"
#include "signage/state/SignageState.h"
#include "signage/tests/support/SignageScreen.h"
#include "toolkit/draw/Colors.h"
#include "toolkit/draw/Font.h"
#include "toolkit/tests/support/LoadWait.h"
#include "toolkit/winsys/ViewApi.h"

namespace {

constexpr int kKeyUp = 73, kKeyDown = 81, kKeyInfo = 68;
constexpr int kRight = 1000, kMiddle = 110;  // where the number window ends and is centred
constexpr int kGlyph = 1280 / 25;
constexpr int kMsgFont = 40;
const zelRect kMsgRect(100, 600, 699, 659);

struct Posted {
  int id, p1, p2;
  bool operator==(const Posted& o) const { return id == o.id && p1 == o.p1 && p2 == o.p2; }
};
std::ostream& operator<<(std::ostream& out, const Posted& p) {
  return out << "{" << p.id << ", " << p.p1 << ", " << p.p2 << "}";
}
using PostedList = std::vector<Posted>;

struct Channel {
  int type;
  int number;
  const char* name;
  std::vector<std::string> lines = {};  // message lines of a live channel (8-bit)
  bool content = true;
};

_RSSChannelItem* makeItem(const Channel& c) {
  auto* item = new _RSSChannelItem();
  item->m_nType = c.type;
  item->m_nChannelNo = c.number;
  item->m_pszName = strdup(c.name);
  if (!c.content) return item;
  if (c.type == XMLCHANNEL_TYPE_VODUI) item->m_pContent = new _RSSChannelVODUI();
  if (c.type == XMLCHANNEL_TYPE_PLAYLIST) item->m_pContent = new _RSSChannelPLAYLIST();
  if (c.type == XMLCHANNEL_TYPE_IPTV) {
    auto* iptv = new _RSSChannelIPTV();
    if (!c.lines.empty()) {
      iptv->m_pMsg = new _RSSChannelIPTV_MSG();
      iptv->m_pMsg->m_pLines = new _ObList();
      for (const std::string& line : c.lines) iptv->m_pMsg->m_pLines->addTail(new _RSSChannelTitle(strdup(line.c_str()), -1));
    }
    item->m_pContent = iptv;
  }
  return item;
}

// Lobby, a playlist; Hall, another; News, live; Movies, a VOD menu.
const std::vector<Channel> kFourChannels = {
    {XMLCHANNEL_TYPE_PLAYLIST, 1, "Lobby"},
    {XMLCHANNEL_TYPE_PLAYLIST, 2, "Hall"},
    {XMLCHANNEL_TYPE_IPTV, 3, "News"},
    {XMLCHANNEL_TYPE_VODUI, 10, "Movies"},
};

class ChannelKeys : public SignageScreen {
 protected:
  ChannelKeys() : SignageScreen(1280, 720) {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SignageScreen::SetUp());
    zelMPLAY_mono_command_init();
    channelPort_ = zelMsgPort_Create();
    playerPort_ = zelMsgPort_Create();
    playerWindow_ = zelView_Create(0, 0, 0, 9, 9, playerPort_);
    _zel_set_channel_callback(reinterpret_cast<void*>(playerWindow_));
    zelXMLUI_SET_STATUS(0);
    _zel_channel_init(reinterpret_cast<void*>(channelPort_), kRight, kMiddle);
    const int textWidth = zelFont_GetTextWidth(nullptr, "888", 3, kGlyph, kGlyph, 0);
    numberRect_ = zelRect(kRight - textWidth - 2, kMiddle - kGlyph / 2 - 2, kRight - 2, kMiddle + kGlyph / 2);
    posted();
  }
  void TearDown() override {
    _zel_channel_uninit();
    _zel_set_channel_callback(nullptr);
    zelMPLAY_mono_command_uninit();
    SignageScreen::TearDown();
    zelMsgPort_Destroy(channelPort_);
    zelMsgPort_Destroy(playerPort_);
  }

  void keepList(const std::vector<Channel>& channels, const zelRect& msg = kMsgRect) {
    auto* list = new _RSSChannelXML();
    for (const Channel& c : channels) list->m_listItems.addTail(makeItem(c));
    list->m_nMsgLeft = msg.left();
    list->m_nMsgTop = msg.top();
    list->m_nMsgRight = msg.right();
    list->m_nMsgBottom = msg.bottom();
    list->m_nMsgFontSize = kMsgFont;
    zelYLMChannel_Keep(list, zelYLMChannel_MakeTable(list));
  }

  // The "volume" application's loop: its timers other than the volume bar's
  // go to the channel manager.
  void wait(uint32_t ms) {
    advanceClock(ms);
    tagMessage m{};
    while (zelMsgPort_Peek(channelPort_, &m, 1))
      if (m.id == zelMSG_TIMER) _zel_osd_channel_timer(static_cast<int>(m.p1));
  }
  void type(const std::string& digits) {
    for (char d : digits) doChannelKey(zelMSG_KEY, d, 0);
  }
  void control(int key) { doChannelKey(zelMSG_KEYCTRL, 6, key); }

  // The channel messages the player's window received since the last call.
  PostedList posted() {
    PostedList out;
    tagMessage m{};
    while (zelMsgPort_Peek(playerPort_, &m, 1))
      if (m.id >= CHANNEL_CHANGE_NOTIFY) out.push_back({m.id, static_cast<int>(m.p1), static_cast<int>(m.p2)});
    return out;
  }

  ::testing::AssertionResult numberShows(const std::string& text) {
    return shows(numberRect_, text, zelGREEN, kGlyph);
  }
  bool numberHidden() { return pixelsOf(numberRect_, zelGREEN) == 0; }
  bool nameHidden(const zelRect& r = kMsgRect) { return pixelsOf(r, zelGREEN) == 0; }

  zelHPORT channelPort_ = 0, playerPort_ = 0;
  zelHVIEW playerWindow_ = 0;
  zelRect numberRect_;
};

TEST_F(ChannelKeys, TypedNumbers) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;  // groups typed 1.2 s apart
    const char* shown;
    int waitMs;  // until the number timer fires
    PostedList switched;
    int channelAfter;
  } cases[] = {
      {"a channel of the list", {"3"}, "3", 2000, {{CHANNEL_CHANGE_NOTIFY, XMLCHANNEL_TYPE_IPTV, 3}}, 3},
      {"two digits to the VOD menu", {"1", "0"}, "10", 2000, {{CHANNEL_CHANGE_NOTIFY, XMLCHANNEL_TYPE_VODUI, 4}}, 10},
      {"a fourth digit is dropped and shortens the wait", {"1234"}, "123", 600, {}, 1},
      {"0 is no channel number", {"0"}, "0", 2000, {}, 1},
      {"a number no channel has", {"2", "2"}, "22", 2000, {}, 1},
      {"a leading zero", {"02"}, "02", 2000, {{CHANNEL_CHANGE_NOTIFY, XMLCHANNEL_TYPE_PLAYLIST, 2}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    keepList(kFourChannels);
    void* firstPosition = _zel_get_channel_position();
    for (size_t i = 0; i < c.keys.size(); ++i) {
      if (i) wait(1200);
      type(c.keys[i]);
    }
    EXPECT_TRUE(numberShows(c.shown));
    EXPECT_EQ(runningTimerPeriod(), c.waitMs);
    wait(c.waitMs - 10);
    EXPECT_EQ(posted(), PostedList{}) << "switched early";
    wait(10);
    EXPECT_EQ(posted(), c.switched);
    EXPECT_EQ(_zel_get_channel(), c.channelAfter);
    if (c.switched.empty()) {
      EXPECT_EQ(_zel_get_channel_position(), firstPosition);
    }
    EXPECT_TRUE(numberHidden());
    EXPECT_EQ(runningTimerPeriod(), 0);
    zelYLMChannel_Drop();
  }
}

TEST_F(ChannelKeys, ADigitAfterTheWindowClosedStartsAFreshNumber) {
  keepList(kFourChannels);
  type("1");
  wait(2000);
  posted();
  type("3");
  EXPECT_TRUE(numberShows("3"));
  wait(2000);
  EXPECT_EQ(posted(), (PostedList{{CHANNEL_CHANGE_NOTIFY, XMLCHANNEL_TYPE_IPTV, 3}}));
}

TEST_F(ChannelKeys, UpAndDownWalkTheListAround) {
  struct Case {
    const char* name;
    int from;  // channel number made current first
    std::vector<int> keys;
    const char* shown;
    Posted switched;
  } cases[] = {
      {"up from the last gives the first", 10, {kKeyUp}, "1", {CHANNEL_CHANGE_NOTIFY, XMLCHANNEL_TYPE_PLAYLIST, 1}},
      {"down from the first gives the last", 1, {kKeyDown}, "10", {CHANNEL_CHANGE_NOTIFY, XMLCHANNEL_TYPE_VODUI, 4}},
      {"steps add up before the switch", 1, {kKeyUp, kKeyUp}, "3", {CHANNEL_CHANGE_NOTIFY, XMLCHANNEL_TYPE_IPTV, 3}},
      {"down then up", 3, {kKeyDown, kKeyUp}, "3", {CHANNEL_CHANGE_NOTIFY, XMLCHANNEL_TYPE_IPTV, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    keepList(kFourChannels);
    ASSERT_GT(find_channel_by_number(c.from), 0);
    _zel_set_channel(c.from);
    for (int key : c.keys) control(key);
    EXPECT_TRUE(numberShows(c.shown));
    EXPECT_EQ(runningTimerPeriod(), 600);
    EXPECT_EQ(posted(), PostedList{}) << "switched before the timer";
    wait(600);
    EXPECT_EQ(posted(), PostedList{c.switched});
    EXPECT_EQ(_zel_get_channel_index(), c.switched.p2);
    EXPECT_TRUE(numberHidden());
    zelYLMChannel_Drop();
  }
}

TEST_F(ChannelKeys, WithoutAListTheNumberGoesToThePlayer) {
  struct Case {
    const char* name;
    const char* typed;  // switched to first, when set
    int key;            // then this step, or 0
    const char* digits; // or these digits
    const char* shown;
    unsigned command;   // for the player, 0 for none
  } cases[] = {
      {"999 up wraps to 1", "999", kKeyUp, nullptr, "1", 0x8000u | 1},
      {"1 down wraps to 999", nullptr, kKeyDown, nullptr, "999", 0x8000u | 999},
      {"up from 41", "41", kKeyUp, nullptr, "42", 0x8000u | 42},
      {"a typed number", nullptr, 0, "57", "57", 0x8000u | 57},
      {"0 switches nothing", nullptr, 0, "0", "0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    _zel_set_channel(1);
    if (c.typed) {
      type(c.typed);
      wait(2000);
      zel_CheckCommand();
    }
    if (c.key) control(c.key);
    if (c.digits) type(c.digits);
    EXPECT_TRUE(numberShows(c.shown));
    wait(2000);
    EXPECT_EQ(zel_CheckCommand(), c.command);
    if (c.command) {
      EXPECT_EQ(_zel_get_channel(), static_cast<int>(c.command & 0x7FFF));
    }
    EXPECT_EQ(posted(), PostedList{});
    EXPECT_TRUE(numberHidden());
  }
}

TEST_F(ChannelKeys, NumbersShowTheirLastThreeDigits) {
  keepList({{XMLCHANNEL_TYPE_PLAYLIST, 7, "Seven"}, {XMLCHANNEL_TYPE_PLAYLIST, 1234, "Big"}});
  control(kKeyUp);
  EXPECT_TRUE(numberShows("234"));
  wait(600);
  EXPECT_EQ(posted(), PostedList{}) << "234 is no channel of the list";
}

TEST_F(ChannelKeys, InfoCycles) {
  struct Case {
    const char* name;
    std::vector<Channel> list;
    std::vector<const char*> shown;  // per press: a name-window text, or "#N" for the number N
  } cases[] = {
      {"a playlist: its name, then its number", kFourChannels, {"Lobby", "#1", "Lobby", "#1"}},
      {"a live channel: each line, then the number",
       {{XMLCHANNEL_TYPE_IPTV, 5, "News", {"first line", "second line"}}},
       {"first line", "second line", "#5", "first line"}},
      {"a live channel without lines: its name", {{XMLCHANNEL_TYPE_IPTV, 6, "Sport"}}, {"Sport", "#6", "Sport"}},
      {"a list without channels", {}, {"NO Channel", "NO Channel"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    keepList(c.list);
    for (const char* text : c.shown) {
      SCOPED_TRACE(text);
      control(kKeyInfo);
      if (text[0] == '#') {
        EXPECT_TRUE(numberShows(text + 1));
        EXPECT_TRUE(nameHidden());
        EXPECT_EQ(runningTimerPeriod(), 2000);
      } else {
        EXPECT_TRUE(shows(kMsgRect, text, zelGREEN, kMsgFont));
        EXPECT_TRUE(numberHidden());
        EXPECT_EQ(runningTimerPeriod(), 5000);
      }
    }
    // The info key's timer only hides.
    wait(5000);
    EXPECT_EQ(posted(), PostedList{});
    EXPECT_TRUE(numberHidden());
    EXPECT_TRUE(nameHidden());
    zelYLMChannel_Drop();
  }
}

// The name and the number take turns only while the name is on screen:
// once the number timer has hidden it, the info key shows the name again,
// whether the press comes just after the hide or long after.
TEST_F(ChannelKeys, InfoAfterTheNameWentShowsTheNameAgain) {
  keepList(kFourChannels);
  type("2");
  wait(2000);
  EXPECT_EQ(posted(), (PostedList{{CHANNEL_CHANGE_NOTIFY, XMLCHANNEL_TYPE_PLAYLIST, 2}}));
  for (uint32_t after : {5000u, 5000u, 9000u}) {
    SCOPED_TRACE(after);
    control(kKeyInfo);
    EXPECT_TRUE(shows(kMsgRect, "Hall", zelGREEN, kMsgFont));
    wait(after);
    EXPECT_TRUE(nameHidden());
  }
  // While it shows, the next press still gives the number.
  control(kKeyInfo);
  control(kKeyInfo);
  EXPECT_TRUE(numberShows("2"));
  EXPECT_TRUE(nameHidden());
  zelYLMChannel_Drop();
}

TEST_F(ChannelKeys, InfoShowsWideLinesAsWideText) {
  keepList({{XMLCHANNEL_TYPE_IPTV, 5, "News", {"unused"}}});
  // "Hi" as 16-bit characters, low byte first, with their length.
  static const char wide[] = {'H', 0, 'i', 0};
  auto* lines = new _ObList();
  auto* text = static_cast<char*>(malloc(sizeof wide));
  memcpy(text, wide, sizeof wide);
  lines->addTail(new _RSSChannelTitle(text, sizeof wide));
  setIPTVMsg(lines, getIPTVMsg());
  control(kKeyInfo);
  EXPECT_TRUE(shows(kMsgRect, std::string(wide, sizeof wide), zelGREEN, kMsgFont, 32));
}

TEST_F(ChannelKeys, InfoOnAVodMenuDoesNothing) {
  keepList(kFourChannels);
  ASSERT_EQ(find_channel_by_number(10), 4);
  type("1");
  control(kKeyInfo);
  EXPECT_TRUE(nameHidden());
  EXPECT_TRUE(numberShows("1")) << "the typed number stays";
}

TEST_F(ChannelKeys, TheNameWindowKeepsItsFirstRectangle) {
  keepList(kFourChannels);
  control(kKeyInfo);
  ASSERT_TRUE(shows(kMsgRect, "Lobby", zelGREEN, kMsgFont));
  wait(5000);
  const zelRect elsewhere(100, 200, 699, 259);
  keepList({{XMLCHANNEL_TYPE_PLAYLIST, 2, "Hall"}}, elsewhere);
  control(kKeyInfo);
  // The first name has gone: the new channel's name shows, where the first
  // did.
  EXPECT_TRUE(shows(kMsgRect, "Hall", zelGREEN, kMsgFont));
  EXPECT_TRUE(nameHidden(elsewhere));
}

TEST_F(ChannelKeys, RunningAChannel) {
  struct Case {
    const char* name;
    std::vector<Channel> list;
    int run;
    int status;
    PostedList posted;
    int channelAfter;
  } cases[] = {
      {"a playlist", kFourChannels, 2, 4, {{CHANNEL_PLAYLIST_NOTIFY, 0, 0}}, 2},
      {"a live channel", kFourChannels, 3, 1, {{CHANNEL_IPTV_NOTIFY, 0, 0}}, 3},
      {"a VOD menu is shown at once", kFourChannels, 10, 2, {}, 10},
      {"0 runs the current channel", kFourChannels, 0, 4, {{CHANNEL_PLAYLIST_NOTIFY, 0, 0}}, 1},
      {"an unknown number runs the current channel", kFourChannels, 77, 4, {{CHANNEL_PLAYLIST_NOTIFY, 0, 0}}, 1},
      {"a playlist without content is not announced", {{XMLCHANNEL_TYPE_PLAYLIST, 4, "Empty", {}, false}}, 4, 4,
       {}, 4},
      {"a list without channels runs nothing", {}, 1, 0, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zelXMLUI_SET_STATUS(0);
    keepList(c.list);
    zelYLMChannel_Run(c.run);
    EXPECT_EQ(zelXMLUI_GET_STATUS(), c.status);
    EXPECT_EQ(posted(), c.posted);
    EXPECT_EQ(_zel_get_channel(), c.channelAfter);
    zelYLMChannel_Drop();
  }
  zelYLMChannel_Run(1);
  EXPECT_EQ(posted(), PostedList{}) << "without a list";
}

// After the "volume" application ended its port is gone: no key may put a
// window on it.
TEST_F(ChannelKeys, KeysAfterTheWindowsEndedDoNothing) {
  _zel_channel_uninit();
  keepList(kFourChannels);
  type("3");
  control(kKeyUp);
  control(kKeyInfo);
  EXPECT_TRUE(nameHidden());
  EXPECT_TRUE(numberHidden());
  wait(5000);
  EXPECT_EQ(posted(), PostedList{});
  EXPECT_EQ(_zel_get_channel(), 1);
  EXPECT_EQ(runningTimerPeriod(), 0);
}

// The number timer fires on the "volume" application's thread while keys
// and new lists arrive on the player's: the timer must never walk a list
// that is being replaced, nor windows being changed (ASan sees it).
TEST_F(ChannelKeys, TheTimerAndTheKeysShareTheState) {
  std::atomic<bool> done{false};
  std::thread volume([&] {
    while (!done) {
      for (int slot = 0; slot < 16; ++slot) _zel_osd_channel_timer(slot);
    }
  });
  for (int i = 0; i < 300; ++i) {
    keepList(kFourChannels);
    type("3");
    control(i % 2 ? kKeyUp : kKeyDown);
    control(kKeyInfo);
  }
  done = true;
  volume.join();
  zelYLMChannel_Drop();
}

}  // namespace

TEST_F(ChannelKeys, AListsHugeFontSizeIsKeptWithinTheScreen) {
  const zelRect screen(0, 0, 1279, 719);
  keepList(kFourChannels, screen);
  zelYLMChannel_GetXML()->m_nMsgFontSize = 100000;
  control(kKeyInfo);
  EXPECT_TRUE(shows(screen, "Lobby", zelGREEN, 720));
}

// At exit the "volume" application ends beside the signage player, whose
// content threads still read the list until its shut-down has ended them.
TEST_F(ChannelKeys, TheListOutlivesTheRunningPlayerAtExit) {
  keepList(kFourChannels);
  g_nPlayerAppRunning = 1;
  std::atomic<bool> ended{false};
  std::thread volumeExit([&] {
    _zel_channel_uninit();
    ended = true;
  });
  // A window in which an exit that did not wait for the player would end.
  std::this_thread::sleep_for(loadwait::scaled(std::chrono::milliseconds(200)));
  EXPECT_FALSE(ended);
  EXPECT_NE(zelYLMChannel_GetXML(), nullptr);
  g_nPlayerAppRunning = 0;
  volumeExit.join();
  EXPECT_EQ(zelYLMChannel_GetXML(), nullptr);
}
