// Recording double of the higher libraries' functions for the toolkit's tests.
#pragma once
#include <string>
#include <vector>

namespace testdouble {
// One line per call, e.g. "nxp_fb_init", "setVolume 80", "aspect 1".
std::vector<std::string>& upperCalls();
// What nxp_fb_init returns (default 0).
extern int nxpFbInitResult;
// What appControlInfo_keyBeep answers (default false); nxp_audioBeep
// records "beep <value>".
extern bool keyBeep;
}  // namespace testdouble
