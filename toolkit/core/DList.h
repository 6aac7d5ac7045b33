// The toolkit's doubly linked list with two sentinel nodes, its locked form
// and iterators over both. Lists hold values (mostly pointers) and never
// delete what those point to.
//
// Walking:
//   for (DListIterator<Pane*> it(list); it.Valid(); ++it) use(*it);
// A TDListIterator holds the list's semaphore from its set-up until the walk
// reaches the end or the iterator is destroyed. Code inside such a walk must
// not call any operation of the same list (the semaphore is not recursive:
// it would block for ever) and must not wait for a thread that needs it.
#pragma once
#include "toolkit/core/Mutex.h"

template <class T>
class DListNode {
 public:
  explicit DListNode(const T& value = T()) : m_Value(value) {}
  virtual ~DListNode() = default;
  DListNode(const DListNode&) = delete;
  DListNode& operator=(const DListNode&) = delete;

  T m_Value;
  DListNode* m_pPrev = nullptr;
  DListNode* m_pNext = nullptr;
};

template <class T>
class DList {
 public:
  DList() { DList::Initial(); }
  virtual ~DList() { Flush_data(); }
  DList(const DList&) = delete;
  DList& operator=(const DList&) = delete;

  // Deletes every node (not the values) and relinks the sentinels.
  virtual void Flush() {
    Flush_data();
    Initial();
  }
  // Removes and deletes the node behind `prev`; 0 when that is the tail.
  virtual int RemoveNode(DListNode<T>* prev) {
    DListNode<T>* victim = prev->m_pNext;
    if (victim == &m_Tail) return 0;
    prev->m_pNext = victim->m_pNext;
    victim->m_pNext->m_pPrev = prev;
    delete victim;
    --m_nCount;
    return 1;
  }
  // Empties the list without freeing nodes still linked (use Flush for that).
  virtual void Initial() {
    m_Head.m_pNext = &m_Tail;
    m_Tail.m_pPrev = &m_Head;
    m_Head.m_pPrev = &m_Head;
    m_Tail.m_pNext = &m_Tail;
    m_nCount = 0;
  }
  virtual void AddNode(const T& value, DListNode<T>* after) {
    auto* n = new DListNode<T>(value);
    n->m_pNext = after->m_pNext;
    after->m_pNext = n;
    n->m_pPrev = after;
    n->m_pNext->m_pPrev = n;
    ++m_nCount;
  }
  // The node in front of the first node holding `value`; the last node when
  // none holds it (so RemoveNode of the answer then removes nothing).
  virtual DListNode<T>* FindPrev(const T& value) {
    // The sought value sits in the tail, so the walk needs no end test.
    m_Tail.m_Value = value;
    DListNode<T>* p = &m_Head;
    while (!(p->m_pNext->m_Value == value)) p = p->m_pNext;
    m_Tail.m_Value = T();
    return p;
  }

  void AddTail(const T& value) { AddNode(value, m_Tail.m_pPrev); }
  void AddHead(const T& value) { AddNode(value, &m_Head); }
  // The value inside the first node that holds it, or null.
  T* Find(const T& value) {
    DListNode<T>* n = FindPrev(value)->m_pNext;
    return n == &m_Tail ? nullptr : &n->m_Value;
  }
  int RemoveFind(const T& value) { return RemoveNode(FindPrev(value)); }

  int Count() const { return m_nCount; }
  DListNode<T>* Head() { return &m_Head; }
  DListNode<T>* Tail() { return &m_Tail; }
  bool IsSentinel(const DListNode<T>* n) const { return n == &m_Head || n == &m_Tail; }

 protected:
  void Flush_data() {
    DListNode<T>* p = m_Head.m_pNext;
    while (p != &m_Tail) {
      DListNode<T>* next = p->m_pNext;
      delete p;
      p = next;
    }
    m_nCount = 0;
  }

  DListNode<T> m_Head;
  DListNode<T> m_Tail;
  int m_nCount = 0;
};

template <class T>
class TDListIterator;

