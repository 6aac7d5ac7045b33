// A counting semaphore for the loader's queues: one count per waiting job,
// one per free run slot.
#pragma once
#include <semaphore.h>

class _CountingSemaphore {
 public:
  explicit _CountingSemaphore(unsigned initial) { sem_init(&m_sem, 0, initial); }
  ~_CountingSemaphore() { sem_destroy(&m_sem); }
  _CountingSemaphore(const _CountingSemaphore&) = delete;
  _CountingSemaphore& operator=(const _CountingSemaphore&) = delete;

  void wait() {
    while (sem_wait(&m_sem) != 0) {
    }
  }
  void signal() { sem_post(&m_sem); }
  // Sets the count to n; only while no thread waits on or posts it.
  void reset(unsigned n) {
    while (sem_trywait(&m_sem) == 0) {
    }
    for (unsigned i = 0; i < n; ++i) sem_post(&m_sem);
  }
  int value() {
    int v = 0;
    sem_getvalue(&m_sem, &v);
    return v;
  }

 private:
  sem_t m_sem;
};
