// Playback of local files and recordings: transport streams fed to the
// demultiplexer's DVR device, ASF and RealMedia fed to the platform's
// demultiplexer nodes, and other files the video provider reads by itself.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int COMMAND_BACKWORD = 5;

int media_getNumberMediaTypes();
// Finds the PIDs and type names of a transport-stream file.
void media_findServices(const char* file, int match);
// 1 started, 0 failed.
int media_startPlayback(const char* file, int keepInactive, int playLog, int64_t position);
int media_stopPlayback();
void media_pause();
void media_forward();
int media_backward();
void media_play_normal();
// The file offset from which playback can be resumed (eight seconds behind
// the feed).
int64_t media_getResumeOffset();

// The PIDs and type names the last search found.
struct MediaPids {
  uint16_t video, audio, pcr;
  const char* videoType;
  const char* audioType;
};
MediaPids media_getPids();

// Every audio PID of the last search with its type name, in stream order.
struct MediaAudioPid {
  uint16_t pid;
  std::string type;
};
std::vector<MediaAudioPid> media_getAudioPids();
// The demultiplexer handle of the audio filter of the current playback, -1
// when there is none.
int media_getAudioDemux();
// The PID on that filter.
uint16_t media_getAudioPid();
void media_setAudioPid(uint16_t pid);
// An index file the caller opened (and closes after playback); -1 for none.
// The feeder reads it in step with the data from the next start on.
void media_setIndexFile(int fd);
