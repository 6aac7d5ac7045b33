// The listing parser, the local tree and the comparison of the media sync.
#include "signage/sync/SyncTree.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "signage/sync/FileVersion.h"

namespace fs = std::filesystem;

namespace {

SyncList parse(const std::string& text) { return parseListing(text.data(), text.size()); }

TEST(SyncListingTest, LinesBecomeEntries) {
  struct Case {
    const char* line;
    int kind;
    const char* name;
    int64_t size;
    int year, month, day, hour, minute;
  };
  const Case cases[] = {
      {"-rw-r--r--    1 1000     1000         1024 Dec 13 07:55 a.jpg", 'f', "a.jpg", 1024, 0, 12, 13, 7, 55},
      {"-rw-r--r--    1 1000     1000     20971520 Jan  5  2009 big.mp4", 'f', "big.mp4", 20971520, 2009, 1, 5, 0, 0},
      {"drwxr-xr-x    2 1000     1000         4096 Feb 29 23:01 sub", 'd', "sub", 4096, 0, 2, 29, 23, 1},
      {"-rw-r--r--    1 1000     1000            0 May  1 00:00 empty", 'f', "empty", 0, 0, 5, 1, 0, 0},
      {"-rw-r--r--    1 u g 5 Jun 10 10:10 name with  blanks.txt", 'f', "name with  blanks.txt", 5, 0, 6, 10, 10, 10},
      {"lrwxrwxrwx    1 u g 7 Jul  4 12:00 link.jpg -> a.jpg", 'f', "link.jpg", 7, 0, 7, 4, 12, 0},
      {"-rw-r--r--    1 u g 12345678901 Xyz 31 2020 huge", 'f', "huge", 12345678901LL, 2020, 1, 31, 0, 0},
      {"-rw-r--r--    1 u g 5 Jun 10 10:10   leading blanks.png", 'f', "  leading blanks.png", 5, 0, 6, 10, 10, 10},
      {"-rw-r--r--    1 u g 5 Jun 10  2021 trailing blanks  ", 'f', "trailing blanks  ", 5, 2021, 6, 10, 0, 0},
      {"drwxr-xr-x    2 u g 4096 Jun 10 10:10 clips [2024]", 'd', "clips [2024]", 4096, 0, 6, 10, 10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    SyncList list = parse(std::string(c.line) + "\r\n");
    ASSERT_EQ(list.size(), 1u);
    const _SyncData& e = *list[0];
    EXPECT_EQ(e.kind, c.kind);
    EXPECT_EQ(e.name, c.name);
    EXPECT_EQ(e.size, c.size);
    EXPECT_EQ(e.year, c.year);
    EXPECT_EQ(e.month, c.month);
    EXPECT_EQ(e.day, c.day);
    EXPECT_EQ(e.hour, c.hour);
    EXPECT_EQ(e.minute, c.minute);
  }
}

// Lines that name no entry are skipped; those in a form this parser cannot
// read (DOS-style listings among them) are counted, so that the sync can say
// so rather than take the folder for empty.
TEST(SyncListingTest, HostileAndNonEntryLinesAreSkipped) {
  const struct {
    const char* line;
    size_t notUnderstood;
  } skipped[] = {
      {"total 12", 0},
      {"drwxr-xr-x 2 u g 4096 Dec 13 07:55 .", 0},
      {"drwxr-xr-x 2 u g 4096 Dec 13 07:55 ..", 0},
      {"-rw-r--r-- 1 u g 3 Dec 13 07:55 ../x", 0},
      {"-rw-r--r-- 1 u g 3 Dec 13 07:55 a/b", 0},
      {"-rw-r--r-- 1 u g 3 Dec 13 07:55 a\\b", 0},
      {"-rw-r--r-- 1 u g 3 Dec 13 07:55 ..", 0},
      {"-rw-r--r-- 1 u g 3 Dec 13 07:55 bell\x07", 0},
      {"-rw-r--r-- 1 u g 3 Dec 13 07:55 ", 0},
      {"lrwxrwxrwx 1 u g 3 Dec 13 07:55 .. -> /etc", 0},
      {"-rw-r--r-- 1 u g x3 Dec 13 07:55 badsize", 1},
      {"prw-r--r-- 1 u g 0 Dec 13 07:55 fifo", 0},
      {"crw-rw-rw- 1 u g 1, 3 Dec 13 07:55 null", 0},
      {"garbage", 1},
      {"-rw-r--r-- 1 u g 3 Dec 13 07:55 .hidden", 0},
      {"drwxr-xr-x 2 u g 4096 Dec 13 07:55 .folder", 0},
      {"01-02-24  10:30AM       <DIR>          folder", 1},
      {"01-02-24  10:30AM                 1234 file.jpg", 1},
      {"-rw-r--r-- 1 u g", 1},
      {" -rw-r--r-- 1 u g 3 Dec 13 07:55 indented", 1},
      {"total of 3", 1},
  };
  for (const auto& c : skipped) {
    SCOPED_TRACE(c.line);
    const std::string text = std::string(c.line) + "\n";
    size_t notUnderstood = 99;
    EXPECT_TRUE(parseListing(text.data(), text.size(), &notUnderstood).empty());
    EXPECT_EQ(notUnderstood, c.notUnderstood);
  }
}

TEST(SyncListingTest, LineEndsBoundTheParse) {
  std::string text =
      "total 3\r\n-rw-r--r-- 1 u g 1 Dec 13 07:55 a\r\r\n-rw-r--r-- 1 u g 2 Dec 13 07:55 b\n";
  SyncList list = parse(text);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1]->name, "b");
  // The length bounds the text: nothing after it is read.
  std::string longer = text.substr(0, text.size() - 1) + "c\n";
  list = parseListing(longer.data(), text.size() - 1);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1]->name, "b");
}

