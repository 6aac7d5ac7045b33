/*
 * Holds an application's waiting messages in two rings under m_Lock: ordinary ones in a ring that
 * can grow, paint and timer messages in one of fixed size. Adding merges or refuses some of them,
 * and each append posts m_Count once. A taker prefers ordinary messages and gets a paint or timer
 * only when none of those waits. Removing a message leaves the semaphore as it is, so a later take
 * may come back empty. m_nPagePosts and m_nExits have to follow every entry of their kind that
 * comes or goes.
 */
#include "toolkit/winsys/RemoteDepute.h"

#include <cerrno>
#include <new>

#include "toolkit/core/Message.h"

namespace {

// Rectangle p1..p4 (left, top, right, bottom) of `inner` lies inside `outer`.
bool inside(const Event& inner, const Event& outer) {
  // Equal edges count as inside, so a repeat of the same rectangle is covered as well.
  return inner[0] >= outer[0] && inner[1] >= outer[1] && inner[2] <= outer[2] &&
         inner[3] <= outer[3];
}

bool isRemoteKey(int msg) {
  return msg == zelMSG_KEY || msg == zelMSG_KEYCTRL || msg == zelMSG_KEYSHIFT || msg == zelMSG_KEYOTHER;
}

template <class T>
void initQueue(_CyclicQueue<T>& q, T* storage, int capacity) {
  // The ring only borrows the storage; the unique_ptr members own it and must outlive its use.
  q.m_pData = storage;
  q.m_nRead = 0;
  q.m_nWrite = 0;
  q.m_nCapacity = capacity;
  q.m_nCount = 0;
}

}  // namespace

RemoteDepute::RemoteDepute()
    : m_pOrdinary(new Waiting[kOrdinaryPlaces]()), m_pPaint(new Event[kPaintPlaces]()) {
  initQueue(m_Ordinary, m_pOrdinary.get(), kOrdinaryPlaces);
  initQueue(m_PaintTimer, m_pPaint.get(), kPaintPlaces);
  sem_init(&m_Count, 0, 0);
}

RemoteDepute::~RemoteDepute() { sem_destroy(&m_Count); }

RemoteDepute::Kind RemoteDepute::KindOf(const Event& e) {
  if (isRemoteKey(e.msg())) return Kind::kKey;
  // kPage is not given here: only AddMerged queues messages of that kind.
  return e.msg() == zelMSG_EXIT ? Kind::kExit : Kind::kPost;
}

bool RemoteDepute::Append(_CyclicQueue<Event>& q, const Event& e) {
  // A full ring refuses the event, and the semaphore is then left alone so that no taker wakes for
  // nothing.
  if (!q.add(e)) return false;
  sem_post(&m_Count);
  return true;
}

bool RemoteDepute::ResizeOrdinary(int capacity) {
  // A failed allocation leaves the old ring untouched. The capacity must not be below the number
  // waiting; the callers double a full ring or shrink an empty one.
  std::unique_ptr<Waiting[]> storage(new (std::nothrow) Waiting[capacity]);
  if (!storage) return false;
  const int count = m_Ordinary.m_nCount;
  // Index 0 is the oldest entry, so the copy also straightens a ring that had wrapped round.
  for (int i = 0; i < count; ++i) storage[i] = m_Ordinary[i];
  initQueue(m_Ordinary, storage.get(), capacity);
  // The next free place: 8 entries moved into 16 places give 8. A ring filled to the last place
  // wraps to 0.
  m_Ordinary.m_nWrite = count == capacity ? 0 : count;
  m_Ordinary.m_nCount = count;
  m_pOrdinary = std::move(storage);
  return true;
}

bool RemoteDepute::AppendOrdinary(const Event& e, Kind kind) {
  if (m_Ordinary.m_nCount == m_Ordinary.m_nCapacity && !ResizeOrdinary(m_Ordinary.m_nCapacity * 2)) return false;
  m_Ordinary.add(Waiting{e, kind});
  if (kind == Kind::kPage) ++m_nPagePosts;
  if (kind == Kind::kExit) ++m_nExits;
  sem_post(&m_Count);
  return true;
}

