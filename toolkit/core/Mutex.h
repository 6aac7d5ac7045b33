// A binary semaphore used as a lock. Not recursive: a thread that waits on a
// _Mutex it already holds blocks for ever.
#pragma once
#include <semaphore.h>

class _Mutex {
 public:
  _Mutex();
  ~_Mutex();
  _Mutex(const _Mutex&) = delete;
  _Mutex& operator=(const _Mutex&) = delete;

  void wait();
  void signal();

 private:
  sem_t m_sem;
};

// Holds a _Mutex for one scope.
class _MutexHold {
 public:
  explicit _MutexHold(_Mutex& m) : m_rMutex(m) { m_rMutex.wait(); }
  ~_MutexHold() { m_rMutex.signal(); }
  _MutexHold(const _MutexHold&) = delete;
  _MutexHold& operator=(const _MutexHold&) = delete;

 private:
  _Mutex& m_rMutex;
};
