/*
 * Builds the text line by which the box names itself to its server. An identity is read by
 * `identityFromSettings` or given to `limitedIdentity`, and either way its fields are cut to their
 * limits. `buildLoginLine` and `maskedLoginLine` share one formatter, so the sent and the printed
 * line differ only in the password.
 */
#include "signage/control/LoginLine.h"

#include "signage/control/SettingsText.h"
#include "toolkit/device/Setup.h"
#include "toolkit/winsys/WinSysApi.h"

namespace control {
namespace {

constexpr int kPasswordRow = 9;

std::string cut(const std::string& text, size_t max) { return text.substr(0, max); }

// The buffer has one byte beyond `max` for the NUL, and returning through `c_str()` drops the
// unused zero bytes. A failed lookup gives "".
std::string settingRow(int row, size_t max) {
  std::string buf(max + 1, '\0');
  if (!zelSetup_GetItem(row, buf.data(), static_cast<int>(max))) return "";
  return buf.c_str();
}

std::string lineOf(const LoginIdentity& identity, const std::string& password,
                   const std::string& macId, const std::string& ip) {
  return "PlayerName=" + identity.playerName + " Password=" + password +
         " Group=" + identity.group + " MACID=" + macId + " IPAddr=" + ip;
}

}  // namespace

LoginIdentity limitedIdentity(const std::string& playerName, const std::string& password,
                              const std::string& group) {
  return {cut(playerName, kPlayerNameMax), cut(password, kPasswordMax), cut(group, kGroupMax)};
}

LoginIdentity identityFromSettings() {
  return limitedIdentity(settingValue("playername", kPlayerNameMax),
                         settingRow(kPasswordRow, kPasswordMax),
                         settingValue("group", kGroupMax));
}

std::string buildLoginLine(const LoginIdentity& identity, const std::string& macId,
                           const std::string& ip) {
  return lineOf(identity, identity.password, macId, ip);
}

std::string maskedLoginLine(const LoginIdentity& identity, const std::string& macId,
                            const std::string& ip) {
  // The mask has a fixed length, so the password's length does not show either.
  return lineOf(identity, "***", macId, ip);
}

BoxAddress currentBoxAddress() { return {zelWinSys_GetMac(), zelWinSys_GetCurIP()}; }

}  // namespace control
