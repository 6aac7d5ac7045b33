// What the seek calls of the applications see of the engine's controls.
#pragma once
#include <atomic>

// Set when a seek's pause was refused because the viewer had paused the
// stream; cleared when a new seek is asked for.
extern std::atomic<bool> g_ipSeekRefused;
// A new feeder has not yet put the provider at the seek's target.
bool ip_reseekPending();

// 1 for the stream types that play a group or a single live stream with
// channel numbers (2, 3, 6, 9, 10), else 0.
int ip_isMulticastType();
// Selects channel `number`, or 0 when it is above `ipInfo.channelLimit`
// (unsigned: a negative number is above any limit).
void ip_setChannelNumber(int number);
// Keeps the engine's address, stream name and port as texts in
// `ipInfo.streamInfo`, each cut to its field.
void ip_saveStreamInfo();
// Kept for callers of the engine's controls; it has nothing to do.
void ip_reserved();
