#include "toolkit/winsys/RemoteDepute.h"

#include <cerrno>

#include "toolkit/core/Message.h"

namespace {

// Rectangle p1..p4 (left, top, right, bottom) of `inner` lies inside `outer`.
bool inside(const Event& inner, const Event& outer) {
  return inner[0] >= outer[0] && inner[1] >= outer[1] && inner[2] <= outer[2] &&
         inner[3] <= outer[3];
}

bool isRemoteKey(int msg) {
  return msg == zelMSG_KEY || msg == zelMSG_KEYCTRL || msg == zelMSG_KEYSHIFT || msg == zelMSG_KEYOTHER;
}

void initQueue(_CyclicQueue<Event>& q, Event* storage, int capacity) {
  q.m_pData = storage;
  q.m_nRead = 0;
  q.m_nWrite = 0;
  q.m_nCapacity = capacity;
  q.m_nCount = 0;
}

}  // namespace

RemoteDepute::RemoteDepute()
    : m_pOrdinary(new Event[kOrdinaryPlaces]()), m_pPaint(new Event[kPaintPlaces]()) {
  initQueue(m_Ordinary, m_pOrdinary.get(), kOrdinaryPlaces);
  initQueue(m_PaintTimer, m_pPaint.get(), kPaintPlaces);
  sem_init(&m_Count, 0, 0);
}

RemoteDepute::~RemoteDepute() { sem_destroy(&m_Count); }

bool RemoteDepute::Append(_CyclicQueue<Event>& q, const Event& e) {
  if (!q.add(e)) return false;
  sem_post(&m_Count);
  return true;
}

bool RemoteDepute::AddOrdinary(const Event& e) {
  const int count = m_Ordinary.m_nCount;
  if (e.msg() == zelMSG_EXIT && count == kOrdinaryPlaces) {
    // Only keys and exit messages were taken into the last places, so the
    // newest is one of them; a key is what gives way.
    for (int i = 0; i < count; ++i) {
      if (m_Ordinary[i].msg() == zelMSG_EXIT) return false;
    }
    m_Ordinary[count - 1] = e;
    return true;
  }
  const bool keyOrExit = isRemoteKey(e.msg()) || e.msg() == zelMSG_EXIT;
  if (!keyOrExit && count >= kPostPlaces) return false;
  return Append(m_Ordinary, e);
}

void RemoteDepute::AddPaint(const Event& e) {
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
      AddOrdinary(e);
      break;
  }
}

RemoteDepute::Merge RemoteDepute::AddMerged(const Event& e, int keep, Event* replaced) {
  if (e.msg() == zelMSG_PAINT || e.msg() == zelMSG_TIMER) {
    AddMessage(e);
    return kQueued;
  }
  _MutexHold hold(m_Lock);
  int waiting = 0;
  int newest = -1;
  for (int i = 0; i < m_Ordinary.m_nCount; ++i) {
    const Event& q = m_Ordinary[i];
    if (q.msg() != e.msg() || q.pane() != e.pane()) continue;
    ++waiting;
    newest = i;
  }
  if (newest >= 0 && waiting >= keep) {
    Event& q = m_Ordinary[newest];
    if (replaced) *replaced = q;
    q = e;
    return kMerged;
  }
  return AddOrdinary(e) ? kQueued : kDropped;
}

int RemoteDepute::NextOrdinary() {
  for (int i = 0; i < m_Ordinary.m_nCount; ++i) {
    if (m_Ordinary[i].msg() == zelMSG_EXIT) return i;
  }
  return 0;
}

Event RemoteDepute::TakeOrdinary() {
  const int next = NextOrdinary();
  if (next == 0) return m_Ordinary.get();
  Event e = m_Ordinary[next];
  m_Ordinary.removeAt(next);
  return e;
}

void RemoteDepute::GetMessage(Event& out) {
  while (sem_wait(&m_Count) != 0 && errno == EINTR) {
  }
  _MutexHold hold(m_Lock);
  if (m_Ordinary.m_nCount > 0) {
    out = TakeOrdinary();
  } else if (m_PaintTimer.m_nCount > 0) {
    out = m_PaintTimer.get();
  }
}

int RemoteDepute::PeekMessage(Event& out, int remove) {
  m_Lock.wait();
  _CyclicQueue<Event>* q = nullptr;
  if (m_Ordinary.m_nCount > 0) {
    q = &m_Ordinary;
  } else if (m_PaintTimer.m_nCount > 0) {
    q = &m_PaintTimer;
  } else {
    m_Lock.signal();
    return 0;
  }
  if (remove == 1) {
    out = q == &m_Ordinary ? TakeOrdinary() : q->get();
    m_Lock.signal();
    while (sem_wait(&m_Count) != 0 && errno == EINTR) {
    }
    return 1;
  }
  out = (*q)[q == &m_Ordinary ? NextOrdinary() : 0];
  m_Lock.signal();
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
        return;
      }
    }
    return;
  }
  for (int i = m_Ordinary.m_nCount - 1; i >= 0; --i) {
    const Event& q = m_Ordinary[i];
    if (q.msg() == e.msg() && q[0] == e[0] && q[1] == e[1] && q[2] == e[2] && q[3] == e[3] &&
        (e.pane() == nullptr || q.pane() == e.pane())) {
      m_Ordinary.removeAt(i);
    }
  }
}

int RemoteDepute::OrdinaryCount() {
  _MutexHold hold(m_Lock);
  return m_Ordinary.m_nCount;
}

int RemoteDepute::PaintCount() {
  _MutexHold hold(m_Lock);
  return m_PaintTimer.m_nCount;
}
