// The folder listing page scripts ask for. It reads the folder through its
// descriptor and never changes the working directory, which every other
// thread of the box shares; it lists only folders of the box root itself.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "browser/script/HostServices.h"
#include "platform/BoxRoot.h"

namespace {

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

std::vector<std::string> brjs_directoryListing(const std::string& path) {
  // Only what lies under the box root: no "." or "..", and no symbolic link
  // on the way, which could lead anywhere on this machine. The folder is
  // opened by a walk that cannot follow a link, so one swapped in after any
  // check is not listed either.
  std::vector<std::string> parts;
  if (path.empty() || !platform::splitBoxPath(path, parts)) return {};
  const int fd = platform::openBoxFolder(parts);
  if (fd < 0) return {};
  std::unique_ptr<DIR, DirCloser> dir(fdopendir(fd));
  if (!dir) {
    close(fd);
    return {};
  }
  std::vector<std::string> rows;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name == ".") continue;
    struct stat st {};
    if (fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    rows.push_back((S_ISDIR(st.st_mode) ? "DIR_NAME=" : "FILE_NAME=") + name);
    rows.push_back("FILE_SIZE=" + std::to_string(static_cast<long long>(st.st_size)));
  }
  rows.emplace_back();
  return rows;
}
