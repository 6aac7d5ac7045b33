// The IP engine's entry points that the player main and its command loop
// call. Until the IP streaming code exists, the executable links inert
// stand-ins (app/standin/) and the unit tests recording doubles.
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
// The IPv4 address of a host name, in network byte order; 0 when unknown.
uint32_t zel_nxp_Name2ip(const char* host);
