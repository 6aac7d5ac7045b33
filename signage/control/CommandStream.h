// The control client's reading of its connection: commands are cut out of
// the byte stream by their own ends, not by how the bytes were split into
// segments; texts that only the server's pause ends are read on until it,
// and a command word that may begin a row of a text a pause cut is held
// for a while. The client runs it on its socket; the fuzz target runs the
// same steps on a script of pieces and pauses.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "signage/control/ControlCommand.h"
#include "signage/control/SaveTextCollector.h"

namespace control {

// The longest a command word left at a line start of a text a pause cut
// waits for what tells whether it begins a row ("REST" of "RESTART_AT="):
// then it runs. Longer than a stall of a few seconds inside a text, short
// enough for a controller that waits for the answer to a command it sent.
inline constexpr uint64_t kHeldWordMaxMs = 10000;
// The wait for a command: after it, with nothing pending, the client
// counts a pause in the command stream.
inline constexpr int kCommandWaitMs = 5000;

// A message read: its bytes (handled up to their first NUL), how its text
// was collected (kWhole for a command), and whether it goes on with a line
// a pause cut (then it is text whatever it begins with).
using MessageHandler = std::function<void(std::string block, Collected collected, bool lineGoesOn)>;

class CommandStream {
 public:
  // `running` false ends the reading: nothing of a text being read is
  // handled then.
  CommandStream(ByteSource& source, MessageHandler handle, std::function<bool()> running)
      : source_(source), handle_(std::move(handle)), running_(std::move(running)) {}
  CommandStream(const CommandStream&) = delete;
  CommandStream& operator=(const CommandStream&) = delete;

  enum class Step {
    kHandled,   // a message was handled
    kReceived,  // bytes came
    kQuiet,     // nothing came for the command wait, nothing pending
    kWaiting,   // nothing came, and what is pending waits on
    kClosed,    // the server closed: what was pending is handled
    kStopped,   // the reading must stop
  };
  // Handles the next message whole, or waits for bytes (at most the
  // command wait) and takes them.
  Step step();

  // Where the message being handled begins in the stream, for a handler
  // that is handed `block`: the bytes read (with the NUL that ends what is
  // pending at a close) less those not handled yet.
  uint64_t messageStart(const std::string& block) const {
    return source_.count() + ended_ - pending_.size() - block.size();
  }

 private:
  // The source, counting the bytes read from it (also while a text is
  // collected).
  class Counted : public ByteSource {
   public:
    explicit Counted(ByteSource& source) : source_(source) {}
    Wait waitForData(int ms) override { return source_.waitForData(ms); }
    int read(char* buffer, size_t n) override {
      const int got = source_.read(buffer, n);
      if (got > 0) count_ += static_cast<uint64_t>(got);
      return got;
    }
    uint64_t nowMs() override { return source_.nowMs(); }
    uint64_t count() const { return count_; }

   private:
    ByteSource& source_;
    uint64_t count_ = 0;
  };

  bool handleNext();
  void tellHeld(bool ended);
  void handleEnded();
  bool holdsWord() const;
  uint64_t waitLeftMs();

  Counted source_;
  MessageHandler handle_;
  std::function<bool()> running_;
  std::string pending_;  // received, not handled yet
  AfterText after_ = AfterText::kNone;
  // Where the bytes that came after a held message start in `pending_`.
  size_t heldEnd_ = std::string::npos;
  uint64_t arrivedMs_ = 0;  // when bytes last came
  uint64_t ended_ = 0;      // the NULs that ended what was pending at a close
};

}  // namespace control
