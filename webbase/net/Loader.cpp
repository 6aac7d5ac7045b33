#include "webbase/net/Loader.h"

#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "toolkit/winsys/ViewApi.h"
#include "webbase/net/JobThreads.h"
#include "webbase/net/TCPSocket.h"

// Made before main() and never freed (see Loader.h).
DList<_Job*>* const _Loader::m_pWaitQue = new DList<_Job*>();
DList<_Job*>* const _Loader::m_pRunQue = new DList<_Job*>();
DList<_Job*>* const _Loader::m_pDeadQue = new DList<_Job*>();
DList<_Job*>* const _Loader::m_pRun_No_thread_Que = new DList<_Job*>();
_CountingSemaphore* const _Loader::m_psemaWaitQue = new _CountingSemaphore(0);
_CountingSemaphore* const _Loader::m_psemaRunQue = new _CountingSemaphore(0);
_Mutex* const _Loader::m_pmxStop = new _Mutex();
_Mutex* const _Loader::m_pmxRun_No_thread = new _Mutex();
_Mutex* const _Loader::m_pmxWaitQue = new _Mutex();
_Mutex* const _Loader::m_pmxRunQue = new _Mutex();
_Mutex* const _Loader::m_pmxDeadQue = new _Mutex();
std::atomic<uint8_t> _Loader::m_fRunJobProcThread{0};
_Mutex* const _Loader::m_pmxCache = new _Mutex();
_ObList* _Loader::m_pCacheList = nullptr;
int32_t _Loader::m_lCacheCurSize = 0;
int32_t _Loader::m_lCacheMaxSize = _Loader::kCacheMaxSize;
std::atomic<bool> _Loader::s_fAccepting{false};

std::atomic<_Loader*> g_pNetWorkLoader{nullptr};
// 1 before any application runs, so that early callers wait for the loader.
std::atomic<uint8_t> g_fNetWorkLoaderRunning{1};
std::atomic<zelHVIEW> g_hNetWorkLoaderView{0};

namespace {

// Takes every job of the tag off queue (the lock held), telling each to
// stop; the number taken.
int stopTagged(DList<_Job*>* queue, long tag) {
  int taken = 0;
  for (DListNode<_Job*>* prev = queue->Head(); prev->m_pNext != queue->Tail();) {
    _Job* job = prev->m_pNext->m_Value;
    if (job->m_lClientTag != tag) {
      prev = prev->m_pNext;
      continue;
    }
    job->stop();
    queue->RemoveNode(prev);
    ++taken;
  }
  return taken;
}

bool listed(DList<_Job*>* queue, _Job* job) {
  return queue->FindPrev(job)->m_pNext != queue->Tail();
}

// Takes the run-in-caller and wait queue locks in the loader's lock order.
class _AcceptLocks {
 public:
  _AcceptLocks() {
    _Loader::m_pmxStop->wait();
    _Loader::m_pmxRun_No_thread->wait();
    _Loader::m_pmxWaitQue->wait();
  }
  ~_AcceptLocks() {
    _Loader::m_pmxWaitQue->signal();
    _Loader::m_pmxRun_No_thread->signal();
    _Loader::m_pmxStop->signal();
  }
  _AcceptLocks(const _AcceptLocks&) = delete;
  _AcceptLocks& operator=(const _AcceptLocks&) = delete;
};

}  // namespace

_Loader::_Loader(unsigned char slots)
    : m_nSlots(slots), m_pThreads(std::make_unique<_JobThreads>(runOnThread, slots)) {
  // No thread uses the semaphores between two loaders: the last one's
  // processor and job threads have ended, and nothing was accepted since.
  m_psemaWaitQue->reset(0);
  m_psemaRunQue->reset(slots);
  m_fRunJobProcThread = 1;
  {
    _AcceptLocks hold;
    s_fAccepting = true;
  }
  m_hJobProcessor = zelThread_Create(0, jobProcessor, kThreadStack, m_pThreads.get());
  _MutexHold hold(*m_pmxCache);
  m_lCacheCurSize = 0;
  if (!m_pCacheList) m_pCacheList = new _ObList();
}

void _Loader::deleteListed(DList<_Job*>* queue, _Mutex* lock) {
  _MutexHold hold(*lock);
  while (queue->Count() > 0) {
    delete queue->Head()->m_pNext->m_Value;
    queue->RemoveNode(queue->Head());
  }
}

