// The one writer of the layer's log files ($QJNBOX_ROOT/var/log/...): whole
// lines, appended under a lock so lines of different threads never mix.
#pragma once
#include <string>
#include <vector>

namespace platform {

// Appends `line` and a line feed to the box file `boxPath` (e.g.
// "/var/log/device.log"), creating folders and file as needed.
// A file that grows past 8 MiB is moved to "<file>.1" (the one before is
// replaced) so the logs stay bounded. Returns false when the file cannot be
// written.
bool appendLogLine(const std::string& boxPath, const std::string& line);

// Reads a box file's lines (tests and tools); empty when it does not exist.
std::vector<std::string> readLogLines(const std::string& boxPath);

// "/var/log/device.log": key clicks, volume levels and other device requests.
inline constexpr const char* kDeviceLog = "/var/log/device.log";
// "/var/log/decoder.log": what the library that decodes the video layers'
// pictures says (damaged packets, concealed errors).
inline constexpr const char* kDecoderLog = "/var/log/decoder.log";

}  // namespace platform
