// An application's message port. Ordinary messages are kept apart from
// paint and timer messages (64 places) and are taken first. A paint
// rectangle merges with a queued one of the same pane by containment, and a
// timer message waits at most once per pane and slot. A message that finds
// its places taken is dropped.
//
// Ordinary messages come in three kinds:
// - the remote's keys and the exit message, which may take all 256 places;
// - other messages, which fill at most kPostPlaces of them, so a flood of
//   them never takes a key's place;
// - a page's own posts (AddMerged): a page's navigation, a loaded picture,
//   a finished document. They are never dropped for want of room: they take
//   no place from the others and the queue grows for them. Their senders
//   bound them (one load result per load; a script's notices merge: at most
//   `keep` of one pane and id wait).
// Every message is taken oldest first, but for one rule: a waiting exit
// message goes ahead of the page posts in front of it (each may cost a
// whole layout and paint), never ahead of anything else, so a key pressed
// or a notice posted before the exit is still acted on.
#pragma once
#include <semaphore.h>

#include <cstdint>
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
  // A page's own ordinary post. With `keep` 1 or more, at most that many of
  // the same pane and id wait: beyond, the newest waiting one takes the new
  // values in place and its old ones go to `replaced` (a pointer they carry
  // is the sender's again); with 0 every one waits. kDropped only when the
  // queue could not grow (the sender still owns what it carries). Paint and
  // timer messages go to AddMessage.
  Merge AddMerged(const Event& e, int keep, Event* replaced);
  // Blocks until a message was counted, then takes the next ordinary one,
  // else the oldest paint or timer one. When a removal emptied the queues
  // `out` is left as it was.
  void GetMessage(Event& out);
  // 0 when both queues are empty; else 1 with the message GetMessage would
  // take, taken when `remove` is 1, copied otherwise.
  int PeekMessage(Event& out, int remove);

  // Queued messages (ordinary, paint and timer), for tests and diagnostics.
  int OrdinaryCount();
  int PaintCount();

 private:
  enum class Kind : uint8_t { kPost, kKey, kExit, kPage };
  struct Waiting {
    Event e;
    Kind kind = Kind::kPost;
  };

  static Kind KindOf(const Event& e);
  void AddPaint(const Event& e);
  void AddTimer(const Event& e);
  // Under m_Lock: appends an ordinary message where its kind finds room.
  bool AddOrdinary(const Event& e, Kind kind);
  bool AppendOrdinary(const Event& e, Kind kind);
  bool Append(_CyclicQueue<Event>& q, const Event& e);
  // Ordinary places taken by messages other than page posts.
  int PlacesTaken() const { return m_Ordinary.m_nCount - m_nPagePosts; }
  // Moves the ordinary messages into storage of `capacity` places (at least
  // their count); false, with nothing changed, when it cannot be had.
  bool ResizeOrdinary(int capacity);
  // Counts off a message of `kind` that leaves the ordinary queue.
  void Forget(Kind kind);
  // Under m_Lock, with ordinary messages waiting: the place of the one to
  // take next, and taking it.
  int NextOrdinary();
  Event TakeOrdinary();

  std::unique_ptr<Waiting[]> m_pOrdinary;
  std::unique_ptr<Event[]> m_pPaint;
  _CyclicQueue<Waiting> m_Ordinary;
  int m_nPagePosts = 0;  // page posts among the ordinary messages
  int m_nExits = 0;      // exit messages among them
  _Mutex m_Lock;         // guards both queues and the counts
  sem_t m_Count;         // posted once per appended message
  _CyclicQueue<Event> m_PaintTimer;
};
