#include "webbase/net/Loader.h"

#include <unistd.h>

#include <cstdio>

#include "toolkit/winsys/ViewApi.h"
#include "webbase/net/TCPSocket.h"

DList<_Job*>* _Loader::m_pWaitQue = nullptr;
DList<_Job*>* _Loader::m_pRunQue = nullptr;
DList<_Job*>* _Loader::m_pDeadQue = nullptr;
DList<_Job*>* _Loader::m_pRun_No_thread_Que = nullptr;
_CountingSemaphore* _Loader::m_psemaWaitQue = nullptr;
_CountingSemaphore* _Loader::m_psemaRunQue = nullptr;
_Mutex* _Loader::m_pmxStop = nullptr;
_Mutex* _Loader::m_pmxRun_No_thread = nullptr;
_Mutex* _Loader::m_pmxWaitQue = nullptr;
_Mutex* _Loader::m_pmxRunQue = nullptr;
_Mutex* _Loader::m_pmxDeadQue = nullptr;
std::atomic<uint8_t> _Loader::m_fRunJobProcThread{0};
_Mutex* _Loader::m_pmxCache = nullptr;
_ObList* _Loader::m_pCacheList = nullptr;
int32_t _Loader::m_lCacheCurSize = 0;
int32_t _Loader::m_lCacheMaxSize = _Loader::kCacheMaxSize;
std::atomic<int> _Loader::s_nExecutors{0};

std::atomic<_Loader*> g_pNetWorkLoader{nullptr};
// 1 before any application runs, so that early callers wait for the loader.
std::atomic<uint8_t> g_fNetWorkLoaderRunning{1};
std::atomic<zelHVIEW> g_hNetWorkLoaderView{0};

namespace {

bool listed(DList<_Job*>* queue, _Job* job) {
  return queue->FindPrev(job)->m_pNext != queue->Tail();
}

}  // namespace

_Loader::_Loader(unsigned char slots) : m_nSlots(slots) {
  m_psemaWaitQue = new _CountingSemaphore(0);
  m_psemaRunQue = new _CountingSemaphore(slots);
  m_pmxStop = new _Mutex();
  m_pmxRun_No_thread = new _Mutex();
  m_pmxWaitQue = new _Mutex();
  m_pmxRunQue = new _Mutex();
  m_pmxDeadQue = new _Mutex();
  m_pWaitQue = new DList<_Job*>();
  m_pRunQue = new DList<_Job*>();
  m_pDeadQue = new DList<_Job*>();
  m_pRun_No_thread_Que = new DList<_Job*>();
  m_fRunJobProcThread = 1;
  m_hJobProcessor = zelThread_Create(0, jobProcessor, kThreadStack, nullptr);
  m_pmxCache = new _Mutex();
  m_pCacheList = new _ObList();
}

void _Loader::deleteListed(DList<_Job*>* queue, _Mutex* lock) {
  _MutexHold hold(*lock);
  while (queue->Count() > 0) {
    delete queue->Head()->m_pNext->m_Value;
    queue->RemoveNode(queue->Head());
  }
}

_Loader::~_Loader() {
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
  // Stopped jobs still finishing on their threads use the queues and locks
  // below; they are only torn down once every job thread is out.
  while (s_nExecutors.load() > 0) usleep(10 * 1000);
  deleteListed(m_pRun_No_thread_Que, m_pmxRun_No_thread);
  deleteListed(m_pWaitQue, m_pmxWaitQue);
  deleteListed(m_pRunQue, m_pmxRunQue);
  deleteListed(m_pDeadQue, m_pmxDeadQue);
  delete m_pRun_No_thread_Que;
  delete m_pWaitQue;
  delete m_pRunQue;
  delete m_pDeadQue;
  m_pRun_No_thread_Que = m_pWaitQue = m_pRunQue = m_pDeadQue = nullptr;
  delete m_psemaWaitQue;
  delete m_psemaRunQue;
  m_psemaWaitQue = m_psemaRunQue = nullptr;
  delete m_pmxStop;
  delete m_pmxRun_No_thread;
  delete m_pmxWaitQue;
  delete m_pmxRunQue;
  delete m_pmxDeadQue;
  m_pmxStop = m_pmxRun_No_thread = m_pmxWaitQue = m_pmxRunQue = m_pmxDeadQue = nullptr;
  removeAllCache();
  delete m_pmxCache;
  m_pmxCache = nullptr;
}

