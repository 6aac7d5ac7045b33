/*
 * Marks a running box by holding an exclusive flock, which other processes probe with a shared
 * one. The lock is the evidence, not the file or the pid in it: the kernel drops it when the
 * process ends, so a leftover file does not read as running.
 */
#include "platform/RunMark.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>

#include "platform/BoxRoot.h"

namespace platform {
namespace {

// Kept open (and so locked) until the process ends.
int g_markFd = -1;

std::string executableDir() {
  char path[PATH_MAX];
  // readlink() adds no terminator, so the string is built from the returned length.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string exe(path, static_cast<size_t>(n));
  const size_t slash = exe.rfind('/');
  return slash == std::string::npos ? "." : exe.substr(0, slash);
}

}  // namespace

bool holdRunMark() {
  // A second open would conflict with this process's own lock, so a repeated call returns early.
  if (g_markFd >= 0) return true;
  const std::string path = resolvePath(kRunMarkFile);
  if (!makeParentDirs(path)) return false;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // Locking precedes truncation, so a process that loses the race leaves the holder's pid intact.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
    ::close(fd);
    return false;
  }
  g_markFd = fd;
  return true;
}

bool boxIsRunning() {
  // Opened without O_CREAT: a missing file means not running, and probing creates none.
  const int fd = ::open(resolvePath(kRunMarkFile).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // A lock we can take is a lock nobody holds.
  const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

std::string upLine(int width, int height, bool visible, const std::string& toolsDir) {
  const std::string root = boxRoot();
  const std::string tools = "QJNBOX_ROOT=" + root + " " + toolsDir + "/";
  if (!visible) return "qjnbox is up, headless (no screen, no remote); box root " + root + "; stop it with Ctrl-C";
  return "qjnbox is up: " + std::to_string(width) + "x" + std::to_string(height) + " screen, box root " + root +
         ". Look: " + tools + "fbshot shot.png; press keys: " + tools + "sendkey KEY (alone it lists the keys)" +
         "; stop: " + tools + "sendkey POWER";
}

void announceUp(int width, int height, bool visible) {
  std::printf("%s\n", upLine(width, height, visible, executableDir() + "/tools").c_str());
  // Stdout may be a pipe or file, where the line would otherwise wait in the buffer.
  std::fflush(stdout);
}

}  // namespace platform
