// Records the player calls of the setup pages for the layout tests: one
// line per call, "setAspectRatio <mode>" and "setVolume <volume>".
#pragma once

#include <string>
#include <vector>

std::vector<std::string>& playerCalls();
