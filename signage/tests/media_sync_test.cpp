// Whole sync runs against Debian's vsftpd (and a scripted server for hostile
// listings) on 127.0.0.1: first mirror, changes, refused PORT, resumption
// after a break and after a killed session, and applying the queued updates.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <netinet/in.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/TempBoxRoot.h"
#include "signage/sync/FileVersion.h"
#include "signage/sync/MediaSync.h"
#include "signage/sync/ResumeCheck.h"
#include "signage/sync/SyncState.h"
#include "signage/sync/SyncTree.h"
#include "signage/tests/support/FakeFtpServer.h"
#include "signage/tests/support/Pyftpd.h"
#include "signage/tests/support/Vsftpd.h"
#include "toolkit/tests/support/LoadWait.h"

namespace fs = std::filesystem;

namespace {

std::string randomBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen());
  return s;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file below `root` (relative path -> bytes), names beginning with "."
// left out.
std::map<std::string, std::string> treeFiles(const std::string& root) {
  std::map<std::string, std::string> out;
  if (!fs::exists(root)) return out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    if (it->path().filename().string()[0] == '.') {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    if (!it->is_symlink() && it->is_regular_file())
      out[fs::relative(it->path(), root).string()] = readFile(it->path().string());
  }
  return out;
}

int occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The process's resident memory in kB: now ("VmRSS:"), or its peak
// ("VmHWM:").
long residentKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, strlen(field), field) == 0) return atol(line.c_str() + strlen(field) + 1);
  return -1;
}

// The peak resident memory while `work` runs: the kernel's peak, reset
// first, or where the kernel cannot reset it, the highest of samples.
template <typename Work>
long peakResidentKb(Work work) {
  std::ofstream("/proc/self/clear_refs") << "5";
  bool kernelPeak = residentKb("VmHWM:") <= residentKb("VmRSS:") + 1024;
  std::atomic<bool> done{false};
  std::atomic<long> sampled{0};
  std::thread sampler([&] {
    while (!done) {
      sampled = std::max(sampled.load(), residentKb("VmRSS:"));
      usleep(2000);
    }
  });
  work();
  done = true;
  sampler.join();
  return kernelPeak ? residentKb("VmHWM:") : std::max(sampled.load(), residentKb("VmRSS:"));
}

int count(const std::vector<std::string>& lines, const std::string& prefix) {
  return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
    return l.compare(0, prefix.size(), prefix) == 0;
  }));
}

class MediaSyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("QJNBOX_IP", "127.0.0.1", 1);
    setenv("TZ", "UTC", 1);
    tzset();
    setSyncPausesForTest(0);
    // A new session after a second instead of 30, and a failed transfer
    // tried again after half a second instead of one (doubling from there):
    // the same steps, sooner.
    setSyncSessionPauseForTest(2);
    setSyncDataPauseForTest(1);
    local = box.path() + "/media/disk";
    syncState().breakFlag = false;
  }
  void TearDown() override {
    setSyncPausesForTest(-1);
    setSyncSessionPauseForTest(-1);
    setSyncDataPauseForTest(-1);
    std::lock_guard<std::mutex> lock(syncState().queueLock);
    clearUpdateQueues();
    syncState().updatesPending = 0;
  }
  void useServer(int port, const std::string& password) {
    SyncSettings& s = syncState().settings;
    s.localPath = local;
    s.serverPath = "";
    s.ftpServer = "127.0.0.1";
    s.ftpServerPort = std::to_string(port);
    s.username = Vsftpd::kUser;
    s.password = password;
    s.intervalHours = 0;
  }
  // The scripted server's one file, "/videos/big.ts", listed at its size.
  static void serveBigTs(FakeFtpServer& server, const std::string& bytes) {
    server.listings[""] = "drwxr-xr-x 2 u g 4096 Dec 13 07:55 videos\r\n";
    server.listings["/videos"] = "-rw-r--r-- 1 u g " + std::to_string(bytes.size()) + " Dec 13 07:55 big.ts\r\n";
    server.files["/videos/big.ts"] = bytes;
  }
  // Gives `path` the minute the scripted listings name (Dec 13 07:55, this
  // year, UTC), as the sync gives the files it fetched.
  static bool setListedTime(const std::string& path) {
    time_t now = time(nullptr);
    struct tm t;
    gmtime_r(&now, &t);
    t.tm_mon = 11;
    t.tm_mday = 13;
    t.tm_hour = 7;
    t.tm_min = 55;
    t.tm_sec = 0;
    const time_t listed = timegm(&t);
    const struct timespec times[2] = {{listed, 0}, {listed, 0}};
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
  }
  static void put(const std::string& root, const std::string& rel, const std::string& bytes) {
    fs::create_directories(fs::path(root + "/" + rel).parent_path());
    std::ofstream(root + "/" + rel, std::ios::binary) << bytes;
  }
  int sync() {
    syncState().breakFlag = false;
    return runSyncOnce();
  }
  // A sync against the scripted server from an empty mirror, its output in
  // `*out`.
  int freshSync(const FakeFtpServer& server, std::string* out) {
    useServer(server.port(), "pw");
    fs::remove_all(local);
    testing::internal::CaptureStdout();
    const int result = sync();
    *out = testing::internal::GetCapturedStdout();
    return result;
  }
  // A fresh sync against the server, which serves the big clip and cuts its
  // download after `cutAt` bytes (as the caller set it up further), started
  // here and stopped after: the clip is published whole and nothing is
  // skipped. Its output.
  std::string freshSyncOfBigTs(FakeFtpServer& server, const std::string& bytes, size_t cutAt) {
    serveBigTs(server, bytes);
    server.cutAfter["/videos/big.ts"] = cutAt;
    server.start();
    std::string out;
    EXPECT_EQ(freshSync(server, &out), 1) << out;
    EXPECT_EQ(occurrences(out, "sync skips"), 0) << out;
    qjnbox_ftp_write_disk();
    EXPECT_TRUE(readFile(local + "/videos/big.ts") == bytes) << out;
    server.stop();
    return out;
  }
  // The big clip cut at cutAt by a server told beforehand to go on
  // cutting: one fetch within a short retry window fails; what it printed
  // and the staging file's path are given back.
  void fetchOfBigTsThatFails(FakeFtpServer& server, const std::string& bytes, size_t cutAt, std::string* staging,
                             std::string* out) {
    server.files["/videos/big.ts"] = bytes;
    server.cutAfter["/videos/big.ts"] = cutAt;
    server.start();
    useServer(server.port(), "pw");
    fs::create_directories(local + "/videos");
    *staging = stagingPath(local + "/videos/big.ts");
    setSyncRetryWindowForTest(1250);
    ASSERT_EQ(connectSyncClient(), 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(fetch("/videos/big.ts", *staging, false, 204800), 0);
    *out = testing::internal::GetCapturedStdout();
  }
  bool sameTrees(const std::string& a, const std::string& b) {
    return system(("diff -r '" + a + "' '" + b + "' >/dev/null").c_str()) == 0;
  }
  std::vector<std::string> stagingFiles() {
    std::vector<std::string> out;
    const std::string suffix = fs::path(stagingPath("x")).filename().string().substr(1);
    for (auto& e : fs::recursive_directory_iterator(local)) {
      std::string name = e.path().filename().string();
      if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        out.push_back(e.path().string());
    }
    return out;
  }
  std::vector<std::string> queued(int folder) {
    std::vector<std::string> out;
    for (const _UpdateData& u : syncState().queues[folder])
      out.push_back(std::string(1, u.kind) + " " + u.path.substr(local.size()) +
                    (u.second.empty() ? "" : " " + u.second.substr(local.size())));
    return out;
  }
  // A rate at which the test's 8 MB take a few seconds when idle, and as
  // many times longer as the machine is busy: the half left after the test
  // sees the first half staged gives it time to act mid-transfer.
  static std::string pacedRate() {
    return "local_max_rate=" + std::to_string(static_cast<long>(2000000 / loadwait::busy())) + "\n";
  }
  // Starts a sync on its own thread; waits until `staging` holds at least
  // `bytes` bytes.
  std::thread syncUntil(const std::string& staging, off_t bytes, int* result) {
    syncState().breakFlag = false;
    std::thread t([result] { *result = runSyncOnce(); });
    loadwait::eventually([&] {
      struct stat sb;
      return stat(staging.c_str(), &sb) == 0 && sb.st_size >= bytes;
    }, std::chrono::seconds(30));
    return t;
  }

  platform::TempBoxRoot box;
  std::string local;
};

