// Writing the update: every folder is opened below its parent's descriptor
// without following links (or made, 0755), every file is new (0644), and
// the finished "update.new" swaps places with "update" in one rename.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "browser/update/UpdateInternal.h"
#include "platform/BoxRoot.h"

namespace {

constexpr char kStaging[] = "update.new";
constexpr char kUpdate[] = "update";

int openFolderAt(int dir, const char* name) {
  // O_NOFOLLOW makes the open fail when name itself is a link, and O_DIRECTORY when it is a plain
  // file.
  return openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Opens the folder below dir, making it when it is missing.
int folderAt(int dir, const char* name) {
  int fd = openFolderAt(dir, name);
  if (fd >= 0 || errno != ENOENT) return fd;
  // EEXIST is no failure: the folder may have appeared since the first open, and the second open
  // decides whether it is a real one.
  if (mkdirat(dir, name, 0755) != 0 && errno != EEXIST) return -1;
  fd = openFolderAt(dir, name);
  // The umask can take bits away from the mode given to mkdirat, so it is set again. A folder that
  // already existed keeps its mode.
  if (fd >= 0) fchmod(fd, 0755);
  return fd;
}

bool badPart(const char* part) { return !*part || !std::strcmp(part, ".") || !std::strcmp(part, ".."); }

void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

namespace update {

// A missing name counts as removed. Links and files are unlinked themselves, and only real folders
// are entered.
bool removeTreeAt(int dir, const char* name) {
  struct stat st;
  if (fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return unlinkat(dir, name, 0) == 0;
  const int fd = openFolderAt(dir, name);
  if (fd < 0) return false;
  // From here the listing owns fd and closedir closes it; only a failed fdopendir leaves it to be
  // closed by hand.
  DIR* listing = fdopendir(fd);
  if (!listing) {
    close(fd);
    return false;
  }
  // The names are collected first because removing entries during readdir can disturb the listing.
  std::vector<std::string> entries;
  while (dirent* entry = readdir(listing))
    if (std::strcmp(entry->d_name, ".") && std::strcmp(entry->d_name, "..")) entries.emplace_back(entry->d_name);
  bool ok = true;
  // The recursive call stands before "&& ok" so that the remaining entries are still removed after
  // one has failed.
  for (const std::string& entry : entries) ok = removeTreeAt(dirfd(listing), entry.c_str()) && ok;
  closedir(listing);
  return unlinkat(dir, name, AT_REMOVEDIR) == 0 && ok;
}

UpdateFolder::~UpdateFolder() {
  closeFd(m_nStaging);
  closeFd(m_nBase);
}

bool UpdateFolder::open() {
  const std::string host = platform::resolvePath("/qjnbox");
  m_nBase = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (m_nBase < 0 && errno == ENOENT && mkdir(host.c_str(), 0755) == 0)
    m_nBase = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (m_nBase < 0) return false;
  // A leftover must go first, or mkdirat below would fail with EEXIST.
  if (!removeTreeAt(m_nBase, kStaging)) {
    std::printf("update: cannot remove the leftover %s\n", kStaging);
    return false;
  }
  if (mkdirat(m_nBase, kStaging, 0755) != 0) return false;
  m_nStaging = openFolderAt(m_nBase, kStaging);
  if (m_nStaging >= 0) fchmod(m_nStaging, 0755);
  return m_nStaging >= 0;
}

bool UpdateFolder::commit() {
  // The staging folder's entries are synced before the rename, so that the new name does not reach
  // the disk ahead of them.
  if (m_nBase < 0 || m_nStaging < 0 || fsync(m_nStaging) != 0) return false;
  closeFd(m_nStaging);
  if (renameat2(m_nBase, kStaging, m_nBase, kUpdate, RENAME_EXCHANGE) != 0) {
    // The exchange needs both names. ENOENT is what a first update gives, with no "update" yet,
    // and then a plain rename is enough.
    if (errno != ENOENT || renameat(m_nBase, kStaging, m_nBase, kUpdate) != 0) return false;
  } else if (!removeTreeAt(m_nBase, kStaging)) {
    std::printf("update: the old folder could not be removed whole\n");
  }
  fsync(m_nBase);
  return true;
}

void UpdateFolder::discard() {
  closeFd(m_nStaging);
  if (m_nBase >= 0) removeTreeAt(m_nBase, kStaging);
}

}  // namespace update

char* makeUpdatePath(int base, char* name, int* folder) {
  *folder = -1;
  if (!name) return nullptr;
  // The loop closes each folder as it moves on, so it starts with a duplicate and the caller's
  // base stays open.
  int current = fcntl(base, F_DUPFD_CLOEXEC, 0);
  char* part = name;
  for (char* at = name; current >= 0 && *at; ++at) {
    if (*at != '/' && *at != '\\') continue;
    *at = '\0';
    // For "bin/a.txt" this opens or makes "bin", and "a.txt" is returned. A leading or doubled
    // separator gives an empty part, which is refused.
    const int next = badPart(part) ? -1 : folderAt(current, part);
    closeFd(current);
    current = next;
    part = at + 1;
  }
  if (current < 0 || badPart(part)) {
    closeFd(current);
    return nullptr;
  }
  *folder = current;
  return part;
}

int writeUpdateFile(zelHVIEWPORT vp, int base, const char* data, size_t length, const char* name) {
  // makeUpdatePath overwrites the separators with zeros, so it works on a copy and name stays
  // whole for the message below.
  std::vector<char> copy(name, name + std::strlen(name) + 1);
  int folder = -1;
  const char* leaf = makeUpdatePath(base, copy.data(), &folder);
  if (!leaf) return 1;
  int fd = openat(folder, leaf, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::printf("update: cannot create %s: %s\n", name, std::strerror(errno));
    closeFd(folder);
    return 1;
  }
  fchmod(fd, 0644);
  printUpdateLine(vp, " writing...", -1, -1);
  int result = 0;
  for (size_t done = 0; done < length;) {
    const ssize_t n = write(fd, data + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as a failure too, since retrying it could loop forever.
    if (n <= 0) {
      printUpdateLine(vp, "bad write to system", 0, 0);
      result = 1;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (result == 0 && fsync(fd) != 0) result = 1;
  if (close(fd) != 0) result = 1;
  // Syncing the file does not cover its name, so the folder that holds the new entry is synced as
  // well.
  if (result == 0 && fsync(folder) != 0) result = 1;
  closeFd(folder);
  if (result == 0) printUpdateLine(vp, " ok", -1, -1);
  return result;
}
