// A text that only the server's pause ends (a settings text sent with
// "SAVE_MACID_SETTING", an unknown text) may arrive in several segments. Its
// block is completed here, so that it is handled whole, never cut at a
// segment's end. A text that a failed receive cuts short is not whole: it
// is refused, never saved as far as it came; after the server's orderly
// close nothing more comes, as after its pause.
// A settings text may pause anywhere, even where it could end (a lossy
// link's retransmissions pause a sender for a second or more, and rows the
// box does not hold yet may follow), so a save's text runs on for as long as
// its rest keeps coming within the rest window; what ends it at once is a
// NUL or a line that is a command (`TextEndScan`).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "signage/control/ControlCommand.h"

namespace control {

// The pause that ends an unknown text, the quiet time that ends a settings
// text, and the most a text's block may hold: the block is refused once it
// holds kSaveTextMax bytes, so a settings text holds at most 65,516 (the
// block's "SAVE_MACID_SETTING" and separator are 19).
inline constexpr int kSavePauseMs = 300;
inline constexpr int kSaveRestWaitMs = 5000;
inline constexpr size_t kSaveTextMax = 64 * 1024;

// kUnfinished is the caller's: a settings text whose rest never came.
enum class Collected { kWhole, kTooLong, kClosed, kCut, kUnfinished };

// True once the collecting must stop (the client is ending).
using StopAsked = std::function<bool()>;

// The connection a client reads: a socket, or a test's script of pieces
// and the pauses between them, on a clock of its own.
class ByteSource {
 public:
  enum class Wait { kData, kQuiet, kFailed, kStopped };
  virtual ~ByteSource() = default;
  // Waits until data is there (or the peer's close), nothing has come for
  // `ms` (kQuiet), the wait failed, or the reading must stop (looked at
  // every 100 ms).
  virtual Wait waitForData(int ms) = 0;
  // At most `n` bytes: their count; 0 once the peer closed; negative on a
  // failure (errno EINTR: try again).
  virtual int read(char* buffer, size_t n) = 0;
  // Milliseconds of a monotonic clock, the one the waits run on.
  virtual uint64_t nowMs() = 0;
};

// A socket as a source: `stop` ends its waits.
class SocketSource : public ByteSource {
 public:
  SocketSource(int fd, StopAsked stop) : fd_(fd), stop_(std::move(stop)) {}
  void setFd(int fd) { fd_ = fd; }
  Wait waitForData(int ms) override;
  int read(char* buffer, size_t n) override;
  uint64_t nowMs() override;

 private:
  int fd_;
  StopAsked stop_;
};

// Appends to `block` what arrives on `fd` until nothing comes for `quietMs`
// (kWhole), `scan` finds the text's end in `block` (kWhole, the end in
// `*end`: the bytes from it on were received after the text and are the
// caller's), the peer closes in order (kClosed) or fails (kCut). Once
// `block` holds `maxBytes` without its end the text is too long (kTooLong)
// and the rest is left unread: `skipTextRest` drops it. An end found beyond
// `maxBytes` is too long as well. `*end` is npos unless `scan` found the
// end. `stop` is looked at every 100 ms: once it holds, the text is cut (a
// server that keeps sending cannot hold the client).
Collected collectSaveText(int fd, std::string* block, int quietMs = kSavePauseMs,
                          size_t maxBytes = kSaveTextMax, TextEndScan* scan = nullptr,
                          size_t* end = nullptr, const StopAsked& stop = {});
// The same from `source`, which tells when to stop.
Collected collectSaveText(ByteSource& source, std::string* block, int quietMs, size_t maxBytes, TextEndScan* scan,
                          size_t* end);

// Reads on past a text refused as too long up to its end, as
// `collectSaveText` does but keeping in `block` only the bytes `scan` still
// looks at, so that none of the text is taken for commands and it cannot
// hold memory however long it runs. The results and `*end` are
// `collectSaveText`'s, without kTooLong.
Collected skipTextRest(int fd, std::string* block, int quietMs, TextEndScan* scan, size_t* end,
                       const StopAsked& stop = {});
Collected skipTextRest(ByteSource& source, std::string* block, int quietMs, TextEndScan* scan, size_t* end);

}  // namespace control
