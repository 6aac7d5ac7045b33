// The one loader of the box: every fetch (channel lists, pictures, VOD pages,
// the browser's pages and resources) is a job handed to it. Queued jobs run
// on job threads, at most as many at once as there are run slots; a job of
// run mode 1 runs at once in the caller's thread. The loader lives in the
// application "LOADER".
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "toolkit/core/DList.h"
#include "toolkit/core/Message.h"
#include "toolkit/core/Mutex.h"
#include "webbase/net/CountingSemaphore.h"
#include "webbase/text/ObList.h"

class _Job {
 public:
  _Job() = default;
  virtual ~_Job() = default;
  _Job(const _Job&) = delete;
  _Job& operator=(const _Job&) = delete;

  virtual int init() { return 1; }
  virtual int job() = 0;
  virtual int final() { return 1; }
  // May be called from any thread.
  virtual int stop() = 0;

  int32_t m_lID = 0;
  std::atomic<zelHTHREAD> m_hThread{0};
  int32_t m_nState = 0;    // 1 HTTP job ready, 3 file job
  int32_t m_nRunMode = 0;  // 1: run in the caller's thread
  // The client (a page) whose job this is, from newClientTag(); 0 none.
  long m_lClientTag = 0;
};

// A new client tag, unique in the process (never 0).
long newClientTag();

class _JobThreads;

// The queues, their counting semaphores and locks are shared by every loader
// the program makes and are never freed: a job still running in its caller's
// thread, a socket or a stale holder of the loader may reach them after the
// application "LOADER" has ended.
class _Loader {
 public:
  static constexpr int kThreadStack = 16384;
  static constexpr int32_t kCacheMaxSize = 2097152;

  explicit _Loader(unsigned char slots);
  // Refuses new jobs, cancels every job and ends the job threads; jobs of
  // run mode 1 go on in their callers' threads, which delete them.
  ~_Loader();
  _Loader(const _Loader&) = delete;
  _Loader& operator=(const _Loader&) = delete;

  // load() and stop() use only the shared state below, so a caller that
  // kept the loader past its end is answered, not crashed.
  // Takes ownership of the job and returns 1; 0 for a null job, and 0 once
  // the loader has ended (the caller then keeps the job).
  int load(_Job* job);
  // Cancels every job: running ones are told to stop (never waited for),
  // waiting ones are deleted.
  void stop();
  // The same for the jobs of one client only (a tag of 0 does nothing):
  // its running jobs are told to stop, its waiting ones deleted.
  void stopClient(long tag);
  void stopJobProcessor();

  void* getCache(void*) { return nullptr; }
  void addCache(void*) {}
  void removeAllCache();

  static DList<_Job*>* const m_pWaitQue;
  static DList<_Job*>* const m_pRunQue;
  static DList<_Job*>* const m_pDeadQue;
  static DList<_Job*>* const m_pRun_No_thread_Que;
  static _CountingSemaphore* const m_psemaWaitQue;
  static _CountingSemaphore* const m_psemaRunQue;
  static _Mutex* const m_pmxStop;
  static _Mutex* const m_pmxRun_No_thread;
  static _Mutex* const m_pmxWaitQue;
  static _Mutex* const m_pmxRunQue;
  static _Mutex* const m_pmxDeadQue;
  static std::atomic<uint8_t> m_fRunJobProcThread;
  static _Mutex* const m_pmxCache;
  static _ObList* m_pCacheList;
  static int32_t m_lCacheCurSize;
  static int32_t m_lCacheMaxSize;

  zelHTHREAD m_hJobProcessor = 0;
  unsigned char m_nSlots;

 private:
  static int jobProcessor(void* arg);
  // With a run slot held and m_pmxStop taken: the first waiting job, through
  // init() and on the run queue; null when none waits or its init() failed
  // (that job deleted), the slot then given back.
  static _Job* admitWaiting();
  // What a job thread does with a job: job(), its slot freed, final(), and
  // the job deleted. While jobs wait, the slot goes straight to the first of
  // them, which this thread (`self`) runs next: the result. Waking the
  // processor to hand it to a thread that is woken in turn cost a small
  // fetch more than its own time on a busy machine.
  static _Job* runOnThread(_Job* job, zelHTHREAD self);
  // Stops the running jobs (nodes stay) and deletes the waiting ones.
  static void stopRunningDeleteWaiting();
  static void deleteWaiting();
  static void deleteListed(DList<_Job*>* queue, _Mutex* lock);

  // 1 from construction until the destructor refuses new jobs; written
  // under both m_pmxWaitQue and m_pmxRun_No_thread, read under either.
  static std::atomic<bool> s_fAccepting;

  std::unique_ptr<_JobThreads> m_pThreads;
};

// The loader, waiting (5 ms steps) while the application "LOADER" makes it;
// null once that application has ended.
_Loader* zelGetNetWorkLoader();
void zelNetWorkLoader_Stop();
// Stops the job processor of the loader while it lives; nothing once the
// application "LOADER" has ended (any thread).
void zelNetWorkLoader_StopJobProcessor();
// Entry function of the application "LOADER".
void zelAppNetworkLoader();

// The application's globals: the loader, its running flag and hidden view.
extern std::atomic<_Loader*> g_pNetWorkLoader;
extern std::atomic<uint8_t> g_fNetWorkLoaderRunning;
extern std::atomic<zelHVIEW> g_hNetWorkLoaderView;
