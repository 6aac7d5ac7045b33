// The IP engine's entry points that the player main and its command loop
// call (player/engine/).
#pragma once
#include <cstdint>

void ip_startStopIP(int64_t startPos);
void ip_startVideo();
void ip_stopVideo();
void ip_pause();
int ip_play_normal();
void ip_seek_pause();
void ip_seek_play();
void ip_multicastChannelChange(int number);
void ip_freeMenu();
