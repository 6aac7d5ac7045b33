// The hardware initialisation: "config.ini", the settings it loads, the
// screen size, the network at start-up and the media layer's initial state.
#include <gtest/gtest.h>

#include "toolkit/device/ConfigFile.h"
#include "toolkit/device/NetworkSetup.h"
#include "toolkit/device/Setup.h"
#include "toolkit/tests/support/SetupBox.h"

using HardwareInit = SetupBox;

TEST_F(HardwareInit, ConfigFileSectionsAndKeys) {
  // Blanks before a section or around "=" and quotes around a value make no difference. The keys
  // under "[display setup]" and "[Screen]" must not reach the screen size, and the last "flash=0"
  // must not undo the 1 read earlier.
  write("config.ini",
        "; the box\n"
        "  [screen]\n"
        "width=640\n"
        "  height = \"480\"\n"
        "visible=\"0\"\n"
        "[system]\n"
        "flash=\"1\"\n"
        "setup_file=\"/qjnbox/first.ini\"\n"
        "setup_file=\"/qjnbox/second.ini\"\n"
        "[network setup]\n"
        "dns_path=/etc/a.conf\n"
        "dns_path=\"/etc/resolv.conf\"\n"
        "[display setup]\n"
        "width=1\n"
        "[Screen]\n"  // case matters: an unknown section
        "height=2\n"
        "[system\n"  // no "]": still the unknown section
        "flash=0\n");
  zelHardwareConfig c;
  ASSERT_TRUE(zelConfig_ReadHardware("config.ini", &c));
  EXPECT_EQ(c.width, 640);
  EXPECT_EQ(c.height, 480);
  EXPECT_EQ(c.visible, 0);
  EXPECT_EQ(c.flash, 1);
  // The two repeated keys differ: the first "setup_file" holds, while the last "dns_path" replaces
  // the one before it.
  EXPECT_EQ(c.setupFile, "/qjnbox/first.ini");
  EXPECT_EQ(c.dnsPath, "/etc/resolv.conf");

  // A missing file makes the read return false and leaves the defaults in place, so the struct can
  // be used either way.
  zelHardwareConfig none;
  EXPECT_FALSE(zelConfig_ReadHardware("missing.ini", &none));
  EXPECT_EQ(none.width, 1024);
  EXPECT_EQ(none.height, 768);
  EXPECT_EQ(none.visible, 1);
  EXPECT_EQ(none.flash, 0);
  EXPECT_EQ(none.setupFile, "");
}

TEST_F(HardwareInit, FontSection) {
  struct Case {
    const char* text;
    const char* outline;
    int w, h;
  } cases[] = {
      {"[font]\noutline=\"fonts/x.ttf\"\nw_size=20\nh_size=\"24\"\n", "fonts/x.ttf", 20, 24},
      {"; [font]\n[font]\n;outline=no.ttf\nw_size=18\n[screen]\nh_size=30\n", "arial.ttf", 18, 16},
      {"[screen]\nwidth=1\n", "arial.ttf", 16, 16},
      {"[my font section]\noutline=a.ttf\n", "arial.ttf", 16, 16},
  };
  // Each key left out keeps its own default. In the second case the commented header and outline
  // are skipped and "h_size" stands under another section, which gives arial.ttf, 18 and 16. The
  // fourth shows that a section name merely containing "font" does not count.
  for (const auto& c : cases) {
    write("config.ini", c.text);
    zelFontConfig f = zelConfig_ReadFont();
    EXPECT_EQ(f.outline, c.outline) << c.text;
    EXPECT_EQ(f.width, c.w) << c.text;
    EXPECT_EQ(f.height, c.h) << c.text;
  }
  // With no file at all the read still returns the default outline.
  std::remove(root_.host("/config.ini").c_str());
  EXPECT_EQ(zelConfig_ReadFont().outline, "arial.ttf");
}

