// The settings store's file back end: reading the settings file, rewriting it
// atomically, and the line syntax it shares with "config.ini".
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cerrno>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

#include "toolkit/device/IniLine.h"
#include "toolkit/device/RemountGuard.h"
#include "toolkit/device/Setup.h"
#include "toolkit/tests/support/SetupBox.h"

namespace {

// Already in the written form in its rewritten sections, with comments, an
// "[update]" section, unknown lines and a free-form "[ftp]" section.
const char kFixture[] =
    "; settings of the test box\n"
    "[network]\n"
    "ipaddr=\"10.0.0.5\"\n"
    "netmask=\"255.255.255.0\"\n"
    "gateway=\"10.0.0.1\"\n"
    "dns1=\"0.0.0.0\"\n"
    "dns2=\"10.0.0.53\"\n"
    "netmode=\"3\"\n"
    "httppacksize=\"1316\"\n"
    "\n"
    "[video]\n"
    "resolution=\"1280x720\"\n"
    "aspectratio=\"4x3\"\n"
    "[group]\n"
    "; who this box is\n"
    "playername=\"lobby\"\n"
    "group=\"hotel\"\n"
    "password=\"4321\"\n"
    "pincode=\"1234567890123456\"\n"
    "sound=\"45\"\n"
    "boot_program=\"1\"\n"
    "log=\"0\"\n"
    "colour=\"blue\"\n"
    "[update]\n"
    "   anything = goes\n"
    "[server]\n"
    "updateurl=\"http://192.0.2.1/firmware/qjn1/qjn_sh.txt\"\n"
    "epgurl=\"http://192.0.2.1:8000/media/ylm/ylm.xml\"\n"
    "magm_server=\"192.0.2.1\"\n"
    "magm_server_port=\"6001\"\n"
    "[ftp]\n"
    "  auto_sync = 1\n"
    "password=ftpsecret\n"
    "local_path=/media/disk/\n";

// Fixture for tests that run the settings store against a real file. The usual path is to write
// "setup.ini", call bootFile() so the store loads it, change rows in memory, save, then compare
// the file's bytes and the logged commands with what is expected. The file has to be written
// before bootFile(), because booting is what reads it. Tests that boot more than once call
// zelGUI_hardware_release() in between.
class SetupFile : public SetupBox {
 protected:
  // Boots with a configuration whose setup_file key names "setup.ini" as the settings file. The
  // returned text holds the messages of the boot, which a test can search for the line saying the
  // file was opened.
  std::string bootFile() {
    return boot("[system]\nflash=\"0\"\nsetup_file=\"setup.ini\"\n");
  }
  // Reads one row as a string. The buffer is zeroed and one byte larger than the size passed on,
  // so the text still ends in a zero byte if the call fills all 128 bytes.
  static std::string row(int r) {
    char buf[129] = {};
    zelSetup_GetItem(r, buf, 128);
    return buf;
  }
};

}  // namespace

