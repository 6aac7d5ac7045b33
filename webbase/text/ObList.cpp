/*
 * Keeps object pointers in a doubly linked list whose positions are node pointers passed around as
 * void*. The list owns its nodes but not the objects, so removing or destroying leaves the objects
 * alive. Both ends are null when it is empty, and a position is valid only until its node is
 * removed.
 */
#include "webbase/text/ObList.h"

_ObList::~_ObList() { removeAll(); }

int _ObList::addTail(_Object* object) {
  auto* node = new _ListNode(object);
  node->m_pPrev = m_pLast;
  if (m_pLast)
    m_pLast->m_pNext = node;
  else
    m_pFirst = node;
  m_pLast = node;
  // Returns the new count, so the index of the added object is one less.
  return ++m_nCount;
}

int _ObList::addHead(_Object* object) {
  auto* node = new _ListNode(object);
  node->m_pNext = m_pFirst;
  if (m_pFirst)
    m_pFirst->m_pPrev = node;
  else
    m_pLast = node;
  m_pFirst = node;
  return ++m_nCount;
}

_Object* _ObList::removeHead() {
  _ListNode* node = m_pFirst;
  if (!node) return nullptr;
  m_pFirst = node->m_pNext;
  if (m_pFirst)
    m_pFirst->m_pPrev = nullptr;
  else
    m_pLast = nullptr;
  _Object* object = node->m_pObject;
  delete node;
  --m_nCount;
  return object;
}

_Object* _ObList::removeTail() {
  _ListNode* node = m_pLast;
  if (!node) return nullptr;
  m_pLast = node->m_pPrev;
  if (m_pLast)
    m_pLast->m_pNext = nullptr;
  else
    m_pFirst = nullptr;
  _Object* object = node->m_pObject;
  delete node;
  --m_nCount;
  return object;
}

void _ObList::removeAt(void* position) {
  auto* node = static_cast<_ListNode*>(position);
  if (!node) return;
  if (node == m_pFirst) {
    removeHead();
    return;
  }
  if (node == m_pLast) {
    removeTail();
    return;
  }
  // Both ends were handled above, so this node has a neighbour on each side.
  node->m_pPrev->m_pNext = node->m_pNext;
  node->m_pNext->m_pPrev = node->m_pPrev;
  delete node;
  --m_nCount;
}

void _ObList::removeObj(_Object* object) { removeAt(getObjPosition(object)); }

void _ObList::removeEveryObj(_Object* object) {
  if (!object) return;
  _ListNode* node = m_pFirst;
  while (node) {
    // Read before removeAt() deletes the node.
    _ListNode* next = node->m_pNext;
    if (node->m_pObject == object) removeAt(node);
    node = next;
  }
}

void _ObList::removeAll() {
  _ListNode* node = m_pFirst;
  while (node) {
    _ListNode* next = node->m_pNext;
    delete node;
    node = next;
  }
  m_pFirst = nullptr;
  m_pLast = nullptr;
  m_nCount = 0;
}

_Object* _ObList::getAt(void* position) const {
  return position ? static_cast<_ListNode*>(position)->m_pObject : nullptr;
}

_Object* _ObList::getNext(void*& position) const {
  auto* node = static_cast<_ListNode*>(position);
  if (!node) return nullptr;
  // Moves on before returning the current object; the position becomes null after the last one.
  position = node->m_pNext;
  return node->m_pObject;
}

_Object* _ObList::getPrev(void*& position) const {
  auto* node = static_cast<_ListNode*>(position);
  if (!node) return nullptr;
  position = node->m_pPrev;
  return node->m_pObject;
}

void* _ObList::getObjPosition(_Object* object) const {
  // Null is not searched for, so removeObj(nullptr) removes nothing.
  if (!object) return nullptr;
  for (_ListNode* node = m_pFirst; node; node = node->m_pNext)
    if (node->m_pObject == object) return node;
  return nullptr;
}

void* _ObList::getIDPosition(int index) const {
  // Indexes count from 0 at the head.
  if (index < 0 || index >= m_nCount) return nullptr;
  _ListNode* node = m_pFirst;
  while (node && index-- > 0) node = node->m_pNext;
  return node;
}

// Gives the first match or -1; unlike getObjPosition(), it also finds a stored null.
int _ObList::getObjID(_Object* object) const {
  int index = 0;
  for (_ListNode* node = m_pFirst; node; node = node->m_pNext, ++index)
    if (node->m_pObject == object) return index;
  return -1;
}
