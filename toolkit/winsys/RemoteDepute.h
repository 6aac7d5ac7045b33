// An application's message port. Ordinary messages (256 places) are kept
// apart from paint and timer messages (64 places) and are taken first; a
// waiting exit message is taken before the other ordinary ones (each page
// message ahead of it may cost a whole layout and paint). A
// paint rectangle merges with a queued one of the same pane by containment,
// and a timer message waits at most once per pane and slot. A message that
// finds its queue full is dropped.
//
// The remote's keys and the exit message never lose their place to what
// other threads post: those posts fill at most kPostPlaces of the ordinary
// places, the rest is kept for keys, and an exit message that finds the queue
// full takes the newest key's place (one exit waiting is enough).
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
  // Ordinary places only the remote's keys and the exit message may take.
  static constexpr int kKeyPlaces = 16;
  static constexpr int kPostPlaces = kOrdinaryPlaces - kKeyPlaces;

  // What AddMerged did with a message.
  enum Merge { kDropped = 0, kQueued = 1, kMerged = 2 };

  RemoteDepute();
  ~RemoteDepute() override;

  void Deliver(const Event& e) override { AddMessage(e); }
  void RemoveMessage(const Event& e) override;

  void AddMessage(const Event& e);
  // An ordinary message of which at most `keep` (at least 1) of the same
  // pane and id may wait: beyond that the newest waiting one takes the new
  // values in place and its old ones go to `replaced` (a pointer they carry
  // is the sender's again). kDropped when it found no place (the sender
  // still owns what it carries). Paint and timer messages go to AddMessage.
  Merge AddMerged(const Event& e, int keep, Event* replaced);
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
  bool AddOrdinary(const Event& e);
  bool Append(_CyclicQueue<Event>& q, const Event& e);
  // Under m_Lock, with ordinary messages waiting: the place of the one to
  // take next, and taking it.
  int NextOrdinary();
  Event TakeOrdinary();

  std::unique_ptr<Event[]> m_pOrdinary;
  std::unique_ptr<Event[]> m_pPaint;
  _CyclicQueue<Event> m_Ordinary;
  _Mutex m_Lock;        // guards both queues
  sem_t m_Count;        // posted once per appended message
  _CyclicQueue<Event> m_PaintTimer;
};
