/*
 * Two atomic flags carry the pause request and its acknowledgement between caller and worker, and
 * a semaphore post releases the parked worker.
 */
#include "signage/content/PauseHandshake.h"

#include <unistd.h>

#include "toolkit/winsys/WorkerThread.h"

void parkWorker(std::atomic<int32_t>& paused, _CountingSemaphore& wake) {
  paused = 1;
  wake.wait();
  paused = 0;
}

namespace {

bool hasFinished(zelHTHREAD thread) {
  int status = zelThread_GetStatus(thread);
  return status == ThreadItem::kReturned || status == ThreadItem::kReleased;
}

}  // namespace

int waitWorkerPaused(const std::atomic<int32_t>& pause, const std::atomic<int32_t>& paused,
                     zelHTHREAD thread, const std::atomic<int32_t>* idle) {
  if (!pause) return 0;
  while (!paused) {
    if (thread && hasFinished(thread)) return 0;
    if (idle && *idle) return 2;
    usleep(100 * 1000);
  }
  return 1;
}

// The request is cleared before the post, so a woken worker does not find the old request still
// set.
void resumeWorker(std::atomic<int32_t>& pause, _CountingSemaphore* wake) {
  pause = 0;
  if (wake) wake->signal();
}