// A quoted value runs to its closing quote, or to the line end if there is none, and may hold
// spaces. An unquoted value stops at the first blank. A line with a name but an empty value is
// kOther rather than kSetting, though its name is still reported.
TEST(IniLine, NamesAndValues) {
  struct Case {
    const char* line;
    IniLineKind kind;
    const char* name;
    const char* value;
  } cases[] = {
      {"sound = \"50\"\n", IniLineKind::kSetting, "sound", "50"},
      {"sound=50\n", IniLineKind::kSetting, "sound", "50"},
      {"\t sound=50 trailing\r\n", IniLineKind::kSetting, "sound", "50"},
      {"sound=\"5 0\" x\n", IniLineKind::kSetting, "sound", "5 0"},
      // No closing quote: the value ends before the line end.
      {"sound=\"50\n", IniLineKind::kSetting, "sound", "50"},
      {"sound=\"50\r\n", IniLineKind::kSetting, "sound", "50"},
      {"sound=\"5 0 \n", IniLineKind::kSetting, "sound", "5 0 "},
      {"sound=\"50", IniLineKind::kSetting, "sound", "50"},
      {"sound=\"\r\n", IniLineKind::kOther, "sound", ""},
      {"sound=\"\"\n", IniLineKind::kOther, "sound", ""},
      {"sound=\n", IniLineKind::kOther, "sound", ""},
      {"sound\n", IniLineKind::kOther, "sound", ""},
      {"  ; sound=50\n", IniLineKind::kComment, "", ""},
      {" \t\r\n", IniLineKind::kBlank, "", ""},
  };
  for (const auto& c : cases) {
    IniLine l = parseIniLine(c.line);
    EXPECT_EQ(l.kind, c.kind) << c.line;
    EXPECT_EQ(l.name, c.name) << c.line;
    EXPECT_EQ(l.value, c.value) << c.line;
  }
  EXPECT_EQ(parseIniLine("  [group] trailing\n").section, "[group]");
  // A header without "]" is still reported as a header but with an empty section name, which lets
  // the reader tell it from a real section change.
  EXPECT_EQ(parseIniLine("[group\n").section, "");
  EXPECT_EQ(parseIniLine("[group\n").kind, IniLineKind::kHeader);
  // Text past 255 characters is not looked at.
  EXPECT_EQ(parseIniLine("sound=\"" + std::string(300, '5') + "\"\n").value, std::string(248, '5'));
}

TEST_F(SetupFile, ReadingTakesEachSectionsKeysAndKeepsEarlierValuesForEmptyOnes) {
  // Four lines here offer a sound value and none may reach row 11: the one in "[group]" is empty,
  // "[bogus]" is no known section, the broken "[video" header does not end "[bogus]", and sound is
  // not a key of "[network]".
  write("setup.ini",
        "[group]\nsound=\"\"\nplayername=\"a name that is far too long\"\n"
        "[bogus]\nsound=10\n"
        "[video\nsound=20\n"  // no "]": still "[bogus]"
        "[network]\nipaddr=10.9.8.7\ngatewayip=10.9.8.1\nnetmode=1\nsound=30\n"
        "httppacksize=\"12345678\"\n"
        "[ftp]\npassword=\"ftp\"\nusername=\"u\n");
  std::string out = bootFile();
  EXPECT_NE(out.find("open setup.ini is success \n"), std::string::npos);
  EXPECT_EQ(row(11), "80");
  // Values longer than their row are cut, not refused: this row keeps 15 characters, the last of
  // them a blank, and httppacksize keeps 6 of its 8 digits.
  EXPECT_EQ(row(7), "a name that is ");
  EXPECT_EQ(row(6), "123456");
  // The password key occurs in two sections with a row for each. The file sets it under "[ftp]"
  // alone, so row 26 changes and the group's row 9 keeps its default.
  EXPECT_EQ(row(9), "7095");
  EXPECT_EQ(row(26), "ftp");
  EXPECT_EQ(row(25), "u");
  zelNetworkData net;
  zelSetup_GetNetworkData(&net);
  EXPECT_EQ(net.ip, 0x0708090Au);
  EXPECT_EQ(net.gateway, 0x0101A8C0u);  // "gatewayip" is not a key of the file
  EXPECT_EQ(net.netmode, 1);
}

TEST_F(SetupFile, ValueFormsOfASettingLine) {
  struct Case {
    const char* line;
    const char* sound;
  } cases[] = {
      {"sound = \"50\"\n", "50"},
      {"sound=50\n", "50"},
      {"sound=\"\"\n", "80"},       // empty: the earlier value stays
      {"sound=\"50\n", "50"},        // no closing quote: the value ends with its line
      {"sound=\"\n", "80"},          // no closing quote and nothing before the line end
      {"sound=\"12345\"\n", "123"},  // cut to the row's size
  };
  for (const auto& c : cases) {
    write("setup.ini", std::string("[group]\n") + c.line);
    bootFile();
    EXPECT_EQ(row(11), c.sound) << c.line;
    // Releasing before the next boot brings the defaults back. The empty value in the third case
    // relies on this: it expects 80 although the case before it loaded 50.
    zelGUI_hardware_release();
  }
}