void _Loader::removeAllCache() {
  if (!m_pmxCache) return;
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
    {
      _MutexHold hold(*m_pmxWaitQue);
      m_pWaitQue->AddTail(job);
    }
    m_psemaWaitQue->signal();
    return 1;
  }
  {
    _MutexHold hold(*m_pmxRun_No_thread);
    m_pRun_No_thread_Que->AddTail(job);
  }
  job->init();
  job->job();
  {
    _MutexHold hold(*m_pmxRun_No_thread);
    m_pRun_No_thread_Que->RemoveNode(m_pRun_No_thread_Que->FindPrev(job));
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

void _Loader::stopRunningDeleteWaiting() {
  _MutexHold stopHold(*m_pmxStop);
  {
    _MutexHold hold(*m_pmxRunQue);
    for (DListIterator<_Job*> it(*m_pRunQue); it.Valid(); ++it) (*it)->stop();
  }
  deleteWaiting();
}

void _Loader::stopJobProcessor() {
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

int _Loader::jobProcessor(void* /*arg*/) {
  puts("call jobProcessor");
  while (m_fRunJobProcThread.load()) {
    // Wait until a job waits (or the end is asked) without taking its count.
    m_psemaWaitQue->wait();
    m_psemaWaitQue->signal();
    if (!m_fRunJobProcThread.load()) break;
    m_psemaRunQue->wait();
    m_pmxStop->wait();
    _Job* job = nullptr;
    {
      _MutexHold hold(*m_pmxWaitQue);
      if (m_pWaitQue->Count() > 0) {
        job = m_pWaitQue->Head()->m_pNext->m_Value;
        m_pWaitQue->RemoveNode(m_pWaitQue->Head());
        m_psemaWaitQue->wait();
      }
    }
    if (job && job->init()) {
      {
        _MutexHold hold(*m_pmxRunQue);
        m_pRunQue->AddTail(job);
      }
      s_nExecutors.fetch_add(1);
      const zelHTHREAD t =
          zelThread_Create(g_hNetWorkLoaderView.load(), executor, kThreadStack, job);
      if (t) {
        job->m_hThread = t;
      } else {
        // No thread: the job cannot run; it leaves like a job that failed init.
        s_nExecutors.fetch_sub(1);
        _MutexHold hold(*m_pmxRunQue);
        if (listed(m_pRunQue, job)) {
          m_pRunQue->RemoveNode(m_pRunQue->FindPrev(job));
          m_psemaRunQue->signal();
        }
        delete job;
      }
      m_pmxStop->signal();
    } else {
      m_psemaRunQue->signal();
      delete job;
      m_pmxStop->signal();
    }
  }
  puts("jobProcessor loader quit");
  return 0;
}

int _Loader::executor(void* arg) {
  auto* job = static_cast<_Job*>(arg);
  if (!job) {
    s_nExecutors.fetch_sub(1);
    return 0;
  }
  // The processor holds the stop lock until it has stored this thread's
  // handle in the job; passing through it keeps that store before the
  // job's deletion below.
  m_pmxStop->wait();
  m_pmxStop->signal();
  usleep(1);
  job->job();
  usleep(1);
  {
    _MutexHold hold(*m_pmxRunQue);
    if (listed(m_pRunQue, job)) {
      m_pRunQue->RemoveNode(m_pRunQue->FindPrev(job));
      m_psemaRunQue->signal();
    }
    usleep(1);
    job->final();
  }
  usleep(1);
  delete job;
  s_nExecutors.fetch_sub(1);
  return 0;
}

_Loader* zelGetNetWorkLoader() {
  for (;;) {
    if (!g_fNetWorkLoaderRunning.load()) return nullptr;
    if (_Loader* loader = g_pNetWorkLoader.load()) return loader;
    usleep(5000);
  }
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
  delete g_pNetWorkLoader.exchange(nullptr);
  _XBXTCPSocket::mfxReleasen2ipTbl();
  g_hNetWorkLoaderView = 0;
  zelView_Destroy(view);
  zelMsgPort_Destroy(port);
}
