// The login and status line: its fields, their limits, the masked form, the
// identity the settings give and the box's addresses.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>

#include "signage/control/LoginLine.h"
#include "toolkit/device/HardwareInit.h"
#include "toolkit/tests/support/CoreWinSys.h"

namespace {

using control::LoginIdentity;

// The values go in as they are, without quotes or escapes: the group "hall a" keeps its blank and
// is told from the next field only by the name MACID= after it.
TEST(LoginLine, FieldsInTheirOrderWithSingleBlanks) {
  const LoginIdentity id{"lobby", "pw", "hall a"};
  EXPECT_EQ(control::buildLoginLine(id, "001A2B3C4D5E", "198.51.100.7"),
            "PlayerName=lobby Password=pw Group=hall a MACID=001A2B3C4D5E IPAddr=198.51.100.7");
  // An empty value keeps its field name, so the line has the same five fields whatever is set.
  EXPECT_EQ(control::buildLoginLine(LoginIdentity{}, "", ""),
            "PlayerName= Password= Group= MACID= IPAddr=");
}

TEST(LoginLine, DiagnosticFormHidesOnlyThePassword) {
  const LoginIdentity id{"lobby", "s3cret", "hall"};
  const std::string masked = control::maskedLoginLine(id, "001A2B3C4D5E", "10.0.0.1");
  EXPECT_EQ(masked, "PlayerName=lobby Password=*** Group=hall MACID=001A2B3C4D5E IPAddr=10.0.0.1");
  EXPECT_EQ(masked.find("s3cret"), std::string::npos);
}

// The limits are 15, 15 and 127 characters. The cases sit just at each limit, one above it, far
// above it and at zero; a value at its limit passes unchanged and a longer one loses its end.
TEST(LoginLine, FieldsAreCutToTheirLimits) {
  const struct {
    size_t nameLength, passwordLength, groupLength;
    size_t sentName, sentPassword, sentGroup;
  } cases[] = {
      {20, 6, 6, 15, 6, 6},
      {15, 15, 127, 15, 15, 127},
      {16, 16, 128, 15, 15, 127},
      {0, 0, 0, 0, 0, 0},
      {300, 300, 300, 15, 15, 127},
  };
  for (const auto& c : cases) {
    // Each field is filled with a letter of its own, so two fields swapped with each other would
    // fail as well as a wrong length.
    const LoginIdentity id = control::limitedIdentity(
        std::string(c.nameLength, 'n'), std::string(c.passwordLength, 'p'), std::string(c.groupLength, 'g'));
    EXPECT_EQ(id.playerName, std::string(c.sentName, 'n'));
    EXPECT_EQ(id.password, std::string(c.sentPassword, 'p'));
    EXPECT_EQ(id.group, std::string(c.sentGroup, 'g'));
  }
}

// A headless box whose settings file holds `settings`.
class SettingsBox : public BoxRootWorkdir {
 protected:
  void TearDown() override {
    zelGUI_hardware_release();
    BoxRootWorkdir::TearDown();
  }
  // Both files are written by relative name, so they land in the working directory. config.ini
  // names setup_value.ini as the settings file. Each stream is a temporary that closes at the end
  // of its statement, so the text is on disk before the initialisation reads it.
  void boot(const std::string& settings) {
    std::ofstream("config.ini") << "[screen]\nvisible=\"0\"\n[system]\nsetup_file=\"setup_value.ini\"\n";
    std::ofstream("setup_value.ini") << settings;
    ::testing::internal::CaptureStdout();
    zelGUI_hardware_init(0);
    ::testing::internal::GetCapturedStdout();
  }
};

// Both sections have a key named password, and only the one under [group] may reach the login. The
// player name has 20 characters and comes back as its first 15, so the limits hold for settings
// too.
TEST_F(SettingsBox, IdentityIsTheGroupRowsNotTheFtpPassword) {
  boot("[group]\nplayername=\"lobby-screen-north-1\"\ngroup=\"hall\"\npassword=\"grouppw\"\n"
       "[ftp]\npassword=\"ftpsecret\"\n");
  const LoginIdentity id = control::identityFromSettings();
  EXPECT_EQ(id.playerName, "lobby-screen-no");
  EXPECT_EQ(id.password, "grouppw");
  EXPECT_EQ(id.group, "hall");
}

// The addresses come from the window system, which reads the hardware
// address once at its start.
class BoxAddressTest : public CoreWinSys {
 protected:
  // The environment belongs to the whole process: an override left set would give its address to
  // tests that run later.
  void TearDown() override {
    unsetenv("QJNBOX_MAC");
    unsetenv("QJNBOX_IP");
    unsetenv("QJNBOX_IFACE");
    CoreWinSys::TearDown();
  }
};

TEST_F(BoxAddressTest, MacIdIsTwelveUpperCaseHexDigits) {
  // No real interface by this name: only the overrides give addresses.
  setenv("QJNBOX_IFACE", "qjnnone0", 1);
  const struct {
    const char* mac;
    const char* macId;
  } cases[] = {
      {"00:1a:2b:3c:4d:5e", "001A2B3C4D5E"},
      {"0:1:2:3:4:5", "000102030405"},
      {"AA:bb:CC:dd:EE:ff", "AABBCCDDEEFF"},
      {"00-1a-2b-3c-4d-5e", ""},  // not an address: no MACID rather than a wrong one
      {"00:1a:2b:3c:4d", ""},
  };
  // Every case needs its own Start and Stop, since a changed QJNBOX_MAC is not seen by a window
  // system already running. One-digit parts are padded, so 0:1:2:3:4:5 gives 000102030405.
  for (const auto& c : cases) {
    setenv("QJNBOX_MAC", c.mac, 1);
    Start();
    EXPECT_EQ(control::currentBoxAddress().macId, c.macId) << c.mac;
    Stop();
  }
}

TEST_F(BoxAddressTest, IpAddressIsDotted) {
  setenv("QJNBOX_MAC", "00:1a:2b:3c:4d:5e", 1);
  setenv("QJNBOX_IP", "198.51.100.7", 1);
  Start();
  EXPECT_EQ(control::currentBoxAddress().ip, "198.51.100.7");
}

}  // namespace
