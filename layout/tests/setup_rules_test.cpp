// The setup pages' pure rules: the address check and join of the octet
// cells, the exact setting names with the secret rows, and the methods a
// button can name.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "layout/setup/SetupNames.h"
#include "layout/setup/SetupOctets.h"

namespace {

using Row = std::array<const char*, 4>;

// Stores the five rows as the twenty octet inputs would.
void fill(const std::array<Row, 5>& rows) {
  // Clearing first keeps a short or empty cell from inheriting text, or an overlong mark, from the
  // case before, since the cells are shared global state.
  br_setupClearOctets();
  // The row index follows the order of the form: 0 ip, 1 netmask, 2 gateway, 3 and 4 the two DNS
  // servers. The explicit length is what lets a text longer than a cell be noticed.
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 4; ++c) br_setupStoreOctet(r, c, rows[r][c], static_cast<long>(std::strlen(rows[r][c])));
}

// inet_addr returns network byte order and reads a leading zero as octal, so expected addresses
// must be written here without leading zeros.
uint32_t addr(const char* dotted) { return inet_addr(dotted); }

// These three rows form a configuration that passes. A case swaps one row of it, so a refusal can
// only come from that row.
const Row kIP{"192", "168", "1", "20"}, kMask{"255", "255", "255", "0"}, kGate{"192", "168", "1", "1"};
const Row kNone{"", "", "", ""}, kZero{"0", "0", "0", "0"};

TEST(SetupOctets, AddressCheckTakesOnlyOneToThreeDigitsInRange) {
  struct Case {
    const char* what;
    std::array<Row, 5> rows;
    bool passes;
  } cases[] = {
      {"plain static address", {kIP, kMask, kGate, kNone, kNone}, true},
      {"ip 0.1.2.3", {Row{"0", "1", "2", "3"}, kMask, kGate, kNone, kNone}, false},
      {"ip 224.0.0.1", {Row{"224", "0", "0", "1"}, kMask, kGate, kNone, kNone}, false},
      {"gateway 0.0.0.0", {kIP, kMask, kZero, kNone, kNone}, false},
      {"overlong 1999", {Row{"1999", "168", "1", "20"}, kMask, kGate, kNone, kNone}, false},
      {"overlong cell of a later octet", {Row{"192", "1680", "1", "20"}, kMask, kGate, kNone, kNone}, false},
      {"255a", {kIP, Row{"255a", "255", "255", "0"}, kGate, kNone, kNone}, false},
      {"25a", {kIP, Row{"25a", "255", "255", "0"}, kGate, kNone, kNone}, false},
      {"a sign", {kIP, Row{"+25", "255", "255", "0"}, kGate, kNone, kNone}, false},
      {"a blank", {kIP, Row{" 25", "255", "255", "0"}, kGate, kNone, kNone}, false},
      {"256", {kIP, Row{"256", "255", "255", "0"}, kGate, kNone, kNone}, false},
      {"empty netmask cell", {kIP, Row{"255", "", "255", "0"}, kGate, kNone, kNone}, false},
      {"netmask 0.0.0.0", {kIP, kZero, kGate, kNone, kNone}, true},
      {"DNS rows all zero", {kIP, kMask, kGate, kZero, Row{"000", "0", "00", ""}}, true},
      {"DNS server", {kIP, kMask, kGate, Row{"8", "8", "4", "4"}, kNone}, true},
      {"DNS with an empty cell", {kIP, kMask, kGate, Row{"8", "8", "", "4"}, kNone}, false},
      {"DNS 0.0.0.1", {kIP, kMask, kGate, kNone, Row{"0", "0", "0", "1"}}, false},
      {"DNS overlong zero", {kIP, kMask, kGate, Row{"0000", "0", "0", "0"}, kNone}, false},
  };
  for (const Case& c : cases) {
    fill(c.rows);
    EXPECT_EQ(br_setupCheckAddresses(), c.passes) << c.what;
  }
}

// The join is called only after the check has accepted the cells, which is the order the code
// under test relies on here.
TEST(SetupOctets, JoinedAddressesAreDecimalAndUnsetDNSRowsAreZero) {
  fill({Row{"10", "010", "1", "2"}, kMask, Row{"10", "0", "1", "1"}, kNone, Row{"0", "", "0", "0"}});
  ASSERT_TRUE(br_setupCheckAddresses());
  zelNetworkData d{};
  // Both fields start with every bit set, so the zeros expected below prove that the join writes
  // them for unset rows instead of skipping them.
  d.dns1 = d.dns2 = 0xFFFFFFFF;
  br_setupJoinAddresses(&d);
  // "010" is ten, as the check read it, not inet_addr's octal eight.
  EXPECT_EQ(d.ip, addr("10.10.1.2"));
  EXPECT_EQ(d.netmask, addr("255.255.255.0"));
  EXPECT_EQ(d.gateway, addr("10.0.1.1"));
  EXPECT_EQ(d.dns1, 0u);
  EXPECT_EQ(d.dns2, 0u);
}