// A blank line hides nothing: a listing that begins with a line end is not
// an empty folder (whose local files the sync would delete). Only a text
// without entry lines lists nothing.
TEST(SyncListingTest, BlankLinesArePassedOverWhereverTheyStand) {
  const std::string a = "-rw-r--r-- 1 u g 1 Dec 13 07:55 a";
  const std::string b = "drwxr-xr-x 2 u g 4096 Dec 13 07:55 b";
  const struct {
    std::string text;
    std::vector<std::string> names;
  } cases[] = {
      {"\r\n" + a + "\r\n" + b + "\r\n", {"a", "b"}},
      {"\n" + a + "\n", {"a"}},
      {"\r\n\r\n\n" + a + "\r\n\r\n" + b + "\r\n\r\n", {"a", "b"}},
      {"total 2\r\n\r\n" + a + "\r\n", {"a"}},
      {"  \r\n\t\r\n" + a + "\r\n \r\n" + b, {"a", "b"}},
      {"\r\n", {}},
      {"\r\n\r\ntotal 0\r\n\r\n", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    size_t notUnderstood = 99;
    const SyncList list = parseListing(c.text.data(), c.text.size(), &notUnderstood);
    std::vector<std::string> names;
    for (const auto& e : list) names.push_back(e->name);
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(notUnderstood, 0u);
  }
}

// Records what the comparison asks for; a fetch writes the listed bytes.
class RecordingActions : public SyncActions {
 public:
  std::vector<std::string> fetched;
  std::vector<std::string> queued;
  std::string content = "xyz";
  int failAt = -1;
  // Remote path -> what fetch answers for it, after writing a part.
  std::map<std::string, int> answers;
  // Remote paths whose staging file is whole and of the server's version.
  std::set<std::string> whole;
  // Remote path -> the size its SIZE answer names, kept beside the staging
  // file as the download step keeps it.
  std::map<std::string, int64_t> sizes;
  int fetch(const std::string& remote, const std::string& staging, bool resume, int64_t) override {
    fetched.push_back(remote + (resume ? " resume" : ""));
    if (failAt == static_cast<int>(fetched.size())) return 0;
    if (resume && whole.count(remote)) return 1;
    auto size = sizes.find(remote);
    if (size != sizes.end()) restartStaging(staging, FileVersion{size->second, ""});
    auto answer = answers.find(remote);
    if (answer != answers.end()) {
      std::ofstream(staging, std::ios::app) << "part";
      return answer->second;
    }
    std::ofstream(staging, resume ? std::ios::app : std::ios::trunc) << content;
    return 1;
  }
  void queue(char kind, const std::string& path, const std::string& second) override {
    queued.push_back(std::string(1, kind) + " " + path + (second.empty() ? "" : " " + second));
  }
  bool breakRequested() override { return false; }
};

class SyncCompareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/synctree-XXXXXX";
    root = mkdtemp(tmpl);
    local = root + "/local";
    fs::create_directories(local);
  }
  void TearDown() override { fs::remove_all(root); }
  void write(const std::string& rel, const std::string& bytes) {
    fs::create_directories(fs::path(local + "/" + rel).parent_path());
    std::ofstream(local + "/" + rel) << bytes;
  }
  // Gives a local file the time a listing line shows ("Dec 13 07:55").
  void touch(const std::string& rel, int month, int day, int hour, int minute) {
    time_t now = time(nullptr);
    struct tm t;
    localtime_r(&now, &t);
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_isdst = -1;
    struct timespec times[2] = {{mktime(&t), 0}, {mktime(&t), 0}};
    utimensat(AT_FDCWD, (local + "/" + rel).c_str(), times, AT_SYMLINK_NOFOLLOW);
  }
  int compare(const std::string& listing, RecordingActions& a) {
    SyncList remote = parse(listing);
    SyncList mine = buildLocalTree(local);
    return compareTrees(remote, mine, "/srv", local, a);
  }
  std::string root, local;
};

