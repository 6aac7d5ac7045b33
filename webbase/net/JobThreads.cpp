#include "webbase/net/JobThreads.h"

#include <unistd.h>

#include <algorithm>

#include "webbase/net/Loader.h"

struct _JobThreads::Thread {
  _JobThreads* owner = nullptr;
  zelHTHREAD handle = 0;
  _Job* job = nullptr;  // handed over, not yet taken back
  bool quit = false;
  bool ended = false;  // its function has left its loop
  std::condition_variable wake;
};

_JobThreads::_JobThreads(Runner run, int keepWaiting) : m_run(run), m_nKeepWaiting(keepWaiting) {}

_JobThreads::~_JobThreads() { shutDown(); }

int _JobThreads::threadMain(void* arg) {
  auto* self = static_cast<Thread*>(arg);
  _JobThreads* pool = self->owner;
  std::unique_lock<std::mutex> lock(pool->m_mutex);
  for (;;) {
    self->wake.wait(lock, [self] { return self->job || self->quit; });
    if (!self->job) break;
    _Job* job = self->job;
    lock.unlock();
    while (job) job = pool->m_run(job, self->handle);
    lock.lock();
    self->job = nullptr;
    if (self->quit || static_cast<int>(pool->m_waiting.size()) >= pool->m_nKeepWaiting) break;
    pool->m_waiting.push_back(self);
  }
  self->ended = true;
  return 0;
}

void _JobThreads::releaseEnded() {
  for (auto it = m_all.begin(); it != m_all.end();) {
    Thread* t = *it;
    // A thread that has only just left its loop is released on a later call.
    if (t->ended && zelThread_Release(t->handle)) {
      delete t;
      it = m_all.erase(it);
    } else {
      ++it;
    }
  }
}

zelHTHREAD _JobThreads::start(_Job* job) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_fClosed || !job) return 0;
  releaseEnded();
  Thread* t;
  if (!m_waiting.empty()) {
    t = m_waiting.back();
    m_waiting.pop_back();
  } else {
    t = new Thread;
    t->owner = this;
    // The new thread waits for the lock held here before it looks for a job.
    t->handle = zelThread_Create(0, threadMain, _Loader::kThreadStack, t);
    if (!t->handle) {
      delete t;
      return 0;
    }
    m_all.push_back(t);
  }
  // Stored before the thread can run (and delete) the job.
  job->m_hThread = t->handle;
  t->job = job;
  t->wake.notify_one();
  return t->handle;
}

void _JobThreads::shutDown() {
  std::vector<Thread*> all;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fClosed = true;
    for (Thread* t : m_all) {
      t->quit = true;
      t->wake.notify_one();
    }
    all.swap(m_all);
    m_waiting.clear();
  }
  // A thread still running a (stopped) job ends once that job has.
  for (Thread* t : all) {
    while (!zelThread_Release(t->handle)) usleep(1000);
    delete t;
  }
}
