/*
 * Implements a binary semaphore and an event on the same object: a mutex, a condition and the flag
 * semCount, which holds 0 or 1. Takers and waiters sleep until the flag is set and clear it as
 * they leave, so one release or send lets one thread through. Repeated signals do not add up. The
 * mutex is held just around the flag, not while the semaphore is owned, so a different thread may
 * release it. Results are 0 or a pthread error code.
 */
#include "player/display/NxpSemaphore.h"

#include <sys/time.h>

#include <cerrno>
#include <cstdint>
#include <new>

#include "platform/DebugPrint.h"

namespace {

constexpr uint32_t kSemUnit = 0;  // tvHostApp_DbgUnit_sem: not set
constexpr uint32_t kMsg = 0x100;
constexpr uint32_t kErr = 0x8000;

int lock(nxp_semaphore* s, const char* op) {
  int r = pthread_mutex_lock(&s->mutex);
  if (r != 0) tmDbg_Print(kSemUnit, kErr, "%s ERROR: pthread_mutex_lock => %d!\n", op, r);
  return r;
}

int unlock(nxp_semaphore* s, const char* op) {
  int r = pthread_mutex_unlock(&s->mutex);
  if (r != 0) tmDbg_Print(kSemUnit, kErr, "%s ERROR: (void)pthread_mutex_unlock => %d!\n", op, r);
  return r;
}

// Unlocks the mutex itself on failure, so callers return its error at once and must not unlock
// again.
int signalOne(nxp_semaphore* s, const char* op) {
  int r = pthread_cond_signal(&s->cond);
  if (r != 0) {
    tmDbg_Print(kSemUnit, kErr, "%s ERROR: pthread_cond_signal => %d!\n", op, r);
    unlock(s, op);
  }
  return r;
}

// Waits until the flag is set and takes it. A wake-up without the flag (a
// spurious one, or another waiter took it first) waits again.
int waitTaken(nxp_semaphore* s, const char* op, const timespec* deadline) {
  if (s->semCount == 0) {
    tmDbg_Print(kSemUnit, kMsg, "%s semCount==0, so waiting!\n", op);
    while (s->semCount == 0) {
      // Both waits give up the mutex while asleep and hold it again on return, so the flag is
      // tested under the lock. The deadline is an absolute time, so waiting again after a spurious
      // wake-up does not lengthen the timeout.
      int r = deadline ? pthread_cond_timedwait(&s->cond, &s->mutex, deadline)
                       : pthread_cond_wait(&s->cond, &s->mutex);
      if (r == ETIMEDOUT) {
        tmDbg_Print(kSemUnit, kMsg, "%s semCount==0, timedout!\n", op);
        unlock(s, op);
        return r;
      }
      if (r != 0 && r != EINTR) {
        tmDbg_Print(kSemUnit, kErr, "%s ERROR: pthread_cond_wait => %d!\n", op, r);
        unlock(s, op);
        return r;
      }
    }
    tmDbg_Print(kSemUnit, kMsg, "%s semCount now != 0, waiting finished\n", op);
  }
  // Cleared before the mutex is released, so no second waiter can take the same signal.
  s->semCount = 0;
  return unlock(s, op);
}

}  // namespace

// On failure whatever was already built is undone and *out is left untouched.
int nxp_sem_create(nxp_semaphore** out) {
  if (!out) return EINVAL;
  auto* s = new (std::nothrow) nxp_semaphore;
  if (!s) return ENOMEM;
  int r = pthread_mutex_init(&s->mutex, nullptr);
  if (r != 0) {
    tmDbg_Print(kSemUnit, kErr, "%s ERROR: pthread_mutex_init => %d!\n", "nxp_sem_create", r);
    delete s;
    return r;
  }
  r = pthread_cond_init(&s->cond, nullptr);
  if (r != 0) {
    tmDbg_Print(kSemUnit, kErr, "%s ERROR: pthread_cond_init => %d!\n", "nxp_sem_create", r);
    pthread_mutex_destroy(&s->mutex);
    delete s;
    return r;
  }
  s->semCount = 1;
  *out = s;
  return 0;
}

