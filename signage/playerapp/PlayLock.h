// Helpers of the player's handlers (internal to playerapp/).
#pragma once

#include <semaphore.h>

#include <cerrno>
#include <cstdio>

#include "signage/state/SignageState.h"

// Holds g_MutexPlay for a scope; release() lets it go early, once.
class PlayLock {
 public:
  PlayLock() {
    while (sem_wait(&g_MutexPlay) != 0 && errno == EINTR) {
    }
  }
  ~PlayLock() { release(); }
  PlayLock(const PlayLock&) = delete;
  PlayLock& operator=(const PlayLock&) = delete;
  void release() {
    if (held_) sem_post(&g_MutexPlay);
    held_ = false;
  }

 private:
  bool held_ = true;
};

// The playlist thread waits on it for the end of its video; only when the
// record exists.
inline void postInitWait() {
  if (g_pSemaWmpInitwait) sem_post(&g_pSemaWmpInitwait->sema);
}

inline void sayLine(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}
