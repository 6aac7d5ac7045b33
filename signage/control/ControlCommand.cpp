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

namespace {

// The whole words: "RELOAD" is known by "RELOA" but ends after its "D".
const char* wholeWord(Command command) { return command == Command::kReload ? "RELOAD" : commandWord(command); }

// A time longer than this ends the "STAT" without its six commas (six fields
// of at most seven characters and their commas fit well within it).
constexpr size_t kStatArgumentMax = 64;
constexpr int kStatFields = 6;

bool isSeparator(char c) { return c == '\0' || c == '\r' || c == '\n' || c == ' ' || c == '\t'; }

// "STAT", one separator and the time up to its sixth comma. A NUL or a line
// end before it ends the command there (its time is then not understood).
Framed frameStat(const std::string& pending) {
  const size_t start = 5;
  int commas = 0;
  for (size_t at = start; at < pending.size(); ++at) {
    const char c = pending[at];
    if (c == '\0' || c == '\r' || c == '\n') return {MessageEnd::kWhole, at};
    if (c == ',' && ++commas == kStatFields) return {MessageEnd::kWhole, at + 1};
    if (at + 1 - start >= kStatArgumentMax) return {MessageEnd::kWhole, at + 1};
  }
  // The separator itself may be the end: "STAT" then a NUL or a line end.
  if (pending.size() >= start && (pending[4] == '\0' || pending[4] == '\r' || pending[4] == '\n'))
    return {MessageEnd::kWhole, 4};
  return {MessageEnd::kNeedMore, 0};
}

// A text ended by a NUL, or else by the server's pause.
Framed frameText(const std::string& pending) {
  const size_t nul = pending.find('\0');
  if (nul != std::string::npos) return {MessageEnd::kWhole, nul};
  return {MessageEnd::kAtPause, pending.size()};
}

}  // namespace

size_t textEnd(const std::string& block, size_t from) {
  bool lineStart = true;  // `from` begins a line
  for (size_t at = from; at < block.size(); ++at) {
    const char c = block[at];
    if (c == '\0') return at;
    if (lineStart) {
      for (const CommandPrefix& k : kCommands)
        if (block.compare(at, std::strlen(k.prefix), k.prefix) == 0) return at;
    }
    lineStart = c == '\n' || c == '\r';
  }
  return std::string::npos;
}

void dropSeparators(std::string* pending) {
  size_t n = 0;
  while (n < pending->size() && isSeparator((*pending)[n])) ++n;
  pending->erase(0, n);
}

Framed frameCommand(const std::string& pending) {
  for (const CommandPrefix& c : kCommands) {
    if (!startsWith(pending, c.prefix)) continue;
    if (c.command == Command::kStat) return frameStat(pending);
    if (c.command == Command::kSaveSetting) return frameText(pending);
    const size_t word = std::strlen(wholeWord(c.command));
    const size_t compared = std::strlen(c.prefix);
    // "RELOA" is "RELOAD" once its "D" came; any other byte starts the next.
    if (word > compared && pending.size() == compared) return {MessageEnd::kNeedMore, 0};
    return {MessageEnd::kWhole, startsWith(pending, wholeWord(c.command)) ? word : compared};
  }
  // The start of a command word: wait for the rest.
  for (const CommandPrefix& c : kCommands) {
    if (std::strlen(wholeWord(c.command)) > pending.size() &&
        std::strncmp(wholeWord(c.command), pending.data(), pending.size()) == 0)
      return {MessageEnd::kNeedMore, 0};
  }
  return frameText(pending);
}

}  // namespace control
