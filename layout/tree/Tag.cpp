/*
 * Keeps the one object a node owns and edits the links between nodes. Deleting a node frees that
 * object but no child or sibling, so removing a tree means visiting every node.
 */
#include "layout/tree/Tag.h"

#include "layout/frames/FrameElements.h"
#include "layout/tree/TagBeh.h"
#include "webbase/markup/TagNames.h"

_Tag::~_Tag() {
  delete m_pObj;
  m_pObj = nullptr;
  m_fElement = false;
  m_pChild = nullptr;
  m_pNext = nullptr;
}

// The old object is deleted first, so beh must not be the one already held.
void _Tag::setBeh(_TagBeh* beh) {
  delete m_pObj;
  m_pObj = beh;
  m_fElement = beh != nullptr;
}

void _Tag::setObject(_Object* object) {
  delete m_pObj;
  m_pObj = object;
  m_fElement = false;
}

_TagFrameBeh* _Tag::getFrameBeh() const {
  if (m_fElement || (m_nID != TAG_FRAMESET && m_nID != TAG_FRAME)) return nullptr;
  return dynamic_cast<_TagFrameBeh*>(m_pObj);
}

_Tag* _Tag::chainParent() const {
  const _Tag* n = this;
  while (n->m_pPrev) n = n->m_pPrev;
  return n->m_pParent;
}

void _Tag::addChild(_Tag* n) {
  n->m_pParent = this;
  m_pChild = n;
}

void _Tag::addNext(_Tag* n) {
  n->m_pNext = m_pNext;
  if (m_pNext) m_pNext->m_pPrev = n;
  n->m_pPrev = this;
  m_pNext = n;
}

// With siblings A, B, C, a call on A makes B its only child and C its next node.
_Tag* _Tag::transferNextToChild() {
  _Tag* n = m_pNext;
  m_pChild = n;
  if (!n) return nullptr;
  n->m_pParent = this;
  n->m_pPrev = nullptr;
  m_pNext = n->m_pNext;
  if (m_pNext) m_pNext->m_pPrev = this;
  n->m_pNext = nullptr;
  return n;
}

// When t ends its chain, this node brings its own followers along; the chain it leaves ends at its
// old predecessor.
void _Tag::transferToAnotherNext(_Tag* t) {
  if (m_pPrev == t && t->m_pNext == this) return;
  if (t->m_pNext) {
    m_pNext = t->m_pNext;
    m_pNext->m_pPrev = this;
  }
  if (m_pPrev) {
    _Tag* old = m_pPrev;
    t->m_pNext = this;
    m_pPrev = t;
    old->m_pNext = nullptr;
  } else {
    if (m_pParent) m_pParent->m_pChild = nullptr;
    m_pParent = nullptr;
    m_pPrev = t;
    t->m_pNext = this;
  }
}

// Returns the node that now points to n, either the predecessor or the parent; null means n was
// not linked.
_Tag* _Tag::insertToPrev(_Tag* n) {
  if (m_pPrev) {
    _Tag* p = m_pPrev;
    p->m_pNext = n;
    n->m_pPrev = p;
    n->m_pNext = this;
    m_pPrev = n;
    return p;
  }
  if (m_pParent) {
    _Tag* q = m_pParent;
    n->m_pParent = q;
    q->m_pChild = n;
    n->m_pPrev = nullptr;
    n->m_pNext = this;
    // Only the first node of a chain keeps the parent, so the link passes to n.
    m_pParent = nullptr;
    m_pPrev = n;
    return q;
  }
  return nullptr;
}
