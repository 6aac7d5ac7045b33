// The one loader of the box: every fetch (channel lists, pictures, VOD pages,
// the browser's pages and resources) is a job handed to it. Queued jobs run
// on job threads, at most as many at once as there are run slots; a job of
// run mode 1 runs at once in the caller's thread. The loader lives in the
// application "LOADER".
#pragma once

#include <atomic>
#include <cstdint>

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
};

class _Loader {
 public:
  static constexpr int kThreadStack = 16384;
  static constexpr int32_t kCacheMaxSize = 2097152;

  explicit _Loader(unsigned char slots);
  ~_Loader();
  _Loader(const _Loader&) = delete;
  _Loader& operator=(const _Loader&) = delete;

  // Takes ownership of the job; 0 for a null job, else 1.
  int load(_Job* job);
  // Cancels every job: running ones are told to stop (never waited for),
  // waiting ones are deleted.
  void stop();
  void stopJobProcessor();

  void* getCache(void*) { return nullptr; }
  void addCache(void*) {}
  void removeAllCache();

  static DList<_Job*>* m_pWaitQue;
  static DList<_Job*>* m_pRunQue;
  static DList<_Job*>* m_pDeadQue;
  static DList<_Job*>* m_pRun_No_thread_Que;
  static _CountingSemaphore* m_psemaWaitQue;
  static _CountingSemaphore* m_psemaRunQue;
  static _Mutex* m_pmxStop;
  static _Mutex* m_pmxRun_No_thread;
  static _Mutex* m_pmxWaitQue;
  static _Mutex* m_pmxRunQue;
  static _Mutex* m_pmxDeadQue;
  static std::atomic<uint8_t> m_fRunJobProcThread;
  static _Mutex* m_pmxCache;
  static _ObList* m_pCacheList;
  static int32_t m_lCacheCurSize;
  static int32_t m_lCacheMaxSize;

  zelHTHREAD m_hJobProcessor = 0;
  unsigned char m_nSlots;

 private:
  static int jobProcessor(void* arg);
  static int executor(void* arg);
  // Stops the running jobs (nodes stay) and deletes the waiting ones.
  static void stopRunningDeleteWaiting();
  static void deleteWaiting();
  static void deleteListed(DList<_Job*>* queue, _Mutex* lock);

  // Job threads still inside the executor; the loader's queues and locks
  // must outlive them.
  static std::atomic<int> s_nExecutors;
};

// The loader, waiting (5 ms steps) while the application "LOADER" makes it;
// null once that application has ended.
_Loader* zelGetNetWorkLoader();
void zelNetWorkLoader_Stop();
// Entry function of the application "LOADER".
void zelAppNetworkLoader();

// The application's globals: the loader, its running flag and hidden view.
extern std::atomic<_Loader*> g_pNetWorkLoader;
extern std::atomic<uint8_t> g_fNetWorkLoaderRunning;
extern std::atomic<zelHVIEW> g_hNetWorkLoaderView;