// A DList whose every operation runs under the list's own semaphore.
// AddTail, AddHead, Find and RemoveFind hold it for the whole operation, so
// a node another thread removes is never used between the search and the
// change.
template <class T>
class TDList : public DList<T> {
 public:
  TDList() = default;
  ~TDList() override = default;

  void Flush() override {
    _MutexHold hold(m_mutex);
    DList<T>::Flush_data();
    DList<T>::Initial();
  }
  int RemoveNode(DListNode<T>* prev) override {
    _MutexHold hold(m_mutex);
    return DList<T>::RemoveNode(prev);
  }
  void Initial() override {
    _MutexHold hold(m_mutex);
    DList<T>::Initial();
  }
  void AddNode(const T& value, DListNode<T>* after) override {
    _MutexHold hold(m_mutex);
    DList<T>::AddNode(value, after);
  }
  DListNode<T>* FindPrev(const T& value) override {
    _MutexHold hold(m_mutex);
    return DList<T>::FindPrev(value);
  }

  void AddTail(const T& value) {
    _MutexHold hold(m_mutex);
    DList<T>::AddNode(value, this->m_Tail.m_pPrev);
  }
  void AddHead(const T& value) {
    _MutexHold hold(m_mutex);
    DList<T>::AddNode(value, &this->m_Head);
  }
  // The pointer stays valid only while nobody removes the node.
  T* Find(const T& value) {
    _MutexHold hold(m_mutex);
    DListNode<T>* n = DList<T>::FindPrev(value)->m_pNext;
    return n == &this->m_Tail ? nullptr : &n->m_Value;
  }
  bool Has(const T& value) { return Find(value) != nullptr; }
  int RemoveFind(const T& value) {
    _MutexHold hold(m_mutex);
    return DList<T>::RemoveNode(DList<T>::FindPrev(value));
  }

  // For owners that must do several steps as one (lock, walk with a plain
  // DListIterator, change with the DList:: operations, unlock).
  _Mutex& Semaphore() { return m_mutex; }

 private:
  friend class TDListIterator<T>;
  _Mutex m_mutex;
};

template <class T>
class DListIterator {
 public:
  explicit DListIterator(DList<T>& list) : m_pList(&list), m_pCurrent(list.Head()->m_pNext) {}
  virtual ~DListIterator() = default;
  DListIterator(const DListIterator&) = delete;
  DListIterator& operator=(const DListIterator&) = delete;

  bool Valid() const { return !m_pList->IsSentinel(m_pCurrent); }
  DListIterator& operator++() {
    m_pCurrent = m_pCurrent->m_pNext;
    return *this;
  }
  T& operator*() const { return m_pCurrent->m_Value; }
  DListNode<T>* Node() const { return m_pCurrent; }

 protected:
  DListIterator(DList<T>& list, DListNode<T>* current) : m_pList(&list), m_pCurrent(current) {}

  DList<T>* m_pList;
  DListNode<T>* m_pCurrent;
};

// Holds the list's semaphore while it stands on a node (see the top of the
// file: no call into the same list inside the walk).
template <class T>
class TDListIterator : public DListIterator<T> {
 public:
  explicit TDListIterator(TDList<T>& list) : DListIterator<T>(list, lockAndFirst(list)), m_fHolding(1) {}
  ~TDListIterator() override {
    if (m_fHolding) static_cast<TDList<T>*>(this->m_pList)->m_mutex.signal();
  }

  bool Valid() {
    _Mutex& m = static_cast<TDList<T>*>(this->m_pList)->m_mutex;
    if (this->m_pList->IsSentinel(this->m_pCurrent)) {
      if (m_fHolding) m.signal();
      m_fHolding = 0;
      return false;
    }
    if (!m_fHolding) m.wait();
    m_fHolding = 1;
    return true;
  }

 private:
  static DListNode<T>* lockAndFirst(TDList<T>& list) {
    list.m_mutex.wait();
    return list.Head()->m_pNext;
  }

  unsigned char m_fHolding;
};