_Loader::~_Loader() {
  {
    _AcceptLocks hold;
    s_fAccepting = false;
  }
  stop();
  stopJobProcessor();
  {
    _MutexHold hold(*m_pmxStop);
    if (m_hJobProcessor) {
      while (zelThread_GetStatus(m_hJobProcessor) != 1) usleep(1000);
      zelThread_Release(m_hJobProcessor);
      m_hJobProcessor = 0;
    }
  }
  // Stopped jobs finish on their threads (final() and deletion) before the
  // threads end.
  m_pThreads->shutDown();
  // Jobs of run mode 1 belong to their callers' threads, and stop() has
  // taken them off their queue; the other queues are empty by now, but
  // whatever is left there is the loader's.
  deleteListed(m_pWaitQue, m_pmxWaitQue);
  deleteListed(m_pRunQue, m_pmxRunQue);
  deleteListed(m_pDeadQue, m_pmxDeadQue);
  removeAllCache();
}

void _Loader::removeAllCache() {
  _MutexHold hold(*m_pmxCache);
  m_lCacheCurSize = 0;
  if (!m_pCacheList) return;
  while (_Object* o = m_pCacheList->removeHead()) delete o;
  delete m_pCacheList;
  m_pCacheList = nullptr;
}

int _Loader::load(_Job* job) {
  if (!job) return 0;
  if (job->m_nRunMode != 1) {
    _MutexHold hold(*m_pmxWaitQue);
    if (!s_fAccepting.load()) return 0;
    m_pWaitQue->AddTail(job);
    m_psemaWaitQue->signal();
    return 1;
  }
  {
    _MutexHold hold(*m_pmxRun_No_thread);
    if (!s_fAccepting.load()) return 0;
    m_pRun_No_thread_Que->AddTail(job);
  }
  job->init();
  job->job();
  {
    _MutexHold hold(*m_pmxRun_No_thread);
    m_pRun_No_thread_Que->RemoveFind(job);
  }
  delete job;
  return 1;
}

void _Loader::deleteWaiting() {
  _MutexHold hold(*m_pmxWaitQue);
  while (m_pWaitQue->Count() > 0) {
    delete m_pWaitQue->Head()->m_pNext->m_Value;
    m_pWaitQue->RemoveNode(m_pWaitQue->Head());
    m_psemaWaitQue->wait();
  }
}

void _Loader::stop() {
  _MutexHold stopHold(*m_pmxStop);
  {
    _MutexHold hold(*m_pmxRun_No_thread);
    while (m_pRun_No_thread_Que->Count() > 0) {
      m_pRun_No_thread_Que->Head()->m_pNext->m_Value->stop();
      m_pRun_No_thread_Que->RemoveNode(m_pRun_No_thread_Que->Head());
    }
  }
  {
    _MutexHold hold(*m_pmxRunQue);
    while (m_pRunQue->Count() > 0) {
      m_pRunQue->Head()->m_pNext->m_Value->stop();
      m_pRunQue->RemoveNode(m_pRunQue->Head());
      m_psemaRunQue->signal();
    }
  }
  deleteWaiting();
}

long newClientTag() {
  static std::atomic<long> s_lastTag{0};
  return ++s_lastTag;
}

void _Loader::stopClient(long tag) {
  if (tag == 0) return;
  _MutexHold stopHold(*m_pmxStop);
  {
    _MutexHold hold(*m_pmxRun_No_thread);
    stopTagged(m_pRun_No_thread_Que, tag);
  }
  {
    _MutexHold hold(*m_pmxRunQue);
    for (int n = stopTagged(m_pRunQue, tag); n > 0; --n) m_psemaRunQue->signal();
  }
  _MutexHold hold(*m_pmxWaitQue);
  for (DListNode<_Job*>* prev = m_pWaitQue->Head(); prev->m_pNext != m_pWaitQue->Tail();) {
    _Job* job = prev->m_pNext->m_Value;
    if (job->m_lClientTag != tag) {
      prev = prev->m_pNext;
      continue;
    }
    m_pWaitQue->RemoveNode(prev);
    delete job;
    m_psemaWaitQue->wait();
  }
}

void _Loader::stopRunningDeleteWaiting() {
  _MutexHold stopHold(*m_pmxStop);
  {
    _MutexHold hold(*m_pmxRunQue);
    for (DListIterator<_Job*> it(*m_pRunQue); it.Valid(); ++it) (*it)->stop();
  }
  deleteWaiting();
}

void _Loader::stopJobProcessor() {
  // The browser's exit and the loader's own end may both stop the processor
  // at once: one of them releases its thread, the other finds it gone.
  static std::mutex ending;
  std::lock_guard<std::mutex> hold(ending);
  m_fRunJobProcThread = 0;
  m_psemaWaitQue->signal();
  if (m_hJobProcessor) {
    for (;;) {
      stopRunningDeleteWaiting();
      if (zelThread_Release(m_hJobProcessor)) break;
      usleep(1000);
    }
    m_hJobProcessor = 0;
    usleep(100 * 1000);
  }
  stopRunningDeleteWaiting();
  usleep(100 * 1000);
}

