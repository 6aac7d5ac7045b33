// Recording doubles of the calls the media layer makes into the player's
// playback code, and of the toolkit's upward call the player does not
// define, for the player's unit tests.
#pragma once
#include <string>
#include <vector>

namespace testdouble {
// One line per call: "ip_prerollRelease", the IP engine's calls ("ip_pause",
// ...) and the OSD's ("drawSymbol <n>", "add_volumebar <n>", ...).
std::vector<std::string> mediaCalls();
void clearMediaCalls();
// Adds one line (the doubles of the IP engine and the OSD record here too).
void recordMediaCall(const std::string& line);
}  // namespace testdouble
