// A settings text sent with "SAVE_MACID_SETTING" may arrive in several
// segments. Its block is completed here: the text is collected until the
// server pauses, so that it is saved whole, never cut at a segment's end.
// A text the server's close (or a failed receive) cuts short is not whole:
// it is refused, never saved as far as it came.
#pragma once
#include <cstddef>
#include <string>

namespace control {

// The pause that ends a settings text, and the most a text may hold.
inline constexpr int kSavePauseMs = 300;
inline constexpr size_t kSaveTextMax = 64 * 1024;

enum class Collected { kWhole, kTooLong, kCut };

// Appends to `block` what arrives on `fd` until nothing comes for `pauseMs`
// (kWhole) or the peer closes or fails (kCut). Once `block` holds `maxBytes`
// the text is too long: what follows is read and dropped until the pause, so
// that it is not taken for commands.
Collected collectSaveText(int fd, std::string* block, int pauseMs = kSavePauseMs,
                          size_t maxBytes = kSaveTextMax);

}  // namespace control
