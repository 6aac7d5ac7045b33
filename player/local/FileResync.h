// Start positions inside a transport-stream file: playback resumes at a PAT
// so that the decoder meets the tables before the programme.
#pragma once
#include <cstdint>

// Rounds `position` down to a packet, searches backwards from there in
// windows of 522 packets for the last packet of PID 0, seeks the open file
// `fd` to it (or to the rounded position when there is none) and returns the
// offset.
int64_t media_resyncOnPat(int fd, int64_t position);
