/*
 * Checks the small services the rest of the platform code builds on: mapping box paths under a
 * root directory, recording shell commands instead of running them, a wall clock kept apart from
 * the system's, and the network identity. The inputs are mostly process-wide, namely environment
 * variables, preset command results and the clock offset. Tests therefore undo much of what they
 * set, and a new one should do the same.
 */
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>

#include "platform/BoxRoot.h"
#include "platform/Clock.h"
#include "platform/CommandRunner.h"
#include "platform/LogWriter.h"
#include "platform/NetIdentity.h"
#include "platform/TempBoxRoot.h"

using namespace platform;

TEST(BoxRoot, ResolvesAbsolutePathsUnderTheRootAndNeverAbove) {
  TempBoxRoot root;
  struct Case {
    const char* in;
    std::string want;
  } cases[] = {
      {"/dev/fb0", root.path() + "/dev/fb0"},
      {"/media/disk/", root.path() + "/media/disk/"},
      {"/../../etc/passwd", root.path() + "/etc/passwd"},
      {"/tmp/./a/../b", root.path() + "/tmp/b"},
      {"/", root.path()},
      {"config.ini", "config.ini"},
      {"", ""},
  };
  // Dot-dot at the top is dropped, so a path cannot climb out of the root. A trailing slash is
  // kept, and a name without a leading slash comes back unchanged.
  for (const auto& c : cases) EXPECT_EQ(resolvePath(c.in), c.want) << c.in;
}

TEST(BoxRoot, EnvironmentNamesTheRootAndRelativeRootsFollowTheWorkingDirectory) {
  setBoxRootForTest("");
  setenv("QJNBOX_ROOT", "/var/tmp/somebox/", 1);
  EXPECT_EQ(boxRoot(), "/var/tmp/somebox");
  EXPECT_EQ(resolvePath("/dev/mtd2"), "/var/tmp/somebox/dev/mtd2");
  setenv("QJNBOX_ROOT", "rel", 1);
  char cwd[4096];
  ASSERT_TRUE(getcwd(cwd, sizeof cwd));
  EXPECT_EQ(boxRoot(), std::string(cwd) + "/rel");
  unsetenv("QJNBOX_ROOT");
  // Without the variable the root is the directory named root below the working directory.
  EXPECT_EQ(boxRoot(), std::string(cwd) + "/root");
}

TEST(CommandRunner, LogsExactLinesInOrderAndRunsNothing) {
  TempBoxRoot root;
  clearCommandResults();
  EXPECT_EQ(runCommand("ifconfig eth0 up"), 0);
  // The text after the semicolon is not split off: the whole string is one log line.
  EXPECT_EQ(runCommand("rm -f /qjnbox/x; touch /tmp/pwned"), 0);
  EXPECT_EQ(readLogLines(kCommandLog),
            (std::vector<std::string>{"ifconfig eth0 up", "rm -f /qjnbox/x; touch /tmp/pwned"}));
}

TEST(CommandRunner, TestsSetResultsByLongestPrefix) {
  TempBoxRoot root;
  setCommandResult("mount", 256);
  setCommandResult("mount -o remount,ro", 1);
  // Only "mount" is a prefix of this command, giving 256. The ro variant matches both entries and
  // the longer one wins, whatever the order they were set in.
  EXPECT_EQ(runCommand("mount -o remount,rw /"), 256);
  EXPECT_EQ(runCommand("mount -o remount,ro /"), 1);
  EXPECT_EQ(runCommand("sync"), 0);
  clearCommandResults();
  EXPECT_EQ(runCommand("mount -o remount,rw /"), 0);
  // Clearing the results leaves the log alone, so all four commands are still there.
  EXPECT_EQ(readLogLines(kCommandLog).size(), 4u);
}

TEST(Clock, SettingTheWallClockMovesAnOffsetNotTheMonotonicClock) {
  uint64_t m0 = monotonicMs();
  time_t before = time(nullptr);
  setWallTime(before + 86400);
  EXPECT_NEAR(static_cast<double>(wallTime()), static_cast<double>(before + 86400), 2.0);
  EXPECT_NEAR(static_cast<double>(time(nullptr)), static_cast<double>(before), 2.0);
  EXPECT_LT(monotonicMs() - m0, 2000u);
  // Brings the offset back to about zero, so later tests do not run a day ahead.
  setWallTime(time(nullptr));
}

TEST(Clock, TickComparisonSurvivesWrap) {
  struct {
    uint32_t now, due;
    bool reached;
  } cases[] = {{100, 100, true}, {99, 100, false}, {5, 0xFFFFFFF0u, true}, {0xFFFFFFF0u, 5, false}};
  // The difference is taken modulo 2^32: from 0xFFFFFFF0 to 5 is 21 ticks, so 5 counts as later
  // although it is the smaller number.
  for (auto& c : cases) EXPECT_EQ(ticksReached(c.now, c.due), c.reached) << c.now << " " << c.due;
}

TEST(NetIdentity, OverridesFromTheEnvironment) {
  setenv("QJNBOX_MAC", "00:1A:2b:3c:4d:5e", 1);
  setenv("QJNBOX_IP", "192.0.2.7", 1);
  EXPECT_EQ(hardwareAddressText(), "00:1a:2b:3c:4d:5e");
  uint32_t ip = 0;
  ASSERT_TRUE(ipv4Address(&ip));
  EXPECT_EQ(ip, htonl(0xC0000207));
  setenv("QJNBOX_MAC", "not-a-mac", 1);
  setenv("QJNBOX_IP", "300.1.1.1", 1);
  // A malformed override yields no address; it does not fall back to the machine's real one.
  EXPECT_EQ(hardwareAddressText(), "");
  EXPECT_FALSE(ipv4Address(&ip));
  unsetenv("QJNBOX_MAC");
  unsetenv("QJNBOX_IP");
  setenv("QJNBOX_IFACE", "lo", 1);
  EXPECT_EQ(interfaceName(), "lo");
  ASSERT_TRUE(ipv4Address(&ip));
  EXPECT_EQ(ip, htonl(INADDR_LOOPBACK));
  unsetenv("QJNBOX_IFACE");
}
