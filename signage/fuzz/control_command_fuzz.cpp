// The control server's blocks over arbitrary bytes: the command and its
// argument, the time of "STAT", the "QUERY" answer and where a text that
// runs until the server's pause ends before it. A time that is taken must be
// the one the fields name; a text's end is its first NUL or a line that is
// a command word itself (never a longer name that begins with one), never
// earlier; a block's start is a command by the same rule. A settings text
// cut by two long pauses at any bytes, then closed, runs no row of it: the
// client's steps at each pause are taken with the client's own functions.
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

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

// The client's reading of a settings text that two pauses cut, each longer
// than any window of the client, then the server's close: the same steps
// the client takes with the same functions. It records where each command
// it would run begins in the stream.
class PausedStream {
 public:
  explicit PausedStream(std::vector<size_t>* ran) : ran_(ran) {}

  // `piece` arrives, then nothing more for longer than every window.
  void arriveThenPause(const std::string& piece) {
    if (!pending_.empty() && heldEnd_ == std::string::npos) heldEnd_ = pending_.size();
    pending_ += piece;
    received_ += piece.size();
    tellHeld(false);
    while (heldEnd_ == std::string::npos && next(true)) {
    }
    // The quiet window: only a word that may begin a row waits on.
    if (!pending_.empty() &&
        (after_ != control::AfterText::kLineStart ||
         control::lineAtStart(pending_) == control::LineStart::kCommand))
      ended();
  }

  void close() { ended(); }

 private:
  size_t at() const { return received_ - pending_.size(); }

  void run(const std::string& message, size_t from) {
    const std::string block = message.substr(0, message.find('\0'));
    const control::Command command = control::recogniseCommand(block).command;
    if (command != control::Command::kUnknown && command != control::Command::kSaveSetting)
      ran_->push_back(from);
  }

  void tellHeld(bool end) {
    if (heldEnd_ == std::string::npos) return;
    const control::HeldWord told = control::tellHeldWord(pending_.substr(heldEnd_), end);
    if (told == control::HeldWord::kUntold) return;
    if (told == control::HeldWord::kOwn) {
      run(pending_.substr(0, heldEnd_), at());
      pending_.erase(0, heldEnd_);
      after_ = control::AfterText::kNone;
    }
    heldEnd_ = std::string::npos;
  }

  void ended() {
    tellHeld(true);
    after_ = control::AfterText::kNone;
    if (pending_.empty()) return;
    pending_.push_back('\0');
    ++received_;
    while (next(false)) {
    }
    pending_.clear();
  }

  // One message of `pending_`, a text read up to the pause after it.
  bool next(bool pauseAfter) {
    after_ = control::afterSeparators(pending_, after_);
    control::dropSeparators(&pending_);
    if (pending_.empty()) return false;
    const control::AfterText begun = after_;
    const bool goesOn = begun == control::AfterText::kMidLine;
    const control::Framed framed = goesOn ? control::Framed{control::MessageEnd::kAtPause, pending_.size()}
                                          : control::frameCommand(pending_);
    if (framed.end == control::MessageEnd::kNeedMore) return false;
    if (framed.end == control::MessageEnd::kBareWord && after_ == control::AfterText::kLineStart) return false;
    if (framed.end != control::MessageEnd::kAtPause) {
      run(pending_.substr(0, framed.length), at());
      pending_.erase(0, framed.length);
      after_ = control::AfterText::kNone;
      return true;
    }
    const bool save = !goesOn && control::beginsSaveSetting(pending_);
    control::TextEndScan scan(save ? control::kSaveTextStart : 0, !save);
    size_t end = scan.find(pending_);
    const size_t from = at();
    const bool paused = end == std::string::npos && pauseAfter;
    if (end == std::string::npos) end = scan.atPause();
    const bool wordLeft = paused && end != std::string::npos;
    const std::string block = pending_.substr(0, end);
    pending_ = end == std::string::npos ? std::string() : pending_.substr(end);
    if (!goesOn) run(block, from);
    after_ = paused ? control::afterPausedText(block, save, begun, false, wordLeft, false) : control::AfterText::kNone;
    return true;
  }

  std::vector<size_t>* ran_;
  std::string pending_;
  size_t received_ = 0;
  size_t heldEnd_ = std::string::npos;
  control::AfterText after_ = control::AfterText::kNone;
};

// A settings text cut by two pauses at any bytes, then closed: whatever
// runs begins at or after where the text read whole ends (its NUL, a line
// that is a command, or a last line of a command word once closed), or on
// a line that is no settings row (a controller's command run together
// with the next one it sent, "QUERY|STAT 2024,..."). No row runs.
void checkTwoPauses(const std::string& bytes) {
  if (bytes.size() < 2) return;
  const std::string text = "SAVE_MACID_SETTING [network]\n" + bytes.substr(2);
  const size_t first = control::kSaveTextStart + static_cast<unsigned char>(bytes[0]) % (text.size() - 18);
  const size_t second = first + static_cast<unsigned char>(bytes[1]) % (text.size() - first + 1);
  control::TextEndScan whole(control::kSaveTextStart);
  size_t end = whole.find(text);
  if (end == std::string::npos) end = whole.atPause();
  if (end == std::string::npos) end = text.size();
  std::vector<size_t> ran;
  PausedStream stream(&ran);
  stream.arriveThenPause(text.substr(0, first));
  stream.arriveThenPause(text.substr(first, second - first));
  stream.arriveThenPause(text.substr(second));
  stream.close();
  for (const size_t at : ran) {
    if (at >= end) continue;
    const size_t lineStart = text.find_last_of("\r\n", at) + 1;  // npos + 1 is 0
    const std::string line = text.substr(lineStart, text.find_first_of(std::string("\r\n\0", 3), lineStart) - lineStart);
    require(!isRow(line));
  }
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
  checkTwoPauses(bytes);
  const std::string answer = control::queryAnswer(bytes);
  require(answer.size() >= 2 && answer.compare(answer.size() - 2, 2, "\r\n") == 0);
  require(answer.find('\0') == std::string::npos);
  return 0;
}