bool RemoteDepute::AddOrdinary(const Event& e, Kind kind) {
  // Each kind has its own limit: page posts are always tried, other posts stop at kPostPlaces,
  // keys and exits at kOrdinaryPlaces. The earlier stop for posts keeps room for the other two.
  const int taken = PlacesTaken();
  switch (kind) {
    case Kind::kPage:
      return AppendOrdinary(e, kind);
    case Kind::kPost:
      return taken < kPostPlaces && AppendOrdinary(e, kind);
    case Kind::kKey:
      return taken < kOrdinaryPlaces && AppendOrdinary(e, kind);
    case Kind::kExit:
      if (taken < kOrdinaryPlaces) return AppendOrdinary(e, kind);
      if (m_nExits > 0) return false;  // one exit waiting is enough
      // Only keys and exit messages take the last places: the newest key
      // gives way.
      for (int i = m_Ordinary.m_nCount - 1; i >= 0; --i) {
        Waiting& w = m_Ordinary[i];
        if (w.kind != Kind::kKey) continue;
        // The exit takes over the key's place in line and its count in the semaphore, so nothing
        // is posted here.
        w = Waiting{e, Kind::kExit};
        ++m_nExits;
        return true;
      }
      return false;
  }
  return false;
}

void RemoteDepute::AddPaint(const Event& e) {
  // With 0,0-9,9 waiting for a pane, a new 0,0-19,19 replaces it and a new 2,2-5,5 is dropped.
  // Rectangles that only overlap in part wait side by side.
  for (int i = 0; i < m_PaintTimer.m_nCount; ++i) {
    Event& q = m_PaintTimer[i];
    if (q.msg() != zelMSG_PAINT || q.pane() != e.pane()) continue;
    if (inside(q, e)) {
      // The bigger repaint takes the place of the first one it covers.
      q = e;
      return;
    }
    if (inside(e, q)) return;
  }
  Append(m_PaintTimer, e);
}

void RemoteDepute::AddTimer(const Event& e) {
  for (int i = m_PaintTimer.m_nCount - 1; i >= 0; --i) {
    const Event& q = m_PaintTimer[i];
    // One waiting message per pane and timer (p1) is enough, so ticks do not pile up while the
    // application is busy.
    if (q.msg() == zelMSG_TIMER && q.pane() == e.pane() && q[0] == e[0]) return;
  }
  Append(m_PaintTimer, e);
}

void RemoteDepute::AddMessage(const Event& e) {
  _MutexHold hold(m_Lock);
  switch (e.msg()) {
    case zelMSG_PAINT:
      AddPaint(e);
      break;
    case zelMSG_TIMER:
      AddTimer(e);
      break;
    default:
      AddOrdinary(e, KindOf(e));
      break;
  }
}

RemoteDepute::Merge RemoteDepute::AddMerged(const Event& e, int keep, Event* replaced) {
  if (e.msg() == zelMSG_PAINT || e.msg() == zelMSG_TIMER) {
    // Done before the lock is taken below, as AddMessage takes it itself. These two kinds have
    // merging rules of their own.
    AddMessage(e);
    return kQueued;
  }
  _MutexHold hold(m_Lock);
  // From the newest back, until `keep` of the same pane and id are found:
  // a loop's post finds the one it merges into near the end.
  int waiting = 0;
  int newest = -1;
  // With keep 2 and posts A1 and A2 waiting, A3 finds two, so it overwrites the newer and A1, A3
  // remain. With keep 0 the loop does not run and the post is appended.
  for (int i = m_Ordinary.m_nCount - 1; i >= 0 && waiting < keep; --i) {
    const Waiting& q = m_Ordinary[i];
    if (q.kind != Kind::kPage || q.e.msg() != e.msg() || q.e.pane() != e.pane()) continue;
    if (newest < 0) newest = i;
    ++waiting;
  }
  if (keep > 0 && waiting >= keep) {
    Event& q = m_Ordinary[newest].e;
    if (replaced) *replaced = q;
    // The entry keeps its place and its kind, so neither the counts nor the semaphore change.
    q = e;
    return kMerged;
  }
  return AppendOrdinary(e, Kind::kPage) ? kQueued : kDropped;
}

