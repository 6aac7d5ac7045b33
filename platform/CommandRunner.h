// The one runner of the box's shell commands ("ifconfig ...", "route ...",
// "mount -o remount,rw /", "sync", "reboot"). On this machine nothing is run:
// the exact command line is appended to $QJNBOX_ROOT/var/log/commands.log and
// the result is 0, or what a test has set for the command.
#pragma once
#include <string>

namespace platform {

inline constexpr const char* kCommandLog = "/var/log/commands.log";

// Records and "runs" one command; returns its result as system() would.
int runCommand(const std::string& commandLine);

// For tests: commands that begin with `prefix` return `result` from now on
// (the longest matching prefix wins). clearCommandResults() forgets them.
void setCommandResult(const std::string& prefix, int result);
void clearCommandResults();

}  // namespace platform