TEST_F(MediaSyncTest, FirstSyncMirrorsInActiveModeThenFetchesNothing) {
  Vsftpd ftp;
  const std::string& t = ftp.tree();
  auto put = [&](const std::string& rel, const std::string& bytes) { MediaSyncTest::put(t, rel, bytes); };
  put("pictures/a.jpg", randomBytes(1024, 1));
  put("pictures/b c.jpg", randomBytes(1024, 2));
  put("pictures/empty.png", "");
  put("pictures/sub/deeper/d.jpg", randomBytes(1024, 3));
  put("videos/big.mp4", randomBytes(20 * 1024 * 1024, 4));
  put("ylm/list.ylm", randomBytes(1024, 5));
  fs::create_directories(t + "/runningtext/empty-folder");
  ftp.start();
  useServer(ftp.port(), ftp.password());

  ASSERT_EQ(sync(), 1);
  ASSERT_EQ(qjnbox_ftp_check_write_disk(), 1);
  qjnbox_ftp_write_disk();
  EXPECT_EQ(qjnbox_ftp_check_write_disk(), 0);
  EXPECT_TRUE(sameTrees(t, local));
  EXPECT_TRUE(stagingFiles().empty());
  std::vector<std::string> cmds = ftp.commands();
  EXPECT_GE(count(cmds, "PORT 127,0,0,1,"), 1);
  EXPECT_EQ(count(cmds, "PASV"), 0);
  EXPECT_NE(ftp.log().find("\"200 PORT command successful"), std::string::npos);
  EXPECT_EQ(count(cmds, "RETR "), 6);
  EXPECT_EQ(count(cmds, "PASS " + ftp.password()), 0);  // vsftpd hides it too

  ASSERT_EQ(sync(), 1);
  EXPECT_EQ(count(ftp.commands(), "RETR "), 6);
  EXPECT_EQ(qjnbox_ftp_check_write_disk(), 0);
}

// Another program listening on data ports the sync is about to use: each
// busy port is passed over for the next, in the listing and in the
// downloads alike, and the run is whole on its first attempt.
TEST_F(MediaSyncTest, BusyDataPortsArePassedOverAndTheSyncGoesOn) {
  Vsftpd ftp;
  const std::string& t = ftp.tree();
  for (int i = 0; i < 4; ++i) put(t, "pictures/p" + std::to_string(i) + ".jpg", randomBytes(512, i));
  ftp.start();
  useServer(ftp.port(), ftp.password());
  // The ports of the first transfers of an attempt that starts within the
  // next ten seconds (the counter starts at the time in seconds).
  std::vector<int> holders;
  const unsigned now = static_cast<unsigned>(time(nullptr));
  for (unsigned c = now; c <= now + 14; ++c) {
    const int port = 2048 + static_cast<int>((c + (c >> 16)) & 1023u);
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(fd, 1) == 0) holders.push_back(fd);
    else close(fd);
  }
  ASSERT_GE(holders.size(), 10u);

  testing::internal::CaptureStdout();
  const int result = sync();
  const std::string out = testing::internal::GetCapturedStdout();
  for (int fd : holders) close(fd);
  ASSERT_EQ(result, 1) << out;
  EXPECT_GE(occurrences(out, ": the next one is tried"), 1) << out;
  EXPECT_EQ(occurrences(out, "bad ftp port"), 0);
  EXPECT_EQ(occurrences(out, "wait continue"), 0);
  qjnbox_ftp_write_disk();
  EXPECT_TRUE(sameTrees(t, local));
}

TEST_F(MediaSyncTest, ChangesFetchExactlyWhatChangedAndQueueDeletions) {
  Vsftpd ftp;
  const std::string& t = ftp.tree();
  put(t, "pictures/keep.jpg", randomBytes(1024, 1));
  put(t, "pictures/grow.jpg", randomBytes(1024, 2));
  put(t, "pictures/gone.jpg", randomBytes(1024, 3));
  put(t, "videos/old/x.mp4", randomBytes(1024, 4));
  put(t, "videos/old/inner/y.mp4", randomBytes(1024, 5));
  put(t, "videos/stay.mp4", randomBytes(1024, 6));
  ftp.start();
  useServer(ftp.port(), ftp.password());
  ASSERT_EQ(sync(), 1);
  qjnbox_ftp_write_disk();
  ASSERT_TRUE(sameTrees(t, local));
  int before = count(ftp.commands(), "RETR ");

  put(t, "pictures/grow.jpg", randomBytes(2048, 7));
  fs::remove(t + "/pictures/gone.jpg");
  fs::remove_all(t + "/videos/old");
  put(t, "videos/new/z.mp4", randomBytes(1024, 8));
  ASSERT_EQ(sync(), 1);
  std::vector<std::string> cmds = ftp.commands();
  std::vector<std::string> retrs(cmds.begin(), cmds.end());
  retrs.erase(std::remove_if(retrs.begin(), retrs.end(),
                             [](const std::string& c) { return c.compare(0, 5, "RETR ") != 0; }),
              retrs.end());
  ASSERT_EQ(static_cast<int>(retrs.size()), before + 2);
  std::vector<std::string> fresh(retrs.end() - 2, retrs.end());
  std::sort(fresh.begin(), fresh.end());
  EXPECT_EQ(fresh, (std::vector<std::string>{"RETR /pictures/grow.jpg", "RETR /videos/new/z.mp4"}));

  std::vector<std::string> pictures = queued(0);
  EXPECT_NE(std::find(pictures.begin(), pictures.end(), "f /pictures/gone.jpg"), pictures.end());
  std::vector<std::string> videos = queued(2);
  auto at = [&](const std::string& q) {
    return std::find(videos.begin(), videos.end(), q) - videos.begin();
  };
  ASSERT_LT(at("d /videos/old"), static_cast<long>(videos.size()));
  EXPECT_LT(at("f /videos/old/x.mp4"), at("d /videos/old"));
  EXPECT_LT(at("f /videos/old/inner/y.mp4"), at("d /videos/old/inner"));
  EXPECT_LT(at("d /videos/old/inner"), at("d /videos/old"));

  qjnbox_ftp_write_disk();
  EXPECT_TRUE(sameTrees(t, local));
  EXPECT_TRUE(stagingFiles().empty());
}

TEST_F(MediaSyncTest, RefusedPortMovesToPassive) {
  Vsftpd ftp("port_enable=NO\n");
  put(ftp.tree(), "ylm/a.ylm", randomBytes(1024, 1));
  put(ftp.tree(), "ylm/sub/b.ylm", randomBytes(1024, 2));
  ftp.start();
  useServer(ftp.port(), ftp.password());
  ASSERT_EQ(sync(), 1);
  qjnbox_ftp_write_disk();
  EXPECT_TRUE(sameTrees(ftp.tree(), local));
  std::vector<std::string> cmds = ftp.commands();
  EXPECT_EQ(count(cmds, "PORT "), 1);
  EXPECT_GE(count(cmds, "PASV"), 4);  // the rest of the listings and both files
  EXPECT_NE(ftp.log().find("\"550 Permission denied."), std::string::npos);
}

