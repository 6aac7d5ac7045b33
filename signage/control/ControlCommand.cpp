#include "signage/control/ControlCommand.h"

#include <cstring>

namespace control {
namespace {

struct CommandPrefix {
  const char* prefix;  // the characters compared
  Command command;
  bool hasArgument;
};

// In the order the block is tested. "RELOAD" is known by its first five
// characters.
const CommandPrefix kCommands[] = {
    {"STAT", Command::kStat, true},          {"QUERY", Command::kQuery, false},
    {"SAVE_MACID_SETTING", Command::kSaveSetting, true},
    {"RETR", Command::kRetr, false},         {"RELOA", Command::kReload, false},
    {"REST", Command::kRest, false},         {"QUIT", Command::kQuit, false},
};

bool startsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

}  // namespace

Received recogniseCommand(const std::string& block) {
  Received r;
  for (const CommandPrefix& c : kCommands) {
    if (!startsWith(block, c.prefix)) continue;
    r.command = c.command;
    const size_t argumentStart = std::strlen(c.prefix) + 1;  // after one separator
    if (c.hasArgument && block.size() > argumentStart) r.argument = block.substr(argumentStart);
    return r;
  }
  return r;
}

const char* commandWord(Command command) {
  switch (command) {
    case Command::kStat: return "STAT";
    case Command::kQuery: return "QUERY";
    case Command::kSaveSetting: return "SAVE_MACID_SETTING";
    case Command::kRetr: return "RETR";
    case Command::kReload: return "RELOAD";
    case Command::kRest: return "REST";
    case Command::kQuit: return "QUIT";
    default: return "unknown";
  }
}

bool beginsSaveSetting(const std::string& block) { return startsWith(block, "SAVE_MACID_SETTING"); }

}  // namespace control