TEST_F(HardwareInit, StoredResolutionDecidesTheScreenSize) {
  struct Case {
    const char* resolution;
    int width, height;
  } cases[] = {
      {"800x600", 800, 600}, {"800", 640, 480}, {"1280x", 1280, 480}, {"1280X1024", 1280, 1024},
  };
  // The configured 640x480 fills in what the stored text lacks: "800" has no separator and changes
  // nothing, while "1280x" gives the width and leaves the height at 480. A capital "X" separates
  // as well.
  for (const auto& c : cases) {
    write("setup.ini", std::string("[video]\nresolution=\"") + c.resolution + "\"\n");
    boot("width=640\nheight=480\n[system]\nsetup_file=setup.ini\n");
    EXPECT_EQ(zeldrv_getScreenWidth(), c.width) << c.resolution;
    EXPECT_EQ(zeldrv_getScreenHeight(), c.height) << c.resolution;
    zelGUI_hardware_release();
  }
  // After the last release in the loop the size reads 0 and the system data is gone.
  EXPECT_EQ(zeldrv_getScreenWidth(), 0);
  EXPECT_EQ(zeldrv_getSysData(), nullptr);
  // Without a settings file the default "1920x1080" holds.
  boot("width=640\nheight=480\n");
  // The default resolution also wins over the 640x480 of the configuration.
  EXPECT_EQ(zeldrv_getScreenWidth(), 1920);
  EXPECT_EQ(zeldrv_getScreenHeight(), 1080);
  EXPECT_EQ(zeldrv_getSysData()->visible, 0);
}

TEST_F(HardwareInit, VolumeAndAspectRatioGoToTheMediaLayer) {
  struct Case {
    const char* sound;
    const char* aspect;
    std::vector<std::string> calls;
  } cases[] = {
      {"45", "16x9", {"setVolume 45", "aspect 0"}},
      {"100", "4x3", {"setVolume 100", "aspect 1"}},
      {"7", "16x10", {"setVolume 7"}},
      {"abc", "4x", {"setVolume 0"}},
  };
  // The whole call list is compared, so the volume must come before the aspect ratio and any
  // further call fails the case. An aspect text other than the two known ones makes no call,
  // whereas a sound that is no number still sets volume 0.
  for (const auto& c : cases) {
    write("setup.ini", std::string("[group]\nsound=\"") + c.sound + "\"\n[video]\naspectratio=\"" +
                           c.aspect + "\"\n");
    // The recorded calls outlive a release, so they are emptied before each start to leave only
    // those of this case.
    testdouble::upperCalls().clear();
    boot("[system]\nsetup_file=setup.ini\n");
    EXPECT_EQ(testdouble::upperCalls(), c.calls) << c.sound << " " << c.aspect;
    zelGUI_hardware_release();
  }
}

TEST_F(HardwareInit, OnlyAStaticNetworkIsAppliedAtStartUp) {
  struct Case {
    const char* netmode;
    std::vector<std::string> commands;
  } cases[] = {
      {"0", {}},
      {"3", {}},
      {"1", {"ifconfig eth0 up", "ifconfig eth0 10.0.0.5 netmask 255.255.255.0 broadcast 10.0.0.255",
             "route add default gw 10.0.0.1 dev eth0"}},
  };
  for (const auto& c : cases) {
    // The cases share one box: the command log and the resolver file of an earlier case have to go
    // before the start, or they would count for this one.
    std::remove(root_.host(platform::kCommandLog).c_str());
    std::remove(root_.host("/etc/resolv.conf").c_str());
    write("setup.ini", std::string("[network]\nnetmode=\"") + c.netmode +
                           "\"\nipaddr=10.0.0.5\ngateway=10.0.0.1\ndns1=10.0.0.53\n");
    boot("[system]\nsetup_file=setup.ini\n[network setup]\ndns_path=/etc/resolv.conf\n");
    EXPECT_EQ(commands(), c.commands) << c.netmode;
    // The resolver file goes with the commands: it appears for mode "1" and must be absent for "0"
    // and "3", although each case stores the same addresses.
    EXPECT_EQ(exists("/etc/resolv.conf"), c.commands.size() > 0) << c.netmode;
    zelGUI_hardware_release();
  }
}