// A download broken off by the box (its break) resumes in the next run with
// REST, a few KiB before the staged end. Debian's vsftpd with the file
// replaced meanwhile by another of the same size and time: the bytes it
// sends for the staged tail differ, so that transfer is stopped (the box
// closes its data connection; the session stays in step) and the new file
// is fetched whole from its start.
TEST_F(MediaSyncTest, BrokenTransferResumesWithRest) {
  const size_t size = 8 * 1024 * 1024;
  for (const bool replaced : {false, true}) {
    SCOPED_TRACE(replaced ? "replaced with the same size and time" : "not replaced");
    Vsftpd ftp(pacedRate());
    const std::string bytes = randomBytes(size, 9);
    const std::string fresh = replaced ? randomBytes(size, 19) : bytes;
    const std::string served = ftp.tree() + "/videos/v.mp4";
    put(ftp.tree(), "videos/v.mp4", bytes);
    ftp.start();
    useServer(ftp.port(), ftp.password());
    fs::remove_all(local);
    std::string staging = stagingPath(local + "/videos/v.mp4");
    int result = -1;
    std::thread t = syncUntil(staging, size / 2, &result);
    zelFTPDownload_Break();
    t.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(qjnbox_ftp_check_write_disk(), 0);
    struct stat sb, server;
    ASSERT_EQ(stat(staging.c_str(), &sb), 0);
    ASSERT_GT(sb.st_size, 0);
    ASSERT_LT(static_cast<size_t>(sb.st_size), size);
    ASSERT_EQ(stat(served.c_str(), &server), 0);
    EXPECT_EQ(sb.st_mtime / 60, server.st_mtime / 60);  // the listing's minute
    off_t partial = sb.st_size;
    if (replaced) {
      std::ofstream(served, std::ios::binary | std::ios::trunc) << fresh;
      const struct timespec times[2] = {server.st_atim, server.st_mtim};
      ASSERT_EQ(utimensat(AT_FDCWD, served.c_str(), times, 0), 0);
    }

    ASSERT_EQ(sync(), 1);
    std::vector<std::string> cmds = ftp.commands();
    // The file's first bytes asked first: a replaced file is fetched again
    // at once, without REST.
    EXPECT_EQ(count(cmds, "REST "), replaced ? 0 : 1);
    EXPECT_EQ(count(cmds, "REST " + std::to_string(partial - kResumeOverlap)), replaced ? 0 : 1);
    EXPECT_EQ(count(cmds, "USER "), 2);
    EXPECT_EQ(count(cmds, "RETR "), 3);
    qjnbox_ftp_write_disk();
    EXPECT_TRUE(readFile(local + "/videos/v.mp4") == fresh);
    EXPECT_TRUE(stagingFiles().empty());
  }
}

TEST_F(MediaSyncTest, KilledSessionReconnectsAndResumesInTheSameRun) {
  const size_t size = 8 * 1024 * 1024;
  Vsftpd ftp(pacedRate());
  std::string bytes = randomBytes(size, 10);
  put(ftp.tree(), "pictures/p.jpg", bytes);
  ftp.start();
  useServer(ftp.port(), ftp.password());
  int result = -1;
  std::thread t = syncUntil(stagingPath(local + "/pictures/p.jpg"), size / 2, &result);
  ftp.killSessions();
  t.join();  // after the reconnect's pause
  ASSERT_EQ(result, 1);
  std::vector<std::string> cmds = ftp.commands();
  EXPECT_EQ(count(cmds, "REST "), 1);
  EXPECT_EQ(count(cmds, "USER "), 2);
  qjnbox_ftp_write_disk();
  EXPECT_TRUE(readFile(local + "/pictures/p.jpg") == bytes);
}

TEST_F(MediaSyncTest, HostileListingWritesNothingOutsideTheMirror) {
  FakeFtpServer server;
  server.listings[""] = "total 12\r\ndrwxr-xr-x 2 u g 4096 Dec 13 07:55 pictures\r\n";
  server.listings["/pictures"] =
      "total 12\r\n"
      "-rw-r--r-- 1 u g 4 Dec 13 07:55 ../x\r\n"
      "-rw-r--r-- 1 u g 4 Dec 13 07:55 a/b\r\n"
      "drwxr-xr-x 2 u g 4096 Dec 13 07:55 ..\r\n"
      "-rw-r--r-- 1 u g 4 Dec 13 07:55 ..\r\n"
      "-rw-r--r-- 1 u g 4 Dec 13 07:55 with blank.jpg\r\n";
  server.files["/pictures/with blank.jpg"] = "data";
  server.files["/pictures/../x"] = "evil";
  server.files["/pictures/a/b"] = "evil";
  server.start();
  useServer(server.port(), "pw");
  std::string outside = box.path() + "/outside";
  put(outside, "secret", "keep");
  fs::create_directories(local + "/pictures");
  fs::create_directory_symlink(outside, local + "/pictures/link");
  put(local, "pictures/old.jpg", "old");

  ASSERT_EQ(sync(), 1);
  qjnbox_ftp_write_disk();
  EXPECT_EQ(readFile(local + "/pictures/with blank.jpg"), "data");
  EXPECT_FALSE(fs::exists(local + "/x"));
  EXPECT_FALSE(fs::exists(local + "/pictures/a"));
  EXPECT_FALSE(fs::exists(local + "/pictures/old.jpg"));
  // The link itself went (the server has no such entry); what it pointed
  // to was neither read nor removed.
  EXPECT_FALSE(fs::is_symlink(local + "/pictures/link"));
  EXPECT_EQ(readFile(outside + "/secret"), "keep");
  int entries = 0;
  for (auto& e : fs::directory_iterator(outside)) entries += e.path().filename() == "secret" ? 0 : 1;
  EXPECT_EQ(entries, 0);
  server.stop();
  EXPECT_EQ(count(server.commands(), "RETR "), 1);
}

