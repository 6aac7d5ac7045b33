// What page scripts ask of the box: shell commands, requests to other
// applications and folder listings.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "browser/plugins/PlayerRecord.h"
#include "browser/script/HostServices.h"
#include "browser/tests/support/BrowserWindowKit.h"
#include "browser/window/BrowserMessages.h"
#include "platform/BoxRoot.h"
#include "platform/CommandRunner.h"
#include "platform/LogWriter.h"
#include "platform/TempBoxRoot.h"
#include "toolkit/winsys/Pane.h"

namespace {

// A page's command goes to the box's one runner: logged, never run on this
// machine (so it holds nothing), its result read as system()'s status word.
TEST(ExecCommand, LoggedNotRunAndItsStatusRead) {
  platform::TempBoxRoot root;
  const std::string made = root.host("/made-by-the-page");
  struct Case {
    std::string command;
    int word;  // what the runner answers, as system() would
    int status;
  };
  const Case cases[] = {
      {"exit 3", 3 << 8, 3},
      {"true", 0, 0},
      {"kill -9 $$", SIGKILL, -1},
      {"kill -STOP $$", (SIGSTOP << 8) | 0x7F, -2},
      {"unrunnable", -1, -1},
      {"touch " + made, 0, 0},
      {"sleep 100000", 0, 0},
  };
  for (const Case& c : cases) platform::setCommandResult(c.command, c.word);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(brjs_execCommand(c.command), c.status);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
  }
  platform::clearCommandResults();
  std::vector<std::string> expected;
  for (const Case& c : cases) expected.push_back(c.command);
  EXPECT_EQ(platform::readLogLines(platform::kCommandLog), expected);
  EXPECT_FALSE(std::filesystem::exists(made));
}

class DirectoryListing : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::path(platform::boxRoot()) / "media/disk/list";
    std::filesystem::create_directories(folder / "sub");
    std::ofstream(folder / "a.txt") << "hello";
    std::filesystem::create_symlink("a-target-name-of-some-length", folder / "link");
    // A folder of this machine outside the box root, and links to it and
    // to a folder inside the root.
    std::string tmpl = (std::filesystem::temp_directory_path() / "qjnbox-host-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    host = tmpl;
    std::ofstream(host / "host-file") << "host";
    std::filesystem::create_symlink(host, folder.parent_path() / "out");
    std::filesystem::create_symlink(folder, folder.parent_path() / "inner");
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(host, ec);
  }
  platform::TempBoxRoot root;
  std::filesystem::path folder;
  std::filesystem::path host;
};

std::vector<std::string> sortedRows(std::vector<std::string> rows) {
  // Pairs in the folder's own order; sorted by pair for comparison, the
  // last empty text kept last.
  std::vector<std::string> pairs;
  for (size_t i = 0; i + 1 < rows.size(); i += 2) pairs.push_back(rows[i] + " " + rows[i + 1]);
  std::sort(pairs.begin(), pairs.end());
  if (!rows.empty()) pairs.push_back("[" + rows.back() + "]");
  return pairs;
}

