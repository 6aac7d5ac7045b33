/*
 * Reads the pause from the environment at each call, falling back to `kSaveRestWaitMs`.
 */
#include "signage/control/ControlPauses.h"

#include <cstdlib>

#include "signage/control/SaveTextCollector.h"

namespace control {

int controlPauseMs() {
  const char* text = std::getenv("QJNBOX_CONTROL_PAUSE_MS");
  if (text && *text) {
    char* end = nullptr;
    const long ms = std::strtol(text, &end, 10);
    // The whole value must be a number in range: "250" gives 250, while "250ms", "0" and "6000"
    // give 5000.
    if (end && *end == 0 && ms >= 1 && ms <= kSaveRestWaitMs) return static_cast<int>(ms);
  }
  return kSaveRestWaitMs;
}

}  // namespace control