// A listing in a form the box cannot read is named once; the folder it
// lists is left as it is (its entries are unknown, so nothing of it is
// fetched or deleted), and the folders that were understood are synced.
TEST_F(MediaSyncTest, ListingLinesNotUnderstoodAreNamedOnceAndLeaveTheirFolder) {
  const std::string dos = "01-02-24  10:30AM                    4 a.jpg\r\n"
                          "01-02-24  10:30AM       <DIR>          sub\r\n";
  const std::string unixRoot = "drwxr-xr-x 2 u g 4096 Dec 13 07:55 pictures\r\n"
                           "drwxr-xr-x 2 u g 4096 Dec 13 07:55 ylm\r\n";
  const struct {
    const char* what;
    std::string root, pictures;
    const char* named;
    std::map<std::string, std::string> after;
  } cases[] = {
      {"a DOS-style folder", unixRoot, dos, "sync skips /pictures: listing line not understood",
       {{"pictures/old.jpg", "mine"}, {"ylm/list.ylm", "list"}}},
      {"a DOS-style server", "01-02-24  10:30AM       <DIR>          pictures\r\n", dos,
       "sync skips /: listing line not understood", {{"pictures/old.jpg", "mine"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFtpServer server;
    server.listings[""] = c.root;
    server.listings["/pictures"] = c.pictures;
    server.listings["/ylm"] = "-rw-r--r-- 1 u g 4 Dec 13 07:55 list.ylm\r\n";
    server.files["/pictures/a.jpg"] = "data";
    server.files["/ylm/list.ylm"] = "list";
    server.start();
    useServer(server.port(), "pw");
    fs::remove_all(local);
    put(local, "pictures/old.jpg", "mine");
    testing::internal::CaptureStdout();
    const int result = sync();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 1);
    qjnbox_ftp_write_disk();
    EXPECT_EQ(occurrences(out, "listing line not understood"), 1) << out;
    EXPECT_EQ(occurrences(out, c.named), 1) << out;
    EXPECT_EQ(treeFiles(local), c.after);
    server.stop();
    EXPECT_EQ(count(server.commands(), "RETR /pictures"), 0);
  }
}

// A listing that begins with a line end (or has blank lines among its
// entries) lists what it names: at the root and in a folder alike, the
// local copy is kept and the new file fetched, not the folder taken for
// empty (its files deleted) or the root for bare (nothing synced).
TEST_F(MediaSyncTest, ListingsWithBlankLinesAreReadWhole) {
  const std::string line = "-rw-r--r-- 1 u g 4 Dec 13 07:55 ";
  const std::string root = "drwxr-xr-x 2 u g 4096 Dec 13 07:55 pictures\r\n";
  const std::string pictures = line + "keep.jpg\r\n\r\n" + line + "new.jpg\r\n";
  const struct {
    const char* what;
    std::string root, pictures;
  } cases[] = {
      {"root listing", "\r\n" + root, pictures},
      {"folder listing", root, "\r\n" + pictures},
      {"both, LF only", "\n\n" + root, "\n" + line + "keep.jpg\n\n" + line + "new.jpg\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFtpServer server;
    server.listings[""] = c.root;
    server.listings["/pictures"] = c.pictures;
    server.files["/pictures/keep.jpg"] = "keep";
    server.files["/pictures/new.jpg"] = "news";
    server.start();
    useServer(server.port(), "pw");
    fs::remove_all(local);
    put(local, "pictures/keep.jpg", "keep");
    ASSERT_EQ(sync(), 1);
    qjnbox_ftp_write_disk();
    EXPECT_EQ(treeFiles(local),
              (std::map<std::string, std::string>{{"pictures/keep.jpg", "keep"}, {"pictures/new.jpg", "news"}}));
    server.stop();
  }
}

// A data connection that could not be opened (the server's 425 to PORT,
// LIST or RETR, or a passive port that cannot be reached) is tried again on
// the same session after a growing pause: the run is whole on its first
// attempt, no file is skipped and no folder left unlisted.
TEST_F(MediaSyncTest, DataConnectionsNotOpenedAreRetriedInTheRun) {
  const int closed = [] {
    FakeFtpServer gone;
    return gone.port();
  }();
  const std::string closedPasv = "227 Entering Passive Mode (127,0,0,1," + std::to_string(closed / 256) + "," +
                                 std::to_string(closed % 256) + ").\r\n";
  const std::string refused = "425 Failed to establish connection.\r\n";
  const struct {
    const char* what;
    std::map<std::string, std::vector<std::string>> replies;
    int notOpened;
  } cases[] = {
      {"425 to a folder's LIST", {{"LIST", {"", refused, refused, ""}}}, 2},
      {"425 to RETR", {{"RETR", {refused, refused, ""}}}, 2},
      {"425 to PORT", {{"PORT", {"200 port ok\r\n", "425 Can't open data connection.\r\n", "200 port ok\r\n"}}}, 1},
      {"passive port closed", {{"PORT", {"500 no\r\n"}}, {"PASV", {"", closedPasv, ""}}}, 1},
  };
  const std::string line = "-rw-r--r-- 1 u g 4 Dec 13 07:55 ";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFtpServer server;
    server.replies = c.replies;
    server.listings[""] = "drwxr-xr-x 2 u g 4096 Dec 13 07:55 pictures\r\n";
    server.listings["/pictures"] = line + "a.jpg\r\n" + line + "b.jpg\r\n";
    server.files["/pictures/a.jpg"] = "aaaa";
    server.files["/pictures/b.jpg"] = "bbbb";
    server.start();
    std::string out;
    const int result = freshSync(server, &out);
    EXPECT_EQ(result, 1) << out;
    qjnbox_ftp_write_disk();
    EXPECT_EQ(treeFiles(local), (std::map<std::string, std::string>{{"pictures/a.jpg", "aaaa"}, {"pictures/b.jpg", "bbbb"}}));
    EXPECT_EQ(occurrences(out, "not opened ("), c.notOpened) << out;
    EXPECT_EQ(occurrences(out, "wait continue"), 0);
    EXPECT_EQ(occurrences(out, "sync skips"), 0);
    server.stop();
    EXPECT_EQ(count(server.commands(), "USER "), 1);
  }
}

// Debian's pyftpdlib in active mode, which connects from a new port of its
// own for every transfer and answers 425 when it cannot: its refusals of a
// listing and of a download (twice running) are waited out within the run.
// (A folder of 100,000 files at full speed, where it runs out of ports for
// real, is in bench/ftp_sync_bench.cpp.)
TEST_F(MediaSyncTest, RealServerAnswering425IsWaitedOut) {
  Pyftpd ftp;
  const std::string& t = ftp.tree();
  put(t, "pictures/a.jpg", randomBytes(1000, 1));
  put(t, "pictures/b.jpg", randomBytes(1000, 2));
  put(t, "videos/v.mp4", randomBytes(100000, 3));
  // PORT 1 lists the root, 2 and 3 the folders (3 refused, 4 again), then
  // the downloads (5 and 6 refused, 7 again).
  ftp.start("3,5,6");
  useServer(ftp.port(), Pyftpd::kPassword);
  syncState().settings.username = Pyftpd::kUser;
  testing::internal::CaptureStdout();
  const int result = sync();
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(result, 1) << out;
  qjnbox_ftp_write_disk();
  EXPECT_TRUE(sameTrees(t, local));
  EXPECT_EQ(occurrences(out, "not opened (425)"), 3) << out;
  EXPECT_EQ(occurrences(out, "wait continue"), 0);
  const std::vector<std::string> cmds = ftp.commands();
  EXPECT_EQ(count(cmds, "USER "), 1);
  EXPECT_EQ(count(cmds, "PORT "), 3 + 3 + 3);
  EXPECT_EQ(count(cmds, "RETR "), 3);
}

// A transfer the server breaks off or cannot serve for now (the transient
// replies of RFC 959) is tried again on the same session: a download cut
// mid-file resumes with REST where it was cut (a few KiB before, for the
// check; a cut within them starts again from the file's start), a listing
// cut short is made again, and the run is whole on its first attempt with
// nothing skipped.
TEST_F(MediaSyncTest, TransfersFailedForNowAreResumedInTheRun) {
  const std::string big = randomBytes(204800, 11);
  const struct {
    const char* what;
    size_t cutAt;  // 0: not cut
    std::string cutReply;
    std::map<std::string, std::vector<std::string>> replies;
    const char* rest;  // the REST sent, or "" for none
    std::string stale = "";  // a staging file of another listing time, before the run
  } cases[] = {
      {"426 at 100,000 of 204,800", 100000, "426 Connection closed; transfer aborted.\r\n", {}, "REST 95904"},
      {"452 mid-file", 65536, "452 Insufficient storage space.\r\n", {}, "REST 61440"},
      {"451 after one byte: from the start again", 1, "451 Local error in processing.\r\n", {}, ""},
      {"450 to RETR, file busy", 0, "", {{"RETR", {"450 File busy.\r\n", ""}}}, ""},
      {"450 to RETR over an older staging file", 0, "", {{"RETR", {"450 File busy.\r\n", ""}}}, "",
       std::string(5000, 'x')},
      {"426 to a folder's LIST", 0, "", {{"LIST", {"", "426 Connection closed.\r\n", ""}}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFtpServer server;
    server.replies = c.replies;
    serveBigTs(server, big);
    if (c.cutAt) {
      server.cutAfter["/videos/big.ts"] = c.cutAt;
      server.cutReply = c.cutReply;
    }
    server.start();
    useServer(server.port(), "pw");
    fs::remove_all(local);
    if (!c.stale.empty()) put(local, fs::path(stagingPath("videos/big.ts")).string(), c.stale);
    testing::internal::CaptureStdout();
    const int result = sync();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 1) << out;
    EXPECT_EQ(occurrences(out, "sync skips"), 0) << out;
    EXPECT_EQ(occurrences(out, "failed for now ("), 1) << out;
    EXPECT_EQ(occurrences(out, "wait continue"), 0);
    qjnbox_ftp_write_disk();
    EXPECT_TRUE(readFile(local + "/videos/big.ts") == big);
    server.stop();
    const std::vector<std::string> cmds = server.commands();
    EXPECT_EQ(count(cmds, "USER "), 1);
    EXPECT_EQ(count(cmds, "REST "), *c.rest ? 1 : 0);
    if (*c.rest) EXPECT_EQ(count(cmds, c.rest), 1);
  }
}

// The server's file replaced by another version after a download was cut
// (same size or bigger, with a new time or the same; within the run, or
// across the run's attempts, where the staging file is found again as after
// a restart): a resume asks for a few KiB before the staged end and goes on
// only while they match the staged tail, and a size or time of the server's
// that differs from the kept one starts the file again at once, so what is
// published is the new file whole or nothing, never the old file's front
// glued to the new one's rest. A same-size, same-time file that keeps the
// old one's bytes where the resume compares its tail (the 4 KiB before the
// staged end) differs at its start, where it is compared too; so does one
// that differs only in its first 64 KiB (else the old file would be
// published and, its size and time never changing, kept). A file of 64 KiB
// or less gets every retry from the start.
TEST_F(MediaSyncTest, AFileReplacedAfterACutIsNeverPublishedGluedFromTwoVersions) {
  const std::string cut = "426 Connection closed; transfer aborted.\r\n";
  const std::string closing = "421 Service closing.\r\n";
  // What a same-size replacement keeps of the old file.
  enum Keeps { kNothing, kComparedTail, kAllButFirst64KiB };
  const struct {
    const char* what;
    size_t newSize;  // 0: the file is not replaced
    std::string cutReply;
    bool noVersions;
    int rests;  // the REST commands sent
    size_t oldSize = 204800;
    bool sameTime = false;  // the new file keeps the old one's time
    Keeps keeps = kNothing;
  } cases[] = {
      {"same size, within the run", 204800, cut, false, 0},
      {"bigger, within the run", 300000, cut, false, 0},
      {"same size, across attempts", 204800, closing, false, 0},
      {"bigger, across attempts", 300000, closing, false, 0},
      {"same size, no SIZE or MDTM", 204800, cut, true, 0},
      {"not replaced, no SIZE or MDTM", 0, cut, true, 1},
      {"small, same size, within the run", 60000, cut, false, 0, 60000},
      {"small, not replaced", 0, cut, false, 0, 60000},
      {"same size and time, within the run", 204800, cut, false, 0, 204800, true},
      {"same size and time, across attempts", 204800, closing, false, 0, 204800, true},
      {"same size and time, the compared tail kept, within the run", 204800, cut, false, 0, 204800, true,
       kComparedTail},
      {"same size and time, the compared tail kept, across attempts", 204800, closing, false, 0, 204800, true,
       kComparedTail},
      {"same size and time, only the first 64 KiB new, within the run", 204800, cut, false, 0, 204800, true,
       kAllButFirst64KiB},
      {"same size and time, only the first 64 KiB new, across attempts", 204800, closing, false, 0, 204800, true,
       kAllButFirst64KiB},
      {"same size and time, only the first 64 KiB new, no SIZE or MDTM", 204800, cut, true, 0, 204800, true,
       kAllButFirst64KiB},
  };
  const std::string listed = "-rw-r--r-- 1 u g %zu Dec 13 07:55 big.ts\r\n";
  auto listing = [&](size_t size) {
    char line[128];
    snprintf(line, sizeof line, listed.c_str(), size);
    return std::string(line);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string old = randomBytes(c.oldSize, 21);
    std::string fresh = c.newSize ? randomBytes(c.newSize, 22) : old;
    const size_t stagedEnd = c.oldSize / 2;
    if (c.keeps == kComparedTail)
      fresh.replace(stagedEnd - kResumeOverlap, kResumeOverlap, old, stagedEnd - kResumeOverlap, kResumeOverlap);
    if (c.keeps == kAllButFirst64KiB) fresh = randomBytes(64 * 1024, 23) + old.substr(64 * 1024);
    FakeFtpServer server;
    server.listings[""] = "drwxr-xr-x 2 u g 4096 Dec 13 07:55 videos\r\n";
    server.listings["/videos"] = listing(old.size());
    server.files["/videos/big.ts"] = old;
    server.cutAfter["/videos/big.ts"] = c.oldSize / 2;
    server.cutReply = c.cutReply;
    server.noVersions = c.noVersions;
    server.afterCut = [&](FakeFtpServer& s) {
      if (!c.newSize) return;
      s.files["/videos/big.ts"] = fresh;
      if (!c.sameTime) s.modified["/videos/big.ts"] = "20261213075531";  // the same listed minute
      s.listings["/videos"] = listing(fresh.size());
    };
    server.start();
    std::string out;
    const int result = freshSync(server, &out);
    EXPECT_EQ(result, 1) << out;
    qjnbox_ftp_write_disk();
    const std::string published = local + "/videos/big.ts";
    // Within the run a bigger file is not of its listed size, but of the
    // size SIZE names: published in the run.
    EXPECT_EQ(occurrences(out, "listed size"), 0) << out;
    EXPECT_TRUE(readFile(published) == fresh);
    EXPECT_TRUE(stagingFiles().empty());
    EXPECT_FALSE(fs::exists(versionFilePath(stagingPath(published))));
    server.stop();
    EXPECT_EQ(count(server.commands(), "REST "), c.rests) << out;
    if (c.oldSize <= static_cast<size_t>(kResumeMin)) EXPECT_EQ(count(server.commands(), "SIZE "), 0);
  }
}

// A staging file of the listed size found at a sync's start (a run that
// failed after it, a box stopped before it was published), with the kept
// version naming the server's size and time: published only once the bytes
// the server sends for its last few KiB match; other bytes (a file
// replaced with the same size and time) are fetched again from the start.
// A staging file without a kept version is not one this box can vouch for.
TEST_F(MediaSyncTest, AStagedFileOfTheListedSizeIsPublishedOnlyOnceChecked) {
  const std::string bytes = randomBytes(204800, 27);
  const std::string other = randomBytes(204800, 28);
  const std::string otherTail = bytes.substr(0, 100000) + other.substr(100000);
  const struct {
    const char* what;
    const std::string& staged;
    bool kept;
    int rests;
  } cases[] = {
      {"the server's bytes", bytes, true, 1},
      {"other bytes of the same size and time", other, true, 0},
      {"other bytes after the same start", otherTail, true, 1},
      {"no version kept", bytes, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFtpServer server;
    serveBigTs(server, bytes);
    server.start();
    useServer(server.port(), "pw");
    fs::remove_all(local);
    const std::string staging = stagingPath(local + "/videos/big.ts");
    put(local, staging.substr(local.size() + 1), c.staged);
    if (c.kept) put(local, versionFilePath(staging).substr(local.size() + 1), std::string("204800 ") + FakeFtpServer::kModified + "\n");
    ASSERT_TRUE(setListedTime(staging));
    testing::internal::CaptureStdout();
    const int result = sync();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 1) << out;
    qjnbox_ftp_write_disk();
    EXPECT_TRUE(readFile(local + "/videos/big.ts") == bytes);
    EXPECT_TRUE(stagingFiles().empty());
    server.stop();
    const std::vector<std::string> cmds = server.commands();
    EXPECT_EQ(count(cmds, "REST "), c.rests) << out;
    if (c.rests) EXPECT_EQ(count(cmds, "REST " + std::to_string(204800 - kResumeOverlap)), 1);
  }
}

// A server that answers only the commands of RFC 959 with REST, without
// SIZE, MDTM or both, and cuts every transfer after 60,000 bytes: each try
// resumes where the last one was cut (a little before, for the check), so
// the file arrives whole within the run, with every pause the short one.
TEST_F(MediaSyncTest, AServerWithoutSizeOrMdtmGetsACutFileResumedWhole) {
  const std::string bytes = randomBytes(300000, 25);
  const std::string notHere = "502 Command not implemented.\r\n";
  const struct {
    const char* what;
    std::map<std::string, std::vector<std::string>> replies;
  } cases[] = {
      {"no MDTM", {{"MDTM", {notHere}}}},
      {"no SIZE", {{"SIZE", {notHere}}}},
      {"neither", {{"SIZE", {notHere}}, {"MDTM", {notHere}}}},
  };
  // Wide enough for a busy machine; the tries that get further each wait the
  // first pause.
  setSyncRetryWindowForTest(60 * 1000);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFtpServer server;
    server.replies = c.replies;
    serveBigTs(server, bytes);
    server.cutAfter["/videos/big.ts"] = 60000;
    server.cutEveryDownload = true;
    server.start();
    std::string out;
    const int result = freshSync(server, &out);
    EXPECT_EQ(result, 1) << out;
    EXPECT_EQ(occurrences(out, "wait continue"), 0) << out;
    // "try 2" follows the first pause only: every pause was that one.
    EXPECT_EQ(occurrences(out, "try 2 in "), occurrences(out, "failed for now (")) << out;
    qjnbox_ftp_write_disk();
    EXPECT_TRUE(readFile(local + "/videos/big.ts") == bytes);
    EXPECT_TRUE(stagingFiles().empty());
    server.stop();
    const std::vector<std::string> cmds = server.commands();
    EXPECT_EQ(count(cmds, "USER "), 1);
    // Each resume asks for the file's first bytes, then for the rest.
    EXPECT_EQ(count(cmds, "RETR "), 2 * count(cmds, "REST ") + 1);
    EXPECT_GE(count(cmds, "REST "), 4);
  }
  setSyncRetryWindowForTest(-1);
}

// A server that sends the whole file and then answers 426: the staged file
// is whole (its transfer ran to the server's end of file), so it is
// published as it is, with no REST for the bytes after its end. A server
// that takes a REST (350) and then sends the file from its start: found by
// the bytes it sends for the staged tail, and the file fetched again from
// its start without REST.
TEST_F(MediaSyncTest, AWholeStagedFileIsPublishedAndAnIgnoredRestIsFetchedAgain) {
  const std::string bytes = randomBytes(204800, 23);
  const struct {
    const char* what;
    size_t cutAt;
    bool every;
    bool ignoreRest;
    int retrs, rests;
  } cases[] = {
      {"every download whole, then 426", 204800, true, false, 1, 0},
      {"REST taken and ignored", 100000, false, true, 4, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFtpServer server;
    server.cutEveryDownload = c.every;
    server.ignoreRest = c.ignoreRest;
    freshSyncOfBigTs(server, bytes, c.cutAt);
    const std::vector<std::string> cmds = server.commands();
    EXPECT_EQ(count(cmds, "RETR "), c.retrs);
    EXPECT_EQ(count(cmds, "REST "), c.rests);
  }
}

// A server that takes REST (350), sends from the file's start all the same
// and cuts every transfer at 30,000 of 240,000 bytes can never send the file
// whole: its tries end, the run's attempt fails, and nothing is published
// or queued (never the first 30,000 bytes repeated).
TEST_F(MediaSyncTest, AServerIgnoringRestAndCuttingEveryTransferPublishesNothing) {
  const std::string bytes = randomBytes(240000, 26);
  FakeFtpServer server;
  serveBigTs(server, bytes);
  server.cutAfter["/videos/big.ts"] = 30000;
  server.cutEveryDownload = true;
  server.ignoreRest = true;
  server.start();
  useServer(server.port(), "pw");
  fs::remove_all(local);
  // Past the window after the fourth pause (half a second, doubling).
  setSyncRetryWindowForTest(4000);
  syncState().breakFlag = false;
  std::atomic<bool> done{false};
  int result = -1;
  testing::internal::CaptureStdout();
  std::thread t([&] {
    result = runSyncOnce();
    done = true;
  });
  // The first attempt's end shows as its QUIT; the break then ends the run
  // in its wait before the next attempt.
  loadwait::eventually([&] { return done || count(server.commands(), "QUIT") >= 1; }, std::chrono::seconds(300),
                       std::chrono::milliseconds(50));
  zelFTPDownload_Break();
  t.join();
  const std::string out = testing::internal::GetCapturedStdout();
  setSyncRetryWindowForTest(-1);
  EXPECT_EQ(result, 0) << out;
  EXPECT_EQ(occurrences(out, "giving up"), 1) << out;
  EXPECT_EQ(qjnbox_ftp_check_write_disk(), 0);
  qjnbox_ftp_write_disk();
  EXPECT_FALSE(fs::exists(local + "/videos/big.ts"));
  // What stays staged is the file's front, for a later resume to check.
  for (const std::string& staged : stagingFiles()) {
    const std::string kept = readFile(staged);
    EXPECT_LE(kept.size(), 30000u);
    EXPECT_TRUE(kept == bytes.substr(0, kept.size()));
  }
  server.stop();
  const std::vector<std::string> cmds = server.commands();
  // REST was tried once: the bytes sent for the staged tail showed it ignored.
  EXPECT_EQ(count(cmds, "REST "), 1);
}

// A server that cuts a download after every 10,000 bytes: each retry gets
// further, but the file's retries end once the retry window has passed since
// its first failure (three minutes; a few seconds here), with the staged
// bytes kept, and the next try resumes from them (a few KiB before their
// end, for the check).
TEST_F(MediaSyncTest, AServerCuttingEveryFewBytesIsFollowedOnlyWithinTheRetryWindow) {
  const std::string bytes = randomBytes(204800, 24);
  FakeFtpServer server;
  server.cutEveryDownload = true;
  std::string staging, out;
  ASSERT_NO_FATAL_FAILURE(fetchOfBigTsThatFails(server, bytes, 10000, &staging, &out));
  const int resumes = count(server.commands(), "REST ");
  // Pauses of half a second at least: a few tries within the window, however
  // busy the machine. Each resume asks for the file's first bytes first.
  EXPECT_GE(resumes, 1);
  EXPECT_LE(resumes, 4);
  EXPECT_EQ(count(server.commands(), "RETR "), 2 * resumes + 1);
  EXPECT_EQ(occurrences(out, "giving up"), 1) << out;
  struct stat sb;
  ASSERT_EQ(stat(staging.c_str(), &sb), 0);
  EXPECT_EQ(static_cast<size_t>(sb.st_size),
            10000u + (10000u - static_cast<size_t>(kResumeOverlap)) * static_cast<size_t>(resumes));
  // The next try resumes where the last one stopped.
  server.cutEveryDownload = false;
  EXPECT_EQ(fetch("/videos/big.ts", staging, true, 204800), 1);
  EXPECT_EQ(count(server.commands(), "REST " + std::to_string(sb.st_size - kResumeOverlap)), 1);
  EXPECT_TRUE(readFile(staging) == bytes);
  dropSyncClient();
  setSyncRetryWindowForTest(-1);
}

// A resumed download the server ends as done (226) short of the file's
// size, after only the bytes compared or a few more: a cut like any other,
// its bytes kept and resumed again, and the file published whole within the
// run. A server that ends every resume so never gives the file: its tries
// end, the fetch fails (and with it the run's attempt), the staged bytes
// kept for the next one.
TEST_F(MediaSyncTest, AResumeEndedAsDoneShortOfTheFileIsACut) {
  const std::string bytes = randomBytes(204800, 29);
  const struct {
    const char* what;
    size_t endAfter;
  } cases[] = {
      {"226 after only the overlap", static_cast<size_t>(kResumeOverlap)},
      {"226 after the overlap and 50,000 bytes", static_cast<size_t>(kResumeOverlap) + 50000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFtpServer server;
    server.resumedEndAfter = c.endAfter;
    const std::string out = freshSyncOfBigTs(server, bytes, 100000);
    EXPECT_TRUE(stagingFiles().empty());
    std::vector<std::string> rests = server.commands();
    const auto notRest = [](const std::string& l) { return l.compare(0, 5, "REST ") != 0; };
    rests.erase(std::remove_if(rests.begin(), rests.end(), notRest), rests.end());
    // The second resume starts where the first one's bytes end.
    const size_t staged = 100000 + c.endAfter - static_cast<size_t>(kResumeOverlap);
    EXPECT_EQ(rests, (std::vector<std::string>{"REST " + std::to_string(100000 - kResumeOverlap),
                                               "REST " + std::to_string(staged - kResumeOverlap)}))
        << out;
  }

  SCOPED_TRACE("226 after only the overlap, every resume");
  FakeFtpServer server;
  server.resumedEndAfter = static_cast<size_t>(kResumeOverlap);
  server.endEveryResume = true;
  std::string staging, out;
  ASSERT_NO_FATAL_FAILURE(fetchOfBigTsThatFails(server, bytes, 100000, &staging, &out));
  EXPECT_EQ(occurrences(out, "giving up"), 1) << out;
  EXPECT_GE(count(server.commands(), "REST "), 2) << out;
  EXPECT_TRUE(readFile(staging) == bytes.substr(0, 100000));
  dropSyncClient();
  setSyncRetryWindowForTest(-1);
}

// Debian's pyftpdlib breaking off a download with its own 426 (a read error
// of its disk at 100,000 of 204,800 bytes): resumed within the run, the
// file's first bytes and the staged tail compared first. The same with the
// first resume ended with the server's own 226 after only the bytes
// compared: resumed again. The file replaced at the cut by one of the same
// size and time that keeps the old bytes before the cut, or that differs
// only in its first 64 KiB: the new file is published, never a mix of both
// or the old one.
TEST_F(MediaSyncTest, RealServerBreakingOffADownloadIsResumed) {
  const std::string old = randomBytes(204800, 2);
  std::string keepsTail = randomBytes(204800, 3);
  keepsTail.replace(40000, 60000, old, 40000, 60000);
  const std::string newStart = randomBytes(64 * 1024, 4) + old.substr(64 * 1024);
  const struct {
    const char* what;
    const std::string& served;  // what the server has at the run's end
    const char* end;
    int rests, retrs;
  } cases[] = {
      {"426 at 100,000", old, "", 1, 3},
      {"then 226 after only the overlap", old, "videos/big.ts:4096", 2, 5},
      {"replaced, the bytes before the cut kept", keepsTail, "", 0, 3},
      {"replaced, only the first 64 KiB new", newStart, "", 0, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Pyftpd ftp;
    const std::string& t = ftp.tree();
    put(t, "pictures/a.jpg", randomBytes(1000, 1));
    put(t, "videos/big.ts", old);
    const std::string replacement = fs::path(t).parent_path().string() + "/replacement";
    if (&c.served != &old) put(fs::path(replacement).parent_path().string(), "replacement", c.served);
    ftp.start("", 600, "videos/big.ts:100000", &c.served != &old ? "videos/big.ts:" + replacement : "", c.end);
    useServer(ftp.port(), Pyftpd::kPassword);
    syncState().settings.username = Pyftpd::kUser;
    fs::remove_all(local);
    testing::internal::CaptureStdout();
    const int result = sync();
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(result, 1) << out;
    EXPECT_EQ(occurrences(out, "failed for now (426)"), 1) << out;
    EXPECT_EQ(occurrences(out, "sync skips"), 0) << out;
    qjnbox_ftp_write_disk();
    EXPECT_TRUE(readFile(t + "/videos/big.ts") == c.served);
    EXPECT_TRUE(sameTrees(t, local));
    const std::vector<std::string> cmds = ftp.commands();
    EXPECT_EQ(count(cmds, "USER "), 1);
    EXPECT_EQ(count(cmds, "REST "), c.rests) << out;
    EXPECT_EQ(count(cmds, "RETR /videos/big.ts"), c.retrs) << out;
  }
}

// A small file system of its own for the mirror, unmounted at the end.
class SmallDisk {
 public:
  SmallDisk(const std::string& at, const char* size) : m_at(at) {
    fs::create_directories(at);
    m_mounted = mount("tmpfs", at.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
  }
  ~SmallDisk() {
    if (m_mounted) umount2(m_at.c_str(), MNT_DETACH);
  }
  bool mounted() const { return m_mounted; }

 private:
  std::string m_at;
  bool m_mounted = false;
};

// A disk that fills up during a download names the disk, not the file's
// size: the file is skipped, its staged part removed, and what fits is
// still mirrored.
TEST_F(MediaSyncTest, FullDiskIsNamedAndTheRestFits) {
  SmallDisk disk(local, "256k");
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs could be mounted (needs root): full disk not tried";
  FakeFtpServer server;
  server.listings[""] = "drwxr-xr-x 2 u g 4096 Dec 13 07:55 pictures\r\n"
                        "drwxr-xr-x 2 u g 4096 Dec 13 07:55 videos\r\n";
  server.listings["/pictures"] = "-rw-r--r-- 1 u g 10000 Dec 13 07:55 a.jpg\r\n";
  server.listings["/videos"] = "-rw-r--r-- 1 u g 1048576 Dec 13 07:55 big.ts\r\n"
                               "-rw-r--r-- 1 u g 1000 Dec 13 07:55 small.ts\r\n";
  const std::string a = randomBytes(10000, 1), small = randomBytes(1000, 3);
  server.files["/pictures/a.jpg"] = a;
  server.files["/videos/big.ts"] = randomBytes(1048576, 2);
  server.files["/videos/small.ts"] = small;
  server.start();
  useServer(server.port(), "pw");
  testing::internal::CaptureStdout();
  const int result = sync();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(result, 1) << out;
  EXPECT_EQ(occurrences(out, "sync skips /videos/big.ts: the disk is full"), 1) << out;
  EXPECT_EQ(occurrences(out, "listed size"), 0) << out;
  qjnbox_ftp_write_disk();
  EXPECT_EQ(treeFiles(local), (std::map<std::string, std::string>{{"pictures/a.jpg", a}, {"videos/small.ts", small}}));
  EXPECT_TRUE(stagingFiles().empty());
}

// Names with blanks and brackets, hidden names, a file the server will not
// send, a link to a folder and a name too long for its staging file: the
// rest is mirrored, each skipped entry is named once, no staging file stays,
// and the next sync fetches nothing new.
TEST_F(MediaSyncTest, AwkwardNamesAndUnfetchableEntriesAgainstVsftpd) {
  Vsftpd ftp;
  const std::string& t = ftp.tree();
  const std::string longName = std::string(253, 'n');
  put(t, "pictures/  leading blanks.png", randomBytes(1000, 1));
  put(t, "pictures/inner   blanks.png", randomBytes(1000, 2));
  put(t, "pictures/trailing blanks.png  ", randomBytes(1000, 3));
  put(t, "pictures/x", randomBytes(1000, 4));
  put(t, "pictures/x_tmp", randomBytes(1000, 5));
  put(t, "pictures/.hidden", randomBytes(1000, 6));
  put(t, "pictures/unreadable.png", randomBytes(1000, 7));
  chmod((t + "/pictures/unreadable.png").c_str(), 0);
  put(t, "videos/clips [2024]/a.mp4", randomBytes(1000, 8));
  put(t, "videos/clips [2024]/ b .mp4", randomBytes(1000, 9));
  put(t, "videos/" + longName, randomBytes(1000, 10));
  fs::create_directory_symlink("clips [2024]", t + "/videos/link");
  ftp.start();
  useServer(ftp.port(), ftp.password());
  put(local, "videos/clips [2024]/a.mp4", readFile(t + "/videos/clips [2024]/a.mp4"));
  put(local, "pictures/.mine", "kept");

  testing::internal::CaptureStdout();
  int result = sync();
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(result, 1);
  qjnbox_ftp_write_disk();
  std::map<std::string, std::string> server = treeFiles(t);
  const std::vector<std::string> skipped = {"pictures/unreadable.png", "videos/link",
                                            "videos/" + longName};
  for (const std::string& rel : skipped) {
    EXPECT_EQ(occurrences(out, "sync skips /" + rel + ":"), 1) << rel;
    server.erase(rel);
  }
  EXPECT_EQ(treeFiles(local), server);
  EXPECT_EQ(readFile(local + "/pictures/.mine"), "kept");
  EXPECT_FALSE(fs::exists(local + "/pictures/.hidden"));
  EXPECT_TRUE(stagingFiles().empty());

  int retrs = count(ftp.commands(), "RETR ");
  ASSERT_EQ(sync(), 1);
  EXPECT_EQ(count(ftp.commands(), "RETR "), retrs + 2);  // the two refused ones, tried again
  EXPECT_EQ(qjnbox_ftp_check_write_disk(), 0);
  EXPECT_TRUE(stagingFiles().empty());
}

// A relative `server_path` starts at the log-in folder, for the listings
// (made from inside each folder) and for the downloads after them.
TEST_F(MediaSyncTest, RelativeServerPathStartsAtTheLogInFolder) {
  Vsftpd ftp;
  put(ftp.tree(), "media/videos/a.mp4", randomBytes(1000, 1));
  put(ftp.tree(), "media/videos/sub [1]/b.mp4", randomBytes(1000, 2));
  ftp.start();
  useServer(ftp.port(), ftp.password());
  syncState().settings.serverPath = "media";
  ASSERT_EQ(sync(), 1);
  qjnbox_ftp_write_disk();
  EXPECT_EQ(treeFiles(local), treeFiles(ftp.tree() + "/media"));
  EXPECT_EQ(count(ftp.commands(), "RETR media/videos/"), 2);
}

// A server that reads a LIST argument as a pattern and hides dotfiles: a
// folder with brackets keeps its copy and gets its new files.
TEST_F(MediaSyncTest, PatternListingServerKeepsBracketFolders) {
  FakeFtpServer server;
  const std::string line = "-rw-r--r-- 1 u g 4 Dec 13 07:55 ";
  server.listings[""] = "drwxr-xr-x 2 u g 4096 Dec 13 07:55 videos\r\n";
  server.listings["/videos"] = "drwxr-xr-x 2 u g 4096 Dec 13 07:55 clips [2024]\r\n" + line +
                               "  lead.mp4\r\n" + line + "missing.mp4\r\n" + line +
                               std::string(300, 'n') + "\r\n";
  server.listings["/videos/clips [2024]"] = line + "old.mp4\r\n" + line + "new.mp4\r\n";
  server.files["/videos/  lead.mp4"] = "lead";
  server.files["/videos/clips [2024]/new.mp4"] = "news";
  server.files["/videos/clips [2024]/old.mp4"] = "olds";
  server.start();
  useServer(server.port(), "pw");
  put(local, "videos/clips [2024]/old.mp4", "olds");
  setListedTime(local + "/videos/clips [2024]/old.mp4");
  put(local, "videos/.cache", "kept");

  testing::internal::CaptureStdout();
  int result = sync();
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(result, 1);
  qjnbox_ftp_write_disk();
  EXPECT_EQ(treeFiles(local), (std::map<std::string, std::string>{{"videos/  lead.mp4", "lead"},
                                                                 {"videos/clips [2024]/new.mp4", "news"},
                                                                 {"videos/clips [2024]/old.mp4", "olds"}}));
  EXPECT_EQ(readFile(local + "/videos/.cache"), "kept");
  EXPECT_EQ(occurrences(out, "sync skips /videos/missing.mp4:"), 1);
  EXPECT_EQ(occurrences(out, "sync skips /videos/" + std::string(300, 'n') + ":"), 1);
  EXPECT_TRUE(stagingFiles().empty());
  server.stop();
  std::vector<std::string> cmds = server.commands();
  EXPECT_EQ(count(cmds, "LIST "), 0);
  EXPECT_EQ(count(cmds, "RETR /videos/clips [2024]/old.mp4"), 0);
}

// What a server sends is bounded: an over-long listing, a reply that never
// ends and one cut short by a close each fail the sync with their error,
// within bounded memory, and leave the mirror as it was.
TEST_F(MediaSyncTest, OversizedOrCutRepliesFailTheSyncWithinBoundedMemory) {
  struct Case {
    const char* what;
    size_t listingBytes;
    size_t greetingBytes;
    bool cut;
    std::vector<std::string> printed;
  };
  const Case cases[] = {
      {"listing of 128 MiB", 128u << 20, 0, false, {"setErrorCode () - 8008", "longer than 16 MiB: sync failed"}},
      {"reply that never ends", 0, 128u << 20, false, {"setErrorCode () - 8007", "m_lReplyCode is -1"}},
      {"reply cut by a close", 0, 0, true, {"setErrorCode () - 8006", "m_lReplyCode is -1"}},
  };
  const long boundKb = 96 * 1024;  // unbounded, each takes several times its size
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFtpServer server;
    server.listings[""] = "drwxr-xr-x 2 u g 4096 Dec 13 07:55 videos\r\n";
    server.listings["/videos"] = "";
    server.hugeListingFolder = "/videos";
    server.hugeListingBytes = c.listingBytes;
    server.endlessGreetingBytes = c.greetingBytes;
    if (c.cut) server.greeting = {"220-welcome\r\n", "220-still\r\n"};
    server.closeAfterGreeting = c.cut;
    server.start();
    useServer(server.port(), "pw");
    fs::remove_all(local);
    put(local, "videos/a.mp4", "mine");
    long before = residentKb("VmRSS:");
    int result = -1;
    std::string out;
    long peak = peakResidentKb([&] {
      testing::internal::CaptureStdout();
      result = sync();
      out = testing::internal::GetCapturedStdout();
    });
    EXPECT_EQ(result, 0);
    for (const std::string& text : c.printed) EXPECT_NE(out.find(text), std::string::npos) << text;
    EXPECT_LT(peak - before, boundKb);
    EXPECT_EQ(qjnbox_ftp_check_write_disk(), 0);
    EXPECT_EQ(treeFiles(local), (std::map<std::string, std::string>{{"videos/a.mp4", "mine"}}));
    server.stop();
    EXPECT_EQ(count(server.commands(), "USER "), c.listingBytes ? 1 : 0);
  }
}

}  // namespace
