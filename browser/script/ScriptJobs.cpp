#include "browser/script/ScriptJobs.h"

#include <js/CallAndConstruct.h>
#include <js/Exception.h>
#include <js/Interrupt.h>
#include <js/Realm.h>
#include <js/UniquePtr.h>

#include <algorithm>
#include <new>
#include <utility>

// What the engine's debugger would set aside while it runs jobs of its own;
// the box has no debugger, but the engine asks for the means.
class ScriptJobs::Saved final : public JS::JobQueue::SavedJobQueue {
 public:
  // Takes the queue's jobs, leaving it empty.
  explicit Saved(ScriptJobs& queue) : m_queue(queue) { m_jobs.swap(queue.m_jobs); }
  ~Saved() override { m_queue.m_jobs = std::move(m_jobs); }

 private:
  ScriptJobs& m_queue;
  std::deque<Job> m_jobs;
};

ScriptJobs::ScriptJobs(std::function<Page()> running) : m_running(std::move(running)) {}

ScriptJobs::~ScriptJobs() = default;

JSObject* ScriptJobs::getIncumbentGlobal(JSContext* cx) { return JS::CurrentGlobalOrNull(cx); }

bool ScriptJobs::enqueuePromiseJob(JSContext* cx, JS::HandleObject, JS::HandleObject job, JS::HandleObject,
                                   JS::HandleObject) {
  const Page page = m_running();
  if (!page) return false;
  // The engine's hook may not throw: a failed allocation is its own.
  try {
    m_jobs.push_back(Job{page, std::make_unique<JS::PersistentRootedObject>(cx, job)});
  } catch (const std::bad_alloc&) {
    JS_ReportOutOfMemory(cx);
    return false;
  }
  return true;
}

void ScriptJobs::runJobs(JSContext* cx) {
  if (const Page page = m_running()) run(cx, page, [] { return true; });
}

bool ScriptJobs::empty() const { return m_jobs.empty(); }

void ScriptJobs::run(JSContext* cx, Page page, const std::function<bool()>& goesOn) {
  for (;;) {
    auto next = std::find_if(m_jobs.begin(), m_jobs.end(), [page](const Job& j) { return j.page == page; });
    if (next == m_jobs.end()) return;
    JS::RootedObject function(cx, *next->function);
    m_jobs.erase(next);
    // A reaction that queues the next endlessly meets no interrupt check
    // of its own: the queue makes one between jobs.
    if (!JS_CheckForInterrupt(cx) || !goesOn()) break;
    JSAutoRealm realm(cx, function);
    JS::RootedValue ignored(cx);
    if (JS::Call(cx, JS::UndefinedHandleValue, function, JS::HandleValueArray::empty(), &ignored)) continue;
    if (!JS_IsExceptionPending(cx)) break;
    JS_ClearPendingException(cx);
  }
  drop(page);
}

void ScriptJobs::drop(Page page) {
  m_jobs.erase(std::remove_if(m_jobs.begin(), m_jobs.end(), [page](const Job& j) { return j.page == page; }),
               m_jobs.end());
}

void ScriptJobs::clear() { m_jobs.clear(); }

js::UniquePtr<JS::JobQueue::SavedJobQueue> ScriptJobs::saveJobQueue(JSContext* cx) {
  js::UniquePtr<SavedJobQueue> saved;
  try {
    saved = js::MakeUnique<Saved>(*this);
  } catch (const std::bad_alloc&) {
  }
  if (!saved) JS_ReportOutOfMemory(cx);
  return saved;
}
