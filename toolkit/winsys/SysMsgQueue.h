// The window system's own event queue. Created and deleted with the window
// system; nothing posts to it or takes from it yet.
#pragma once
#include <semaphore.h>

#include <cstdint>
#include <memory>

#include "toolkit/core/CyclicQueue.h"
#include "toolkit/core/Mutex.h"

struct SysEvent {
  int32_t kind;
  int32_t p[4];
};

class SysMsgQueue {
 public:
  static constexpr int kPlaces = 256;
  static SysMsgQueue* s_Queue;

  SysMsgQueue();
  ~SysMsgQueue();
  SysMsgQueue(const SysMsgQueue&) = delete;
  SysMsgQueue& operator=(const SysMsgQueue&) = delete;

  // An event of kind 2 replaces the newest queued one when that is of kind 2
  // as well; others are appended (dropped when full).
  void Add(const SysEvent& e);
  // Waits for an event and takes the oldest.
  void Get(SysEvent& out);

 private:
  std::unique_ptr<SysEvent[]> m_pData;
  _CyclicQueue<SysEvent> m_Queue;
  _Mutex m_Lock;
  sem_t m_Count;
};
