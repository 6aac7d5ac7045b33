/*
 * Reads the box's settings, as a whole file or one value, and judges texts meant to replace them.
 * `isSavableSettingsText` looks at the start alone; `settingsTextMayEndHere` builds on it and also
 * asks about the rows.
 */
#include "signage/control/SettingsText.h"

#include <fstream>
#include <sstream>

#include "platform/BoxRoot.h"
#include "toolkit/device/HardwareInit.h"
#include "toolkit/device/Setup.h"

namespace control {

std::optional<std::string> readSettingsFile() {
  const zelSysData* sys = zeldrv_getSysData();
  if (!sys || sys->setupFile.empty()) return std::nullopt;
  std::ifstream in(platform::resolvePath(sys->setupFile), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  // An empty file is no error: it comes back as "", not as `nullopt`.
  if (in.bad()) return std::nullopt;
  return text.str();
}

std::string queryAnswer(const std::string& fileText) {
  // Without a NUL, `find` gives npos and `substr` takes the whole text.
  std::string answer = fileText.substr(0, fileText.find('\0'));
  const bool endsWithCrLf =
      answer.size() >= 2 && answer.compare(answer.size() - 2, 2, "\r\n") == 0;
  if (!endsWithCrLf) answer += "\r\n";
  return answer;
}

std::string settingValue(const char* key, size_t max) {
  std::string buf(max + 1, '\0');
  if (!zelSetup_GetItem_ByString(key, -1, buf.data(), static_cast<int>(max))) return "";
  return buf.c_str();
}

namespace {
constexpr char kSavableStart[] = "[network]";
}  // namespace

bool isSavableSettingsText(const std::string& text) { return text.rfind(kSavableStart, 0) == 0; }

bool settingsTextMayEndHere(const std::string& text) {
  const std::string start = kSavableStart;
  // A text this short may still grow into the start: "[net" gives false, "[abc" gives true, and an
  // empty text gives false.
  if (text.size() < start.size()) return start.compare(0, text.size(), text) != 0;
  if (!isSavableSettingsText(text)) return true;
  return zelSetup_TextKeepsFileRows(text.data(), text.size());
}

}  // namespace control
