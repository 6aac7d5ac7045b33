#include "signage/control/ControlCommand.h"

#include <algorithm>
#include <cstring>

#include "toolkit/device/IniLine.h"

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

// The command whose characters `block` begins with, null for none.
const CommandPrefix* prefixOf(const std::string& block) {
  for (const CommandPrefix& c : kCommands)
    if (startsWith(block, c.prefix)) return &c;
  return nullptr;
}

}  // namespace

// How the line at a block's start reads, by the rule of a line inside a
// text (`TextEndScan`): a command, a line of text (a row named like a
// command, "RESTART_AT="), or not told yet, while a command word or its
// blanks run to the end of what came. A settings text's rest may come
// after a pause as a block of its own: its rows must read the same there.
LineStart lineAtStart(const std::string& block) {
  // A line is told within the settings reader's line length.
  const size_t lineEnd = block.find_first_of(std::string("\r\n\0", 3));
  const size_t length = std::min(lineEnd == std::string::npos ? block.size() : lineEnd + 1, kIniLineMax + 1);
  TextEndScan scan(0);
  if (scan.find(block.substr(0, length)) == 0) return LineStart::kCommand;
  return scan.keepFrom() == 0 ? LineStart::kUntold : LineStart::kText;
}

HeldWord tellHeldWord(const std::string& after, bool ended) {
  // Nothing more comes: the end tells the line as a NUL would.
  switch (lineAtStart(ended ? after + '\0' : after)) {
    case LineStart::kCommand: return HeldWord::kOwn;
    case LineStart::kText: return HeldWord::kJoined;
    case LineStart::kUntold: break;
  }
  // A command word of its own: the controller's next command, a retry.
  return prefixOf(after) ? HeldWord::kOwn : HeldWord::kUntold;
}

AfterText afterPausedText(const std::string& block, bool save, AfterText begun, bool tooLong, bool wordLeft,
                          bool over) {
  if (!save && begun == AfterText::kNone) return AfterText::kNone;
  // A text stored whole and answered is over: what follows is the
  // controller's next command, unless the pause left a word of a row.
  if (save && !tooLong && !wordLeft && (over || block.size() <= kSaveTextStart)) return AfterText::kTextStart;
  const bool lineEnded = !block.empty() && (block.back() == '\n' || block.back() == '\r');
  return tooLong || wordLeft || lineEnded ? AfterText::kLineStart : AfterText::kMidLine;
}

AfterText afterSeparators(const std::string& pending, AfterText now) {
  const size_t end = std::min(pending.find_first_not_of(std::string("\0\r\n \t", 5)), pending.size());
  const std::string separators = pending.substr(0, end);
  if (separators.find('\0') != std::string::npos) return AfterText::kNone;
  if (now == AfterText::kMidLine && separators.find_first_of("\r\n") != std::string::npos)
    return AfterText::kLineStart;
  return now;
}

