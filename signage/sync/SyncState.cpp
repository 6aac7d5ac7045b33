#include "signage/sync/SyncState.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/BoxRoot.h"
#include "platform/CommandRunner.h"
#include "signage/sync/DataRetry.h"
#include "signage/sync/FileVersion.h"
#include "signage/sync/ResumeCheck.h"
#include "signage/sync/SyncPauses.h"
#include "signage/sync/SyncTree.h"
#include "toolkit/device/Setup.h"

const char* const kSyncFolders[kSyncFolderCount] = {"pictures", "runningtext", "videos", "ylm"};

namespace {

constexpr int kPortPauses = 10;
constexpr int kPortPauseMs = 200;
constexpr int kChunkPauseUs = 3000;
// The client's error for a data port it could not listen on, and how many
// ports are tried for one transfer.
constexpr long kListenFailed = 8004;
constexpr int kPortTries = 32;

std::string settingRow(int row, int max) {
  char buf[128] = {};
  if (!zelSetup_GetItem(row, buf, max)) return "";
  return buf;
}

// The user value of the file writer: one download.
struct Download {
  std::string stagingPath;
  bool resume = false;
  int fd = -1;
  bool dataTimeout = false;
  // The staging file could not be made or written for want of room.
  bool diskFull = false;
  // This transfer opened the staging file: it now holds this download's
  // bytes, and a retry may resume from them.
  bool opened = false;
  // A resumed transfer's check of the bytes it overlaps, and the client to
  // stop once they differ.
  ResumeCheck* check = nullptr;
  _ftpClient* client = nullptr;
};

void closeDownload(Download& d, long code) {
  if (d.fd < 0) return;
  printf("\nlMsgCode=%ld close file %s  \n", code, d.stagingPath.c_str());
  fflush(stdout);
  close(d.fd);
  d.fd = -1;
}

// Writes what the client receives into the staging file. The staging file
// is never opened through a symbolic link.
void fileWriter(void* user, _NetStatus* status) {
  Download& d = *static_cast<Download*>(user);
  d.dataTimeout = false;
  switch (status->code) {
    case 8006:
      d.dataTimeout = true;
      closeDownload(d, status->code);
      break;
    case 6999:
    case 9009:
      closeDownload(d, status->code);
      break;
    case 9010: {
      closeDownload(d, status->code);
      int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (d.resume ? O_APPEND : O_TRUNC);
      printf(d.resume ? "append %s file\n" : "create %s file\n", d.stagingPath.c_str());
      fflush(stdout);
      d.fd = open(d.stagingPath.c_str(), flags, 0644);
      d.opened = d.fd >= 0;
      if (d.fd < 0 && errno == ENOSPC) d.diskFull = true;
      break;
    }
    case 9011:
      if (d.fd >= 0 && status->length > 0) {
        const char* p = status->data;
        long left = status->length;
        if (d.resume) {
          // The overlap is compared, never written; after a difference
          // nothing more is.
          const size_t overlapped = d.check->take(p, static_cast<size_t>(left));
          if (d.check->differs()) {
            if (d.check->complete()) d.client->stopTransfer();
            break;
          }
          p += overlapped;
          left -= static_cast<long>(overlapped);
        }
        while (left > 0) {
          ssize_t n = write(d.fd, p, static_cast<size_t>(left));
          if (n <= 0) {
            if (n < 0 && errno == ENOSPC) d.diskFull = true;
            break;
          }
          p += n;
          left -= n;
        }
        printf("+");
        if (syncPausesEnabled()) usleep(kChunkPauseUs);
      }
      break;
    default:
      break;
  }
}

_ftpClient* currentClient() { return syncState().client.get(); }

}  // namespace

MediaSyncState& syncState() {
  static MediaSyncState state;
  return state;
}

bool refusesEntry(long replyCode) { return replyCode >= 500 && replyCode < 600; }

int syncIntervalHours(const std::string& text) {
  if (text.empty() || !isdigit(static_cast<unsigned char>(text[0]))) return 0;
  return atoi(text.c_str());
}

