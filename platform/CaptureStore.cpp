/*
 * Holds the capture folder to a byte bound by deleting the lowest-numbered files that are not
 * open. Opening enters the descriptor in a mutex-guarded table, announced writes add to a running
 * total, and closing takes the entry out, which makes the file removable. The total grows by what
 * captureWillGrow is told, so callers announce bytes before writing them.
 */
#include "platform/CaptureStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

#include "platform/BoxRoot.h"
#include "platform/MediaDecoder.h"

namespace platform {
namespace {

constexpr uint64_t kDefaultLimit = uint64_t{256} << 20;
struct Store {
  std::mutex mutex;
  std::map<int, std::string> open;  // descriptor -> file name
  // The folder's size as last listed plus what was written since, so the
  // folder is listed only when the bound is reached, not on every write.
  uint64_t total = 0;
  // False until the first prune, so the first announced write lists the folder.
  bool totalKnown = false;
  std::string dir;  // the folder that total is of
};

Store& store() {
  static Store s;
  return s;
}

struct CaptureFile {
  unsigned number;
  std::string name;
  uint64_t size;
};

// Reads the digits before the first dash: "0012-dvr0" gives 12, while "12.ts" and "-x" are
// refused. The ceiling keeps the value within unsigned and leaves room to count on.
bool captureNumber(const char* name, unsigned* number) {
  char* end = nullptr;
  const unsigned long n = std::strtoul(name, &end, 10);
  if (end == name || *end != '-' || n >= 1000000000UL) return false;
  *number = static_cast<unsigned>(n);
  return true;
}

std::vector<CaptureFile> listCaptures(const std::string& dir) {
  std::vector<CaptureFile> files;
  DIR* folder = ::opendir(dir.c_str());
  if (!folder) return files;
  while (const dirent* entry = ::readdir(folder)) {
    unsigned number = 0;
    if (!captureNumber(entry->d_name, &number)) continue;
    struct stat st {};
    // Links are not followed, so only regular files are counted or removed.
    if (::fstatat(::dirfd(folder), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    files.push_back({number, entry->d_name, static_cast<uint64_t>(st.st_size)});
  }
  ::closedir(folder);
  // Sorted as numbers because "10000-" would come before "9999-" as text.
  std::sort(files.begin(), files.end(), [](const CaptureFile& a, const CaptureFile& b) { return a.number < b.number; });
  return files;
}

// Removes the oldest closed files until `reserve` more bytes fit within
// the bound. With the store's lock held.
void pruneLocked(Store& s, uint64_t limit, uint64_t reserve) {
  const std::string dir = resolvePath(kCaptureDir);
  const std::vector<CaptureFile> files = listCaptures(dir);
  uint64_t total = 0;
  for (const CaptureFile& f : files) total += f.size;
  // With a limit of 100, a reserve of 10 and files of 40, 30 and 30, the first goes and 60 + 10
  // fits. A file that is open or cannot be unlinked stays in the total, and the walk goes on to
  // the next.
  for (const CaptureFile& f : files) {
    if (total + reserve <= limit) break;
    const bool inUse = std::any_of(s.open.begin(), s.open.end(), [&](const auto& o) { return o.second == f.name; });
    if (inUse) continue;
    if (::unlink((dir + "/" + f.name).c_str()) == 0) total -= f.size;
  }
  s.total = total;
  s.totalKnown = true;
  s.dir = dir;
}

}  // namespace

uint64_t captureLimit() {
  const char* text = std::getenv("QJNBOX_CAPTURE_LIMIT");
  if (!text || !*text) return kDefaultLimit;
  char* end = nullptr;
  const unsigned long long n = std::strtoull(text, &end, 10);
  if (end == text) return kDefaultLimit;
  unsigned shift = 0;
  switch (*end) {
    case 'K': case 'k': shift = 10; break;
    case 'M': case 'm': shift = 20; break;
    case 'G': case 'g': shift = 30; break;
    case '\0': break;
    default: return kDefaultLimit;
  }
  // For G the shift is 30, so counts above 17179869183 would overflow 64 bits.
  if (n > (~0ULL >> shift)) return 0;  // beyond any disk: no bound
  return static_cast<uint64_t>(n) << shift;
}

void pruneCaptures() {
  const uint64_t limit = captureLimit();
  if (limit == 0) return;
  Store& s = store();
  std::lock_guard<std::mutex> lock(s.mutex);
  pruneLocked(s, limit, 0);
}

int openCaptureFile(const std::string& device) {
  const std::string dir = resolvePath(kCaptureDir);
  // The added "/x" makes the capture folder itself a parent, so it is created too.
  if (!makeParentDirs(dir + "/x")) return -1;
  Store& s = store();
  std::lock_guard<std::mutex> lock(s.mutex);
  const uint64_t limit = captureLimit();
  if (limit != 0) pruneLocked(s, limit, 0);
  // Numbers go on from the highest in the folder, so they never repeat,
  // also across runs.
  const std::vector<CaptureFile> files = listCaptures(dir);
  unsigned number = files.empty() ? 0 : files.back().number;
  for (int tries = 0; tries < 1000; ++tries) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%04u-", ++number);
    const std::string name = prefix + baseName(device);
    // O_EXCL refuses an existing name, and the loop then tries the next number.
    const int fd = ::open((dir + "/" + name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      s.open[fd] = name;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

void captureWillGrow(uint64_t bytes) {
  const uint64_t limit = captureLimit();
  if (limit == 0) return;
  Store& s = store();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Lists again when nothing was counted yet, the bound would be passed, or the box root has
  // moved.
  if (!s.totalKnown || s.total + bytes > limit || s.dir != resolvePath(kCaptureDir)) pruneLocked(s, limit, bytes);
  s.total += bytes;
}

void closeCaptureFile(int fd) {
  if (fd < 0) return;
  Store& s = store();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    // Erased before the close: afterwards another open could get the same descriptor number, and
    // its entry would be lost.
    s.open.erase(fd);
  }
  ::close(fd);
}

}  // namespace platform
