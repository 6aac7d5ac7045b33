// The mirror trees of the media sync: the local folder read from disk, the
// server's folder parsed from its LIST text, and their comparison, which
// fetches what differs into staging files and queues the disk updates that
// bring the local folder into line. Names beginning with "." are outside
// the sync on both sides: servers hide them from LIST, so their absence
// from a listing says nothing.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct _SyncData;
using SyncList = std::vector<std::unique_ptr<_SyncData>>;

struct _SyncData {
  virtual ~_SyncData() = default;
  int kind = 'f';  // 'd' directory, 'f' file
  std::string name;
  int64_t size = 0;
  int year = 0;  // 0 when the listing gave a time of day
  int month = 1;
  int day = 0;
  int hour = 0;
  int minute = 0;
  SyncList children;
  // A directory whose listing the server refused: neither fetched nor
  // compared, so its local copy stays as it is until a later sync.
  bool unlisted = false;
};

// The staging file of the local file `path`: the name followed by a backslash
// and "tmp".
// A listed name never holds a backslash, so no listed entry can share a
// staging file's name.
std::string stagingPath(const std::string& path);

// A name from outside that may become a local path component: not empty,
// not "." or "..", without "/", "\" or control characters.
bool isSafeSyncName(const std::string& name);

// The entries below `dir`, read with lstat (a symbolic link is a file entry
// and is never followed); empty when it cannot be read or is empty.
SyncList buildLocalTree(const std::string& dir);

// The entries of a LIST text in the long form of Unix servers. Lines that
// describe no entry (the "total" line, "." and "..", devices) and entries
// with unsafe names are skipped; so are lines in any other form, which are
// counted in `notUnderstood`. Blank lines are passed over wherever they
// stand: only a text with no entry line is an empty folder.
SyncList parseListing(const char* text, size_t length, size_t* notUnderstood = nullptr);

// A download step's answer: the staging file could not be written for want
// of room.
inline constexpr int kFetchDiskFull = -2;

// What the comparison does to the world: the download step, the queue and
// the break flag.
class SyncActions {
 public:
  virtual ~SyncActions() = default;
  // 1 fetched; 0 failed (the attempt fails); -1 the server refused this
  // entry, kFetchDiskFull the disk is full (either way it is skipped, the
  // rest goes on). `listedSize` is the size the listing gave.
  virtual int fetch(const std::string& remotePath, const std::string& stagingPath, bool resume,
                    int64_t listedSize) = 0;
  virtual void queue(char kind, const std::string& path, const std::string& second) = 0;
  virtual bool breakRequested() = 0;
};

// Brings `localDir` into line with `remote` (as far as queued updates go):
// 1 done, 0 on a failed fetch or a break. An entry that cannot be fetched
// this time (refused by the server, the disk full, a name too long for its
// staging file) is skipped with a line naming it, its staging file
// removed; the next sync tries it again. A file whose download staged
// another size than the listed one is published when the server's SIZE
// answer names that size (replaced since the listing); otherwise it fails
// the comparison (0), its staging file removed. Takes matched entries out
// of `local`.
int compareTrees(SyncList& remote, SyncList& local, const std::string& remoteDir,
                 const std::string& localDir, SyncActions& actions);

// Queues the deletion of `entry` below `localDir`, children first.
void queueDeletion(const _SyncData& entry, const std::string& localDir, SyncActions& actions);
