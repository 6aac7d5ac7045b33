// The line the box logs in with and answers every "STAT" with:
// "PlayerName=%s Password=%s Group=%s MACID=%s IPAddr=%s", sent with its
// terminating NUL.
#pragma once
#include <string>

namespace control {

// Longest field values the line carries.
inline constexpr size_t kPlayerNameMax = 15;
inline constexpr size_t kPasswordMax = 15;
inline constexpr size_t kGroupMax = 127;

struct LoginIdentity {
  std::string playerName;
  std::string password;
  std::string group;
};

// The three fields cut to their longest values.
LoginIdentity limitedIdentity(const std::string& playerName, const std::string& password,
                              const std::string& group);

// The identity in the settings now: `playername`, the password of row 9 and
// `group`, cut to their limits.
LoginIdentity identityFromSettings();

// The line for `identity`, the hardware address text `macId` and the IPv4
// address text `ip`, without the NUL the wire adds.
std::string buildLoginLine(const LoginIdentity& identity, const std::string& macId,
                           const std::string& ip);

// The same line with "Password=***": what the diagnostics print.
std::string maskedLoginLine(const LoginIdentity& identity, const std::string& macId,
                            const std::string& ip);

// The box's addresses as the line carries them: the hardware address as 12
// upper-case hexadecimal digits (as the window system read it at its start)
// and the interface's current IPv4 address in dotted form ("" when none).
struct BoxAddress {
  std::string macId;
  std::string ip;
};
BoxAddress currentBoxAddress();

}  // namespace control
