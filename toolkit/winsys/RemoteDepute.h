// An application's message port. Ordinary messages (256 places) are kept
// apart from paint and timer messages (64 places) and are taken first. A
// paint rectangle merges with a queued one of the same pane by containment,
// and a timer message waits at most once per pane and slot. A message that
// finds its queue full is dropped.
#pragma once
#include <semaphore.h>

#include <memory>

#include "toolkit/core/CyclicQueue.h"
#include "toolkit/winsys/Depute.h"
#include "toolkit/core/Mutex.h"

class RemoteDepute : public Depute {
 public:
  static constexpr int kOrdinaryPlaces = 256;
  static constexpr int kPaintPlaces = 64;

  RemoteDepute();
  ~RemoteDepute() override;

  void Deliver(const Event& e) override { AddMessage(e); }
  void RemoveMessage(const Event& e) override;

  void AddMessage(const Event& e);
  // Blocks until a message was counted, then takes the oldest ordinary one,
  // else the oldest paint or timer one. When a removal emptied the queues
  // `out` is left as it was.
  void GetMessage(Event& out);
  // 0 when both queues are empty; else 1 with the oldest message, taken when
  // `remove` is 1, copied otherwise.
  int PeekMessage(Event& out, int remove);

  // Queued messages (ordinary, paint and timer), for tests and diagnostics.
  int OrdinaryCount();
  int PaintCount();

 private:
  void AddPaint(const Event& e);
  void AddTimer(const Event& e);
  void Append(_CyclicQueue<Event>& q, const Event& e);

  std::unique_ptr<Event[]> m_pOrdinary;
  std::unique_ptr<Event[]> m_pPaint;
  _CyclicQueue<Event> m_Ordinary;
  _Mutex m_Lock;        // guards both queues
  sem_t m_Count;        // posted once per appended message
  _CyclicQueue<Event> m_PaintTimer;
};
