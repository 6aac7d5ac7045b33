// The control server's blocks over arbitrary bytes: the command and its
// argument, the time of "STAT", the "QUERY" answer and where a text that
// runs until the server's pause ends before it. A time that is taken must be
// the one the fields name; a text's end is its first NUL or a line that is
// a command word itself (never a longer name that begins with one), never
// earlier; a block's start is a command by the same rule. The client's own
// reading (`CommandStream`) runs over a script of pieces and the pauses
// between them, on the script's clock: a settings text cut by stalls at any
// bytes runs no row of it, and a command after a text stored whole runs
// once, within 5 s.
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "signage/control/CommandStream.h"
#include "signage/control/ControlCommand.h"
#include "signage/control/SettingsText.h"
#include "signage/control/StatTime.h"

namespace {

void require(bool ok) {
  if (!ok) abort();
}

void checkStatTime(const std::string& text) {
  const auto when = control::parseStatTime(text);
  if (!when) return;
  long field[6];
  size_t pos = 0;
  for (long& f : field) {
    const size_t comma = text.find(',', pos);
    require(comma != std::string::npos && comma > pos && comma - pos <= 7);
    f = std::strtol(text.substr(pos, comma - pos).c_str(), nullptr, 10);
    pos = comma + 1;
  }
  struct tm t {};
  const time_t w = *when;
  require(gmtime_r(&w, &t) != nullptr);
  require(t.tm_year + 1900 == field[0] && t.tm_mon + 1 == field[1] && t.tm_mday == field[2] &&
          t.tm_hour == field[3] && t.tm_min == field[4] && t.tm_sec == field[5]);
}

// A settings row: a name, blanks or none, then "=", within the part of a
// line the settings reader looks at.
bool isRow(const std::string& line) {
  const size_t eq = line.find('=');
  const size_t nameEnd = line.find_first_of(" \t=");
  return eq != std::string::npos && eq < 255 && nameEnd > 0 && line.find_first_not_of(" \t", nameEnd) == eq;
}

// The length of the command word `line` begins with, the longest of them
// ("RELOAD" before "RELOA"); 0 for none.
size_t commandWordLength(const std::string& line) {
  size_t longest = 0;
  for (const char* word : {"STAT", "QUERY", "SAVE_MACID_SETTING", "RETR", "RELOAD", "RELOA", "REST", "QUIT"}) {
    const size_t n = std::strlen(word);
    if (line.compare(0, n, word) == 0) longest = std::max(longest, n);
  }
  return longest;
}

// Where a line that is a command begins: the word itself, then no more of
// a name (a blank, a line end, a NUL, or nothing more).
void checkLineOfACommand(const std::string& bytes, size_t from, size_t at) {
  require(at >= from && at < bytes.size());
  require(at == from || bytes[at - 1] == '\n' || bytes[at - 1] == '\r');
  require(control::recogniseCommand(bytes.substr(at)).command != control::Command::kUnknown);
  const size_t word = commandWordLength(bytes.substr(at));
  require(word > 0);
  require(at + word == bytes.size() || std::strchr(" \t\r\n", bytes[at + word]) != nullptr);
}

// A text's end: its first NUL, or the start of a line that is a command
// and no row, never earlier.
void checkEnd(const std::string& bytes, size_t from, size_t end) {
  const size_t nul = bytes.find('\0', from - 1);
  if (end == std::string::npos) {
    require(nul == std::string::npos);
    return;
  }
  require(end + 1 >= from && end < bytes.size() && end <= nul);
  if (end == nul) return;
  checkLineOfACommand(bytes, from, end);
  require(!isRow(bytes.substr(end, bytes.find_first_of(std::string("\r\n\0", 3), end) - end)));
}

// The same end whether the bytes come whole, a byte at a time, or in
// pieces whose front is dropped once looked at (a text refused as too long
// is read on that way).
void checkTextEnd(const std::string& bytes) {
  for (const size_t from : {control::kUnknownTextStart, control::kSaveTextStart}) {
    const size_t end = control::textEnd(bytes, from);
    checkEnd(bytes, from, end);
    control::TextEndScan bytewise(from);
    std::string grown;
    size_t step = std::string::npos;
    for (size_t n = 0; n < bytes.size() && step == std::string::npos; ++n) {
      grown.push_back(bytes[n]);
      step = bytewise.find(grown);
    }
    require(step == end);
    if (end == std::string::npos && bytewise.atPause() != std::string::npos) {
      // Nothing more comes: a last line of a command word and blanks only.
      const size_t pause = bytewise.atPause();
      checkLineOfACommand(bytes, from, pause);
      require(bytes.find_first_not_of(" \t", pause + commandWordLength(bytes.substr(pause))) == std::string::npos);
      require(bytes.size() - pause < 255);
    }
    control::TextEndScan dropping(from);
    std::string kept;
    size_t dropped = 0, found = std::string::npos;
    const size_t piece = bytes.empty() ? 1 : 1 + static_cast<unsigned char>(bytes[0]) % 7;
    for (size_t at = 0; at < bytes.size() && found == std::string::npos; at += piece) {
      kept += bytes.substr(at, piece);
      found = dropping.find(kept);
      if (found != std::string::npos) break;
      const size_t done = std::min(dropping.keepFrom(), kept.size());
      kept.erase(0, done);
      dropping.dropFront(done);
      dropped += done;
    }
    require(found == std::string::npos ? end == std::string::npos : found + dropped == end);
  }
}

// A block's start reads by the rule of a line inside a text: it is a
// command only when it begins with the command word itself and is no row,
// and what the framer cuts out of it as a command is that command, the
// word whole.
void checkBlockStart(const std::string& bytes) {
  std::string pending = bytes;
  control::dropSeparators(&pending);
  if (pending.empty()) return;
  const std::string block = pending.substr(0, pending.find('\0'));
  const control::Command command = control::recogniseCommand(block).command;
  if (command != control::Command::kUnknown) {
    const size_t word = commandWordLength(block);
    require(word > 0 && (word == block.size() || std::strchr(" \t\r\n", block[word]) != nullptr));
    require(!isRow(block.substr(0, block.find_first_of("\r\n"))));
  }
  const control::Framed f = control::frameCommand(pending);
  if (f.end != control::MessageEnd::kWhole && f.end != control::MessageEnd::kBareWord) return;
  require(f.length <= pending.size());
  const std::string message = pending.substr(0, f.length);
  const control::Command framed = control::recogniseCommand(message.substr(0, message.find('\0'))).command;
  if (framed == control::Command::kUnknown) {
    require(f.end == control::MessageEnd::kWhole && pending[f.length] == '\0');  // a text a NUL ended
    return;
  }
  require(framed == command);
  if (f.end == control::MessageEnd::kBareWord)
    require(pending.find_first_not_of(" \t", f.length) == std::string::npos);
}

// The controller's side as a script: pieces of bytes, each after a pause,
// then the close, on a clock of the script's own that the client's waits
// move on.
class ScriptedSource : public control::ByteSource {
 public:
  struct Piece {
    uint64_t pauseMs;  // before it comes
    std::string bytes;
  };
  explicit ScriptedSource(std::vector<Piece> pieces, uint64_t closeAfterMs)
      : pieces_(std::move(pieces)), closeAfterMs_(closeAfterMs) {
    nextAt_ = pieces_.empty() ? closeAfterMs_ : pieces_[0].pauseMs;
  }

