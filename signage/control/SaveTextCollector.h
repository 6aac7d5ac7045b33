// A text that only the server's pause ends (a settings text sent with
// "SAVE_MACID_SETTING", an unknown text) may arrive in several segments. Its
// block is completed here, so that it is handled whole, never cut at a
// segment's end. A text the server's close (or a failed receive) cuts short
// is not whole: it is refused, never saved as far as it came.
// A settings text may pause anywhere, even where it could end (a lossy
// link's retransmissions pause a sender for a second or more, and rows the
// box does not hold yet may follow), so a save's text runs on for as long as
// its rest keeps coming within the rest window; what ends it at once is a
// NUL or a command word at the start of a line (`textEnd`).
#pragma once
#include <cstddef>
#include <functional>
#include <string>

namespace control {

// The pause that ends an unknown text, the quiet time that ends a settings
// text, and the most a text may hold.
inline constexpr int kSavePauseMs = 300;
inline constexpr int kSaveRestWaitMs = 5000;
inline constexpr size_t kSaveTextMax = 64 * 1024;

// kUnfinished is the caller's: a settings text whose rest never came.
enum class Collected { kWhole, kTooLong, kCut, kUnfinished };

// Where the text in `block` ends before the pause; npos while it runs on.
using TextEndIn = std::function<size_t(const std::string& block)>;
// True once the collecting must stop (the client is ending).
using StopAsked = std::function<bool()>;

// Appends to `block` what arrives on `fd` until nothing comes for `quietMs`
// (kWhole), `endOf` finds the text's end in `block` (kWhole, the end in
// `*end`: the bytes from it on were received after the text and are the
// caller's), or the peer closes or fails (kCut). Once `block` holds
// `maxBytes` the text is too long: what follows is read and dropped until
// the pause, so that it is not taken for commands. `*end` is npos unless
// `endOf` found the end. `stop` is looked at every 100 ms: once it holds,
// the text is cut (a server that keeps sending cannot hold the client).
Collected collectSaveText(int fd, std::string* block, int quietMs = kSavePauseMs,
                          size_t maxBytes = kSaveTextMax, const TextEndIn& endOf = {},
                          size_t* end = nullptr, const StopAsked& stop = {});

}  // namespace control
