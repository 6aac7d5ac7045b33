#include "layout/css/StyleChain.h"

#include "layout/css/CSSText.h"

namespace {

// Folded as String::equalsIgnoreCase folds: ASCII letters only, and never a
// byte that follows a byte of 0x80 or more (the second half of a
// double-byte character).
void appendLower(std::string& key, const String& text) {
  char previous = 0;
  for (long i = 0; i < text.length(); ++i) {
    const char c = cssCharAt(text, i);
    const bool secondHalf = static_cast<unsigned char>(previous) >= 0x80;
    key += (!secondHalf && c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    previous = c;
  }
}

// A count as 7 bits a byte, the high bit saying that more follow: no
// length's bytes are a prefix of another's.
void appendCount(std::string& key, uint32_t n) {
  for (; n >= 0x80; n >>= 7) key += static_cast<char>(0x80 | (n & 0x7F));
  key += static_cast<char>(n);
}

// The small fields and the tag id as raw bytes, then both texts folded; the
// class text's length keeps the two texts apart whatever bytes they hold.
// Kept short so that the key of a short selector needs no allocation.
std::string selectorKey(const _StyleInfo& info) {
  const int32_t tag = info.m_nTagID;
  const char small[3] = {static_cast<char>(info.m_nPriority), static_cast<char>(info.m_nSubSelectors),
                         static_cast<char>(info.m_nLinkType)};
  std::string key;
  key.reserve(sizeof small + sizeof tag + 5 +
              static_cast<size_t>(info.m_strClass.length() + info.m_strID.length()));
  key.append(small, sizeof small);
  key.append(reinterpret_cast<const char*>(&tag), sizeof tag);
  appendCount(key, static_cast<uint32_t>(info.m_strClass.length()));
  appendLower(key, info.m_strClass);
  appendLower(key, info.m_strID);
  return key;
}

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

_Style* _StyleChain::append(_Style* rule) {
  if (!rule) return nullptr;
  rule->m_pPrev = m_pTail;
  rule->m_pNext = nullptr;
  m_pTail->m_pNext = rule;
  m_pTail = rule;
  ++m_nCount;
  // One key and one lookup: the map keeps the first rule of a selector.
  const auto placed = m_firstBySelector.emplace(selectorKey(rule->m_info), rule);
  return placed.second ? nullptr : placed.first->second;
}

_Style* _StyleChain::findEqual(const _StyleInfo& info) const {
  const auto it = m_firstBySelector.find(selectorKey(info));
  return it == m_firstBySelector.end() ? nullptr : it->second;
}
