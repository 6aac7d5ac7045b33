// The document's CSS rules: a chain of records in the order the sheets were
// read, behind a placeholder head that holds no rule and never matches. The
// chain owns its records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "layout/css/Style.h"

class _StyleChain {
 public:
  _StyleChain();
  ~_StyleChain();
  _StyleChain(const _StyleChain&) = delete;
  _StyleChain& operator=(const _StyleChain&) = delete;

  // The placeholder; the rules follow it through m_pNext.
  _Style* getHead() const { return m_pHead; }
  _Style* getTail() const { return m_pTail; }
  // Takes the record and links it at the tail; returns the first earlier
  // rule with the same selector (see findEqual), or null.
  _Style* append(_Style* rule);
  // Rules behind the head.
  int count() const { return m_nCount; }
  // The first rule with the same selector as info (kind, sub-selectors, tag
  // id, link type, class and id texts ignoring case), or null.
  _Style* findEqual(const _StyleInfo& info) const;

 private:
  _Style* m_pHead;
  _Style* m_pTail;
  int m_nCount = 0;
  // First rule of each selector, so long sheets do not walk the chain for
  // every rule they add: an open-addressing table (a power of two of slots,
  // at most half used) keyed by the rule's own fields, so adding a rule
  // builds no key and allocates nothing but the table's growth.
  struct Slot {
    uint64_t hash = 0;
    _Style* rule = nullptr;
  };
  // The slot holding rule's selector, or the empty slot where it belongs.
  Slot& slotFor(const _StyleInfo& info, uint64_t hash);
  void grow();
  std::vector<Slot> m_slots;
  size_t m_used = 0;
};
