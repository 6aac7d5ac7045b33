// What the media sync's parts share: the folder table and the setting
// copies, the sync state (connection, current client, flags), the download
// step `fetch` with its file writer, and the queue of disk updates that the
// signage player applies when no video plays.
#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "signage/sync/FtpClient.h"
#include "signage/sync/SyncPauses.h"

inline constexpr int kSyncFolderCount = 4;
extern const char* const kSyncFolders[kSyncFolderCount];

// One queued disk update: 'f' remove the file at path, 'd' remove the
// (empty) directory at path, 'r' rename path over second.
struct _UpdateData {
  virtual ~_UpdateData() = default;
  char kind = 0;
  std::string path;
  std::string second;
};

// The settings the sync reads once when its application starts.
struct SyncSettings {
  std::string serverPath;
  std::string localPath;  // already placed under the box root
  std::string ftpServer;
  std::string ftpServerPort;
  std::string username;
  std::string password;
  int intervalHours = 0;
};

// The interval in hours of an `interval` text: its leading digits, or 0
// when it does not begin with a digit (no repetition).
int syncIntervalHours(const std::string& text);

struct MediaSyncState {
  SyncSettings settings;
  std::atomic<int> connectionState{0};  // 0 none, 1 connected, 2 logged in
  std::atomic<int> updatesPending{0};
  std::vector<_UpdateData> queues[kSyncFolderCount];
  int currentQueue = 0;
  unsigned dataPortCounter = 0;
  std::atomic<bool> breakFlag{false};
  std::atomic<int> retrRequested{0};
  std::mutex queueLock;
  // Guards `client` between the sync thread, which replaces it, and
  // zelFTPDownload_Break, which aborts it from another thread.
  std::mutex clientLock;
  std::unique_ptr<_ftpClient> client;
};

MediaSyncState& syncState();

// Reads rows 21 to 27 of the settings store into the state.
void loadSyncSettings();

// Pauses (unless switched off or broken) and gives the next data port,
// 2048 to 3071.
long nextDataPort();

// `port(next data port)` on `c` for the next transfer. A port this box
// cannot listen on (another program holds it) is passed over for the next
// one, a few times: one busy port must not fail the sync. 1 on success.
int openDataPort(_ftpClient& c);

// Makes a new current client, connects and logs it in with the settings
// (connection state 1, then 2). 1 on success.
int connectSyncClient();
// Sends QUIT when connected and deletes the current client.
void dropSyncClient();

// Whether a failed command's reply refuses the entry it named for good (a
// permanent reply, 5yz: no such file, no permission, a folder or link the
// server cannot send). A transient one (4yz: a transfer broken off, a busy
// file) is no refusal: the entry is tried again.
bool refusesEntry(long replyCode);

// Fetches `remotePath` into `stagingPath` on the logged-in current client,
// appending when `resume` is set, the staged bytes may still be the
// server's file (FileVersion.h) and the server accepts REST; a resume first
// compares the file's first few KiB with the staged ones, then starts a few
// KiB before the staged end and goes on only where those bytes match the
// staged ones too (ResumeCheck.h), else the file starts again from its
// start. Resumes on the same session after a transfer the server broke off
// or ended as done short of the file's size, and on a new one after a data
// time-out. A file listed at kResumeMin bytes or less is fetched from its
// start every time: asking for its version would cost more than the bytes
// it saves. 1 when the staging file holds the file whole (its listed size,
// every byte checked, whatever the last reply) or the server's reply ended a
// transfer as done with at least the file's size (its SIZE answer, else the
// listed one) staged, -1 when the server refused this file (the session goes on),
// kFetchDiskFull when the staging file could not be written for want of
// room, 0 on any other failure.
inline constexpr int64_t kResumeMin = 64 * 1024;
int fetch(const std::string& remotePath, const std::string& stagingPath, bool resume, int64_t listedSize);

// Appends a record to the current queue.
void appendUpdate(char kind, const std::string& path, const std::string& second = "");
// Deletes the records of every queue (the caller holds the queue lock).
void clearUpdateQueues();

// Sleeps up to `halfSeconds` x 0.5 s; false when the break flag ended it.
bool syncWait(int halfSeconds);

void zelFTPDownload_Break();
int qjnbox_ftp_check_write_disk();
void qjnbox_ftp_write_disk();
