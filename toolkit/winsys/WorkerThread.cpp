/*
 * Runs a function on its own pthread behind a handle that is the ThreadItem pointer itself. Worker
 * and owner share the record's atomic status: once the function returns, the worker posts the
 * optional end message and sleeps until released. Release wakes it, joins it and frees the record.
 */
#include "toolkit/winsys/WorkerThread.h"

#include <unistd.h>

#include <cstdio>

namespace {

void* workerBody(void* p) {
  auto* item = static_cast<ThreadItem*>(p);
  item->threadCopy = pthread_self();
  item->status = ThreadItem::kRunning;
  // Stored before the status, so whoever sees kReturned reads the finished result.
  item->result = item->fn(item->arg);
  item->status = ThreadItem::kReturned;
  if (item->view) {
    tagMessage msg{item->view, zelMSG_THREADEND, reinterpret_cast<intptr_t>(item), 0, 0, 0, 0};
    zelMsgPort_Send(&msg);
  }
  // The owner's zelThread_Release sets kReleased and then joins us.
  std::unique_lock<std::mutex> lock(item->releaseMutex);
  item->released.wait(lock, [item] { return item->status == ThreadItem::kReleased; });
  return nullptr;
}

ThreadItem* item(zelHTHREAD h) { return reinterpret_cast<ThreadItem*>(h); }

}  // namespace

zelHTHREAD zelThread_Create(zelHVIEW view, zelThreadFunc fn, int /*stackSize*/, void* arg) {
  auto* t = new ThreadItem;
  t->fn = fn;
  t->arg = arg;
  t->view = view;
  // The id is stored before the thread runs, so an owner that gets
  // zelMSG_THREADEND at once can already join it.
  if (pthread_create(&t->thread, nullptr, workerBody, t) != 0) {
    puts(" zelthread_create fail");
    delete t;
    return 0;
  }
  return reinterpret_cast<zelHTHREAD>(t);
}

int zelThread_GetStatus(zelHTHREAD h) { return h ? item(h)->status.load() : 0; }

int zelThread_GetResult(zelHTHREAD h) {
  if (!h || item(h)->status != ThreadItem::kReturned) return 0;
  return item(h)->result;
}

// Returns 0 without waiting while the function has not returned; the owner keeps the handle and
// must call again.
int zelThread_Release(zelHTHREAD h) {
  if (!h) return 0;
  ThreadItem* t = item(h);
  int status = t->status;
  if (status == ThreadItem::kCreated || status == ThreadItem::kRunning) return 0;
  t->fn = nullptr;
  {
    // Without the mutex the change could fall between the worker's test and its sleep, and the
    // notify would be lost.
    std::lock_guard<std::mutex> lock(t->releaseMutex);
    t->status = ThreadItem::kReleased;
  }
  t->released.notify_one();
  // The worker still uses the mutex and condition variable inside the record, so it must end
  // before the delete.
  pthread_join(t->thread, nullptr);
  delete t;
  return 1;
}

int zelThread_Reserved0(zelHTHREAD) { return 0; }
int zelThread_Reserved1() { return 1; }