Received recogniseCommand(const std::string& block) {
  Received r;
  const CommandPrefix* c = prefixOf(block);
  if (!c || lineAtStart(block) == LineStart::kText) return r;
  r.command = c->command;
  const size_t argumentStart = std::strlen(c->prefix) + 1;  // after one separator
  if (c->hasArgument && block.size() > argumentStart) r.argument = block.substr(argumentStart);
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

bool beginsSaveSetting(const std::string& block) {
  return startsWith(block, "SAVE_MACID_SETTING") && lineAtStart(block) != LineStart::kText;
}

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

// A text ended by a NUL that has come; any other end is the server's pause
// or a command line, which the collecting finds again: a text is read the
// same however the server split it.
Framed frameText(const std::string& pending, size_t from) {
  const size_t end = textEnd(pending, from);
  if (end != std::string::npos && pending[end] == '\0') return {MessageEnd::kWhole, end};
  return {MessageEnd::kAtPause, pending.size()};
}

// Whether a command word begins at `at`: the characters that recognise it
// and its whole word, or `more` when the bytes there are the start of one
// and the rest has not come.
struct WordAt {
  size_t length = 0;
  const char* word = nullptr;
  bool more = false;
};
WordAt commandWordAt(const std::string& block, size_t at) {
  WordAt w;
  const size_t left = block.size() - at;
  for (const CommandPrefix& k : kCommands) {
    const size_t n = std::strlen(k.prefix);
    if (block.compare(at, std::min(n, left), k.prefix, std::min(n, left)) != 0) continue;
    if (n <= left) return {n, wholeWord(k.command), false};
    w.more = true;
  }
  return w;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// What a settings line's name may hold (the settings reader's name runs to
// a blank, an "=" or the line end).
bool isNameCharacter(char c) { return c != '\0' && c != '\r' && c != '\n' && c != '=' && !isBlank(c); }

}  // namespace

size_t TextEndScan::find(const std::string& block) {
  while (at_ < block.size()) {
    const char c = block[at_];
    switch (state_) {
      case State::kSeparator:
        if (c == '\0') return at_;
        ++at_;
        state_ = State::kLineStart;
        break;
      case State::kLineStart: {
        const WordAt word = commandWordAt(block, at_);
        if (word.more) return std::string::npos;
        if (word.length == 0) {
          state_ = State::kLine;
          break;
        }
        lineAt_ = at_;
        word_ = word.word;
        at_ += word.length;
        state_ = State::kWord;
        break;
      }
      case State::kWord:
        // Only the word itself is a command: any further name character
        // ("RESTART_AT", "QUERYLOG") makes the line a settings row, however
        // it ends.
        if (c == '=' || (isNameCharacter(c) && !continuesWord(c))) {
          state_ = State::kLine;
          break;
        }
        if (!isBlank(c) && !isNameCharacter(c)) return lineAt_;  // a line end or a NUL
        if (isBlank(c)) state_ = State::kBlanks;
        ++at_;
        break;
      case State::kBlanks:
        if (c == '=') {
          state_ = State::kLine;  // a settings row
          break;
        }
        if (!isBlank(c)) return lineAt_;
        // No command pads its word this far: the settings reader's line.
        if (++at_ - lineAt_ >= kIniLineMax) state_ = State::kLine;
        break;
      case State::kLine:
        if (c == '\0') return at_;
        if (c == '\n' || c == '\r') state_ = State::kLineStart;
        ++at_;
        break;
    }
  }
  return std::string::npos;
}

bool TextEndScan::continuesWord(char c) const {
  const size_t n = at_ - lineAt_;
  return n < std::strlen(word_) && word_[n] == c;
}

size_t TextEndScan::atPause() const {
  return state_ == State::kWord || state_ == State::kBlanks ? lineAt_ : std::string::npos;
}

size_t TextEndScan::keepFrom() const {
  return state_ == State::kWord || state_ == State::kBlanks ? lineAt_ : at_;
}

void TextEndScan::dropFront(size_t count) {
  at_ -= count;
  if (state_ == State::kWord || state_ == State::kBlanks) lineAt_ -= count;
}

size_t textEnd(const std::string& block, size_t from) { return TextEndScan(from).find(block); }

void dropSeparators(std::string* pending) {
  size_t n = 0;
  while (n < pending->size() && isSeparator((*pending)[n])) ++n;
  pending->erase(0, n);
}

Framed frameCommand(const std::string& pending) {
  const LineStart line = lineAtStart(pending);
  const CommandPrefix* c = prefixOf(pending);
  // A row named like a command, or no command word at all.
  if (line == LineStart::kText) return frameText(pending, kUnknownTextStart);
  // The start of a command word: wait for the rest.
  if (!c) return {MessageEnd::kNeedMore, 0};
  if (c->command == Command::kStat) return frameStat(pending);
  if (c->command == Command::kSaveSetting) return frameText(pending, kSaveTextStart);
  const char* whole = wholeWord(c->command);
  const size_t word = std::strlen(startsWith(pending, whole) ? whole : c->prefix);
  if (line == LineStart::kCommand) return {MessageEnd::kWhole, word};
  // "RELOA" waits for its "D" or what else follows it.
  if (pending.size() == std::strlen(c->prefix) && word < std::strlen(whole)) return {MessageEnd::kNeedMore, 0};
  return {MessageEnd::kBareWord, word};
}

}  // namespace control