  Wait waitForData(int ms) override {
    if (closed_) return Wait::kData;  // the close stays readable
    if (nextAt_ <= now_ + static_cast<uint64_t>(ms)) {
      now_ = std::max(now_, nextAt_);
      return Wait::kData;
    }
    now_ += static_cast<uint64_t>(ms);
    return Wait::kQuiet;
  }

  int read(char* buffer, size_t n) override {
    if (next_ >= pieces_.size()) {
      closed_ = true;
      return 0;
    }
    std::string& bytes = pieces_[next_].bytes;
    const size_t count = std::min(n, bytes.size());
    std::memcpy(buffer, bytes.data(), count);
    bytes.erase(0, count);
    if (bytes.empty()) {
      ++next_;
      nextAt_ = now_ + (next_ < pieces_.size() ? pieces_[next_].pauseMs : closeAfterMs_);
    }
    return static_cast<int>(count);
  }

  uint64_t nowMs() override { return now_; }

 private:
  std::vector<Piece> pieces_;
  uint64_t closeAfterMs_;
  size_t next_ = 0;
  uint64_t nextAt_ = 0;
  uint64_t now_ = 0;
  bool closed_ = false;
};

// What the client handled, how a text of it was collected, and when (the
// script's clock).
struct Ran {
  control::Command command;
  control::Collected collected;
  uint64_t atMs;
  uint64_t from;  // where its bytes begin in the stream
};

// Runs the client's own reading (`CommandStream`) over the script until
// the close; what it handled, by command.
std::vector<Ran> readScript(std::vector<ScriptedSource::Piece> pieces, uint64_t closeAfterMs) {
  ScriptedSource source(std::move(pieces), closeAfterMs);
  std::vector<Ran> ran;
  const control::CommandStream* reading = nullptr;
  control::CommandStream stream(
      source,
      [&](std::string block, control::Collected collected, bool lineGoesOn) {
        const uint64_t from = reading->messageStart(block);
        block.resize(std::strlen(block.c_str()));
        const control::Command c = lineGoesOn ? control::Command::kUnknown : control::recogniseCommand(block).command;
        ran.push_back({c, collected, source.nowMs(), from});
      },
      [] { return true; });
  reading = &stream;
  // Every step either takes bytes or moves the clock on: bounded by the
  // script.
  for (int steps = 0; steps < 100000; ++steps) {
    if (stream.step() == control::CommandStream::Step::kClosed) return ran;
  }
  abort();
}

// A settings row's name that is two command words run together
// ("QUERYSTAT="): cut between them by pauses, the first runs (the client
// takes the second, alone in its piece, for a retry).
bool twoWordsName(const std::string& line) {
  const size_t first = commandWordLength(line);
  return first > 0 && commandWordLength(line.substr(first)) > 0;
}

// A settings text that no reading whole ends early (no NUL, no line that is
// a command, no last line of a command word), cut by up to three stalls at
// any bytes, each shorter than the longest a held word waits and some
// longer than every other window, then closed: while no part of it was
// stored whole (after which what follows is the controller's next
// command), no row runs, but for a name of two command words.
void checkStalledText(const std::string& bytes) {
  if (bytes.size() < 4) return;
  // Blanks at a line's start are dropped: a piece that begins there reads
  // from its first non-blank, as the bytes between messages are passed over
  // (a line "  RELOAD x" there is a command, and no row).
  std::string text = "SAVE_MACID_SETTING [network]\n";
  for (const char c : bytes.substr(4))
    if (!((c == ' ' || c == '\t') && (text.back() == '\n' || text.back() == '\r'))) text.push_back(c);
  control::TextEndScan whole(control::kSaveTextStart);
  if (whole.find(text) != std::string::npos || whole.atPause() != std::string::npos) return;
  static const uint64_t kStalls[] = {200, 1000, 5500, 6000, 9000};
  std::vector<ScriptedSource::Piece> pieces;
  size_t at = 0;
  uint64_t pause = 0;
  for (int n = 0; n < 4; ++n) {
    const unsigned char choice = static_cast<unsigned char>(bytes[n]);
    // The first stall comes after the save's word: a word cut short is no
    // save, and what follows it an unknown text of its own.
    const size_t from = std::max(at, control::kSaveTextStart);
    const size_t cut = n == 3 ? text.size() : from + choice % (text.size() - from + 1);
    // An empty piece would read as the close: none is sent.
    if (cut > at) pieces.push_back({pause, text.substr(at, cut - at)});
    pause = kStalls[(choice >> 4) % 5];
    at = cut;
  }
  const std::vector<Ran> ran = readScript(pieces, pause);
  for (const Ran& r : ran) {
    if (r.command == control::Command::kSaveSetting && r.collected == control::Collected::kWhole) return;
    if (r.command == control::Command::kUnknown || r.command == control::Command::kSaveSetting) continue;
    // What runs begins on a line that is no settings row (a line the
    // reading whole takes as text, "SAVSTAT \r"), or on one whose name is
    // two command words run together.
    require(r.from < text.size());
    const size_t lineStart = text.find_last_of("\r\n", r.from) + 1;  // npos + 1 is 0
    const std::string line = text.substr(lineStart, text.find_first_of("\r\n", lineStart) - lineStart);
    require(!isRow(line) || twoWordsName(line));
  }
}

// A settings text stored whole (no NUL, with or without its last line end),
// answered once its rest window passed; the controller then sends a
// command alone, with a NUL or with CRLF, perhaps a retry of it some
// seconds later: each runs once, within 5 s of its sending.
void checkCommandAfterText(const std::string& bytes) {
  if (bytes.size() < 3) return;
  static const char* kCommands[] = {"QUERY", "STAT 2024,5,6,7,8,9,", "RETR", "REST", "QUIT", "RELOAD"};
  static const control::Command kWords[] = {control::Command::kQuery, control::Command::kStat,
                                            control::Command::kRetr,  control::Command::kRest,
                                            control::Command::kQuit,  control::Command::kReload};
  static const char* kEndings[] = {"", "\0", "\r\n"};
  const unsigned char a = static_cast<unsigned char>(bytes[0]);
  const unsigned char b = static_cast<unsigned char>(bytes[1]);
  const unsigned char c = static_cast<unsigned char>(bytes[2]);
  std::string text = "SAVE_MACID_SETTING [network]\nnetmode=\"3\"\n[ftp]\nauto_sync=\"0\"";
  if (a & 1) text += "\n";
  const size_t word = (a >> 1) % 6;
  const std::string ending(kEndings[(a >> 4) % 3], (a >> 4) % 3 == 1 ? 1 : std::strlen(kEndings[(a >> 4) % 3]));
  const std::string command = kCommands[word] + ending;
  // After the answer (the rest window is 5 s), then a retry or none.
  const uint64_t first = 5100 + 100 * (b % 80);
  const int retries = c % 3;
  const uint64_t gap = 100 + 100 * (c >> 2);
  std::vector<ScriptedSource::Piece> pieces = {{0, text}, {first, command}};
  for (int n = 0; n < retries; ++n) pieces.push_back({gap, command});
  const std::vector<Ran> ran = readScript(pieces, 20000);
  require(!ran.empty() && ran[0].command == control::Command::kSaveSetting);
  uint64_t sent = first;
  size_t runs = 0;
  for (size_t n = 1; n < ran.size(); ++n) {
    require(ran[n].command == kWords[word]);
    require(ran[n].atMs <= sent + 5000);
    sent += gap;
    ++runs;
  }
  require(runs == static_cast<size_t>(1 + retries));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("TZ", "UTC", 1);
  tzset();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string block = bytes.substr(0, bytes.find('\0'));
  const control::Received r = control::recogniseCommand(block);
  require(r.argument.size() < block.size() || r.argument.empty());
  require(block.compare(block.size() - r.argument.size(), r.argument.size(), r.argument) == 0);
  checkStatTime(r.command == control::Command::kStat ? r.argument : bytes);
  checkTextEnd(bytes);
  checkBlockStart(bytes);
  checkStalledText(bytes);
  checkCommandAfterText(bytes);
  const std::string answer = control::queryAnswer(bytes);
  require(answer.size() >= 2 && answer.compare(answer.size() - 2, 2, "\r\n") == 0);
  require(answer.find('\0') == std::string::npos);
  return 0;
}
