// Row access of the settings store.
#include <gtest/gtest.h>

#include <cstring>

#include "toolkit/device/Setup.h"
#include "toolkit/tests/support/SetupBox.h"

using SetupRows = SetupBox;

// Plain TEST rather than TEST_F, so no fixture boots the box and no record exists yet. Row reads,
// writes, save and reset must then report 0, and a failed read must leave the caller's buffer
// alone. The maximum length of a row is still answered, so it doesn't depend on the record.
TEST(SetupRowsWithoutRecord, AccessFailsBeforeTheInitialisation) {
  char buf[8] = "keep";
  EXPECT_EQ(zelSetup_GetItem(7, buf, 7), 0);
  EXPECT_STREQ(buf, "keep");
  EXPECT_EQ(zelSetup_SetItem(7, "x", -1), 0);
  EXPECT_EQ(zelSetup_Save(), 0);
  EXPECT_EQ(zelSetup_Reset(), 0);
  EXPECT_EQ(zelSetup_GetItemMaxLength(8), 128);
}

// A row's maximum length counts the terminator, while the read's count doesn't. Row 7 therefore
// keeps 15 of the 20 letters, a read with 3 yields "ABC" plus a terminator, and a read with 0
// still succeeds with an empty string. Rows 0 and 5 refuse text access in both directions although
// they exist, just as the out-of-range rows 28 and -1 do.
TEST_F(SetupRows, GetAndSetCutToTheRowAndTheBuffer) {
  boot("");
  struct Case {
    int row;
    const char* text;
    int len;
    int n;
    int result;
    const char* got;
  } cases[] = {
      {7, "ABCDEFGHIJKLMNOPQRST", -1, 128, 1, "ABCDEFGHIJKLMNO"},
      {7, "ABCDEFGHIJKLMNOPQRST", -1, 3, 1, "ABC"},
      {7, "ABCDEFGHIJKLMNOPQRST", 4, 128, 1, "ABCD"},
      {11, "75", -1, 0, 1, ""},
      {12, "37", -1, 128, 1, "3"},
      {27, "yes", -1, 128, 1, "yes"},
      {5, "1", -1, 128, 0, "untouched"},
      {0, "10.0.0.1", -1, 128, 0, "untouched"},
      {28, "x", -1, 128, 0, "untouched"},
      {-1, "x", -1, 128, 0, "untouched"},
  };
  for (const auto& c : cases) {
    // One byte more than the largest count passed below, for the terminator.
    char buf[129];
    // The marker shows that a refused read writes nothing, not even a terminator.
    std::strcpy(buf, "untouched");
    EXPECT_EQ(zelSetup_SetItem(c.row, c.text, c.len), c.result) << c.row;
    EXPECT_EQ(zelSetup_GetItem(c.row, buf, c.n), c.result) << c.row;
    EXPECT_STREQ(buf, c.got) << c.row << " " << c.text;
  }
  // Rows that refuse text still report a size; only a row number out of range gives 0.
  EXPECT_EQ(zelSetup_GetItemMaxLength(0), 4);
  EXPECT_EQ(zelSetup_GetItemMaxLength(5), 2);
  EXPECT_EQ(zelSetup_GetItemMaxLength(10), 17);
  EXPECT_EQ(zelSetup_GetItemMaxLength(28), 0);
  EXPECT_EQ(zelSetup_GetItemMaxLength(-1), 0);
}

// The key, cut to keylen unless that is -1, must be a beginning of the row's name, not the
// reverse: "sound_extra" with 5 finds row 11, but "soundx" finds nothing. Where several names fit,
// the lowest text row wins, so "ftp_server" gives 23 and not 24.
TEST_F(SetupRows, KeysFindTheFirstRowTheyBegin) {
  boot("");
  struct Case {
    const char* key;
    int keylen;
    int row;  // -1: no text row
  } cases[] = {
      {"password", -1, 9}, {"ftp_server", -1, 23}, {"ftp_server_port", -1, 24},
      {"magm", 4, 18},     {"sound_extra", 5, 11}, {"soundx", -1, -1},
      {"ipaddr", -1, -1},  {"", 0, -1},            {"xyz", -1, -1},
  };
  for (const auto& c : cases) {
    std::string mark = std::string("v-") + c.key;
    EXPECT_EQ(zelSetup_SetItem_ByString(c.key, c.keylen, mark.c_str(), -1), c.row >= 0 ? 1 : 0)
        << c.key;
    char buf[129] = {};
    EXPECT_EQ(zelSetup_GetItem_ByString(c.key, c.keylen, buf, 128), c.row >= 0 ? 1 : 0) << c.key;
    if (c.row < 0) continue;
    char direct[129] = {};
    zelSetup_GetItem(c.row, direct, 128);
    // The mark is built from the whole key, so a long one is cut to the row's length less its
    // terminator.
    EXPECT_EQ(std::string(direct), mark.substr(0, zelSetup_GetItemMaxLength(c.row) - 1)) << c.key;
  }
  char buf[17] = {};
  zelSetup_GetItem(26, buf, 16);
  EXPECT_STREQ(buf, "7095");  // "password" never reaches row 26
  EXPECT_EQ(zelSetup_HasItem_ByString("netmode", -1), 1);
  EXPECT_EQ(zelSetup_HasItem_ByString("nothing", -1), 0);
}