// The octets are taken in memory order, so the first byte of the network-order address lands in
// cell 0. An octet of 0 becomes the text "0", not an empty cell.
TEST(SetupOctets, SplitWritesEachOctetAsDecimalTextLowestAddressFirst) {
  br_setupClearOctets();
  br_setupSplitAddress(addr("192.0.2.255"), kOctetRowGateway);
  EXPECT_STREQ(g_szSetupOctets[kOctetRowGateway][0], "192");
  EXPECT_STREQ(g_szSetupOctets[kOctetRowGateway][1], "0");
  EXPECT_STREQ(g_szSetupOctets[kOctetRowGateway][3], "255");
  // A cell stored afresh forgets an earlier overlong text.
  br_setupStoreOctet(0, 0, "1999", 4);
  // A cell keeps three characters at most, so "1999" is cut to "199".
  EXPECT_STREQ(g_szSetupOctets[0][0], "199");
  br_setupSplitAddress(addr("1.2.3.4"), 0);
  fill({kIP, kMask, kGate, kNone, kNone});
  // The stored text is "199" again, which is in range. The check can refuse it only because the
  // excess length is remembered apart from the text, and storing "19" must drop that memory.
  br_setupStoreOctet(0, 0, "1999", 4);
  EXPECT_FALSE(br_setupCheckAddresses());
  br_setupStoreOctet(0, 0, "19", 2);
  EXPECT_TRUE(br_setupCheckAddresses());
}

// The digit for the cell counts from one and the index returned from zero, so "gateway3" is row 2,
// cell 2. The DNS servers are themselves numbered from zero, so "dns1_4" is row 4, cell 3. A row
// of -1 in the table means the name must not be found.
TEST(SetupOctets, OctetNamesAreExact) {
  struct Case {
    const char* name;
    int row, cell;
  } cases[] = {{"ip1", 0, 0},      {"ip4", 0, 3},      {"netmask2", 1, 1}, {"gateway3", 2, 2}, {"dns0_1", 3, 0},
               {"dns1_4", 4, 3},   {"ip5", -1, -1},    {"ip0", -1, -1},    {"IP1", -1, -1},    {"ip", -1, -1},
               {"ip12", -1, -1},   {"dns2_1", -1, -1}, {"", -1, -1}};
  for (const Case& c : cases) {
    int row = -1, cell = -1;
    const bool found = br_setupOctetOfName(c.name, static_cast<long>(std::strlen(c.name)), &row, &cell);
    EXPECT_EQ(found, c.row >= 0) << c.name;
    // The outputs are compared only on success, so nothing is promised about them for a refused
    // name.
    if (found) {
      EXPECT_EQ(row, c.row) << c.name;
      EXPECT_EQ(cell, c.cell) << c.name;
    }
  }
}

// Text and radio inputs reach ordinary rows but not the secret rows 9 and 10, and password inputs
// reach only those two of the rows listed. "password" must resolve to row 9, the earlier of its
// two rows.
TEST(SetupNames, SettingsMatchTheirExactNameAndSecretsOnlyPasswordInputs) {
  struct Case {
    const char* name;
    int row;
    bool text, radio, password;
  } cases[] = {
      {"epgurl", 17, true, true, false},     {"playername", 7, true, true, false},
      {"p", -1, false, false, false},        {"play", -1, false, false, false},
      {"Epgurl", -1, false, false, false},   {"epgurl2", -1, false, false, false},
      {"password", 9, false, false, true},   {"pincode", 10, false, false, true},
      {"interval", 27, true, true, false},   {"", -1, false, false, false},
  };
  for (const Case& c : cases) {
    const int row = br_setupRowOfName(c.name, static_cast<long>(std::strlen(c.name)));
    EXPECT_EQ(row, c.row) << c.name;
    // For an unknown name the row is -1, and it is passed on as it is: the reach test has to
    // answer false for it with each input type.
    EXPECT_EQ(br_setupInputReachesRow(kSetupInputText, row), c.text) << c.name;
    EXPECT_EQ(br_setupInputReachesRow(kSetupInputRadio, row), c.radio) << c.name;
    EXPECT_EQ(br_setupInputReachesRow(kSetupInputPassword, row), c.password) << c.name;
  }
  // The second "password" row is reached by no input of any type.
  for (int type : {int{kSetupInputText}, int{kSetupInputRadio}, int{kSetupInputPassword}, 3})
    EXPECT_FALSE(br_setupInputReachesRow(type, 26)) << type;
}

// The whole text must match, parentheses and case included. A leading blank or a trailing
// semicolon gives kNone, as an empty text does.
TEST(SetupNames, SevenMethodsNamedExactly) {
  struct Case {
    const char* text;
    SetupMethod method;
  } cases[] = {{"save_net()", SetupMethod::kSaveNet},     {"update()", SetupMethod::kUpdate},
               {"save_group()", SetupMethod::kSaveGroup}, {"save_server()", SetupMethod::kSaveServer},
               {"save_video()", SetupMethod::kSaveVideo}, {"reset()", SetupMethod::kReset},
               {"quit()", SetupMethod::kQuit},            {"", SetupMethod::kNone},
               {"quit", SetupMethod::kNone},              {"QUIT()", SetupMethod::kNone},
               {" quit()", SetupMethod::kNone},           {"quit();", SetupMethod::kNone}};
  for (const Case& c : cases) EXPECT_EQ(br_setupMethodOf(String(c.text)), c.method) << c.text;
}

}  // namespace