int RemoteDepute::NextOrdinary() {
  // An exit overtakes page posts but nothing else: page, page, exit gives index 2, while page,
  // key, exit gives 0 because the key ends the search.
  if (m_nExits == 0) return 0;
  for (int i = 0; i < m_Ordinary.m_nCount; ++i) {
    const Kind kind = m_Ordinary[i].kind;
    if (kind == Kind::kExit) return i;
    if (kind != Kind::kPage) break;
  }
  return 0;
}

void RemoteDepute::Forget(Kind kind) {
  if (kind == Kind::kPage) --m_nPagePosts;
  if (kind == Kind::kExit) --m_nExits;
}

Event RemoteDepute::TakeOrdinary() {
  const int next = NextOrdinary();
  Waiting w;
  if (next == 0) {
    w = m_Ordinary.get();
  } else {
    w = m_Ordinary[next];
    m_Ordinary.removeAt(next);
  }
  // Keeps the counts of page posts and exits in step with the ring; other kinds are not counted.
  Forget(w.kind);
  // Storage grown for a burst of page posts goes once they are taken.
  if (m_Ordinary.m_nCount == 0 && m_Ordinary.m_nCapacity > kOrdinaryPlaces) ResizeOrdinary(kOrdinaryPlaces);
  return w.e;
}

void RemoteDepute::GetMessage(Event& out) {
  // A signal can interrupt sem_wait with EINTR, in which case the wait simply starts again.
  while (sem_wait(&m_Count) != 0 && errno == EINTR) {
  }
  _MutexHold hold(m_Lock);
  // If both rings are empty, because the counted message was removed, `out` stays as the caller
  // passed it.
  if (m_Ordinary.m_nCount > 0) {
    out = TakeOrdinary();
  } else if (m_PaintTimer.m_nCount > 0) {
    out = m_PaintTimer.get();
  }
}

int RemoteDepute::PeekMessage(Event& out, int remove) {
  {
    _MutexHold hold(m_Lock);
    const bool ordinary = m_Ordinary.m_nCount > 0;
    if (!ordinary && m_PaintTimer.m_nCount == 0) return 0;
    // Only a remove of exactly 1 takes the message. Any other value shows the one the next take
    // would give, so both ask NextOrdinary.
    if (remove != 1) {
      out = ordinary ? m_Ordinary[NextOrdinary()].e : m_PaintTimer[0];
      return 1;
    }
    out = ordinary ? TakeOrdinary() : m_PaintTimer.get();
  }
  // Uses up the semaphore count that belongs to the message just taken, after the lock is released
  // so that a wait here does not keep senders out.
  while (sem_wait(&m_Count) != 0 && errno == EINTR) {
  }
  return 1;
}

void RemoteDepute::RemoveMessage(const Event& e) {
  _MutexHold hold(m_Lock);
  // The counter stays as it is: a later take may find nothing and hands out
  // an empty record.
  if (e.msg() == zelMSG_TIMER) {
    for (int i = m_PaintTimer.m_nCount - 1; i >= 0; --i) {
      const Event& q = m_PaintTimer[i];
      if (q.msg() == zelMSG_TIMER && q.pane() == e.pane() && q[0] == e[0]) {
        m_PaintTimer.removeAt(i);
        // One is enough, since AddTimer lets no second one for the same pane and timer wait.
        return;
      }
    }
    return;
  }
  // Removes all that match. Going from the newest back, a removal does not shift the entries still
  // to be looked at.
  for (int i = m_Ordinary.m_nCount - 1; i >= 0; --i) {
    const Waiting& w = m_Ordinary[i];
    const Event& q = w.e;
    if (q.msg() == e.msg() && q[0] == e[0] && q[1] == e[1] && q[2] == e[2] && q[3] == e[3] &&
        (e.pane() == nullptr || q.pane() == e.pane())) {
      // Has to come before removeAt, because w refers to the entry inside the ring.
      Forget(w.kind);
      m_Ordinary.removeAt(i);
    }
  }
}

int RemoteDepute::OrdinaryCount() {
  // The lock makes the number exact when read, but it may be out of date once the caller has it.
  _MutexHold hold(m_Lock);
  return m_Ordinary.m_nCount;
}

int RemoteDepute::PaintCount() {
  _MutexHold hold(m_Lock);
  return m_PaintTimer.m_nCount;
}
