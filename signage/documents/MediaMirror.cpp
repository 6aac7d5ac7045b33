#include "signage/documents/MediaMirror.h"

#include <sys/stat.h>

#include <vector>

#include "platform/BoxRoot.h"
#include "toolkit/device/Setup.h"

namespace {

// The box path's components; false when one is "." or "..".
bool splitPath(const std::string& path, std::vector<std::string>& parts) {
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

std::string mirrorSetting() {
  char value[128] = {0};
  if (!zelSetup_GetItem_ByString("local_path", 10, value, 127)) return std::string();
  return value;
}

bool startsWithSettingScheme(const String& text) {
  static const char kScheme[] = "flash_env:";
  const long n = sizeof kScheme - 1;
  long at = 0;
  while (at < text.length() && (text.charAt(at) == ' ' || text.charAt(at) == '\t')) ++at;
  if (text.length() - at < n) return false;
  const char* s = text.data() + at;
  for (long i = 0; i < n; ++i) {
    const char c = (s[i] >= 'A' && s[i] <= 'Z') ? static_cast<char>(s[i] - 'A' + 'a') : s[i];
    if (c != kScheme[i]) return false;
  }
  return true;
}

}  // namespace

bool isInsideMediaMirror(const std::string& boxPath) {
  std::vector<std::string> mirror, path;
  const std::string setting = mirrorSetting();
  if (setting.empty() || !splitPath(setting, mirror) || mirror.empty()) return false;
  if (!splitPath(boxPath, path) || path.size() <= mirror.size()) return false;
  for (size_t i = 0; i < mirror.size(); ++i)
    if (path[i] != mirror[i]) return false;
  std::string boxDir;
  for (const auto& part : mirror) boxDir += "/" + part;
  std::string host = platform::resolvePath(boxDir);
  for (size_t i = mirror.size(); i < path.size(); ++i) {
    host += "/" + path[i];
    struct stat st;
    if (lstat(host.c_str(), &st) != 0) break;  // not synced yet: nothing to follow
    if (S_ISLNK(st.st_mode)) return false;
  }
  return true;
}

void refuseUnlessAllowed(_URL& url, const String& target) {
  bool allowed = !startsWithSettingScheme(target);
  if (allowed && url.getType() == URL_TYPE_FILE) {
    std::string path;
    const _FILESchemePart* part = url.getFILEPart();
    allowed = part && part->getFileSystemPath(path) && isInsideMediaMirror(path);
  }
  if (!allowed) url = _URL();
}
