/*
 * Checks host patterns, the loading of proxy.txt and the list of hosts that bypass the proxy.
 * load() reads the file from the working directory into static settings: the on flag, server, port
 * and the pattern list that msfxn_cmpDmnNameList then searches. The list is usable only between
 * init() and uninit(); outside that, lookups and additions return 0. The last test runs lookups on
 * several threads while another repeats that cycle.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "webbase/net/ProxySettings.h"

namespace {

// A star stands for zero or more characters, and the rest must match to both ends of the host,
// with case respected. The text after a star is taken at its leftmost place: in "x.lan.y.lan" the
// first ".lan" is used, ".y.lan" is left over, and "*.lan" fails.
TEST(ProxyPattern, MatchesLeftmostWithAnchors) {
  struct Case {
    const char* pattern;
    const char* host;
    bool match;
  } cases[] = {
      {"*.lan", "a.lan", true},        {"*.lan", "a.b.lan", true},   {"*.lan", "a.lan.com", false},
      {"10.*", "10.0.0.5", true},      {"intra*", "intranet", true}, {"intra*", "intra", true},
      {"*.lan", "x.lan.y.lan", false}, {"*.LAN", "a.lan", false},    {"*", "anything", true},
      {"**", "x", true},               {"a*c", "abc", true},         {"a*c", "abcd", false},
      {"host", "host", true},          {"host", "hostx", false},     {"", "x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(proxyPatternMatches(c.pattern, c.host), c.match) << c.pattern << " " << c.host;
}

// Gives each test an empty working directory of its own, because load() finds proxy.txt by
// relative name.
class ProxyFile : public testing::Test {
 protected:
  ProxyFile() {
    char tmpl[] = "/tmp/qjnproxy-XXXXXX";
    dir = mkdtemp(tmpl);
    old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    _ProxyInfor::init();
  }
  ~ProxyFile() override {
    _ProxyInfor::uninit();
    // The flag is static and would otherwise stay on for the next test, which may expect it off.
    _ProxyInfor::m_fUseproxy = 0;
    // Leave the directory before it is removed.
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
  }
  void write(const std::string& content) { std::ofstream("proxy.txt") << content; }
  std::string dir;
  std::filesystem::path old;
};

TEST_F(ProxyFile, MissingFileLeavesTheProxyOff) {
  EXPECT_EQ(_ProxyInfor::load(), 20);
  EXPECT_EQ(_ProxyInfor::m_fUseproxy.load(), 0);
}

TEST_F(ProxyFile, ReadsTheProxySectionOnly) {
  struct Case {
    const char* name;
    std::string file;
    int on;
    const char* server;
    const char* port;
  } cases[] = {
      {"on with port", "[proxy]\nproxy=\"yes\"\nhttp=\"10.0.0.1:3128\"\n", 1, "10.0.0.1", "3128"},
      {"capitals leave it off", "[proxy]\nproxy=\"YES\"\nhttp=\"p\"\n", 0, "p", "80"},
      {"five-digit port kept whole", "[proxy]\nproxy=\"yes\"\nhttp=\"p:65000\"\n", 1, "p", "65000"},
      {"outside the section ignored", "proxy=\"yes\"\n[proxy]\n;proxy=\"yes\"\n[other]\nproxy=\"yes\"\n", 0,
       "", ""},
      {"section again", "[a]\n[proxy]\nhttp=\"s:1\"\n[b]\nhttp=\"t:2\"\n[proxy]\nproxy=\"yes\"\n", 1, "s",
       "1"},
      {"http and dmnname on one line", "[proxy]\nhttp=\"px:8080\" dmnname=\"*.lan\"\n", 0, "px", "8080"},
  };
  for (const auto& c : cases) {
    // Nothing may carry over between rows: the fourth expects an empty server and port right after
    // the third set "p" and "65000".
    _ProxyInfor::init();
    write(c.file);
    EXPECT_EQ(_ProxyInfor::load(), 0) << c.name;
    EXPECT_EQ(_ProxyInfor::m_fUseproxy.load(), c.on) << c.name;
    EXPECT_STREQ(_ProxyInfor::m_szProxyserver, c.server) << c.name;
    EXPECT_STREQ(_ProxyInfor::m_szProxyport, c.port) << c.name;
  }
  // Uses the "*.lan" pattern that the last row loaded, so that row must stay last.
  EXPECT_EQ(_ProxyInfor::msfxn_cmpDmnNameList("a.lan"), 1);
}

// Offers h0 to h20, then h0 again. The first twenty fill the list, so h19 is found and h20 is
// dropped, yet load() still reports success.
TEST_F(ProxyFile, BypassListKeepsTwentyDistinctPatterns) {
  std::string file = "[proxy]\n";
  for (int i = 0; i < 21; ++i) file += "dmnname=\"h" + std::to_string(i) + "\"\n";
  file += "dmnname=\"h0\"\n";
  write(file);
  ASSERT_EQ(_ProxyInfor::load(), 0);
  EXPECT_EQ(_ProxyInfor::ms_nDmnNmNodeList.m_nCount, 20);
  EXPECT_EQ(_ProxyInfor::msfxn_cmpDmnNameList("h19"), 1);
  EXPECT_EQ(_ProxyInfor::msfxn_cmpDmnNameList("h20"), 0);
  EXPECT_EQ(_ProxyInfor::msfxn_cmpDmnNameList(""), 0);
  char empty[] = "";
  EXPECT_EQ(_ProxyInfor::msfxn_addDmnName(empty), 0);
  _ProxyInfor::uninit();
  EXPECT_EQ(_ProxyInfor::msfxn_cmpDmnNameList("h1"), 0);
  char p[] = "x";
  EXPECT_EQ(_ProxyInfor::msfxn_addDmnName(p), 0);
}

// Job threads check the bypass list while the browser tears it down and
// sets it up again.
TEST(ProxyBypass, ChecksGoOnWhileTheListIsTornDown) {
  std::atomic<bool> done{false};
  std::atomic<int> wrong{0};
  std::vector<std::thread> jobs;
  for (int t = 0; t < 3; ++t) {
    jobs.emplace_back([&] {
      while (!done.load()) {
        // Only "*.lan" is ever listed, so other hosts never match.
        if (_ProxyInfor::msfxn_cmpDmnNameList("example.org") != 0) ++wrong;
        // The answer depends on whether the pattern is listed at that moment, so it is not
        // checked; the call is there to read the list during teardown.
        _ProxyInfor::msfxn_cmpDmnNameList("box.lan");
      }
    });
  }
  char pattern[] = "*.lan";
  for (int i = 0; i < 20000; ++i) {
    _ProxyInfor::init();
    _ProxyInfor::msfxn_addDmnName(pattern);
    _ProxyInfor::uninit();
  }
  // Must come before the joins, as the job loops end only on this flag.
  done = true;
  for (auto& t : jobs) t.join();
  EXPECT_EQ(wrong.load(), 0);
  // After uninit nothing is bypassed and nothing can be added.
  EXPECT_EQ(_ProxyInfor::msfxn_cmpDmnNameList("box.lan"), 0);
  EXPECT_EQ(_ProxyInfor::msfxn_addDmnName(pattern), 0);
}

}  // namespace