TEST_F(SetupRows, NetworkDataAndResolutionHelpers) {
  boot("");
  // Addresses carry their first octet in the lowest byte: 0x0500000A is 10.0.0.5.
  zelNetworkData in{1, 0x0500000A, 0x00FFFFFF, 0x0100000A, 0, 0x35000A0A};
  zelSetup_SetNetworkData(&in);
  zelNetworkData out{};
  zelSetup_GetNetworkData(&out);
  EXPECT_EQ(out.netmode, in.netmode);
  EXPECT_EQ(out.ip, in.ip);
  EXPECT_EQ(out.netmask, in.netmask);
  EXPECT_EQ(out.gateway, in.gateway);
  EXPECT_EQ(out.dns1, in.dns1);
  EXPECT_EQ(out.dns2, in.dns2);
  // Null must be tolerated by both calls; getting past them is the whole check.
  zelSetup_GetNetworkData(nullptr);
  zelSetup_SetNetworkData(nullptr);

  ASSERT_EQ(zelSetup_SetVideoData_Resolution("1280x720"), 1);
  // Nine characters and a terminator, enough for "1920x1080".
  char res[10] = {};
  ASSERT_EQ(zelSetup_GetVideoData_Resolution(res), 1);
  EXPECT_STREQ(res, "1280x720");
}

// A value that could end its line in the settings file is refused whole, so
// what a save writes is always what the next boot reads.
TEST_F(SetupRows, ValuesThatWouldBreakTheirLineAreRefused) {
  boot("");
  struct Case {
    int row;
    const char* text;
    int len;
    int result;
    const char* stored;  // the row afterwards (its default "qjmarlovin" or "80" when refused)
  } cases[] = {
      {8, "x\"\n[network]\nnetmode=\"1", -1, 0, "qjmarlovin"},
      {8, "with \"quotes\"", -1, 0, "qjmarlovin"},
      {8, "line\nfeed", -1, 0, "qjmarlovin"},
      {8, "carriage\rreturn", -1, 0, "qjmarlovin"},
      {8, "\"", -1, 0, "qjmarlovin"},
      {11, "50\n", -1, 0, "80"},        // refused even where the cut would drop it
      {8, "head\ntail", 4, 1, "head"},  // beyond len: not part of the value
      {8, "single 'quotes' and\ttabs", -1, 1, "single 'quotes' and\ttabs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Both rows are set afresh for each case, so a refused value shows up as the unchanged default
    // and no earlier case leaks in.
    ASSERT_EQ(zelSetup_SetItem(8, "qjmarlovin", -1), 1);
    ASSERT_EQ(zelSetup_SetItem(11, "80", -1), 1);
    EXPECT_EQ(zelSetup_SetItem(c.row, c.text, c.len), c.result);
    char buf[129] = {};
    zelSetup_GetItem(c.row, buf, 128);
    EXPECT_STREQ(buf, c.stored);
    // The key-name setter and the resolution helper go the same way.
    EXPECT_EQ(zelSetup_SetItem_ByString(g_szSetupKeyName[c.row], -1, c.text, c.len), c.result);
    zelSetup_GetItem(c.row, buf, 128);
    EXPECT_STREQ(buf, c.stored);
  }
  // The refusal leaves the resolution as it was at boot, which the read below confirms.
  EXPECT_EQ(zelSetup_SetVideoData_Resolution("800x600\n"), 0);
  char res[10] = {};
  zelSetup_GetVideoData_Resolution(res);
  EXPECT_STREQ(res, "1920x1080");
}
