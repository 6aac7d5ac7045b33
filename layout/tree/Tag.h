// A node of a parsed page. Most elements are flat: their content follows the
// start node as siblings up to a neutral closing node. Containers the parser
// nests (DIV, table cells, lists) hold their content as a child chain, and
// their closing node follows them. Only the first node of a child chain knows
// its parent.
#pragma once

#include <cstdint>
#include <vector>

#include "layout/text/TextOfTag.h"
#include "webbase/text/ObList.h"
#include "webbase/text/String.h"

class _TagBeh;
class _TagFrameBeh;

// Tag id of a neutral node: a closing tag or a tag kept as no element.
constexpr int kNeutralTag = 255;

class _Tag : public _Object {
 public:
  _Tag() = default;
  ~_Tag() override;
  _Tag(const _Tag&) = delete;
  _Tag& operator=(const _Tag&) = delete;

  // Tree edits: links only, nothing is allocated or freed.
  void addChild(_Tag* n);
  void addNext(_Tag* n);
  _Tag* transferNextToChild();
  void transferToAnotherNext(_Tag* t);
  _Tag* insertToPrev(_Tag* n);

  // The node owns what its slot holds. Element behaviours and the frame
  // records of FRAMESET and FRAME are told apart by what was stored.
  void setBeh(_TagBeh* beh);
  void setObject(_Object* object);
  _TagBeh* getBeh() const { return m_fElement ? reinterpret_cast<_TagBeh*>(m_pObj) : nullptr; }
  _TagFrameBeh* getFrameBeh() const;
  _Object* getObject() const { return m_pObj; }
  // The parent of this node's chain (walks back to the first node).
  _Tag* chainParent() const;

  int m_nID = kNeutralTag;
  // What the page's memory record holds for this node (its storage, its
  // element, attributes and text), given back when the node goes.
  uint32_t m_nCounted = 0;
  _Tag* m_pNext = nullptr;
  _Tag* m_pPrev = nullptr;
  _Tag* m_pChild = nullptr;
  _Tag* m_pParent = nullptr;
  String m_strAttr;
  _TextOfTag m_text;
  int m_fBreak = 0;

 private:
  _Object* m_pObj = nullptr;
  bool m_fElement = false;
};

// Visits `first`, the nodes after it and everything below them, without
// recursion (trees may be deep). A node's next and child are taken before
// `visit` sees it, so `visit` may delete the node.
template <typename Visit>
void forEachTagFrom(_Tag* first, Visit visit) {
  std::vector<_Tag*> pending;
  if (first) pending.push_back(first);
  while (!pending.empty()) {
    _Tag* n = pending.back();
    pending.pop_back();
    if (n->m_pNext) pending.push_back(n->m_pNext);
    if (n->m_pChild) pending.push_back(n->m_pChild);
    visit(n);
  }
}

// The behaviour of each node of a document's node list (inline frames,
// embeds, objects, marquees) that is of the class T; other nodes are
// skipped.
template <typename T, typename Visit>
void forEachElement(const _ObList& nodes, Visit visit) {
  for (_ListNode* n = nodes.m_pFirst; n; n = n->m_pNext) {
    auto* node = static_cast<_Tag*>(n->m_pObject);
    if (auto* element = node ? dynamic_cast<T*>(node->getBeh()) : nullptr) visit(element);
  }
}
