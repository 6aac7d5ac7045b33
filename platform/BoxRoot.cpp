/*
 * Maps absolute box paths onto a host directory, the box root, and helps with names and folders
 * below it. resolvePath folds paths as text alone, while noLinkFrom and openBoxFolder check the
 * file system for symbolic links, taking component lists such as splitBoxPath produces. The root
 * is worked out afresh on each call, with the test override ahead of the environment.
 */
#include "platform/BoxRoot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace platform {
namespace {

std::mutex g_rootMutex;
std::string g_testRoot;

std::string workingDirectory() {
  std::vector<char> buf(4096);
  if (!getcwd(buf.data(), buf.size())) return ".";
  return buf.data();
}

std::string trimTrailingSlashes(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

}  // namespace

std::string boxRoot() {
  {
    std::lock_guard<std::mutex> lock(g_rootMutex);
    if (!g_testRoot.empty()) return g_testRoot;
  }
  const char* env = std::getenv("QJNBOX_ROOT");
  std::string root = (env && *env) ? env : "root";
  // A relative root hangs below the working directory: "root" in /home gives /home/root.
  if (root[0] != '/') root = workingDirectory() + "/" + root;
  return trimTrailingSlashes(root);
}

void setBoxRootForTest(const std::string& root) {
  std::lock_guard<std::mutex> lock(g_rootMutex);
  // An empty string ends the override, and boxRoot reads the environment again.
  g_testRoot = root.empty() ? root : trimTrailingSlashes(root);
}

std::string resolvePath(const std::string& boxPath) {
  if (boxPath.empty() || boxPath[0] != '/') return boxPath;
  // Fold the components so "/../etc" stays "/etc" inside the root.
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < boxPath.size()) {
    size_t j = boxPath.find('/', i);
    if (j == std::string::npos) j = boxPath.size();
    std::string part = boxPath.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out = boxRoot();
  for (const auto& p : parts) out += "/" + p;
  // Folding drops a trailing slash, so it is put back: /a/../b/ ends as the root plus /b/.
  if (boxPath.size() > 1 && boxPath.back() == '/') out += "/";
  return out;
}

std::string baseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool makeParentDirs(const std::string& hostPath) {
  size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos || slash == 0) return true;
  std::string dir = hostPath.substr(0, slash);
  for (size_t pos = 1; pos <= dir.size(); ++pos) {
    // Makes each prefix in turn, parents first: for /a/b/c.txt that is /a, then /a/b.
    if (pos != dir.size() && dir[pos] != '/') continue;
    std::string prefix = dir.substr(0, pos);
    if (mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return true;
}

bool isPlainName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    // Unsigned, so that bytes from 0x80 up, as in UTF-8 names, do not compare as control
    // characters.
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) return false;
  }
  return true;
}

// Appends to parts without clearing it; on false, the components before the refused one remain
// there. Empty components are dropped: /a//b/ gives a and b.
bool splitBoxPath(const std::string& path, std::vector<std::string>& parts) {
  size_t at = 0;
  while (at <= path.size()) {
    size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(at, slash - at);
    if (part == "." || part == "..") return false;
    if (!part.empty()) parts.push_back(part);
    at = slash + 1;
  }
  return true;
}

bool noLinkFrom(const std::vector<std::string>& parts, size_t from) {
  std::string boxDir;
  for (size_t i = 0; i < from && i < parts.size(); ++i) boxDir += "/" + parts[i];
  std::string host = boxDir.empty() ? boxRoot() : resolvePath(boxDir);
  for (size_t i = from; i < parts.size(); ++i) {
    host += "/" + parts[i];
    struct stat st;
    if (lstat(host.c_str(), &st) != 0) break;  // not there: nothing to follow
    if (S_ISLNK(st.st_mode)) return false;
  }
  return true;
}

// The caller must close the returned descriptor; -1 means failure, with errno set. Empty parts
// gives the root itself.
int openBoxFolder(const std::vector<std::string>& parts) {
  int fd = open(boxRoot().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (size_t i = 0; fd >= 0 && i < parts.size(); ++i) {
    int next = -1;
    int error = EINVAL;  // ".", ".." or a name with a slash: no walk
    if (isPlainName(parts[i])) {
      // O_NOFOLLOW covers just the last component of a path, so the walk opens one name at a time
      // and a symbolic link at any step below the root fails.
      next = openat(fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      error = errno;
    }
    close(fd);
    // close may change errno, so the error of the failed step is put back.
    if (next < 0) errno = error;
    fd = next;
  }
  return fd;
}

}  // namespace platform
