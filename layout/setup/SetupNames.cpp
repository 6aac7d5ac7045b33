/*
 * Matches the names and onclick texts of a setup page exactly against fixed tables, and decides by
 * input type which settings rows are within reach.
 */
#include "layout/setup/SetupNames.h"

#include <cstring>

#include "toolkit/device/Setup.h"

namespace {
constexpr int kPasswordRow = 9, kPincodeRow = 10, kFtpPasswordRow = 26;
}  // namespace

int br_setupRowOfName(const char* name, long n) {
  if (!name || n <= 0) return -1;
  // The name ends at n bytes or at an earlier zero, so it need not be terminated.
  const size_t len = strnlen(name, static_cast<size_t>(n));
  for (int row = 0; row < kSetupRowCount; ++row)
    if (std::strlen(g_szSetupKeyName[row]) == len && std::strncmp(g_szSetupKeyName[row], name, len) == 0) return row;
  return -1;
}

bool br_setupRowIsSecret(int row) { return row == kPasswordRow || row == kPincodeRow; }

bool br_setupInputReachesRow(int type, int row) {
  if (row < 0) return false;
  if (type == kSetupInputPassword) return br_setupRowIsSecret(row);
  // The row kFtpPasswordRow is refused here and is not a secret row either, so no type of input
  // reaches it.
  return (type == kSetupInputText || type == kSetupInputRadio) && !br_setupRowIsSecret(row) && row != kFtpPasswordRow;
}

SetupMethod br_setupMethodOf(const String& onclick) {
  static const struct {
    const char* text;
    SetupMethod method;
  } kMethods[] = {{"save_net()", SetupMethod::kSaveNet},     {"update()", SetupMethod::kUpdate},
                  {"save_group()", SetupMethod::kSaveGroup}, {"save_server()", SetupMethod::kSaveServer},
                  {"save_video()", SetupMethod::kSaveVideo}, {"reset()", SetupMethod::kReset},
                  {"quit()", SetupMethod::kQuit}};
  // The whole text must be equal: "quit();" gives kNone.
  for (const auto& m : kMethods)
    if (onclick.equals(String(m.text))) return m.method;
  return SetupMethod::kNone;
}