TEST_F(SyncCompareTest, UnchangedChangedNewAndGone) {
  write("same", "xyz");
  touch("same", 12, 13, 7, 55);
  write("older", "xyz");
  touch("older", 12, 13, 7, 54);
  write("gone", "1");
  write("dir/inner/f", "1");
  write("dir/g", "1");
  RecordingActions a;
  ASSERT_EQ(compare("-rw-r--r-- 1 u g 3 Dec 13 07:55 same\n"
                    "-rw-r--r-- 1 u g 3 Dec 13 07:55 older\n"
                    "-rw-r--r-- 1 u g 3 Dec 13 07:55 new\n", a), 1);
  EXPECT_EQ(a.fetched, (std::vector<std::string>{"/srv/older", "/srv/new"}));
  ASSERT_EQ(a.queued.size(), 7u);
  EXPECT_EQ(a.queued[0], "r " + stagingPath(local + "/older") + " " + local + "/older");
  EXPECT_EQ(a.queued[1], "r " + stagingPath(local + "/new") + " " + local + "/new");
  // Deletions: children before their folder.
  auto at = [&](const std::string& q) { return std::find(a.queued.begin(), a.queued.end(), q) - a.queued.begin(); };
  EXPECT_LT(at("f " + local + "/dir/inner/f"), at("d " + local + "/dir/inner"));
  EXPECT_LT(at("d " + local + "/dir/inner"), at("d " + local + "/dir"));
  EXPECT_LT(at("f " + local + "/dir/g"), at("d " + local + "/dir"));
  EXPECT_LT(at("f " + local + "/gone"), 7);
}

TEST_F(SyncCompareTest, YearListingIgnoresTimeOfDay) {
  write("old", "xyz");
  struct tm t{};
  t.tm_year = 109;
  t.tm_mon = 0;
  t.tm_mday = 5;
  t.tm_hour = 18;
  t.tm_isdst = -1;
  struct timespec times[2] = {{mktime(&t), 0}, {mktime(&t), 0}};
  utimensat(AT_FDCWD, (local + "/old").c_str(), times, 0);
  RecordingActions a;
  ASSERT_EQ(compare("-rw-r--r-- 1 u g 3 Jan  5  2009 old\n", a), 1);
  EXPECT_TRUE(a.fetched.empty());
  EXPECT_TRUE(a.queued.empty());
}

TEST_F(SyncCompareTest, StagingFilesResumeOrCountAsDone) {
  auto staged = [](const std::string& name) { return stagingPath(name); };
  // Complete staging file with the listing's time: only the rename.
  write(staged("done"), "xyz");
  touch(staged("done"), 12, 13, 7, 55);
  // Partial one with the listing's time: resumed.
  write(staged("part"), "x");
  touch(staged("part"), 12, 13, 7, 55);
  // Partial one from another listing time: fetched anew.
  write(staged("stale"), "x");
  touch(staged("stale"), 12, 13, 7, 50);
  write("dir/keep", "1");  // makes the local list non-empty
  RecordingActions a;
  a.content = "yz";
  a.whole = {"/srv/done"};
  ASSERT_EQ(compare("-rw-r--r-- 1 u g 3 Dec 13 07:55 done\n"
                    "-rw-r--r-- 1 u g 3 Dec 13 07:55 part\n"
                    "-rw-r--r-- 1 u g 2 Dec 13 07:55 stale\n"
                    "-rw-r--r-- 1 u g 0 Dec 13 07:55 empty\n", a), 0);
  // The empty remote file is fetched (writing 2 bytes, which no SIZE answer
  // names: not of its listed size, the comparison fails there).
  // The whole one is handed over too, for its version to be checked.
  EXPECT_EQ(a.fetched,
            (std::vector<std::string>{"/srv/done resume", "/srv/part resume", "/srv/stale", "/srv/empty"}));
  EXPECT_FALSE(fs::exists(staged(local + "/empty")));  // wrong size: removed, not queued
  EXPECT_EQ(a.queued[0], "r " + staged(local + "/done") + " " + local + "/done");
  EXPECT_EQ(a.queued[1], "r " + staged(local + "/part") + " " + local + "/part");
  EXPECT_EQ(a.queued[2], "r " + staged(local + "/stale") + " " + local + "/stale");
  struct stat sb;
  ASSERT_EQ(stat(staged(local + "/part").c_str(), &sb), 0);
  struct tm t;
  localtime_r(&sb.st_mtime, &t);
  EXPECT_EQ(t.tm_hour * 60 + t.tm_min, 7 * 60 + 55);
}

