#include "signage/sync/MediaSync.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>

#include "platform/BoxRoot.h"
#include "platform/Clock.h"
#include "signage/control/MangClient.h"
#include "signage/messages/AppMessage.h"
#include "signage/sync/DataRetry.h"
#include "signage/sync/SyncPauses.h"
#include "signage/sync/SyncState.h"
#include "signage/sync/SyncTree.h"
#include "toolkit/winsys/ViewApi.h"

namespace {

constexpr int kAttempts = 4;
// How long the application waits for a broken-off sync thread at its exit.
constexpr int kThreadEndWaitMs = 10000;

// The queue, the download step and the break flag of the sync state.
class StateActions : public SyncActions {
 public:
  int fetch(const std::string& remotePath, const std::string& stagingPath, bool resume,
            int64_t listedSize) override {
    return ::fetch(remotePath, stagingPath, resume, listedSize);
  }
  void queue(char kind, const std::string& path, const std::string& second) override {
    appendUpdate(kind, path, second);
  }
  bool breakRequested() override { return syncState().breakFlag; }
};

void printTime(const char* format, time_t t) {
  struct tm tm;
  localtime_r(&t, &tm);
  char text[32];
  asctime_r(&tm, text);
  printf(format, text);
  fflush(stdout);
}

// kUnread: listed, but with lines this box cannot read; the entries they
// name are unknown, so the folder is left as it is.
enum class Listing { kListed, kUnread, kRefused, kFailed };

// The folder `path` of the sync (joined from `server_path`) as the server
// takes it from any working directory: relative paths start at `home`, the
// log-in directory.
std::string serverDir(const std::string& home, const std::string& path) {
  if (path.empty()) return home;
  if (path[0] == '/') return path;
  return home == "/" ? "/" + path : home + "/" + path;
}

// Lists a folder from inside it, with a bare LIST: some servers read a LIST
// argument as a pattern, and "clips [2024]" would list empty.
Listing listInto(_ftpClient& c, const std::string& home, const std::string& path, SyncList& out) {
  if (!c.cwd(serverDir(home, path))) {
    printf("bad ftp cwd - %s\n", path.c_str());
    return refusesEntry(c.lastReplyCode()) ? Listing::kRefused : Listing::kFailed;
  }
  const std::string shown = path.empty() ? home : path;
  DataConnectionRetry retry;
  int ok = 0;
  for (;;) {
    if (!openDataPort(c)) {
      if (retry.pauseBeforeRetry(c, shown)) continue;
      printf("bad ftp port - %s\n", path.c_str());
      return Listing::kFailed;
    }
    c.setCollect(true);
    ok = c.list("");
    c.setCollect(false);
    if (ok || !retry.pauseBeforeRetry(c, shown)) break;
  }
  if (!ok) {
    printf("bad ftp list - %s\n", path.c_str());
    if (c.lastErrorCode() == 8008) printf("ftp list of %s is longer than 16 MiB: sync failed\n", path.c_str());
    // A connection that could not be opened says nothing of the folder.
    if (dataConnectionFailed(c)) return Listing::kFailed;
    return refusesEntry(c.lastReplyCode()) ? Listing::kRefused : Listing::kFailed;
  }
  std::string text = c.takeCollected();
  size_t unread = 0;
  out = parseListing(text.data(), text.size(), &unread);
  if (!unread) return Listing::kListed;
  printf("sync skips %s: listing line not understood\n", path.empty() ? home.c_str() : path.c_str());
  fflush(stdout);
  return Listing::kUnread;
}

// A folder whose listing was refused or not understood: neither fetched
// nor compared, its local copy kept.
void leaveAsItIs(_SyncData& dir) {
  dir.unlisted = true;
  dir.children.clear();
}

// Lists every directory below `dir` (whose path on the server is `path`).
// A subdirectory the server refuses to list is skipped, its local copy kept.
bool listChildren(_ftpClient& c, const std::string& home, _SyncData& dir, const std::string& path) {
  for (auto& child : dir.children) {
    if (syncState().breakFlag) return false;
    if (child->kind != 'd') continue;
    std::string childPath = path + "/" + child->name;
    Listing listed = listInto(c, home, childPath, child->children);
    if (listed == Listing::kFailed) return false;
    if (listed == Listing::kRefused) printf("sync skips %s: cannot be listed\n", childPath.c_str());
    if (listed != Listing::kListed) {
      leaveAsItIs(*child);
      continue;
    }
    if (!listChildren(c, home, *child, childPath)) return false;
  }
  return true;
}

// One attempt: 1 success, 0 failure, -1 a failure that a new attempt
// would meet again (a listing above its bound): the run ends.
int attempt() {
  MediaSyncState& st = syncState();
  const SyncSettings& s = st.settings;
  printf("get local disk information...\n");
  fflush(stdout);
  st.connectionState = 0;
  {
    std::lock_guard<std::mutex> lock(st.queueLock);
    st.updatesPending = 0;
    clearUpdateQueues();
  }
  SyncList local[kSyncFolderCount];
  for (int i = 0; i < kSyncFolderCount; ++i) local[i] = buildLocalTree(s.localPath + "/" + kSyncFolders[i]);
  if (st.breakFlag) return 0;
  st.dataPortCounter = static_cast<unsigned>(time(nullptr));
  printf("run ftp ...\n");
  fflush(stdout);
  if (!connectSyncClient() || st.breakFlag) return 0;
  _ftpClient& c = *st.client;
  if (!c.pwd() || st.breakFlag) {
    printf("bad ftp pwd\n");
    return 0;
  }
  const std::string home = c.workingDir().empty() ? "/" : c.workingDir();
  auto failed = [&c] { return c.lastErrorCode() == 8008 ? -1 : 0; };
  SyncList root;
  // Folders on lines not understood are missing from the root list: they
  // are not compared, their local copies stay.
  const Listing rootListed = listInto(c, home, s.serverPath, root);
  if (rootListed != Listing::kListed && rootListed != Listing::kUnread) return failed();
  if (st.breakFlag) return 0;
  std::unique_ptr<_SyncData> remote[kSyncFolderCount];
  for (int i = 0; i < kSyncFolderCount; ++i) {
    for (auto it = root.begin(); it != root.end(); ++it) {
      if ((*it)->kind == 'd' && (*it)->name == kSyncFolders[i]) {
        remote[i] = std::move(*it);
        root.erase(it);
        break;
      }
    }
    if (!remote[i]) continue;
    printf("getFtpMediaList %s\n", kSyncFolders[i]);
    std::string path = s.serverPath + "/" + kSyncFolders[i];
    const Listing listed = listInto(c, home, path, remote[i]->children);
    if (listed == Listing::kUnread) {
      leaveAsItIs(*remote[i]);
      continue;
    }
    if (listed != Listing::kListed || !listChildren(c, home, *remote[i], path)) return failed();
    if (st.breakFlag) return 0;
  }
  root.clear();
  // Back where relative paths of the downloads start.
  if (!c.cwd(home) || st.breakFlag) return 0;
  if (!c.type("I")) {
    printf("bad ftp type I \n");
    return 0;
  }
  if (st.breakFlag) return 0;
  printf("run sync_data\n");
  fflush(stdout);
  StateActions actions;
  for (int i = 0; i < kSyncFolderCount; ++i) {
    if (!remote[i] || remote[i]->unlisted) continue;
    st.currentQueue = i;
    std::string remoteDir = s.serverPath + "/" + kSyncFolders[i];
    std::string localDir = s.localPath + "/" + kSyncFolders[i];
    int ok;
    if (local[i].empty()) {
      // No local tree: the folder is fetched whole, made if missing.
      platform::makeParentDirs(localDir);
      SyncList folder;
      folder.push_back(std::move(remote[i]));
      ok = compareTrees(folder, local[i], s.serverPath, s.localPath, actions);
    } else {
      ok = compareTrees(remote[i]->children, local[i], remoteDir, localDir, actions);
    }
    if (!ok || st.breakFlag) return 0;
  }
  std::lock_guard<std::mutex> lock(st.queueLock);
  for (const auto& q : st.queues)
    if (!q.empty()) st.updatesPending = 1;
  return 1;
}

}  // namespace

