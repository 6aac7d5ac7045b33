/*
 * Passes events through a fixed ring to a blocking reader: the semaphore counts appended events,
 * the mutex guards the ring.
 */
#include "toolkit/winsys/SysMsgQueue.h"

#include <cerrno>

SysMsgQueue* SysMsgQueue::s_Queue = nullptr;

SysMsgQueue::SysMsgQueue() : m_pData(new SysEvent[kPlaces]()) {
  m_Queue.m_pData = m_pData.get();
  m_Queue.m_nRead = 0;
  m_Queue.m_nWrite = 0;
  m_Queue.m_nCapacity = kPlaces;
  m_Queue.m_nCount = 0;
  sem_init(&m_Count, 0, 0);
  s_Queue = this;
}

SysMsgQueue::~SysMsgQueue() {
  sem_destroy(&m_Count);
  if (s_Queue == this) s_Queue = nullptr;
}

void SysMsgQueue::Add(const SysEvent& e) {
  _MutexHold hold(m_Lock);
  if (e.kind == 2 && m_Queue.m_nCount > 0) {
    SysEvent& newest = m_Queue[m_Queue.m_nCount - 1];
    if (newest.kind == 2) {
      // No post here: the replaced event was already counted, so two in a row wake one Get.
      newest = e;
      return;
    }
  }
  if (m_Queue.add(e)) sem_post(&m_Count);
}

void SysMsgQueue::Get(SysEvent& out) {
  // A signal may interrupt the wait before anything was counted, so it is retried.
  while (sem_wait(&m_Count) != 0 && errno == EINTR) {
  }
  _MutexHold hold(m_Lock);
  if (m_Queue.m_nCount > 0) out = m_Queue.get();
}