int _Loader::jobProcessor(void* arg) {
  auto* threads = static_cast<_JobThreads*>(arg);
  puts("call jobProcessor");
  while (m_fRunJobProcThread.load()) {
    // Wait until a job waits (or the end is asked) without taking its count.
    m_psemaWaitQue->wait();
    m_psemaWaitQue->signal();
    if (!m_fRunJobProcThread.load()) break;
    m_psemaRunQue->wait();
    // Held until the job is on its thread, so that stop() never meets a job
    // between the queues.
    _MutexHold stopHold(*m_pmxStop);
    _Job* job = admitWaiting();
    if (!job) continue;
    if (!threads->start(job)) {
      // No thread: the job cannot run; it leaves like a job that failed init.
      _MutexHold hold(*m_pmxRunQue);
      if (listed(m_pRunQue, job)) {
        m_pRunQue->RemoveFind(job);
        m_psemaRunQue->signal();
      }
      delete job;
    }
  }
  puts("jobProcessor loader quit");
  return 0;
}

_Job* _Loader::admitWaiting() {
  _Job* job = nullptr;
  {
    _MutexHold hold(*m_pmxWaitQue);
    if (m_pWaitQue->Count() > 0) {
      job = m_pWaitQue->Head()->m_pNext->m_Value;
      m_pWaitQue->RemoveNode(m_pWaitQue->Head());
      m_psemaWaitQue->wait();
    }
  }
  if (!job || !job->init()) {
    m_psemaRunQue->signal();
    delete job;
    return nullptr;
  }
  _MutexHold hold(*m_pmxRunQue);
  m_pRunQue->AddTail(job);
  return job;
}

_Job* _Loader::runOnThread(_Job* job, zelHTHREAD self) {
  job->job();
  // A job that stop() took off the run queue has had its slot freed there.
  bool slotHeld = false;
  {
    _MutexHold hold(*m_pmxRunQue);
    if (listed(m_pRunQue, job)) {
      m_pRunQue->RemoveFind(job);
      slotHeld = true;
    }
    job->final();
  }
  delete job;
  if (!slotHeld) return nullptr;
  // The processor's own steps for a freed slot, so stop() never meets the
  // next job between the queues either; an ended processor takes no more.
  _MutexHold stopHold(*m_pmxStop);
  if (!m_fRunJobProcThread.load()) {
    m_psemaRunQue->signal();
    return nullptr;
  }
  _Job* next = admitWaiting();
  if (next) next->m_hThread = self;
  return next;
}

_Loader* zelGetNetWorkLoader() {
  for (;;) {
    if (!g_fNetWorkLoaderRunning.load()) return nullptr;
    if (_Loader* loader = g_pNetWorkLoader.load()) return loader;
    usleep(5000);
  }
}

namespace {

// Held while the application "LOADER" deletes its loader, so that another
// application's end that stops the loader's job processor never reaches a
// loader being deleted.
std::mutex& loaderEndLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

void zelNetWorkLoader_StopJobProcessor() {
  std::lock_guard<std::mutex> hold(loaderEndLock());
  if (_Loader* loader = g_pNetWorkLoader.load()) loader->stopJobProcessor();
}

void zelNetWorkLoader_Stop() {
  if (g_fNetWorkLoaderRunning.load() != 1) return;
  if (_Loader* loader = g_pNetWorkLoader.load()) loader->stop();
}

void zelAppNetworkLoader() {
  const zelHPORT port = zelMsgPort_Create();
  const zelHVIEW view = zelView_Create(0, 0, 0, 0, 0, port);
  zelView_SetVisible(view, 0);
  g_hNetWorkLoaderView = view;
  zelShell_RegApp(view, "LOADER");
  g_fNetWorkLoaderRunning = 1;
  _XBXTCPSocket::mfxInitn2ipTbl();
  if (!g_pNetWorkLoader.load()) {
    g_pNetWorkLoader = new _Loader(5);
    puts("initial loader ok");
  }
  while (g_fNetWorkLoaderRunning.load()) {
    tagMessage msg{};
    zelMsgPort_Get(port, &msg);
    if (msg.id == zelMSG_THREADEND) {
      while (!zelThread_Release(static_cast<zelHTHREAD>(msg.p1))) usleep(1000);
    } else if (msg.id == zelMSG_EXIT) {
      zelNetWorkLoader_Stop();
      g_fNetWorkLoaderRunning = 0;
    }
  }
  {
    std::lock_guard<std::mutex> hold(loaderEndLock());
    delete g_pNetWorkLoader.exchange(nullptr);
  }
  _XBXTCPSocket::mfxReleasen2ipTbl();
  g_hNetWorkLoaderView = 0;
  zelView_Destroy(view);
  zelMsgPort_Destroy(port);
}
