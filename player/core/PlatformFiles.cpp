#include "player/core/PlatformFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/BoxRoot.h"

namespace {

constexpr size_t kLineMax = 127;
constexpr const char* kAutomountInfo = "/media/automount_info";

// The first line of a box file, at most kLineMax characters; false when the
// file cannot be opened. Read a byte at a time: sysfs attributes and the
// automounter's notes are a line or two, and nothing past the line is wanted.
bool readFirstLine(const std::string& boxPath, std::string& line) {
  line.clear();
  const int fd = open(platform::resolvePath(boxPath).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char c = 0;
  while (line.size() < kLineMax && read(fd, &c, 1) == 1 && c != '\n') line += c;
  close(fd);
  return true;
}

bool isDirectory(const std::string& boxPath) {
  struct stat st {};
  return stat(platform::resolvePath(boxPath).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& boxPath) {
  struct stat st {};
  return stat(platform::resolvePath(boxPath).c_str(), &st) == 0;
}

}  // namespace

const char* tvHostApp_readFBParam(const char* name) {
  static char value[kLineMax + 1];
  value[0] = '\0';
  std::string line;
  if (name && *name && readFirstLine(std::string("/sys/module/phStbFB/parameters/") + name, line))
    snprintf(value, sizeof value, "%s", line.c_str());
  return value;
}

std::string tvHostApp_automountModel(const char* mountPoint) {
  if (!mountPoint || !*mountPoint) return "";
  std::string device;
  // The note names the partition ("sda1"); the model belongs to its disk.
  if (!readFirstLine(kAutomountInfo + std::string(mountPoint), device) || device.size() < 2) return "";
  device.pop_back();
  std::string model;
  if (!readFirstLine("/sys/block/" + device + "/device/model", model)) return "";
  const size_t end = model.find_last_not_of(" \t\r");
  model.erase(end == std::string::npos ? 0 : end + 1);
  return model;
}

int tvHostApp_mountPointReady(int n) {
  const std::string path = n == 0 ? std::string("/media/disk") : "/media/disk-" + std::to_string(n);
  return isDirectory(path) && exists(kAutomountInfo + path) ? 1 : 0;
}