void loadSyncSettings() {
  SyncSettings& s = syncState().settings;
  s.localPath = platform::resolvePath(settingRow(21, 127));
  s.serverPath = settingRow(22, 127);
  s.ftpServer = settingRow(23, 127);
  s.ftpServerPort = settingRow(24, 127);
  s.username = settingRow(25, 127);
  s.password = settingRow(26, 127);
  s.intervalHours = syncIntervalHours(settingRow(27, 3));
}

bool syncWait(int halfSeconds) {
  for (int i = 0; i < halfSeconds; ++i) {
    if (syncState().breakFlag) return false;
    usleep(500 * 1000);
  }
  return !syncState().breakFlag;
}

long nextDataPort() {
  MediaSyncState& st = syncState();
  if (syncPausesEnabled()) {
    for (int i = 0; i < kPortPauses && !st.breakFlag; ++i) usleep(kPortPauseMs * 1000);
  }
  unsigned c = ++st.dataPortCounter;
  return 2048 + static_cast<long>((c + (c >> 16)) & 1023u);
}

int openDataPort(_ftpClient& c) {
  for (int tries = 1;; ++tries) {
    const long port = nextDataPort();
    if (c.port(port)) return 1;
    if (c.lastErrorCode() != kListenFailed || tries >= kPortTries || syncState().breakFlag) return 0;
    printf("data port %ld cannot be opened: the next one is tried\n", port);
    fflush(stdout);
  }
}

int connectSyncClient() {
  MediaSyncState& st = syncState();
  {
    std::lock_guard<std::mutex> lock(st.clientLock);
    st.client = std::make_unique<_ftpClient>();
    if (st.breakFlag) st.client->shutdown();
  }
  _ftpClient& c = *st.client;
  if (!c.ftp(st.settings.ftpServer.c_str(), st.settings.ftpServerPort.c_str())) return 0;
  st.connectionState = 1;
  if (!c.login(st.settings.username, st.settings.password, "")) return 0;
  st.connectionState = 2;
  return 1;
}

void dropSyncClient() {
  MediaSyncState& st = syncState();
  if (st.client && st.connectionState != 0) st.client->quit();
  std::lock_guard<std::mutex> lock(st.clientLock);
  st.client.reset();
  st.connectionState = 0;
}

namespace {

// The bytes the staging file holds (0 when there is none).
off_t stagedBytes(const std::string& path) {
  struct stat sb;
  return lstat(path.c_str(), &sb) == 0 && S_ISREG(sb.st_mode) ? sb.st_size : 0;
}

// How the next transfer of a download starts: from a little before the end
// of the staged bytes, to be checked, while they may still be the server's
// file (a staging file this box started, no bigger than the file, of no
// other size or time than the server names now); else (and always for a
// small file) from the file's start, with the staging file emptied and what
// the server says of the file kept.
struct TransferStart {
  bool resume = false;
  FileVersion version;
};

TransferStart startTransfer(_ftpClient& c, const std::string& remotePath, const std::string& stagingPath,
                            bool resume, int64_t listedSize, ResumeCheck* check) {
  TransferStart start;
  if (listedSize <= kResumeMin) {
    restartStaging(stagingPath, std::nullopt);
    return start;
  }
  start.version = askFileVersion(c, remotePath);
  const off_t staged = stagedBytes(stagingPath);
  if (resume && staged > 0) {
    const std::optional<FileVersion> kept = keptFileVersion(stagingPath);
    const int64_t size = start.version.size.value_or(listedSize);
    if (kept && !kept->differsFrom(start.version) && staged <= std::min(size, listedSize) &&
        check->prepare(stagingPath, staged)) {
      start.resume = true;
      return start;
    }
    printf("%s is not the version staged (or too little is staged): fetched from its start\n", remotePath.c_str());
    fflush(stdout);
  }
  restartStaging(stagingPath, start.version);
  return start;
}

// The user value of the head reader: the check, and the client to stop once
// it is decided.
struct HeadRead {
  ResumeCheck* check = nullptr;
  _ftpClient* client = nullptr;
};

// Compares what the server sends from the file's start with the staged
// file's first bytes and writes nothing.
void headReader(void* user, _NetStatus* status) {
  if (status->code != 9011 || status->length <= 0) return;
  HeadRead& h = *static_cast<HeadRead*>(user);
  h.check->take(status->data, static_cast<size_t>(status->length));
  if (h.check->complete() || h.check->differs()) h.client->stopTransfer();
}

enum class HeadMatch { kSame, kDiffers, kFailed };

// Whether the server's file still begins with the staged bytes, asked with
// one transfer from its start that stops once they are compared. kFailed
// when the transfer failed before they all came (the server's end of the
// file before them is a difference).
HeadMatch compareHead(_ftpClient& c, const std::string& remotePath, const std::string& stagingPath) {
  ResumeCheck check;
  if (!check.prepareHead(stagingPath, stagedBytes(stagingPath))) return HeadMatch::kDiffers;
  if (!openDataPort(c)) return HeadMatch::kFailed;
  HeadRead h{&check, &c};
  c.setCollect(false);
  c.setCallback(headReader, &h);
  c.setQuiet(false);
  const int ok = c.retr(remotePath);
  c.setQuiet(true);
  c.setCallback(nullptr, nullptr);
  if (check.differs() || (ok && !check.held())) return HeadMatch::kDiffers;
  return check.held() ? HeadMatch::kSame : HeadMatch::kFailed;
}

}  // namespace