int runSyncOnce() {
  MediaSyncState& st = syncState();
  printTime("ftp process - %s", platform::wallTime());
  for (int tries = 1;; ++tries) {
    int ok = attempt();
    int state = st.connectionState;
    dropSyncClient();
    if (ok > 0) {
      if (!st.breakFlag) sendAppMessage("signage_player", SYNC_DONE_NOTIFY, 0, 0, 0, 0);
      return 1;
    }
    if (ok < 0 || st.breakFlag || tries >= kAttempts || state != 2) break;
    printf("th%d ftp fail, wait continue...30 sec \n", tries);
    fflush(stdout);
    if (!syncWait(syncSessionPauseHalfSeconds())) break;
  }
  {
    // A failed run leaves nothing for the player to apply.
    std::lock_guard<std::mutex> lock(st.queueLock);
    st.updatesPending = 0;
    clearUpdateQueues();
  }
  printf("ftp fail\n");
  fflush(stdout);
  return 0;
}

int syncThreadBody(void*) {
  MediaSyncState& st = syncState();
  st.breakFlag = false;
  while (!st.breakFlag) {
    runSyncOnce();
    if (st.retrRequested) {
      adplay_qjReplyRetrOK();
      st.retrRequested = 0;
    }
    int hours = st.settings.intervalHours;
    if (hours <= 0) break;
    uint64_t due = platform::monotonicMs() + static_cast<uint64_t>(hours) * 3600 * 1000;
    char text[64];
    time_t wallDue = platform::wallTime() + static_cast<time_t>(hours) * 3600;
    struct tm tm;
    localtime_r(&wallDue, &tm);
    asctime_r(&tm, text);
    printf("the FTP interval time -> %d hours ->%s", hours, text);
    fflush(stdout);
    // The monotonic clock: a clock set back by the control server does not
    // postpone the next run.
    while (!st.breakFlag && !st.retrRequested) {
      uint64_t now = platform::monotonicMs();
      if (now + 2000 >= due) break;
      uint64_t slice = std::min<uint64_t>(60000, due - now);
      for (uint64_t waited = 0; waited < slice && !st.breakFlag && !st.retrRequested; waited += 500)
        usleep(500 * 1000);
    }
  }
  return 0;
}

