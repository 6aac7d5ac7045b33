// The run mark tells a running box from a stopped one; the up line names the
// screen and the tools; logs stay bounded by moving aside at a size.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/LogWriter.h"
#include "platform/RunMark.h"
#include "platform/TempBoxRoot.h"

namespace {

namespace fs = std::filesystem;

TEST(RunMark, HeldOnlyWhileItsProcessLives) {
  platform::TempBoxRoot root;
  EXPECT_FALSE(platform::boxIsRunning());  // no mark at all
  int toChild[2], fromChild[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(fromChild), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const char held = platform::holdRunMark() ? 'y' : 'n';
    (void)!write(fromChild[1], &held, 1);
    char c;
    (void)!read(toChild[0], &c, 1);  // until the parent has looked
    _exit(0);
  }
  char held = 0;
  ASSERT_EQ(read(fromChild[0], &held, 1), 1);
  EXPECT_EQ(held, 'y');
  EXPECT_TRUE(platform::boxIsRunning());
  // A second box on the same root cannot take it.
  EXPECT_FALSE(platform::holdRunMark());
  ASSERT_EQ(write(toChild[1], "x", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The file stays behind, its lock is gone with the process.
  EXPECT_TRUE(fs::exists(root.host(platform::kRunMarkFile)));
  EXPECT_FALSE(platform::boxIsRunning());
  for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) close(fd);
}

TEST(RunMark, UpLineNamesScreenRootAndTools) {
  platform::TempBoxRoot root;
  const std::string line = platform::upLine(1280, 720, true, "/b/tools");
  EXPECT_EQ(line.rfind("qjnbox is up: 1280x720 screen, box root " + root.path(), 0), 0u) << line;
  for (const std::string& part : {"QJNBOX_ROOT=" + root.path() + " /b/tools/fbshot shot.png",
                                 std::string("/b/tools/sendkey KEY"), std::string("/b/tools/sendkey POWER")})
    EXPECT_NE(line.find(part), std::string::npos) << part;
  EXPECT_EQ(line.find('\n'), std::string::npos);
  EXPECT_NE(platform::upLine(0, 0, false, "/b/tools").find("headless"), std::string::npos);
}

TEST(LogWriter, MovesALogAsideOnceItPassesItsSize) {
  platform::TempBoxRoot root;
  const std::string big(1 << 20, 'x');
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(platform::appendLogLine("/var/log/t.log", big));
  EXPECT_FALSE(fs::exists(root.host("/var/log/t.log.1")));  // 7 MiB and 7 line feeds: not past 8 MiB
  ASSERT_TRUE(platform::appendLogLine("/var/log/t.log", big));
  EXPECT_TRUE(fs::exists(root.host("/var/log/t.log.1")));
  EXPECT_FALSE(fs::exists(root.host("/var/log/t.log")));
  // The next line starts a fresh file; the old part is kept whole.
  ASSERT_TRUE(platform::appendLogLine("/var/log/t.log", "after"));
  EXPECT_EQ(platform::readLogLines("/var/log/t.log"), std::vector<std::string>{"after"});
  EXPECT_EQ(fs::file_size(root.host("/var/log/t.log.1")), 8u * ((1 << 20) + 1));
}

}  // namespace