int fetch(const std::string& remotePath, const std::string& stagingPath, bool resume, int64_t listedSize) {
  MediaSyncState& st = syncState();
  Download d;
  d.stagingPath = stagingPath;
  DataConnectionRetry retry;
  // The most this file's staging held: only getting further is progress.
  off_t furthest = resume ? stagedBytes(stagingPath) : 0;
  bool restTrusted = true;
  while (!st.breakFlag) {
    _ftpClient* c = currentClient();
    if (!c) return 0;
    ResumeCheck check;
    const TransferStart start =
        startTransfer(*c, remotePath, stagingPath, resume && restTrusted, listedSize, &check);
    if (st.breakFlag) return 0;
    if (start.resume) {
      const HeadMatch head = compareHead(*c, remotePath, stagingPath);
      if (st.breakFlag) return 0;
      if (head == HeadMatch::kDiffers) {
        printf("%s begins with other bytes than those staged: fetched again from its start\n", remotePath.c_str());
        fflush(stdout);
        resume = false;
        continue;
      }
      if (head == HeadMatch::kFailed) {
        if (retry.pauseBeforeRetry(*c, remotePath)) continue;
        printf("bad ftp retr - %s\n", remotePath.c_str());
        fflush(stdout);
        return 0;
      }
    }
    if (!openDataPort(*c)) {
      if (retry.pauseBeforeRetry(*c, remotePath)) continue;
      printf("bad ftp port - %s\n", remotePath.c_str());
      return 0;
    }
    if (st.breakFlag) return 0;
    c->setCollect(false);
    c->setCallback(fileWriter, &d);
    c->setQuiet(false);
    d.resume = start.resume;
    d.check = &check;
    d.client = c;
    d.dataTimeout = false;
    d.opened = false;
    if (d.resume && !c->rest(remotePath, std::to_string(check.restOffset()).c_str())) {
      d.resume = false;
      restartStaging(stagingPath, start.version);
    }
    int ok = c->retr(remotePath);
    c->setQuiet(true);
    c->setCallback(nullptr, nullptr);
    closeDownload(d, 9009);
    if (d.diskFull) return kFetchDiskFull;
    const off_t now = stagedBytes(stagingPath);
    // The server sent other bytes for the staged tail, or ended its file
    // before the staged end: fetched again from the start at once, without
    // REST when it had sent from the start after REST.
    const bool overlapFailed = d.resume && d.opened && (check.differs() || (ok && !check.held()));
    // More than the file has after a resume: the server sent the file from
    // its start after REST, its start the same as the staged tail.
    const bool pastItsSize = d.resume && d.opened && now > listedSize;
    if (overlapFailed || pastItsSize) {
      if (pastItsSize || check.sentFromStart()) {
        printf("server sent %s from its start after REST: fetched again from its start\n", remotePath.c_str());
        restTrusted = false;
      } else {
        printf("%s differs from the bytes staged: fetched again from its start\n", remotePath.c_str());
      }
      fflush(stdout);
      resume = false;
      continue;
    }
    // The server ended the transfer as done short of the file's size (its
    // own, else the listed one): a cut like any other, the bytes kept and
    // resumed; a file that never comes whole fails the attempt.
    const int64_t size = start.version.size.value_or(listedSize);
    if (ok && d.opened && now < size) {
      printf("%s ended at %lld of %lld bytes with %ld: resumed\n", remotePath.c_str(), static_cast<long long>(now),
             static_cast<long long>(size), c->lastReplyCode());
      fflush(stdout);
      if (now > furthest) retry.progressed();
      furthest = std::max(furthest, now);
      resume = true;
      if (retry.pauseAfterShortTransfer(*c, remotePath)) continue;
      return 0;
    }
    if (ok) return 1;
    if (st.breakFlag) return 0;
    // Broken off after the last byte: every staged byte came from the
    // start or after a resume's check that held.
    if (d.opened && (!d.resume || check.held()) && now == listedSize) return 1;
    printf("bad ftp retr - %s\n", remotePath.c_str());
    fflush(stdout);
    // Not opened, or broken off for now: tried again on this session, a
    // cut download resumed; when the pauses are spent the attempt fails
    // rather than skip a file the server has.
    if (dataConnectionFailed(*c) || transferFailedForNow(*c)) {
      if (now > furthest) retry.progressed();
      furthest = std::max(furthest, now);
      // A staging file this transfer never opened may be an older one.
      if (d.opened) resume = true;
      if (retry.pauseBeforeRetry(*c, remotePath)) continue;
      return 0;
    }
    if (refusesEntry(c->lastReplyCode())) return -1;
    if (!d.dataTimeout) return 0;
    // The data connection went silent: start a new session and resume.
    dropSyncClient();
    resume = true;
    if (!syncWait(syncSessionPauseHalfSeconds())) return 0;
    printf("link continue....\n");
    fflush(stdout);
    if (!connectSyncClient()) return 0;
    if (!currentClient()->type("I")) {
      printf("bad ftp type I \n");
      return 0;
    }
  }
  return 0;
}

