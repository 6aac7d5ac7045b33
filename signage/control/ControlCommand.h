// The control server's commands: which one a received block is, and its
// argument. A block is recognised by its first characters, in the order the
// commands are listed here, once its first line reads as a command by the
// rule of a line inside a text (`TextEndScan`): the command word itself,
// then a NUL, blanks, a line end or the block's end. A row named like a
// command ("RESTART_AT=", "QUIT_KEY=") is text at a block's start too, so a
// pause that leaves a settings text's rest to a block of its own runs
// nothing of it.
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

// True when `block` begins with the whole word "SAVE_MACID_SETTING" (not a
// row's name, "SAVE_MACID_SETTING_AT="): its settings text may still be
// arriving.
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
  // A command word (and blanks) that runs to the end of what came: the
  // command of `length` bytes, unless more of its line follows. A client
  // that may be reading the rest of a text a pause ended ("REST" of
  // "RESTART_AT=") holds it for its line end, a NUL or a second pause.
  kBareWord,
};
struct Framed {
  MessageEnd end = MessageEnd::kNeedMore;
  size_t length = 0;
};
// `pending` starts at a message: the bytes between messages (NULs, line
// ends, blanks) are dropped first by `dropSeparators`.
Framed frameCommand(const std::string& pending);
void dropSeparators(std::string* pending);

// A command word, or the start of one, that ran to the end of what had come
// ("REST", "STAT", "RELOA", "QUE") is held until what follows tells whether
// it is a command or the start of a longer line ("REST" of "RESTART_AT="
// cut by a pause). What came after it since (`after`; `ended` once the
// server closed or nothing more is awaited) tells:
// - kOwn: `after` begins a line that is a command by itself ("STAT 2024,...",
//   "QUIT" and the end): the held bytes are a message of their own, handled
//   as they stand, before it;
// - kJoined: `after` begins no command ("ART_AT=", a line end, blanks): the
//   held bytes and `after` are read on as one stream, by `frameCommand`;
// - kUntold: `after` is a command word or its start running to the end of
//   what came: more must come.
// Rows ("NAME=", "NAME =") are never split: a command word inside a row's
// name is followed by more of the name, an "=" or blanks and "=", which no
// command line is, so however many pauses cut a row its pieces are joined.
// A command word that comes by itself after the held one ("QUERY", then
// "QUERY" again: a controller's retry) is the next command, never more of
// a name: the held word is its own (a row whose name is two command words
// run together, "RESTQUIT=", cut by pauses between them, is the price).
enum class HeldWord { kOwn, kJoined, kUntold };
HeldWord tellHeldWord(const std::string& after, bool ended);

// Where the bytes after a text a pause ended stand in that text's reading:
// they may be its rest. What a line end after the pause begins may be a
// row, so a bare command word there is held (`tellHeldWord`); the rest of a
// line the pause cut is text up to its line end, whatever word it begins
// with ("MY_|QUIT|=1").
enum class AfterText {
  kNone,       // not after such a text, or past its rest
  kLineStart,  // at the start of one of its lines: a row may begin there
  kMidLine,    // inside its last line, until a line end
  // After a settings text that is over: its save's word and separator
  // alone (a controller's empty save), or a text taken whole and answered
  // (stored, or refused as no settings text), with or without a last line
  // end. A bare command word runs at once: it is the controller's next
  // command. A text that begins here is read as that text's rest (its cut
  // lines and a word a pause leaves at a line start as after a cut text),
  // so a row it holds still runs nothing.
  kTextStart,
};

// Where what comes after a text the pause ended stands: `block` is the text
// up to where the pause ended it, `save` whether it is a settings text,
// `begun` where the text itself began, `tooLong` whether it was refused as
// too long (its front dropped: taken as at a line start), `wordLeft`
// whether the pause left its last line, a command word, to what follows,
// `over` whether the settings text was taken whole and answered (stored,
// or refused as no settings text; not one refused as unfinished). Only a
// settings text, or a text that began as its rest, leaves such a place,
// not an unknown text of its own ("HELLO there").
AfterText afterPausedText(const std::string& block, bool save, AfterText begun, bool tooLong, bool wordLeft,
                          bool over);

// What the separators at the front of `pending` make of where it stands
// (`now`): a NUL ends the text; after a line a pause cut, a line end begins
// a line, and up to one the line goes on.
AfterText afterSeparators(const std::string& pending, AfterText now);

// Whether the first line of `bytes` reads as a command by the rule of a
// line inside a text (`TextEndScan`), as text, or not yet (a command word,
// its start or its blanks running to the end of what came).
enum class LineStart { kCommand, kText, kUntold };
LineStart lineAtStart(const std::string& bytes);

// Where a text that runs until the server's pause (a settings save, an
// unknown text) ends before it, found as its bytes arrive: at its first NUL,
// or where a line is a command. Rows may begin with a command word
// ("RESTART_AT=", "STATUS_URL=", "RETRIES="), so a line is a command only
// when it is the word itself ("RELOAD" or "RELOA"), then a line end, a NUL,
// or blanks and a non-blank that is no "=" (the time of a "STAT"); a word
// that runs on into a longer name, or whose blanks reach "=" or the 255
// characters a settings line is read for, begins a line of the text,
// however that line ends. Each `find` looks only at the bytes that came
// since the last one, and again at most at the line start it could not tell
// yet, so a text that comes a byte at a time costs what one sent whole does.
class TextEndScan {
 public:
  // `from` is where the text's own lines begin (for a save, after the word
  // and its separator); a NUL in the separator ends the text there. With
  // `inLine` the block begins inside a line (the rest of one a pause cut),
  // which no command can begin.
  explicit TextEndScan(size_t from, bool inLine = false)
      : state_(inLine ? State::kLine : from > 0 ? State::kSeparator : State::kLineStart),
        at_(inLine || from == 0 ? from : from - 1) {}
  // Where the text in `block` ends (the bytes from there on are the next
  // message); npos while it runs on. Between calls `block` only grows at
  // its end, or loses the front `dropFront` was told of.
  size_t find(const std::string& block);
  // Where the text ends now that nothing more comes (the server paused or
  // closed), after `find` found no end: at a last line that is a command
  // word with nothing but blanks after it; npos when the text runs to its
  // last byte (a name cut short, "RESTART_A", is the text's, never a
  // command).
  size_t atPause() const;
  // The bytes before this are never looked at again.
  size_t keepFrom() const;
  // `count` bytes, at most `keepFrom()`, left the front of the block.
  void dropFront(size_t count);

 private:
  enum class State { kSeparator, kLineStart, kWord, kBlanks, kLine };
  // In kWord: whether `c` is the next character of the whole word ("D"
  // after "RELOA").
  bool continuesWord(char c) const;

  State state_;
  size_t at_;           // the next byte to look at
  size_t lineAt_ = 0;   // in kWord and kBlanks: where the line began
  const char* word_ = "";  // in kWord and kBlanks: the whole word begun there
};

// The end `TextEndScan::find` gives `block` whole.
size_t textEnd(const std::string& block, size_t from);

// Where a save's settings text begins in its block, and an unknown text's
// lines (from its second character: its first begins no command word).
inline constexpr size_t kSaveTextStart = 19;  // "SAVE_MACID_SETTING" and one separator
inline constexpr size_t kUnknownTextStart = 1;

}  // namespace control
