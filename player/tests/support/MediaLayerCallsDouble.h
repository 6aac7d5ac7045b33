// Recording doubles of the calls the media layer makes into the player's
// playback code, and of the toolkit's upward call the player does not
// define, for the player's unit tests.
#pragma once
#include <string>
#include <vector>

namespace testdouble {
// One line per call: "ip_prerollRelease", "media_playAfterPreRoll",
// "media_killStartupThread", "menuApp_stopAllVideo <n>".
std::vector<std::string> mediaCalls();
void clearMediaCalls();
}  // namespace testdouble
