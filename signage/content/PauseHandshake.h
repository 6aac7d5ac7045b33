// The pause handshake shared by the content players: the caller raises a
// worker's pause request and polls its acknowledgement; the worker
// acknowledges and parks on its own wake semaphore; the caller changes what
// the worker plays only while it is parked, then clears the request and posts
// the semaphore once.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "toolkit/core/Message.h"
#include "webbase/net/CountingSemaphore.h"

// Worker side: sets the acknowledgement, waits for one post, clears it.
void parkWorker(std::atomic<int32_t>& paused, _CountingSemaphore& wake);

// Caller side, the pause wait: 0 at once when no pause is requested, else
// polls the acknowledgement every 100 ms and returns 1 once it is given.
// A worker that has returned can never acknowledge (it may have seen its run
// flag cleared first), so the poll also ends, with 0, once `thread` has
// finished. With `idle`, the poll also ends, with 2, while *idle is set: the
// worker is in a wait of its own in which it touches nothing the caller
// protects.
int waitWorkerPaused(const std::atomic<int32_t>& pause, const std::atomic<int32_t>& paused,
                     zelHTHREAD thread, const std::atomic<int32_t>* idle = nullptr);

// Caller side: clears the request and wakes the parked worker once.
void resumeWorker(std::atomic<int32_t>& pause, _CountingSemaphore* wake);

// Sleeps `steps` times `stepMs`, asking keepGoing() before the first sleep
// and after each; false as soon as it says stop.
template <class KeepGoing>
bool sleepSteps(int steps, int stepMs, KeepGoing keepGoing) {
  for (int i = 0; i < steps; ++i) {
    if (!keepGoing()) return false;
    usleep(static_cast<useconds_t>(stepMs) * 1000);
  }
  return keepGoing();
}
