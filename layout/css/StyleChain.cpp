#include "layout/css/StyleChain.h"

#include "layout/css/CSSText.h"

namespace {

inline bool foldable(char c, char previous) {
  return static_cast<unsigned char>(previous) < 0x80 && c >= 'A' && c <= 'Z';
}

// Folded as String::equalsIgnoreCase folds: ASCII letters only, and never a
// byte that follows a byte of 0x80 or more (the second half of a
// double-byte character); texts equal that way hash alike.
uint64_t hashFolded(uint64_t h, const String& text) {
  const CSSBytes bytes(text);
  char previous = 0;
  for (long i = 0; i < bytes.length(); ++i) {
    const char c = bytes[i];
    const char folded = foldable(c, previous) ? static_cast<char>(c + 32) : c;
    h = (h ^ static_cast<unsigned char>(folded)) * 0x100000001b3ULL;
    previous = c;
  }
  // The length keeps the class and id texts apart.
  return (h ^ static_cast<uint64_t>(bytes.length())) * 0x100000001b3ULL;
}

uint64_t selectorHash(const _StyleInfo& info) {
  uint64_t h = 0xcbf29ce484222325ULL;
  h = (h ^ static_cast<uint8_t>(info.m_nPriority)) * 0x100000001b3ULL;
  h = (h ^ info.m_nSubSelectors) * 0x100000001b3ULL;
  h = (h ^ info.m_nLinkType) * 0x100000001b3ULL;
  h = (h ^ static_cast<uint32_t>(info.m_nTagID)) * 0x100000001b3ULL;
  h = hashFolded(h, info.m_strClass);
  h = hashFolded(h, info.m_strID);
  // The high bits mixed down, as the table takes the low ones.
  return h ^ (h >> 29) ^ (h >> 47);
}

// The same selector: kind, sub-selectors, tag id, link type, and the class
// and id texts ignoring case.
bool sameSelector(const _StyleInfo& a, const _StyleInfo& b) {
  return a.m_nPriority == b.m_nPriority && a.m_nSubSelectors == b.m_nSubSelectors &&
         a.m_nTagID == b.m_nTagID && a.m_nLinkType == b.m_nLinkType &&
         a.m_strClass.equalsIgnoreCase(b.m_strClass) && a.m_strID.equalsIgnoreCase(b.m_strID);
}

// Room for 128 selectors before the first growth: a page's sheets mostly
// hold a few hundred rules.
constexpr size_t kFirstSlots = 256;

}  // namespace

_StyleChain::_StyleChain() : m_pHead(new _Style), m_pTail(m_pHead) {}

_StyleChain::~_StyleChain() {
  _Style* rule = m_pHead;
  while (rule) {
    _Style* next = rule->m_pNext;
    delete rule;
    rule = next;
  }
}

_StyleChain::Slot& _StyleChain::slotFor(const _StyleInfo& info, uint64_t hash) {
  const size_t mask = m_slots.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    Slot& slot = m_slots[i];
    if (!slot.rule || (slot.hash == hash && sameSelector(slot.rule->m_info, info))) return slot;
  }
}

void _StyleChain::grow() {
  std::vector<Slot> old(m_slots.empty() ? kFirstSlots : m_slots.size() * 2);
  old.swap(m_slots);
  const size_t mask = m_slots.size() - 1;
  for (const Slot& slot : old) {
    if (!slot.rule) continue;
    size_t i = slot.hash & mask;
    while (m_slots[i].rule) i = (i + 1) & mask;
    m_slots[i] = slot;
  }
}

_Style* _StyleChain::append(_Style* rule) {
  if (!rule) return nullptr;
  rule->m_pPrev = m_pTail;
  rule->m_pNext = nullptr;
  m_pTail->m_pNext = rule;
  m_pTail = rule;
  ++m_nCount;
  // One hash and one probe: the table keeps the first rule of a selector.
  if ((m_used + 1) * 2 > m_slots.size()) grow();
  const uint64_t hash = selectorHash(rule->m_info);
  Slot& slot = slotFor(rule->m_info, hash);
  if (slot.rule) return slot.rule;
  slot.hash = hash;
  slot.rule = rule;
  ++m_used;
  return nullptr;
}

_Style* _StyleChain::findEqual(const _StyleInfo& info) const {
  if (m_slots.empty()) return nullptr;
  return const_cast<_StyleChain*>(this)->slotFor(info, selectorHash(info)).rule;
}
