#include "toolkit/core/Mutex.h"

#include <errno.h>

_Mutex::_Mutex() { sem_init(&m_sem, 0, 1); }

_Mutex::~_Mutex() { sem_destroy(&m_sem); }

void _Mutex::wait() {
  // A signal handler interrupting the wait must not let the caller in unlocked.
  while (sem_wait(&m_sem) != 0 && errno == EINTR) {
  }
}

void _Mutex::signal() { sem_post(&m_sem); }