void appendUpdate(char kind, const std::string& path, const std::string& second) {
  MediaSyncState& st = syncState();
  _UpdateData u;
  u.kind = kind;
  u.path = path;
  u.second = second;
  st.queues[st.currentQueue].push_back(std::move(u));
}

void clearUpdateQueues() {
  for (auto& q : syncState().queues) q.clear();
}

void zelFTPDownload_Break() {
  MediaSyncState& st = syncState();
  st.breakFlag = true;
  std::lock_guard<std::mutex> lock(st.clientLock);
  if (st.client) st.client->shutdown();
}

int qjnbox_ftp_check_write_disk() { return syncState().updatesPending.load(); }

void qjnbox_ftp_write_disk() {
  MediaSyncState& st = syncState();
  std::lock_guard<std::mutex> lock(st.queueLock);
  if (!st.updatesPending) return;
  for (auto& queue : st.queues) {
    for (const _UpdateData& u : queue) {
      const char* path = u.path.c_str();
      if (u.kind == 'f') {
        printf("unlink %s\n", path);
        if (unlink(path) != 0) printf("unlink %s error\n", path);
      } else if (u.kind == 'd') {
        printf("rmdir %s\n", path);
        if (rmdir(path) != 0) printf("rmdir %s error \n", path);
      } else if (u.kind == 'r') {
        // rename() replaces the destination at once: the good file stays
        // until its new version is in place.
        printf("rename %s %s \n", path, u.second.c_str());
        if (rename(path, u.second.c_str()) != 0) printf("rename %s %s error\n", path, u.second.c_str());
        // The kept version of a staging file is of no more use.
        unlink(versionFilePath(u.path).c_str());
      }
    }
    queue.clear();
  }
  fflush(stdout);
  st.updatesPending = 0;
  for (int i = 0; i < 3; ++i) platform::runCommand("sync");
}
