// The media sync's shared state: the interval setting, the data ports and
// applying the queued disk updates.
#include "signage/sync/SyncState.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <fstream>
#include <string>
#include <vector>

#include "platform/TempBoxRoot.h"
#include "signage/sync/DataRetry.h"
#include "signage/sync/FileVersion.h"
#include "signage/sync/ResumeCheck.h"
#include "signage/tests/support/FakeFtpServer.h"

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

void logIn(_ftpClient& client, FakeFtpServer& server) {
  ASSERT_EQ(client.ftp("127.0.0.1", std::to_string(server.port()).c_str()), 1);
  ASSERT_EQ(client.login("u", "p", ""), 1);
}

// The pauses before another try at a data connection that was not opened,
// or at a transfer the server failed for now (a transient reply), grow from
// 1 s to 64 s, then the transfer fails; any other failure is not retried.
TEST(SyncStateTest, DataConnectionPausesGrowThenGiveUp) {
  setenv("QJNBOX_IP", "127.0.0.1", 1);
  // A port nothing listens on (another server's, gone).
  auto freePort = [] {
    FakeFtpServer gone;
    return gone.port();
  };
  const int closed = freePort();
  const std::string closedPasv = "227 Entering Passive Mode (127,0,0,1," + std::to_string(closed / 256) + "," +
                                 std::to_string(closed % 256) + ").\r\n";
  struct Case {
    const char* what;
    std::map<std::string, std::vector<std::string>> replies;
    bool retr;  // the failure comes from RETR, not from opening the port
    std::vector<int> pauses;  // half seconds
  };
  const std::vector<int> growing = {2, 4, 8, 16, 32, 64, 128};
  const Case cases[] = {
      {"425 to PORT", {{"PORT", {"425 Can't open data connection.\r\n"}}}, false, growing},
      {"425 to RETR", {{"RETR", {"425 Failed to establish connection.\r\n"}}}, true, growing},
      {"passive port closed", {{"PORT", {"500 no\r\n"}}, {"PASV", {closedPasv}}}, false, growing},
      {"426 to RETR", {{"RETR", {"426 Connection closed; transfer aborted.\r\n"}}}, true, growing},
      {"450 to RETR", {{"RETR", {"450 File busy.\r\n"}}}, true, growing},
      {"421 to RETR, the session ends", {{"RETR", {"421 Service closing.\r\n"}}}, true, {}},
      {"550 to RETR", {{"RETR", {"550 No such file.\r\n"}}}, true, {}},
      {"553 to RETR", {{"RETR", {"553 Name not allowed.\r\n"}}}, true, {}},
      {"530 to PORT", {{"PORT", {"530 Not logged in.\r\n"}}}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFtpServer server;
    server.replies = c.replies;
    server.start();
    _ftpClient client;
    logIn(client, server);
    std::vector<int> waited;
    DataConnectionRetry retry([&](int halfSeconds) {
      waited.push_back(halfSeconds);
      return true;
    });
    for (int tries = 0; tries < 20; ++tries) {
      int ok = client.port(freePort());
      if (ok && c.retr) ok = client.retr("/a");
      ASSERT_EQ(ok, 0);
      if (!retry.pauseBeforeRetry(client, "/a")) break;
    }
    EXPECT_EQ(waited, c.pauses);
  }
  // A break ends the pause and the retry.
  FakeFtpServer server;
  server.replies["PORT"] = {"425 Can't open data connection.\r\n"};
  server.start();
  _ftpClient client;
  logIn(client, server);
  ASSERT_EQ(client.port(freePort()), 0);
  DataConnectionRetry broken([](int) { return false; });
  EXPECT_FALSE(broken.pauseBeforeRetry(client, "/a"));
}

// A transfer that gets a little further every time starts again from the
// short pause, but only within the window after its first failure: then it
// fails, however much it still progresses.
TEST(SyncStateTest, RetriesOfATransferThatKeepsProgressingEndWithTheWindow) {
  setenv("QJNBOX_IP", "127.0.0.1", 1);
  FakeFtpServer server;
  server.replies["RETR"] = {"426 Connection closed; transfer aborted.\r\n"};
  server.start();
  _ftpClient client;
  logIn(client, server);
  uint64_t now = 5000;
  std::vector<int> waited;
  DataConnectionRetry retry(
      [&](int halfSeconds) {
        waited.push_back(halfSeconds);
        now += static_cast<uint64_t>(halfSeconds) * 500;
        return true;
      },
      [&] { return now; }, 180 * 1000);
  ASSERT_EQ(client.retr("/a"), 0);
  for (int tries = 0; tries < 1000; ++tries) {
    retry.progressed();
    if (!retry.pauseBeforeRetry(client, "/a")) break;
  }
  // 1 s each: 180 of them, then the window has passed.
  EXPECT_EQ(waited, std::vector<int>(180, 2));
}

// The version kept beside a staging file reads back as kept; a kept text
// that is not one (cut short, changed, too long) is no version, and a
// staging file started afresh loses the old one before its bytes go.
TEST(SyncStateTest, AKeptFileVersionReadsBackOnlyWhole) {
  char tmpl[] = "/tmp/fileversion-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  const std::string staging = dir + "/big.ts\\tmp";
  std::ofstream(staging) << "old bytes";
  const FileVersion v{204800, "20261213075531.123"};
  restartStaging(staging, v);
  EXPECT_FALSE(std::ifstream(staging).good());
  EXPECT_EQ(keptFileVersion(staging), std::optional<FileVersion>(v));
  EXPECT_EQ(fileVersionOf("204800", "20261213075531.123"), std::optional<FileVersion>(v));
  for (const char* kept : {"204800 20261213075531", "204800 2026121307553\n", "2048x0 20261213075531\n",
                           "204800\n", "", "1234567890123456789 20261213075531\n"}) {
    std::ofstream(versionFilePath(staging), std::ios::trunc) << kept;
    EXPECT_EQ(keptFileVersion(staging), std::nullopt) << kept;
  }
  // What the server did not name is kept as not named, and reads back so.
  for (const FileVersion& partial : {FileVersion{204800, ""}, FileVersion{std::nullopt, "20261213075531"},
                                     FileVersion{}}) {
    restartStaging(staging, partial);
    EXPECT_EQ(keptFileVersion(staging), std::optional<FileVersion>(partial));
  }
  restartStaging(staging, std::nullopt);
  EXPECT_EQ(keptFileVersion(staging), std::nullopt);
  EXPECT_FALSE(std::ifstream(versionFilePath(staging)).good());
  removeStaging(staging);
  rmdir(dir.c_str());
}

// Only a size or a time that both versions name can tell them apart.
TEST(SyncStateTest, VersionsDifferOnlyInWhatBothName) {
  const FileVersion both{204800, "20261213075531"};
  const struct {
    FileVersion other;
    bool differs;
  } cases[] = {
      {both, false},
      {{204801, "20261213075531"}, true},
      {{204800, "20261213075532"}, true},
      {{std::nullopt, "20261213075532"}, true},
      {{204801, ""}, true},
      {{std::nullopt, ""}, false},
      {{204800, ""}, false},
      {{std::nullopt, "20261213075531"}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(both.differsFrom(c.other), c.differs) << c.other.size.value_or(-1) << " " << c.other.modified;
    EXPECT_EQ(c.other.differsFrom(both), c.differs);
  }
}

// The overlap of a resume is compared whatever the pieces the server's
// bytes come in, and only the bytes after it are the staging file's next.
TEST(SyncStateTest, AResumeCheckComparesTheOverlapInAnyPieces) {
  char tmpl[] = "/tmp/resumecheck-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  const std::string staging = dir + "/big.ts\\tmp";
  std::string file(20000, '\0');
  for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>(i * 7919 % 251);
  std::ofstream(staging, std::ios::binary) << file.substr(0, 10000);
  const size_t from = 10000 - static_cast<size_t>(kResumeOverlap);
  std::string changed = file;
  changed[9999] ^= 1;
  const struct {
    const char* what;
    std::string sent;  // what the server sends after REST
    bool held, differs, fromStart;
  } cases[] = {
      {"the file from the REST offset", file.substr(from), true, false, false},
      {"its last overlapped byte changed", changed.substr(from), false, true, false},
      {"the file from its start", file, false, true, true},
      {"the overlap cut short", file.substr(from, 100), false, false, false},
  };
  for (const auto& c : cases) {
    for (size_t piece : {1u, 1000u, 4096u, 65536u}) {
      SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece));
      ResumeCheck check;
      ASSERT_TRUE(check.prepare(staging, 10000));
      EXPECT_EQ(check.restOffset(), static_cast<int64_t>(from));
      std::string written;
      for (size_t at = 0; at < c.sent.size() && !(check.differs() && check.complete()); at += piece) {
        const size_t n = std::min(piece, c.sent.size() - at);
        const size_t overlapped = check.take(c.sent.data() + at, n);
        ASSERT_LE(overlapped, n);
        if (!check.differs()) written.append(c.sent, at + overlapped, n - overlapped);
      }
      EXPECT_EQ(check.held(), c.held);
      EXPECT_EQ(check.differs(), c.differs);
      EXPECT_EQ(check.sentFromStart(), c.fromStart);
      if (c.held) EXPECT_TRUE(written == file.substr(10000));
      if (!c.held) EXPECT_TRUE(written.empty());
    }
  }
  // No more than the overlap staged: nothing to check it against.
  ResumeCheck small;
  EXPECT_FALSE(small.prepare(staging, kResumeOverlap));
  EXPECT_FALSE(small.prepare(dir + "/missing", 10000));
  fs::remove_all(dir);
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