TEST_F(DirectoryListing, RowsAndRefusals) {
  const std::string linkSize = std::to_string(std::string("a-target-name-of-some-length").size());
  struct stat parent {};
  ASSERT_EQ(lstat(folder.parent_path().c_str(), &parent), 0);
  struct stat sub {};
  ASSERT_EQ(lstat((folder / "sub").c_str(), &sub), 0);
  struct Case {
    const char* path;
    std::vector<std::string> rows;
  };
  const std::vector<std::string> listing = {
      "DIR_NAME=.. FILE_SIZE=" + std::to_string(parent.st_size),
      "DIR_NAME=sub FILE_SIZE=" + std::to_string(sub.st_size),
      "FILE_NAME=a.txt FILE_SIZE=5",
      "FILE_NAME=link FILE_SIZE=" + linkSize,
      "[]",
  };
  const Case cases[] = {
      {"/media/disk/list", listing},
      {"/media/disk/list/", listing},
      {"media/disk/list", listing},
      {"/media/disk/list/sub/..", {}},
      {"/media/disk/../disk/list", {}},
      {"..", {}},
      {"/media/disk/missing", {}},
      {"/media/disk/list/a.txt", {}},
      {"", {}},
      {"/media/disk/./list", {}},
      // A link on the way may lead anywhere: nothing is listed through one.
      {"/media/disk/out", {}},
      {"/media/disk/out/", {}},
      {"media/disk/out", {}},
      {"/media/disk/inner", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(sortedRows(brjs_directoryListing(c.path)), c.rows);
  }
}

// A folder swapped for a link to this machine's own folder while pages list
// it: the link is never listed through, at any moment of the swap.
TEST_F(DirectoryListing, AFolderSwappedForALinkIsNeverListedThrough) {
  const std::filesystem::path swapped = folder.parent_path() / "swapped";
  const std::filesystem::path other = folder.parent_path() / "other";
  std::filesystem::create_directory(swapped);
  std::ofstream(swapped / "inside") << "in";
  std::filesystem::create_symlink(host, other);
  std::atomic<bool> done{false};
  std::atomic<int> swaps{0};
  std::thread swapper([&] {
    while (!done.load()) {
      if (renameat2(AT_FDCWD, swapped.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE) == 0) ++swaps;
    }
  });
  int throughLink = 0, inside = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (int i = 0; i < 20000 && std::chrono::steady_clock::now() < until; ++i) {
    const std::vector<std::string> rows = brjs_directoryListing("/media/disk/swapped");
    if (std::find(rows.begin(), rows.end(), "FILE_NAME=host-file") != rows.end()) ++throughLink;
    if (std::find(rows.begin(), rows.end(), "FILE_NAME=inside") != rows.end()) ++inside;
  }
  done = true;
  swapper.join();
  ASSERT_GT(swaps.load(), 100);
  EXPECT_GT(inside, 0);
  EXPECT_EQ(throughLink, 0);
}

TEST_F(DirectoryListing, LeavesTheWorkingDirectoryToOtherThreads) {
  const std::string mine = "listing-cwd-probe-" + std::to_string(getpid());
  std::ofstream(mine) << "x";
  std::atomic<bool> done{false};
  std::atomic<int> failures{0};
  std::thread other([&] {
    while (!done.load()) {
      const int fd = open(mine.c_str(), O_RDONLY);
      if (fd < 0)
        ++failures;
      else
        close(fd);
    }
  });
  for (int i = 0; i < 300; ++i) ASSERT_EQ(brjs_directoryListing("/media/disk/list").size(), 9u);
  done = true;
  other.join();
  std::remove(mine.c_str());
  EXPECT_EQ(failures.load(), 0);
}

// An application that records the BROWSER_EXEC_NOTIFY texts it receives.
std::vector<std::string>& execReceived() {
  static std::vector<std::string> list;
  return list;
}
std::atomic<zelHVIEW>& execView() {
  static std::atomic<zelHVIEW> view{0};
  return view;
}

std::string takeText(intptr_t p) {
  char* text = reinterpret_cast<char*>(p);
  std::string out = text ? text : "(null)";
  delete[] text;
  return out;
}

void execApp() {
  const zelHPORT port = zelMsgPort_Create();
  const zelHVIEW view = zelView_Create(0, 0, 0, 9, 9, port);
  zelShell_RegApp(view, "execapp");
  execView() = view;
  tagMessage msg;
  for (;;) {
    zelMsgPort_Get(port, &msg);
    if (msg.id == zelMSG_EXIT) break;
    if (msg.id != BROWSER_EXEC_NOTIFY) continue;
    const std::string row =
        takeText(msg.p1) + "|" + takeText(msg.p2) + "|" + takeText(msg.p3) + "|" + takeText(msg.p4);
    std::lock_guard<std::mutex> hold(windowkit::appLock());
    execReceived().push_back(row);
  }
  zelView_Destroy(view);
  zelMsgPort_Destroy(port);
}

class ExecRequest : public BrowserWindowKit {
 protected:
  void SetUp() override {
    BrowserWindowKit::SetUp();
    execReceived().clear();
    catchToolbar();
    savedManager = hbwsr_toolbarmgr.load();
    hbwsr_toolbarmgr = fakeToolbar->m_hView;
    win->showPanel(true);
  }
  void TearDown() override {
    hbwsr_toolbarmgr = savedManager;
    BrowserWindowKit::TearDown();
    execView() = 0;
  }
  void startExecApp() {
    zelShell_ManualStartWithName(execApp, 0, 0, 0, 0, "execapp");
    ASSERT_TRUE(windowkit::waitFor([] { return zelShell_WaitApHandle("execapp") != 0 && execView().load() != 0; }));
  }
  std::vector<std::string> received() {
    std::lock_guard<std::mutex> hold(windowkit::appLock());
    return execReceived();
  }
  // The page loads stopped since the recorder was last cleared.
  static long stops() { return std::count(recorder::calls().begin(), recorder::calls().end(), "stopGO"); }
  zelHVIEW savedManager = 0;
};

TEST_F(ExecRequest, PostsTheTextsAndStopsTheLoadForModeZero) {
  ASSERT_NO_FATAL_FAILURE(startExecApp());
  struct Case {
    const char* mode;
    std::vector<std::optional<std::string>> texts;
    std::string row;
    long stops;  // the page's loads stopped
  };
  const Case cases[] = {
      {"0", {"a", "b", "c", "d"}, "a|b|c|d", 1},
      {"0", {"only"}, "only|(null)|(null)|(null)", 1},
      {"1", {"x", std::nullopt, "", "y", "beyond"}, "x|(null)||y", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    execReceived().clear();
    recorder::calls().clear();
    brjs_execRequest(c.mode, "execapp", c.texts);
    ASSERT_TRUE(windowkit::waitFor([this] { return !received().empty(); }));
    EXPECT_EQ(received(), std::vector<std::string>{c.row});
    EXPECT_EQ(stops(), c.stops);
    EXPECT_TRUE(toolbarCommands().empty());
    // Mode "0" leaves the browser hidden for the application.
    EXPECT_EQ(win->m_fVisible.load(), std::string(c.mode) == "0" ? 0 : 1);
    win->showPanel(true);
  }
}

// Mode "0" stops the page's loads before the script goes on: a stop left
// waiting for the toolbar manager would end the page the same script opens
// next (the manager's stop ends every load and starts a new transaction).
TEST_F(ExecRequest, ModeZeroStopsAtOnceAndSparesTheNextPage) {
  for (const char* application : {"nobody", "execapp"}) {
    SCOPED_TRACE(application);
    if (std::string(application) == "execapp") ASSERT_NO_FATAL_FAILURE(startExecApp());
    recorder::calls().clear();
    brjs_execRequest("0", application, {"a"});
    EXPECT_EQ(stops(), 1);
    // The script then opens the next page, as navigation does.
    const long next = win->newXctID();
    recorder::calls().clear();
    // Whatever the toolbar manager got is handled now, after the page began.
    tagMessage msg;
    while (zelMsgPort_Peek(fakeToolbar->m_hPort, &msg, 1)) fakeToolbar->msgProc(&msg);
    pump();
    EXPECT_EQ(win->getXctID(), next) << "the next page's transaction was ended";
    EXPECT_EQ(stops(), 0);
    win->showPanel(true);
  }
}

TEST_F(ExecRequest, NoApplicationShowsTheBrowserAgain) {
  recorder::calls().clear();
  brjs_execRequest("0", "nobody", {"a", "b"});
  EXPECT_EQ(stops(), 1);
  EXPECT_EQ(win->m_fVisible.load(), 1);
  win->showPanel(false);
  recorder::calls().clear();
  brjs_execRequest("1", "nobody", {"a"});
  EXPECT_EQ(stops(), 0);
  EXPECT_EQ(win->m_fVisible.load(), 0);
}

// A page's clip that covers the screen hid the page, status line and progress
// bar; a request for an application that is not there puts the panel back
// as it was: over a playing clip the page stays hidden, and what a clip that
// no longer covers the screen hid comes back.
TEST_F(ExecRequest, NoApplicationLeavesAFullScreenClipUncovered) {
  ASSERT_NE(win->m_pStatusLine, nullptr);
  const auto shown = [](zelHVIEW view) { return reinterpret_cast<Pane*>(view)->getVisible(); };
  struct Case {
    long overlay;
    long visible;
    bool content;
  } cases[] = {{_OVERLAY_FULL, 0, false}, {_OVERLAY_FREE, 1, true}, {_OVERLAY_NONE, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.overlay);
    lOverlayStatus = _OVERLAY_NONE;
    win->showPanel(true);
    win->setShown(false);  // as a clip taking the whole screen starts
    lOverlayStatus = c.overlay;
    brjs_execRequest("0", "nobody", {"a"});
    EXPECT_EQ(win->m_fVisible.load(), c.visible);
    EXPECT_TRUE(shown(win->m_hView));
    EXPECT_EQ(shown(win->m_pStatusLine->m_hView), c.content);
  }
  lOverlayStatus = _OVERLAY_NONE;
}

}  // namespace
