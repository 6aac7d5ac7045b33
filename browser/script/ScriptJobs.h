// The promise jobs of the pages' scripts (a then's reaction, the rest of an
// async function after an await). The engine queues each with the page
// whose run made it; that page's run drains them as it ends, so they run in
// its global, under its deadline and counted with the run. A page that goes
// drops its own jobs unrun.
#pragma once

#include <jsapi.h>
#include <js/Promise.h>

#include <deque>
#include <functional>
#include <memory>

class ScriptJobs final : public JS::JobQueue {
 public:
  // Which page a job belongs to; null for none.
  using Page = const void*;

  // running tells the page whose run is on the stack (a job queued with
  // none is refused: there is no page to run it for).
  explicit ScriptJobs(std::function<Page()> running);
  ~ScriptJobs() override;
  ScriptJobs(const ScriptJobs&) = delete;
  ScriptJobs& operator=(const ScriptJobs&) = delete;

  JSObject* getIncumbentGlobal(JSContext* cx) override;
  bool enqueuePromiseJob(JSContext* cx, JS::HandleObject promise, JS::HandleObject job,
                         JS::HandleObject allocationSite, JS::HandleObject incumbentGlobal) override;
  // Runs the running page's jobs.
  void runJobs(JSContext* cx) override;
  bool empty() const override;

  // Runs the page's jobs in order, with those they queue in turn, while
  // goesOn holds. A job that throws lets the next run; one that is ended
  // (no exception: the run's deadline or bound) ends the rest, which go
  // unrun like those left when goesOn fails.
  void run(JSContext* cx, Page page, const std::function<bool()>& goesOn);
  // Drops the page's jobs unrun.
  void drop(Page page);
  // Drops every job (before the engine ends: the jobs are its roots).
  void clear();

 private:
  struct Job {
    Page page;
    std::unique_ptr<JS::PersistentRootedObject> function;
  };
  class Saved;

  js::UniquePtr<SavedJobQueue> saveJobQueue(JSContext* cx) override;

  std::function<Page()> m_running;
  std::deque<Job> m_jobs;
};
