// The control server's commands: which one a received block is, and its
// argument. A block is recognised by its first characters, in the order the
// commands are listed here; two commands in one block count as the first.
#pragma once
#include <string>

namespace control {

enum class Command { kStat, kQuery, kSaveSetting, kRetr, kReload, kRest, kQuit, kUnknown };

struct Received {
  Command command = Command::kUnknown;
  // For "STAT" and "SAVE_MACID_SETTING": the text after the command word and
  // one separator character, empty when the block ends before it.
  std::string argument;
};

// `block` is the received bytes up to their first NUL.
Received recogniseCommand(const std::string& block);

// The command's word ("STAT", ...), "unknown" for anything else: what the
// diagnostics print in place of the received text.
const char* commandWord(Command command);

// True when `block` begins with the whole word "SAVE_MACID_SETTING": its
// settings text may still be arriving.
bool beginsSaveSetting(const std::string& block);

}  // namespace control
