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

// The connection is a byte stream: a command may come in pieces, and several
// may come in one piece. The next message of the bytes received and not yet
// handled, by what each command is: a word of fixed length, "STAT" with its
// time of six fields each ended by a comma, and texts whose end only the
// server's pause (or a NUL) shows: a settings save and anything not known.
enum class MessageEnd {
  kWhole,     // `length` bytes make the next message
  kNeedMore,  // the start of a command whose end has not arrived yet
  kAtPause,   // everything up to the server's pause is the next message
};
struct Framed {
  MessageEnd end = MessageEnd::kNeedMore;
  size_t length = 0;
};
// `pending` starts at a message: the bytes between messages (NULs, line
// ends, blanks) are dropped first by `dropSeparators`.
Framed frameCommand(const std::string& pending);
void dropSeparators(std::string* pending);

// Where a text that runs until the server's pause (a settings save, an
// unknown text) ends before it: at its first NUL, or where a line begins
// with a command word, which no settings row or comment ever does. `from` is
// where the text's own lines begin (for a save, after the word and its
// separator); npos while neither has come. The bytes from the end on are the
// next message.
size_t textEnd(const std::string& block, size_t from);

// Where a save's settings text begins in its block.
inline constexpr size_t kSaveTextStart = 19;  // "SAVE_MACID_SETTING" and one separator

}  // namespace control
