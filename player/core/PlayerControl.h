// The player's front end for the applications: start and stop the player
// thread, hand it one job at a time, read its status, and steer the running
// job through the one command word.
#pragma once
#include <cstdint>

#include "player/core/MPlayJob.h"

void zelMPLAY_init(zelHVIEW owner);
void zelMPLAY_uninit();
// True between zelMPLAY_init and zelMPLAY_uninit: the player is shared, and
// only whoever started it ends it.
bool zelMPLAY_isStarted();
// 0 accepted, 1 the player is not started, 2 dropped: a job is still pending.
int zelMPLAY_run(const _VRQMPLAY_MPlay_Obj* job);
// 0 waiting for a job, 1 job taken, 2 job running.
int zelMPLAY_getStatus();
// Whether the last job that ended had started playing; false for one that
// played nothing (read when its end message comes).
bool zelMPLAY_lastJobPlayed();
int zelMPLAY_size(int x, int y, int w, int h);
int zelMPLAY_mono_set_video_window(int x, int y, int w, int h);
int zelMPLAY_mono_size_full();
void zelMPLAY_mono_volume_set(long volume);

// The command word.
void zelMPLAY_mono_command_init();
void zelMPLAY_mono_command_uninit();
void zel_SetCommand(int code);
unsigned zel_CheckCommand();

void zelMPLAY_mono_pause();
void zelMPLAY_mono_FAST_FWD();
void zelMPLAY_mono_IFRAME_BWD();
void zelMPLAY_mono_stop();
void zelMPLAY_mono_play();
void zelMPLAY_mono_volume_increase();
void zelMPLAY_mono_volume_decrease();
void zelMPLAY_mono_volume_mute();
void zelMPLAY_mono_channel_set(int n);
void zelMPLAY_mono_command_clean();
void zelMPLAY_mono_aspect_4x3();
void zelMPLAY_mono_aspect_16x9();
void zelMPLAY_mono_channel_up();
void zelMPLAY_mono_channel_down();
void zelMPLAY_mono_seek_pause();
void zelMPLAY_mono_reserved();
