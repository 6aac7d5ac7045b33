// Network set-up: the commands each address mode runs, the DNS file, and the
// address checks of saving.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include "toolkit/device/NetworkSetup.h"
#include "toolkit/device/Setup.h"
#include "toolkit/tests/support/SetupBox.h"

namespace {

// Runs the network set-up calls inside a boxed file system and compares the logged commands, the
// printed text, the DNS file and the result. The fixture boots from a small configuration; a test
// then stores addresses with setNetwork or passes them directly, makes the call inside printed so
// that its output is captured, and reads the effects back. The command log and the DNS file
// outlast a call, so tests remove or overwrite them where a later check depends on them.
uint32_t addr(const char* dotted) { return inet_addr(dotted); }

class NetworkSetup : public SetupBox {
 protected:
  void SetUp() override {
    SetupBox::SetUp();
    // dns_path is given twice; the tests find the DNS file at /etc/resolv.conf, so the later line
    // has to win.
    boot("[network setup]\ndns_path=\"/etc/old.conf\"\ndns_path=\"/etc/resolv.conf\"\n");
    // Starts the test without a command log, so commands() holds only what the test itself ran.
    std::remove(root_.host(platform::kCommandLog).c_str());
  }
  void setNetwork(uint16_t mode, const char* ip, const char* mask, const char* gw, const char* dns1,
                  const char* dns2) {
    // The initializer depends on the field order: mode, address, mask, gateway, first and second
    // DNS server, with addresses in network byte order.
    zelNetworkData d{mode, addr(ip), addr(mask), addr(gw), addr(dns1), addr(dns2)};
    zelSetup_SetNetworkData(&d);
  }
  template <typename F>
  std::string printed(F f) {
    ::testing::internal::CaptureStdout();
    // Only one stdout capture can be active at a time, so f must not call printed itself.
    f();
    return ::testing::internal::GetCapturedStdout();
  }
};

}  // namespace

