// The loader's job threads, kept for reuse: starting a thread for every job
// and waking it through sleeps cost more than a small fetch itself. A job is
// handed to a waiting thread, or to a new one when none waits; a thread whose
// job leads on to another (the runner's result) runs that one next, without
// waiting in between. Only as many threads as there are run slots are kept
// waiting; one more (a stopped job that is still finishing while its slot
// already runs the next) ends after its job.
#pragma once

#include <condition_variable>
#include <mutex>
#include <vector>

#include "toolkit/core/Message.h"

class _Job;

class _JobThreads {
 public:
  // Runs the job on the thread whose handle is given; the job that thread is
  // to run next, or null.
  typedef _Job* (*Runner)(_Job* job, zelHTHREAD self);

  // `run` is called on a job thread for each job handed over, and again for
  // each job it leads on to.
  _JobThreads(Runner run, int keepWaiting);
  // shutDown().
  ~_JobThreads();
  _JobThreads(const _JobThreads&) = delete;
  _JobThreads& operator=(const _JobThreads&) = delete;

  // Stores the handle of the thread that will run the job in the job, then
  // lets that thread run it. 0 when no thread could be had (after
  // shutDown(), or when none can be started); the job is then not touched.
  zelHTHREAD start(_Job* job);
  // Lets every thread finish the job it runs, ends them all and waits for
  // them; later starts fail.
  void shutDown();

 private:
  struct Thread;
  static int threadMain(void* arg);
  // Releases threads that have ended on their own (the lock is held).
  void releaseEnded();

  Runner m_run;
  int m_nKeepWaiting;
  std::mutex m_mutex;
  bool m_fClosed = false;
  std::vector<Thread*> m_all;
  std::vector<Thread*> m_waiting;
};