// Entries that cannot be fetched this time are skipped, each named once,
// without a staging file; everything else is fetched and queued.
TEST_F(SyncCompareTest, UnfetchableEntriesAreSkippedAndTheRestApplied) {
  struct Case {
    const char* what;
    std::string name;
    int answer;  // what the fetch of that entry answers; 1: not fetched at all
  };
  const Case cases[] = {
      {"refused by the server", "refused.png", -1},
      {"too long for its staging file", std::string(253, 'n'), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(local);
    write("old", "1");
    RecordingActions a;
    a.answers["/srv/" + c.name] = c.answer;
    std::string listing = "-rw-r--r-- 1 u g 3 Dec 13 07:55 a\n-rw-r--r-- 1 u g 3 Dec 13 07:55 " + c.name +
                          "\n-rw-r--r-- 1 u g 3 Dec 13 07:55 b\n";
    testing::internal::CaptureStdout();
    int result = compare(listing, a);
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(result, 1);
    EXPECT_EQ(a.queued, (std::vector<std::string>{"r " + stagingPath(local + "/a") + " " + local + "/a",
                                                  "r " + stagingPath(local + "/b") + " " + local + "/b",
                                                  "f " + local + "/old"}));
    const std::string named = "sync skips /srv/" + c.name + ":";
    size_t first = out.find(named);
    EXPECT_NE(first, std::string::npos) << out;
    EXPECT_EQ(out.find(named, first + 1), std::string::npos) << out;
    struct stat sb;
    EXPECT_NE(lstat(stagingPath(local + "/" + c.name).c_str(), &sb), 0);
  }
}

// A file replaced after the listing: what its whole transfer staged is
// published when the server's SIZE answer names it (only the listing was
// stale); otherwise (no SIZE answer, or another size) the comparison fails
// at it, never passing it over as done, and the staging file goes.
TEST_F(SyncCompareTest, AFileNotOfItsListedSizeIsPublishedOnlyWhenItsSizeAnswerNamesIt) {
  struct Case {
    const char* what;
    int listed;                    // the listing's size; 4 bytes are staged
    std::optional<int64_t> size;   // the SIZE answer
    bool published;
  } cases[] = {
      {"bigger since the listing, SIZE answered", 3, 4, true},
      {"smaller since the listing, SIZE answered", 9, 4, true},
      {"bigger since the listing, no SIZE answer", 3, std::nullopt, false},
      {"smaller since the listing, no SIZE answer", 9, std::nullopt, false},
      {"SIZE answered, another size staged", 3, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(local);
    fs::create_directories(local);
    RecordingActions a;
    a.answers["/srv/m.ts"] = 1;  // stages "part"
    if (c.size) a.sizes["/srv/m.ts"] = *c.size;
    const std::string listing = "-rw-r--r-- 1 u g " + std::to_string(c.listed) + " Dec 13 07:55 m.ts\n" +
                                "-rw-r--r-- 1 u g 3 Dec 13 07:55 z\n";
    testing::internal::CaptureStdout();
    const int result = compare(listing, a);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, c.published ? 1 : 0) << out;
    EXPECT_EQ(out.find("sync skips"), std::string::npos) << out;
    if (c.published) {
      ASSERT_FALSE(a.queued.empty());
      EXPECT_EQ(a.queued[0], "r " + stagingPath(local + "/m.ts") + " " + local + "/m.ts");
      EXPECT_EQ(fs::file_size(stagingPath(local + "/m.ts")), 4u);
    } else {
      EXPECT_TRUE(a.queued.empty());
      EXPECT_FALSE(fs::exists(stagingPath(local + "/m.ts")));
      EXPECT_EQ(a.fetched, std::vector<std::string>{"/srv/m.ts"});  // nothing after it
    }
  }
}

TEST_F(SyncCompareTest, NoListedNameSharesAStagingFile) {
  write("keep", "1");
  RecordingActions a;
  ASSERT_EQ(compare("-rw-r--r-- 1 u g 3 Dec 13 07:55 x\n-rw-r--r-- 1 u g 3 Dec 13 07:55 x_tmp\n"
                    "-rw-r--r-- 1 u g 3 Dec 13 07:55 keep\n", a), 1);
  ASSERT_EQ(a.queued.size(), 3u);
  EXPECT_EQ(a.queued[0], "r " + stagingPath(local + "/x") + " " + local + "/x");
  EXPECT_EQ(a.queued[1], "r " + stagingPath(local + "/x_tmp") + " " + local + "/x_tmp");
  EXPECT_NE(stagingPath(local + "/x"), local + "/x_tmp");
  EXPECT_FALSE(isSafeSyncName(fs::path(stagingPath("x")).filename().string()));
}

// Names beginning with "." are hidden by servers: a sync neither fetches
// nor deletes them; a folder the server refused to list keeps its copy.
TEST_F(SyncCompareTest, HiddenNamesAndUnlistedFoldersStayAsTheyAre) {
  write(".hidden", "mine");
  write(".config/x", "mine");
  write("clips [2024]/a.mp4", "1");
  write("gone", "1");
  SyncList remote = parse("drwxr-xr-x 2 u g 4096 Dec 13 07:55 clips [2024]\n"
                          "drwxr-xr-x 2 u g 4096 Dec 13 07:55 new [folder]\n"
                          "-rw-r--r-- 1 u g 3 Dec 13 07:55 .dotfile\n");
  ASSERT_EQ(remote.size(), 2u);
  for (auto& e : remote) e->unlisted = true;
  SyncList mine = buildLocalTree(local);
  RecordingActions a;
  ASSERT_EQ(compareTrees(remote, mine, "/srv", local, a), 1);
  EXPECT_TRUE(a.fetched.empty());
  EXPECT_EQ(a.queued, (std::vector<std::string>{"f " + local + "/gone"}));
  EXPECT_FALSE(fs::exists(local + "/new [folder]"));
}

TEST_F(SyncCompareTest, KindChangeAndFailedFetch) {
  write("x", "file now folder");
  RecordingActions a;
  ASSERT_EQ(compare("drwxr-xr-x 2 u g 4096 Dec 13 07:55 x\n", a), 1);
  EXPECT_EQ(a.queued.front(), "f " + local + "/x");
  RecordingActions failing;
  failing.failAt = 1;
  EXPECT_EQ(compare("-rw-r--r-- 1 u g 3 Dec 13 07:55 y\n-rw-r--r-- 1 u g 3 Dec 13 07:55 z\n", failing), 0);
  EXPECT_EQ(failing.fetched.size(), 1u);
}

TEST_F(SyncCompareTest, LocalTreeNeverFollowsSymbolicLinks) {
  fs::create_directories(root + "/outside");
  std::ofstream(root + "/outside/secret") << "keep";
  fs::create_directory_symlink(root + "/outside", local + "/link");
  SyncList mine = buildLocalTree(local);
  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(mine[0]->kind, 'f');
  EXPECT_TRUE(mine[0]->children.empty());
  // A server folder of the link's name: nothing is written through it.
  RecordingActions a;
  ASSERT_EQ(compare("drwxr-xr-x 2 u g 4096 Dec 13 07:55 link\n", a), 1);
  EXPECT_TRUE(a.fetched.empty());
  EXPECT_EQ(a.queued, (std::vector<std::string>{"f " + local + "/link"}));
  EXPECT_TRUE(fs::exists(root + "/outside/secret"));
}

TEST(SyncNameTest, SafeNames) {
  for (const char* bad : {"", ".", "..", "a/b", "/abs", "a\\b", "tab\there", "nl\n", "\x7f"})
    EXPECT_FALSE(isSafeSyncName(bad)) << bad;
  for (const char* good : {"a b", "...", "..x", "x..", "ä.jpg", "-rf"}) EXPECT_TRUE(isSafeSyncName(good)) << good;
}

}  // namespace
