// Trick speeds and audio selection of local playback beyond the remote's
// keys: set, step and direct the speed, and move to another audio stream.
#pragma once
#include <cstdint>

// 1 on: the provider gets the maximum smooth speed and the current speed;
// 0 off: back to normal speed with the audio filter restarted.
void media_setTrickModeActive(int on);
// One speed code up, at most 12.
void media_increaseTrickModeSpeed();
// One speed code down, at least 1 forward and 6 backward.
void media_decreaseTrickModeSpeed();
void media_setTrickModeSpeed(int speed);
// 1 forward, 2 backward (at least speed 5); other values are ignored.
void media_setTrickModeDirection(int direction);
void media_printSeek(int64_t position);
// Moves the audio filter to the `index`-th audio PID of the last search;
// 0 done, -1 when there is no such PID or no audio filter.
int media_switchAudioPid(int index);
