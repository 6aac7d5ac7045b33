// The decoder's capture files ("/var/capture/NNNN-<device>" under the box
// root): one per open of a decoder sink, numbered on across runs. A box that
// plays for hours would fill the disk with them, so the folder is kept within
// a bound (QJNBOX_CAPTURE_LIMIT bytes, with an optional K, M or G; default
// 256M; 0 keeps everything): the oldest files go first, and a file still
// being written is never removed.
#pragma once
#include <cstdint>
#include <string>

namespace platform {

// Opens a new capture file for the sink `device` (its base name ends the
// file name) and makes room for it. Returns the descriptor, or -1.
int openCaptureFile(const std::string& device);

// Called before `bytes` are appended to an open capture: removes the oldest
// closed files so that the folder stays within the bound after the write.
void captureWillGrow(uint64_t bytes);

// Closes a descriptor openCaptureFile() returned.
void closeCaptureFile(int fd);

// The bound in bytes (0: no bound), read from the environment.
uint64_t captureLimit();

// Removes the oldest closed capture files until the folder holds at most
// captureLimit() bytes (or only open files).
void pruneCaptures();

}  // namespace platform
