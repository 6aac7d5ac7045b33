/*
 * Decides whether an address taken from a fetched document may stay in its URL object. A setting
 * address is refused by its text, a file URL by its resolved path, and other URL types pass
 * through unchanged.
 */
#include "signage/documents/MediaMirror.h"

#include <vector>

#include "platform/BoxRoot.h"
#include "toolkit/device/Setup.h"

namespace {

std::string mirrorSetting() {
  char value[128] = {0};
  if (!zelSetup_GetItem_ByString("local_path", 10, value, 127)) return std::string();
  return value;
}

bool startsWithSettingScheme(const String& text) {
  static const char kScheme[] = "flash_env:";
  const long n = sizeof kScheme - 1;
  // Leading blanks and tabs are skipped, so that they cannot hide the scheme from the comparison.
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
  if (setting.empty() || !platform::splitBoxPath(setting, mirror) || mirror.empty()) return false;
  // Whole components are compared: with the mirror /a/b, the path /a/b/c goes on to the link
  // check, while /a/bc fails on its second component and /a/b itself is too short.
  if (!platform::splitBoxPath(boxPath, path) || path.size() <= mirror.size()) return false;
  for (size_t i = 0; i < mirror.size(); ++i)
    if (path[i] != mirror[i]) return false;
  return platform::noLinkFrom(path, mirror.size());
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
