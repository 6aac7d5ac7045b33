// The media sync's shared state: the interval setting, the data ports and
// applying the queued disk updates.
#include "signage/sync/SyncState.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/TempBoxRoot.h"

namespace fs = std::filesystem;

namespace {

TEST(SyncStateTest, IntervalHours) {
  struct Case {
    const char* text;
    int hours;
  };
  const Case cases[] = {{"no", 0}, {"", 0}, {"x5", 0}, {"5", 5}, {"5h", 5}, {"12", 12}, {"0", 0}};
  for (const Case& c : cases) EXPECT_EQ(syncIntervalHours(c.text), c.hours) << c.text;
}

TEST(SyncStateTest, DataPortsStayInTheirRange) {
  setSyncPausesForTest(0);
  for (unsigned seed : {0u, 1023u, 0xffffu, 0x7fffffffu, 0xfffffffeu}) {
    syncState().dataPortCounter = seed;
    for (int i = 0; i < 3; ++i) {
      long port = nextDataPort();
      EXPECT_GE(port, 2048);
      EXPECT_LE(port, 3071);
    }
  }
  setSyncPausesForTest(-1);
}

std::string read(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SyncStateTest, ApplyingUpdatesRenamesOverAndRemoves) {
  platform::TempBoxRoot box;
  std::string d = box.path() + "/m";
  fs::create_directories(d + "/gone/inner");
  std::ofstream(d + "/gone/inner/f") << "1";
  std::ofstream(d + "/a") << "old";
  std::ofstream(d + "/a_tmp") << "new";
  std::ofstream(d + "/b") << "good";  // its staging file went missing
  MediaSyncState& st = syncState();
  st.currentQueue = 2;
  appendUpdate('r', d + "/a_tmp", d + "/a");
  appendUpdate('r', d + "/b_tmp", d + "/b");
  appendUpdate('f', d + "/gone/inner/f");
  appendUpdate('d', d + "/gone/inner");
  appendUpdate('d', d + "/gone");
  appendUpdate('f', d + "/a_tmp");  // moved already: fails harmlessly

  qjnbox_ftp_write_disk();  // nothing pending yet: untouched
  EXPECT_TRUE(fs::exists(d + "/a_tmp"));
  st.updatesPending = 1;
  qjnbox_ftp_write_disk();
  EXPECT_EQ(qjnbox_ftp_check_write_disk(), 0);
  EXPECT_EQ(read(d + "/a"), "new");
  EXPECT_EQ(read(d + "/b"), "good");
  EXPECT_FALSE(fs::exists(d + "/gone"));
  EXPECT_TRUE(st.queues[2].empty());
  EXPECT_EQ(read(box.path() + "/var/log/commands.log"), "sync\nsync\nsync\n");
}

}  // namespace