TEST_F(NetworkSetup, EachAddressModeRunsItsCommands) {
  struct Case {
    const char* name;
    uint16_t mode;
    const char* gateway;
    int result;
    std::vector<std::string> commands;
    const char* dnsFile;  // nullptr: not written
    const char* message;
  } cases[] = {
      {"static", 1, "198.51.100.1", 0,
       {"ifconfig eth0 up", "ifconfig eth0 198.51.100.5 netmask 255.255.255.0 broadcast 198.51.100.255",
        "route add default gw 198.51.100.1 dev eth0"},
       "nameserver 198.51.100.53\n", "set Gateway \n"},
      {"static, invalid gateway", 1, "0.0.0.0", -1, {}, "nameserver 198.51.100.53\n",
       "call Setup_StaticIP\ninvaild ip value\n"},
      {"static, gateway past 223", 1, "224.0.0.1", -1, {}, "nameserver 198.51.100.53\n",
       "invaild ip value\n"},
      {"dhcp", 0, "198.51.100.1", 0, {"ifconfig eth0 up", "/sbin/udhcpc -n -q"}, nullptr,
       "call Setup_setNet\ncall Setup_DHCP\n"},
      {"none", 3, "198.51.100.1", 3, {}, nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(root_.host(platform::kCommandLog).c_str());
    // A file left by a static case would make the dhcp case fail its "not written" check.
    std::remove(root_.host("/etc/resolv.conf").c_str());
    setNetwork(c.mode, "198.51.100.5", "255.255.255.0", c.gateway, "0.0.0.0", "198.51.100.53");
    int result = 0;
    std::string out = printed([&] { result = zelSetup_RunNetwork(); });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(commands(), c.commands);
    EXPECT_EQ(exists("/etc/resolv.conf"), c.dnsFile != nullptr);
    if (c.dnsFile) {
      EXPECT_EQ(read("/etc/resolv.conf"), c.dnsFile);
    }
    // An empty message is found in any text, so the "none" case checks nothing about the output.
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
  }
}

TEST_F(NetworkSetup, StaticSetUpPrintsItsStepsAndSkipsAZeroAddress) {
  std::string out = printed([] {
    zelSetup_StaticIP(inet_addr("10.0.0.5"), inet_addr("255.255.255.0"), inet_addr("10.0.0.1"));
  });
  EXPECT_EQ(out,
            "set network\n"
            "ifconfig eth0 10.0.0.5 netmask 255.255.255.0 broadcast 10.0.0.255\n"
            "set Gateway \n"
            "route add default gw 10.0.0.1 dev eth0\n");
  std::remove(root_.host(platform::kCommandLog).c_str());
  out = printed([] { zelSetup_StaticIP(0, inet_addr("255.255.255.0"), inet_addr("10.0.0.1")); });
  EXPECT_EQ(out, "not invalid ip , ignore setup network\n");
  EXPECT_TRUE(commands().empty());
}

TEST_F(NetworkSetup, DnsFileHoldsOnlyValidNonZeroServers) {
  struct Case {
    const char* dns1;
    const char* dns2;
    const char* file;
  } cases[] = {
      {"0.0.0.0", "8.8.4.4", "nameserver 8.8.4.4\n"},
      {"192.0.2.53", "198.51.100.53", "nameserver 192.0.2.53\nnameserver 198.51.100.53\n"},
      {"0.0.0.0", "240.0.0.1", ""},
  };
  zelQJ_FLASH_SETUP record{};
  for (const auto& c : cases) {
    record.dns1 = addr(c.dns1);
    record.dns2 = addr(c.dns2);
    // Two old servers are put in first, so an exact match shows that the file is replaced and not
    // appended to.
    write("/etc/resolv.conf", "nameserver 203.0.113.1\nnameserver 203.0.113.2\n");
    zelSetup_WriteLinuxDNSFile(&record);
    EXPECT_EQ(read("/etc/resolv.conf"), c.file) << c.dns1 << " " << c.dns2;
  }
  zelSetup_SetDnsPath("");
  EXPECT_EQ(printed([&] { zelSetup_WriteLinuxDNSFile(&record); }), "no dns path\n");
  zelSetup_SetDnsPath("/etc/resolv.conf/none");  // a file where a folder should be
  EXPECT_EQ(printed([&] { zelSetup_WriteLinuxDNSFile(&record); }),
            "can not open /etc/resolv.conf/none\n");
}

TEST_F(NetworkSetup, SavingChecksTheAddressesFirst) {
  write("setup.ini", "");
  struct Case {
    const char *ip, *gw, *dns1, *dns2;
    int result;
  } cases[] = {
      {"10.0.0.5", "10.0.0.1", "0.0.0.0", "0.0.0.0", 1},
      {"10.0.0.5", "10.0.0.1", "8.8.8.8", "1.1.1.1", 1},
      {"10.0.0.5", "0.0.0.0", "0.0.0.0", "0.0.0.0", -1},
      {"0.0.0.0", "10.0.0.1", "0.0.0.0", "0.0.0.0", -1},
      {"224.0.0.5", "10.0.0.1", "0.0.0.0", "0.0.0.0", -1},
      {"10.0.0.5", "10.0.0.1", "255.255.255.255", "0.0.0.0", -1},
      {"10.0.0.5", "10.0.0.1", "0.0.0.0", "0.1.2.3", -1},
  };
  zeldrv_getSysData()->setupFile = "setup.ini";
  for (const auto& c : cases) {
    setNetwork(1, c.ip, "255.255.255.0", c.gw, c.dns1, c.dns2);
    int result = 0;
    printed([&] { result = zelSetup_SaveNetwork(); });
    EXPECT_EQ(result, c.result) << c.ip << " " << c.gw << " " << c.dns1 << " " << c.dns2;
  }
  // These are the two ends of the accepted range: first numbers 0 and 224 are refused above.
  EXPECT_EQ(zelSetup_CheckIP(addr("1.0.0.0")), 1);
  EXPECT_EQ(zelSetup_CheckIP(addr("223.255.255.255")), 1);
}