int nxp_event_create(nxp_semaphore** out) {
  int r = nxp_sem_create(out);
  // An event starts unset, so the first wait blocks until something is sent; a semaphore starts
  // free.
  if (r == 0) (*out)->semCount = 0;
  return r;
}

int nxp_sem_get(nxp_semaphore* s) {
  if (int r = lock(s, "nxp_sem_get")) return r;
  return waitTaken(s, "nxp_sem_get", nullptr);
}

int nxp_sem_release(nxp_semaphore* s) {
  if (int r = lock(s, "nxp_sem_release")) return r;
  // Releasing a free semaphore changes nothing: two releases in a row still allow one nxp_sem_get
  // before the next blocks.
  if (s->semCount == 0) {
    s->semCount = 1;
    if (int r = signalOne(s, "nxp_sem_release")) return r;
  }
  return unlock(s, "nxp_sem_release");
}

int nxp_event_send(nxp_semaphore* e) {
  if (int r = lock(e, "nxp_event_send")) return r;
  // A send with nobody waiting is remembered by the flag, and the next wait returns at once.
  e->semCount = 1;
  if (int r = signalOne(e, "nxp_event_send")) return r;
  return unlock(e, "nxp_event_send");
}

int nxp_event_wait(nxp_semaphore* e) {
  tmDbg_Print(kSemUnit, kMsg, "%s event wait\n", "nxp_event_wait");
  // Either way the mutex is held from here on, as waitTaken requires; it also unlocks it.
  if (pthread_mutex_trylock(&e->mutex) != 0) {
    if (int r = lock(e, "nxp_event_wait")) return r;
  }
  return waitTaken(e, "nxp_event_wait", nullptr);
}

int nxp_event_waitWithTimeout(nxp_semaphore* e, int seconds, int milliseconds) {
  tmDbg_Print(kSemUnit, kMsg, "%s event wait with timeout\n", "nxp_event_waitWithTimeout");
  if (pthread_mutex_trylock(&e->mutex) == 0) {
    tmDbg_Print(kSemUnit, kMsg, "%s not locked\n", "nxp_event_waitWithTimeout");
    // An event already sent is taken here without working out a deadline.
    if (e->semCount == 1) {
      tmDbg_Print(kSemUnit, kMsg, "%s got event\n", "nxp_event_waitWithTimeout");
      e->semCount = 0;
      return unlock(e, "nxp_event_waitWithTimeout");
    }
  } else if (int r = lock(e, "nxp_event_waitWithTimeout")) {
    return r;
  }
  timeval now;
  // The condition was created with default attributes, so its deadlines are measured on the
  // real-time clock, which this call reads.
  gettimeofday(&now, nullptr);
  // Summed in 64 bits, since milliseconds * 1000000 would overflow an int from 2148 ms. For a
  // clock at 10 s and 900000 us and a timeout of 1 s 200 ms the sum is 1100000000 ns, so the
  // deadline is 10 + 1 + 1 = 12 s and 100000000 ns, keeping tv_nsec below one second.
  int64_t nsec = static_cast<int64_t>(now.tv_usec) * 1000 + static_cast<int64_t>(milliseconds) * 1000000;
  timespec deadline;
  deadline.tv_sec = now.tv_sec + seconds + static_cast<time_t>(nsec / 1000000000);
  deadline.tv_nsec = static_cast<long>(nsec % 1000000000);
  return waitTaken(e, "nxp_event_waitWithTimeout", &deadline);
}

// Null is accepted and counts as success. No thread may still be waiting on the object or using
// it, because its memory is freed here.
int nxp_sem_destroy(nxp_semaphore* s) {
  if (!s) return 0;
  pthread_cond_destroy(&s->cond);
  pthread_mutex_destroy(&s->mutex);
  delete s;
  return 0;
}

int nxp_event_destroy(nxp_semaphore* e) { return nxp_sem_destroy(e); }
