#include "signage/control/CommandStream.h"

#include <algorithm>
#include <utility>

#include "signage/control/ControlPauses.h"
#include "signage/control/SettingsText.h"

namespace control {
namespace {

constexpr int kReceiveChunk = 4096;

// The server paused or closed after what came.
bool nothingMoreCame(Collected collected) { return collected == Collected::kWhole || collected == Collected::kClosed; }

// A settings text that no NUL ended, once nothing more comes, must carry
// every row the box holds and end on a whole line; anything else is
// answered as it stands.
Collected checkedText(const std::string& block, bool endedByNul, Collected collected) {
  if (!nothingMoreCame(collected) || endedByNul || !beginsSaveSetting(block)) return collected;
  if (settingsTextMayEndHere(recogniseCommand(block).argument)) return Collected::kWhole;
  return collected == Collected::kClosed ? Collected::kCut : Collected::kUnfinished;
}

}  // namespace

// Handles the next message of `pending_` once its end is there; false when
// more must come first. A text that only the server's pause ends is read on
// until that pause: a settings text until its rest has stopped coming for
// the whole rest window, since rows the box does not hold yet may still
// follow. A NUL, or a line that is a command, ends either at once; that
// command is then the next message. A text that grows too long is refused
// at once and its rest dropped up to its end. `after_` tells whether the
// bytes may be the rest of a text a pause ended and begin one of its lines:
// a bare command word there ("REST" of "RESTART_AT=") is held until what
// follows it tells (its line end, a NUL, a command, the server's close:
// `tellHeld`), or for at most kHeldWordMaxMs (`holdsWord`), since a row's
// name may go on after a stall.
bool CommandStream::handleNext() {
  after_ = afterSeparators(pending_, after_);
  dropSeparators(&pending_);
  if (pending_.empty()) return false;
  // The rest of a line a pause cut is text up to its line end, whatever
  // word it begins with ("MY_|QUIT|=1").
  const AfterText begunAfter = after_;
  const bool goesOn = begunAfter == AfterText::kMidLine;
  const Framed framed = goesOn ? Framed{MessageEnd::kAtPause, pending_.size()} : frameCommand(pending_);
  if (framed.end == MessageEnd::kNeedMore) return false;
  if (framed.end == MessageEnd::kBareWord && after_ == AfterText::kLineStart) return false;
  if (framed.end != MessageEnd::kAtPause) {
    std::string block = pending_.substr(0, framed.length);
    pending_.erase(0, framed.length);
    after_ = AfterText::kNone;
    handle_(std::move(block), Collected::kWhole, false);
    return true;
  }
  std::string block;
  block.swap(pending_);
  const bool save = !goesOn && beginsSaveSetting(block);
  const int quietMs = save ? controlPauseMs() : kSavePauseMs;
  // An unknown text's first line is text up to its line end: no command
  // begins it ("xQUIT" is no QUIT).
  TextEndScan scan(save ? kSaveTextStart : 0, !save);
  size_t end = std::string::npos;
  Collected collected = collectSaveText(source_, &block, quietMs, kSaveTextMax, &scan, &end);
  const bool tooLong = collected == Collected::kTooLong;
  if (tooLong) {
    // Refused before its rest has come; the rest is no command.
    handle_(block, collected, goesOn);
    if (end == std::string::npos) collected = skipTextRest(source_, &block, quietMs, &scan, &end);
  }
  // The client is ending: nothing of a text it was reading is handled.
  if (!running_()) return true;
  // Nothing more came: a last line that is a command word is that command,
  // once what follows it tells that no more of its line comes.
  const bool paused = end == std::string::npos && collected == Collected::kWhole;
  if (end == std::string::npos && nothingMoreCame(collected)) end = scan.atPause();
  const bool wordLeft = paused && end != std::string::npos;
  const bool endedByNul = end != std::string::npos && block[end] == '\0';
  if (end != std::string::npos) {
    pending_.assign(block, end, std::string::npos);
    block.resize(end);
  }
  if (!tooLong) collected = checkedText(block, endedByNul, collected);
  const bool over = !tooLong && collected == Collected::kWhole;
  after_ = paused ? afterPausedText(block, save, begunAfter, tooLong, wordLeft, over) : AfterText::kNone;
  if (tooLong) return true;
  handle_(std::move(block), collected, goesOn);
  return true;
}

// Whether what is pending waits for more of its line: a command word (or
// more bytes after one) at a line start of a text a pause cut.
bool CommandStream::holdsWord() const {
  return !pending_.empty() && after_ == AfterText::kLineStart && lineAtStart(pending_) != LineStart::kCommand;
}

// How long the wait for a command may last: a held word runs once it has
// waited its longest.
uint64_t CommandStream::waitLeftMs() {
  if (!holdsWord()) return kCommandWaitMs;
  const uint64_t waited = source_.nowMs() - arrivedMs_;
  return waited >= kHeldWordMaxMs ? 0 : std::min<uint64_t>(kHeldWordMaxMs - waited, kCommandWaitMs);
}

// Decides the held message once the bytes after it tell what it is; its
// bytes then are a message of their own (handled as they stand) or read on
// with what followed.
void CommandStream::tellHeld(bool ended) {
  if (heldEnd_ == std::string::npos) return;
  const HeldWord told = tellHeldWord(pending_.substr(heldEnd_), ended);
  if (told == HeldWord::kUntold) return;
  if (told == HeldWord::kOwn) {
    std::string held = pending_.substr(0, heldEnd_);
    pending_.erase(0, heldEnd_);
    after_ = AfterText::kNone;
    handle_(std::move(held), Collected::kWhole, false);
  }
  heldEnd_ = std::string::npos;
}

// Nothing more comes for what is pending (the server closed, or paused
// where no row can be cut): each message in it is handled as its end shows.
void CommandStream::handleEnded() {
  tellHeld(true);
  after_ = AfterText::kNone;
  if (!pending_.empty()) {
    pending_.push_back('\0');
    ++ended_;
    while (running_() && handleNext()) {
    }
  }
  pending_.clear();
  heldEnd_ = std::string::npos;
}

CommandStream::Step CommandStream::step() {
  // Nothing is read on past a held message before it is told.
  if (heldEnd_ == std::string::npos && handleNext()) return Step::kHandled;
  const ByteSource::Wait w = source_.waitForData(static_cast<int>(waitLeftMs()));
  if (w == ByteSource::Wait::kStopped || !running_()) return Step::kStopped;
  if (w != ByteSource::Wait::kData) {
    // A failed wait counts as a quiet one.
    if (pending_.empty()) return Step::kQuiet;
    if (!holdsWord() || waitLeftMs() == 0) {
      // The rest of a begun command never came, or a held word waited its
      // longest: handled as it stands.
      handleEnded();
      return Step::kHandled;
    }
    // A command word after a text a pause ended: a row's name may go on
    // after a stall, so what follows it tells, for a while.
    return Step::kWaiting;
  }
  char buf[kReceiveChunk];
  const int got = source_.read(buf, sizeof buf);
  if (got < 0) return Step::kWaiting;
  if (got == 0) {
    // What was held is told by the close.
    handleEnded();
    return Step::kClosed;
  }
  arrivedMs_ = source_.nowMs();
  // Bytes were held undecided: what comes now tells them.
  if (!pending_.empty() && heldEnd_ == std::string::npos) heldEnd_ = pending_.size();
  pending_.append(buf, static_cast<size_t>(got));
  tellHeld(false);
  return Step::kReceived;
}

}  // namespace control
