// A settings text sent with "SAVE_MACID_SETTING" may arrive in several
// segments. Its block is completed here: the text is collected until the
// server pauses, so that it is saved whole, never cut at a segment's end.
// A text the server's close (or a failed receive) cuts short is not whole:
// it is refused, never saved as far as it came.
// A pause ends the text only where the text can end: one that stops inside
// a line, or short of rows the box holds, waits longer for its rest (a lossy
// link's retransmissions pause a sender for a second or more); if the rest
// never comes the text is unfinished and refused as well.
#pragma once
#include <cstddef>
#include <functional>
#include <string>

namespace control {

// The pause that ends a settings text, the longest wait for the rest of one
// that the pause left unfinished, and the most a text may hold.
inline constexpr int kSavePauseMs = 300;
inline constexpr int kSaveRestWaitMs = 5000;
inline constexpr size_t kSaveTextMax = 64 * 1024;

enum class Collected { kWhole, kTooLong, kCut, kUnfinished };

// Whether a pause may end `block` as it stands (no test: every pause may).
using EndsAtPause = std::function<bool(const std::string& block)>;

// Appends to `block` what arrives on `fd` until nothing comes for `pauseMs`
// and `endsHere` accepts the block (kWhole), or the peer closes or fails
// (kCut). A block `endsHere` refuses at a pause waits up to `restWaitMs` for
// more, then is kUnfinished. Once `block` holds `maxBytes` the text is too
// long: what follows is read and dropped until the pause, so that it is not
// taken for commands.
Collected collectSaveText(int fd, std::string* block, int pauseMs = kSavePauseMs,
                          size_t maxBytes = kSaveTextMax, const EndsAtPause& endsHere = {},
                          int restWaitMs = kSaveRestWaitMs);

}  // namespace control