TEST_F(SetupFile, SavingChangesExactlyTheChangedLineAtomically) {
  write("setup.ini", kFixture);
  bootFile();
  ASSERT_EQ(row(7), "lobby");
  ASSERT_EQ(zelSetup_SetItem(11, "70", -1), 1);
  // This row changes in memory, yet the expected text below still has password=ftpsecret, since a
  // save copies the "[ftp]" section from the old file.
  ASSERT_EQ(zelSetup_SetItem(26, "changed", -1), 1);  // "[ftp]" is never written
  // Drops whatever the boot logged, so that commands() lists the save's commands alone. A log that
  // does not exist yet is fine, hence ENOENT.
  ASSERT_EQ(unlink(root_.host("/var/log/commands.log").c_str()) == 0 || errno == ENOENT, true);
  ::testing::internal::CaptureStdout();
  int saved = zelSetup_SaveGroup();
  std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_EQ(saved, 1);
  EXPECT_NE(out.find("save file ok\n"), std::string::npos);

  std::string want = kFixture;
  // 10 is the length of sound="45" with its quotes; the rest of the fixture must come back
  // unchanged, comments and unknown lines included.
  want.replace(want.find("sound=\"45\""), 10, "sound=\"70\"");
  EXPECT_EQ(read("setup.ini"), want);
  // The order matters: "/" becomes writable before anything is written and read-only again after
  // the last sync. Replacing an existing file takes four syncs; writing a first one takes three.
  EXPECT_EQ(commands(), (std::vector<std::string>{"mount -o remount,rw /", "sync", "sync", "sync",
                                                  "sync", "mount -o remount,ro /"}));
  EXPECT_FALSE(exists("setup.ini_new"));
  struct stat st;
  ASSERT_EQ(stat(root_.host("/setup.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // it holds the password and the pincode
}

// In a rewritten section, headers and lines lose their indentation and known keys take the form
// key="value", while the text after a header and an unknown line's own "\r\n" stay. Keys keep the
// order they had, so netmode remains before gateway, and missing keys follow them. Lines before
// the first section and the "[ftp]" section are copied as they are, and absent sections go to the
// end.
TEST_F(SetupFile, RewritingNormalisesOnlyTheRewrittenSections) {
  write("setup.ini",
        "  ; indented comment\n"
        "top=level\n"
        "  [group]  trailing\n"
        "  sound = 45\n"
        "  unknown = 1\r\n"
        "[ftp]\n"
        "  auto_sync = 1\n"
        "[network]\n"
        "netmode=0\n"
        "gateway=1.2.3.4\n");
  bootFile();
  zelNetworkData net;
  zelSetup_GetNetworkData(&net);
  net.netmode = 1;
  net.gateway = 0x0100000Au;
  zelSetup_SetNetworkData(&net);
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(zelSetup_Save(), 1);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(read("setup.ini"),
            "  ; indented comment\n"
            "top=level\n"
            "[group]  trailing\n"
            "sound=\"45\"\n"
            "unknown = 1\r\n"
            "playername=\"root\"\ngroup=\"qjmarlovin\"\npassword=\"7095\"\n"
            "pincode=\"9188276655431930\"\nboot_program=\"1\"\nlog=\"0\"\n"
            "[ftp]\n"
            "  auto_sync = 1\n"
            "[network]\n"
            "netmode=\"1\"\n"
            "gateway=\"10.0.0.1\"\n"
            "ipaddr=\"192.168.1.100\"\nnetmask=\"255.255.255.0\"\ndns1=\"0.0.0.0\"\n"
            "dns2=\"0.0.0.0\"\nhttppacksize=\"1316\"\n"
            "[video]\nresolution=\"1920x1080\"\naspectratio=\"16x9\"\n"
            "[server]\nupdateurl=\"http://update.qjnbox.example/firmware/qjn1/qjn_sh.txt\"\n"
            "epgurl=\"http://public.qjnbox.example:8000/media/ylm/ylm.xml\"\n"
            "magm_server=\"public.qjnbox.example\"\nmagm_server_port=\"6001\"\n");
}

// Files that lack keys or whole sections: a save adds them, so every changed
// row reads back after the next boot, and a second save changes nothing.
TEST_F(SetupFile, SavingAddsWhatTheFileLacksAndReadsBackEveryRow) {
  // Each text strains the adding of keys differently: an empty file, a last line without a line
  // end, no section at all, a "[group]" split in two, and a resolution under an unknown section,
  // which must not count as the one "[video]" lacks.
  const char* files[] = {
      "",
      "[group]\nsound=\"45\"",  // no line end at the end
      "; only a comment\n",
      "[group]\nsound=45\n\n; the server\n[server]\n[ftp]\nauto_sync=1\n[group]\nlog=1\n",
      "[network]\nnetmode=\"0\"\n[video]\n[bogus]\nresolution=\"640x480\"\n",
  };
  for (const char* file : files) {
    SCOPED_TRACE(file);
    write("setup.ini", file);
    bootFile();
    ASSERT_EQ(zelSetup_SetItem(7, "kiosk", -1), 1);
    ASSERT_EQ(zelSetup_SetItem(14, "1280x720", -1), 1);
    ASSERT_EQ(zelSetup_SetItem(18, "203.0.113.9", -1), 1);
    zelNetworkData net;
    zelSetup_GetNetworkData(&net);
    net.netmode = 1;
    net.dns2 = 0x35000A0Au;
    zelSetup_SetNetworkData(&net);
    ::testing::internal::CaptureStdout();
    // The changed rows belong to the group, video, server and network sections, but saving the
    // video group has to write them all; the read-back after the next boot checks this.
    int saved = zelSetup_SaveVideo();
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(saved, 1);
    const std::string text = read("setup.ini");

    zelGUI_hardware_release();
    bootFile();
    EXPECT_EQ(row(7), "kiosk");
    EXPECT_EQ(row(14), "1280x720");
    EXPECT_EQ(row(18), "203.0.113.9");
    zelSetup_GetNetworkData(&net);
    EXPECT_EQ(net.netmode, 1);
    EXPECT_EQ(net.dns2, 0x35000A0Au);
    ::testing::internal::CaptureStdout();
    // Nothing has changed since the boot, so this save must reproduce the text exactly. If added
    // keys were not recognised when read again, they would be added a second time here.
    ASSERT_EQ(zelSetup_Save(), 1);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(read("setup.ini"), text);
    zelGUI_hardware_release();
  }
}

// When a section occurs twice, its missing keys go to the last occurrence, and a key found in
// either one counts as present: sound stays in the first "[group]" and is not repeated in the
// second. The unfinished last line, log="1", gets a line end before keys are put after it. The
// blank line and the comment ahead of "[server]" stay in place, with nothing inserted between them
// and the header.
TEST_F(SetupFile, KeysTheFileLacksJoinTheEndOfTheirSection) {
  write("setup.ini",
        "[group]\nsound=\"45\"\n\n; the server follows\n[server]\nepgurl=\"e\"\n"
        "[ftp]\nauto_sync=1\n[video]\naspectratio=\"4x3\"\n[group]\nlog=\"1\"");
  bootFile();
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(zelSetup_SaveGroup(), 1);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(read("setup.ini"),
            "[group]\nsound=\"45\"\n\n; the server follows\n"
            "[server]\nepgurl=\"e\"\n"
            "updateurl=\"http://update.qjnbox.example/firmware/qjn1/qjn_sh.txt\"\n"
            "magm_server=\"public.qjnbox.example\"\nmagm_server_port=\"6001\"\n"
            "[ftp]\nauto_sync=1\n"
            "[video]\naspectratio=\"4x3\"\nresolution=\"1920x1080\"\n"
            "[group]\nlog=\"1\"\n"
            "playername=\"root\"\ngroup=\"qjmarlovin\"\npassword=\"7095\"\n"
            "pincode=\"9188276655431930\"\nboot_program=\"1\"\n"
            "[network]\nipaddr=\"192.168.1.100\"\nnetmask=\"255.255.255.0\"\n"
            "gateway=\"192.168.1.1\"\ndns1=\"0.0.0.0\"\ndns2=\"0.0.0.0\"\nnetmode=\"0\"\n"
            "httppacksize=\"1316\"\n");
}

TEST_F(SetupFile, AValueWithoutItsClosingQuoteIsSavedWithoutAddingALine) {
  std::string open = kFixture;
  open.replace(open.find("sound=\"45\""), 10, "sound=\"45");
  write("setup.ini", open);
  bootFile();
  EXPECT_EQ(row(11), "45");
  // The first pass shows the missing quote being supplied, which gives the fixture text again. The
  // second shows that saving the repaired file changes nothing more. Had the value taken in its
  // line end, the save would have written an extra line.
  for (int save = 0; save < 2; ++save) {
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(zelSetup_SaveGroup(), 1);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(read("setup.ini"), kFixture) << save;
  }
}

// The control server and the setup pages pass outside text into rows: a value
// that would close its quotes and start lines of its own never reaches the file.
TEST_F(SetupFile, AValueCannotAddLinesToTheFile) {
  write("setup.ini", kFixture);
  bootFile();
  // The value is refused as a whole, not cut or cleaned: the call returns 0 and row 8 still reads
  // "hotel" after the save and the second boot.
  EXPECT_EQ(zelSetup_SetItem(8, "x\"\n[network]\nnetmode=\"1", -1), 0);
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(zelSetup_SaveGroup(), 1);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(read("setup.ini"), kFixture);
  zelGUI_hardware_release();
  bootFile();
  zelNetworkData net;
  zelSetup_GetNetworkData(&net);
  EXPECT_EQ(net.netmode, 3);
  EXPECT_EQ(row(8), "hotel");
}

// No settings file exists at boot, so the rows hold their defaults. Saving just the server group
// still writes all four sections in full, because there is no old text to take the others from.
TEST_F(SetupFile, WithoutAnOldFileAFreshOneIsWrittenWithoutTheFtpSection) {
  bootFile();
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(zelSetup_SaveServer(), 1);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(read("setup.ini"),
            "[network]\nipaddr=\"192.168.1.100\"\nnetmask=\"255.255.255.0\"\n"
            "gateway=\"192.168.1.1\"\ndns1=\"0.0.0.0\"\ndns2=\"0.0.0.0\"\nnetmode=\"0\"\n"
            "httppacksize=\"1316\"\n"
            "[video]\nresolution=\"1920x1080\"\naspectratio=\"16x9\"\n"
            "[group]\nplayername=\"root\"\ngroup=\"qjmarlovin\"\npassword=\"7095\"\n"
            "pincode=\"9188276655431930\"\nsound=\"80\"\nboot_program=\"1\"\nlog=\"0\"\n"
            "[server]\nupdateurl=\"http://update.qjnbox.example/firmware/qjn1/qjn_sh.txt\"\n"
            "epgurl=\"http://public.qjnbox.example:8000/media/ylm/ylm.xml\"\n"
            "magm_server=\"public.qjnbox.example\"\nmagm_server_port=\"6001\"\n");
  EXPECT_EQ(commands(), (std::vector<std::string>{"mount -o remount,rw /", "sync", "sync", "sync",
                                                  "mount -o remount,ro /"}));
}

TEST_F(SetupFile, AFailedWriteLeavesTheOldFileByteForByte) {
  write("setup.ini", kFixture);
  bootFile();
  zelSetup_SetItem(11, "70", -1);
  // Writes to /dev/full fail with "no space left". Linking the temporary name to it makes the new
  // file fail while it is being written, before it could take the old one's place.
  ASSERT_EQ(symlink("/dev/full", root_.host("/setup.ini_new").c_str()), 0);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(zelSetup_SaveGroup(), 0);
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("save file ok"), std::string::npos);
  EXPECT_EQ(read("setup.ini"), kFixture);
  EXPECT_FALSE(exists("setup.ini_new"));
  EXPECT_EQ(commands().back(), "mount -o remount,ro /");
  // A failed save does not roll back the record: the new value stays in memory and a later save
  // can still write it.
  EXPECT_EQ(row(11), "70");
}

TEST_F(SetupFile, ResetSavesTheDefaults) {
  write("setup.ini", kFixture);
  bootFile();
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(zelSetup_Reset(), 1);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(row(7), "root");
  std::string text = read("setup.ini");
  EXPECT_NE(text.find("playername=\"root\"\n"), std::string::npos);
  // The reset puts the rows back to their defaults, but the file's "[ftp]" section survives it, as
  // with other saves.
  EXPECT_NE(text.find("password=ftpsecret\n"), std::string::npos);
}

TEST_F(SetupFile, AWholeTextReplacesTheFileByteForByteThroughTheSameWriter) {
  // The texts show that nothing is normalised on this path: "\r\n" line ends, a missing last line
  // end and an empty text are all stored as given. The expected commands differ by one sync,
  // depending on whether an old file is replaced.
  const struct {
    bool oldFile;
    std::string text;
    std::vector<std::string> commands;
  } cases[] = {
      {true, "[network]\r\nnetmode=\"3\"\r\n[group]\r\nplayername=\"new\"\r\n",
       {"mount -o remount,rw /", "sync", "sync", "sync", "sync", "mount -o remount,ro /"}},
      {false, "[network]\nno line end at the end",
       {"mount -o remount,rw /", "sync", "sync", "sync", "mount -o remount,ro /"}},
      {true, "", {"mount -o remount,rw /", "sync", "sync", "sync", "sync", "mount -o remount,ro /"}},
  };
  for (const auto& c : cases) {
    if (c.oldFile) write("setup.ini", kFixture);
    else unlink("setup.ini");
    bootFile();
    unlink(root_.host(platform::kCommandLog).c_str());
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(zelSetup_WriteFileText(c.text.data(), c.text.size()), 1);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(read("setup.ini"), c.text);
    EXPECT_FALSE(exists("setup.ini_new"));
    EXPECT_EQ(commands(), c.commands);
    // The record is left alone until the file is read again.
    EXPECT_EQ(row(7), c.oldFile ? "lobby" : "root");
    zelGUI_hardware_release();
  }
}

// A text cut on its way lacks rows the file holds or ends inside a line;
// one that carries every stored row, whatever its values and comments, may
// replace the file.
TEST_F(SetupFile, ATextKeepsTheFilesRowsOnlyWhenItCarriesEachAndEndsOnAWholeLine) {
  const std::string whole = kFixture;
  // Cuts the fixture just before the first occurrence of the mark, like a text whose transfer
  // stopped there.
  auto upTo = [&](const char* mark) { return whole.substr(0, whole.find(mark)); };
  const std::string bare = "local_path=/media/disk/\n";
  // Names decide, not values: netmask="" still carries its row. The end of the text is judged
  // separately. A closing quote or a comment may end it without a line end, but a bare value may
  // not, since local_path=/media/di looks as complete as the full path. Without a stored file
  // there are no rows to compare, yet the text must still be non-empty and end whole.
  const struct {
    bool storedFile;
    std::string text;
    bool keeps;
  } cases[] = {
      {true, whole, true},
      {true, upTo("[server]"), false},
      {true, upTo("magm_server_port") + "magm_server_port=\"60", false},
      {true, upTo("[ftp]"), false},
      {true, whole.substr(0, whole.size() - 4), false},  // inside the last, bare value
      {true, whole.substr(0, whole.size() - 1), false},  // a bare last value may be cut
      {true, whole + "interval=\"no\"", true},           // closed by its quote
      {true, whole + "interval=\"n", false},
      {true, whole + "; done", true},
      // Values changed or emptied, comments and unknown lines gone.
      {true, "[network]\nipaddr=\"1.2.3.4\"\nnetmask=\"\"\ngateway=\"1\"\ndns1=\"1\"\ndns2=\"1\"\n"
             "netmode=\"1\"\nhttppacksize=\"1\"\n[video]\nresolution=\"1\"\naspectratio=\"1\"\n"
             "[group]\nplayername=\"1\"\ngroup=\"1\"\npassword=\"1\"\npincode=\"1\"\nsound=\"1\"\n"
             "boot_program=\"1\"\nlog=\"1\"\n[server]\nupdateurl=\"1\"\nepgurl=\"1\"\n"
             "magm_server=\"1\"\nmagm_server_port=\"1\"\n[ftp]\nauto_sync=\"1\"\npassword=\"1\"\n" + bare,
       true},
      // The ftp password is not the group's.
      {true, whole.substr(0, whole.find("password=ftpsecret")) + bare, false},
      {false, "[network]\nnetmode=\"3\"\n", true},
      {false, "[network]\nnetmode=\"3", false},
      {false, "", false},
  };
  for (const auto& c : cases) {
    if (c.storedFile) write("setup.ini", kFixture);
    else unlink("setup.ini");
    bootFile();
    EXPECT_EQ(zelSetup_TextKeepsFileRows(c.text.data(), c.text.size()), c.keeps) << c.text;
    zelGUI_hardware_release();
  }
}

TEST_F(SetupFile, AWholeTextThatCannotBeWrittenLeavesTheOldFile) {
  write("setup.ini", kFixture);
  bootFile();
  ASSERT_EQ(symlink("/dev/full", root_.host("/setup.ini_new").c_str()), 0);
  const std::string text = "[network]\nnetmode=\"3\"\n";
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(zelSetup_WriteFileText(text.data(), text.size()), 0);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(read("setup.ini"), kFixture);
  EXPECT_FALSE(exists("setup.ini_new"));
  EXPECT_EQ(commands().back(), "mount -o remount,ro /");
}

TEST_F(SetupFile, AWholeTextNeedsAConfiguredSettingsFile) {
  // This configuration has no setup_file key, so there is no file to write to and the call returns
  // 0.
  boot("[system]\nflash=\"0\"\n");
  EXPECT_EQ(zelSetup_WriteFileText("[network]\n", 10), 0);
}

// The control server and the setup pages save from their own threads.
TEST_F(SetupFile, SavesFromTwoThreadsAtOnceEachLeaveTheFileWhole) {
  using Saver = std::function<int()>;
  const Saver group = [] { return zelSetup_SaveGroup(); };
  const Saver server = [] { return zelSetup_SaveServer(); };
  const Saver all = [] { return zelSetup_Save(); };
  // The size leaves out the array's terminating zero byte, which would otherwise end up in the
  // file.
  const Saver wholeText = [] { return zelSetup_WriteFileText(kFixture, sizeof kFixture - 1); };
  const struct {
    const char* name;
    Saver first, second;
    int saves;
  } cases[] = {
      {"group beside server", group, server, 300},
      {"every group beside a whole text", all, wholeText, 100},
  };
  for (const auto& c : cases) {
    write("setup.ini", kFixture);
    bootFile();
    // Both threads raise these counters, so they are atomic. They are checked after the join,
    // where the case's name can be added to the message.
    std::atomic<int> failed{0}, broken{0};
    // After each of its saves a thread reads the file back, possibly while the other thread is
    // replacing it. Any such read must find a whole file, so the marks are taken from its start,
    // middle and end. broken counts missing marks, so one bad read can add several.
    auto saving = [&](const Saver& save) {
      for (int i = 0; i < c.saves; ++i) {
        if (save() != 1) ++failed;
        const std::string text = read("setup.ini");
        for (const char* kept : {"; settings of the test box\n", "[update]\n", "[ftp]\n",
                                 "password=ftpsecret\n", "[server]\n", "magm_server_port=\"6001\"\n"})
          if (text.find(kept) == std::string::npos) ++broken;
      }
    };
    ::testing::internal::CaptureStdout();
    std::thread other(saving, std::cref(c.second));
    saving(c.first);
    // The join has to come before the counters are read and before the release, which would
    // otherwise pull the store away from a running save.
    other.join();
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(failed.load(), 0) << c.name;
    EXPECT_EQ(broken.load(), 0) << c.name;
    EXPECT_FALSE(exists("setup.ini_new")) << c.name;
    zelGUI_hardware_release();
  }
}

// A fetch reads the server rows while the control server sets and saves them.
TEST_F(SetupFile, ARowReadBesideSettingAndSavingIsAlwaysAValueWrittenWhole) {
  write("setup.ini", kFixture);
  bootFile();
  // Two long values of different letters and a short one make a mixed read visible: an "a" run
  // ending in "b", or "ccc" followed by the rest of a longer value, equals none of the three. 127
  // characters and the terminating zero byte fill the 128 bytes that row() asks for.
  const std::string values[] = {std::string(127, 'a'), std::string(127, 'b'), std::string(3, 'c')};
  constexpr int kRounds = 10000;
  constexpr int kRow = 17;  // epgurl
  // Set before the threads start, because the fixture's own epgurl is not among the three values
  // and would be counted as torn.
  ASSERT_EQ(zelSetup_SetItem(kRow, values[0].c_str(), -1), 1);
  std::atomic<bool> writing{true};
  std::atomic<int> saveFailures{0};
  ::testing::internal::CaptureStdout();
  std::thread writer([&] {
    for (int i = 0; i < kRounds; ++i) {
      zelSetup_SetItem(kRow, values[i % 3].c_str(), -1);
      // Saves at rounds 0, 250 and so on up to 9750, 40 in all, so that reads also run beside a
      // save.
      if (i % 250 == 0 && zelSetup_SaveServer() != 1) ++saveFailures;
    }
    writing = false;
  });
  int torn = 0;
  std::string example;
  // Goes on past kRounds until the writer is done, so the reads cover the whole time of writing
  // even if the reader is the faster one.
  for (int i = 0; i < kRounds || writing; ++i) {
    const std::string got = row(kRow);
    if (got != values[0] && got != values[1] && got != values[2]) {
      ++torn;
      example = got;
    }
  }
  writer.join();
  // The writer's last save came at round 9750, so the values set after it are not in the file yet.
  // This save writes the final one, from round 9999: 9999 % 3 = 0, the run of "a".
  const int lastSave = zelSetup_SaveServer();
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(lastSave, 1);
  EXPECT_EQ(torn, 0) << example;
  EXPECT_EQ(saveFailures.load(), 0);
  const std::string text = read("setup.ini");
  EXPECT_NE(text.find("epgurl=\"" + values[(kRounds - 1) % 3] + "\"\n"), std::string::npos);
}

// A save while another writer (the firmware update) holds "/" writable
// neither remounts nor makes "/" read-only under it; the last holder does.
TEST_F(SetupFile, ASaveWhileTheRemountGuardIsHeldLeavesTheRemountsToItsHolder) {
  write("setup.ini", kFixture);
  bootFile();
  zelSetup_SetItem(11, "70", -1);
  unlink(root_.host(platform::kCommandLog).c_str());
  {
    // Taking the guard remounts "/" writable, which is the first command in the log cleared above.
    // The save inside the block then adds its four syncs and no remount of its own.
    device::RemountGuard update;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(zelSetup_SaveGroup(), 1);
    ::testing::internal::GetCapturedStdout();
    // Back to the one outer holder once the save has finished. At zero, "/" would already have
    // become read-only under the update.
    EXPECT_EQ(device::remountHolders(), 1);
    EXPECT_EQ(commands(), (std::vector<std::string>{"mount -o remount,rw /", "sync", "sync", "sync", "sync"}));
  }
  // Leaving the block released the last holder, and that adds the sixth command, the read-only
  // remount.
  EXPECT_EQ(device::remountHolders(), 0);
  EXPECT_EQ(commands().back(), "mount -o remount,ro /");
  EXPECT_EQ(commands().size(), 6u);
}
