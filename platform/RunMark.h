// The box's run mark, "/var/run/qjnbox.pid" under the box root: the running
// box holds a lock on it for its whole life, so tools can tell a live screen
// from the last frame of a box that has stopped.
#pragma once
#include <string>

namespace platform {

inline constexpr const char* kRunMarkFile = "/var/run/qjnbox.pid";

// Takes the mark for this process (its pid is written into the file). The
// lock ends with the process, however it ends. Returns false when the mark
// cannot be made or another box holds it.
bool holdRunMark();

// True while a process holds the mark of the current box root.
bool boxIsRunning();

// The one line that says the box is up: its screen and how to look at it,
// press its keys and stop it. `toolsDir` is where fbshot and sendkey are.
std::string upLine(int width, int height, bool visible, const std::string& toolsDir);

// Prints upLine() once, naming the tools beside this executable.
void announceUp(int width, int height, bool visible);

}  // namespace platform
