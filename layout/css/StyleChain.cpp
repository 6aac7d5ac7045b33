#include "layout/css/StyleChain.h"

namespace {

void appendLower(std::string& key, const String& text) {
  for (long i = 0; i < text.length(); ++i) {
    const char c = text.charAt(i);
    key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  }
}

// Texts may hold any byte, so their lengths keep the two apart.
std::string selectorKey(const _StyleInfo& info) {
  std::string key = std::to_string(info.m_nPriority) + "/" + std::to_string(info.m_nSubSelectors) + "/" +
                    std::to_string(info.m_nTagID) + "/" + std::to_string(info.m_nLinkType) + "/" +
                    std::to_string(info.m_strClass.length()) + "/";
  appendLower(key, info.m_strClass);
  key += "/";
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

void _StyleChain::append(_Style* rule) {
  if (!rule) return;
  rule->m_pPrev = m_pTail;
  rule->m_pNext = nullptr;
  m_pTail->m_pNext = rule;
  m_pTail = rule;
  ++m_nCount;
  m_firstBySelector.emplace(selectorKey(rule->m_info), rule);
}

_Style* _StyleChain::findEqual(const _StyleInfo& info) const {
  const auto it = m_firstBySelector.find(selectorKey(info));
  return it == m_firstBySelector.end() ? nullptr : it->second;
}
