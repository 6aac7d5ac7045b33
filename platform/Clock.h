// The box's clocks. The wall clock is the machine's plus an offset that the
// control server's "set time" moves; the box never changes the machine's
// clock. Timers use the monotonic clock, which no setting moves.
#pragma once
#include <cstdint>
#include <ctime>

namespace platform {

// Wall-clock time as the box sees it.
time_t wallTime();
void wallTimeval(struct timeval* tv);

// Sets the box's wall clock to `t` (keeps the offset to the machine clock).
void setWallTime(time_t t);

// Milliseconds on the monotonic clock, for timers and time-outs.
uint64_t monotonicMs();

// Wrap-safe "a is at or after b" for 32-bit millisecond tick counts.
inline bool ticksReached(uint32_t now, uint32_t due) {
  return static_cast<int32_t>(now - due) >= 0;
}

}  // namespace platform