void signage_sync_media_files() {
  MediaSyncState& st = syncState();
  zelHPORT port = zelMsgPort_Create();
  zelHVIEW view = zelView_Create(0, 0, 0, 0, 0, port);
  zelShell_RegApp(view, "signage_sync_media_files");
  zelView_SetVisible(view, 0);
  loadSyncSettings();
  st.breakFlag = false;
  zelHTHREAD thread = zelThread_Create(view, syncThreadBody, 0x4000, nullptr);
  st.retrRequested = 0;
  auto release = [&](zelHTHREAD t) {
    while (!zelThread_Release(t)) {
      printf("sync thread release 0x%lx fail\n", static_cast<unsigned long>(t));
      fflush(stdout);
      usleep(50 * 1000);
    }
  };
  tagMessage m;
  for (;;) {
    zelMsgPort_Get(port, &m);
    if (m.id == SYNC_START_NOTIFY) {
      st.retrRequested = 1;
      if (thread) {
        printf("FTP is running\n");
        fflush(stdout);
      } else {
        thread = zelThread_Create(view, syncThreadBody, 0x4000, nullptr);
      }
    } else if (m.id == zelMSG_THREADEND && thread && m.p1 == thread) {
      release(thread);
      thread = 0;
      // A request that came after the thread's last look at it, while it
      // was ending, would otherwise be lost with its "RETR_OK".
      if (st.retrRequested) thread = zelThread_Create(view, syncThreadBody, 0x4000, nullptr);
    } else if (m.id == zelMSG_EXIT) {
      zelFTPDownload_Break();
      // The thread stops within about 2 s of the break; bounded, so a stuck
      // thread cannot hold the exit. Its state is left alone then.
      for (int waited = 0; thread && waited < kThreadEndWaitMs; waited += 50) {
        if (zelThread_Release(thread)) thread = 0;
        else usleep(50 * 1000);
      }
      if (!thread) {
        std::lock_guard<std::mutex> lock(st.queueLock);
        clearUpdateQueues();
        st.updatesPending = 0;
      }
      break;
    }
  }
  zelView_Destroy(view);
  zelMsgPort_Destroy(port);
}
