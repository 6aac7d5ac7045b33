#include "layout/css/StyleChain.h"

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
}
