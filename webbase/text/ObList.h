// `_ObList`: the doubly linked list of `_Object` pointers that holds element
// trees, channel lists, style rules and most other collections. The list owns
// its nodes, never the objects: owners delete what they listed (usually by
// walking the list before removeAll).
//
// Positions are nodes handed out as void*. A forward walk:
//   void* pos = list.m_pFirst;
//   while (pos) { _Object* o = list.getNext(pos); ... }
#pragma once

#include <cstdint>

// Base of every record stored in an _ObList, so owners can delete any of
// them through the base.
class _Object {
 public:
  virtual ~_Object() = default;
};

class _ListNode {
 public:
  explicit _ListNode(_Object* object) : m_pObject(object) {}
  virtual ~_ListNode() = default;
  _ListNode(const _ListNode&) = delete;
  _ListNode& operator=(const _ListNode&) = delete;

  _Object* m_pObject;
  _ListNode* m_pNext = nullptr;  // null at the last node
  _ListNode* m_pPrev = nullptr;  // null at the first node
};

class _ObList {
 public:
  _ObList() = default;
  virtual ~_ObList();
  _ObList(const _ObList&) = delete;
  _ObList& operator=(const _ObList&) = delete;

  // Both return the new count.
  int addTail(_Object* object);
  int addHead(_Object* object);
  // Unlink the node and return its object; null on an empty list.
  _Object* removeHead();
  _Object* removeTail();
  void removeAt(void* position);
  // Removes the first node holding the object.
  void removeObj(_Object* object);
  // Removes every node holding the object, in one walk.
  void removeEveryObj(_Object* object);
  void removeAll();

  _Object* getAt(void* position) const;
  // Return the object at position and move position to the neighbour (null
  // past the end).
  _Object* getNext(void*& position) const;
  _Object* getPrev(void*& position) const;

  void* getObjPosition(_Object* object) const;
  void* getIDPosition(int index) const;
  int getObjID(_Object* object) const;

  _ListNode* m_pFirst = nullptr;
  _ListNode* m_pLast = nullptr;
  int32_t m_nCount = 0;
};
