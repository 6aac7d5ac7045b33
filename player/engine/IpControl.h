// What the seek calls of the applications see of the engine's controls.
#pragma once
#include <atomic>

// Set when a seek's pause was refused because the viewer had paused the
// stream; cleared when a new seek is asked for.
extern std::atomic<bool> g_ipSeekRefused;
// A new feeder has not yet put the provider at the seek's target.
bool ip_reseekPending();
