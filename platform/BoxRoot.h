// The box root: every absolute path the box uses lives under one directory,
// named by QJNBOX_ROOT (default: "root" under the working directory), so the
// simulated box never touches the machine's own files.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// The box root directory, without a trailing slash.
std::string boxRoot();

// Maps a box path onto this machine. Absolute paths ("/dev/fb0",
// "/tmp/x") are placed under the box root; relative paths (the working
// directory's "config.ini") are returned unchanged. Every "." and ".."
// component of an absolute path is folded so the result never climbs out
// of the root.
std::string resolvePath(const std::string& boxPath);

// Creates the folders above a resolved path (mode 0755). Returns false and
// leaves errno set when one cannot be made.
bool makeParentDirs(const std::string& hostPath);

// A name taken from outside (a listing, a file list, a page) that may be
// joined to a folder: not empty, not "." or "..", and without "/", "\" or a
// control character.
bool isPlainName(const std::string& name);

// The last component of a path ("/dev/dvb/dvr0" -> "dvr0").
std::string baseName(const std::string& path);

// The components of a box path; false when one is "." or "..".
bool splitBoxPath(const std::string& path, std::vector<std::string>& parts);
// True unless a component of the box path parts, from index from on, is a
// symbolic link on this machine; a component not there ends the walk.
bool noLinkFrom(const std::vector<std::string>& parts, size_t from);
// Opens the folder named by box path parts (as splitBoxPath gives them),
// walking from the box root one part at a time with openat and
// O_NOFOLLOW | O_DIRECTORY, so a part that is a symbolic link, or becomes
// one at any moment of the walk, is never entered. The descriptor, or -1
// (errno set) when a part is missing, not a folder or a link.
int openBoxFolder(const std::vector<std::string>& parts);
// For tests: names a different root for this process (empty = environment).
void setBoxRootForTest(const std::string& root);

}  // namespace platform
