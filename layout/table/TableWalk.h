// The walks every table pass shares (internal to table/): the rows that take
// part in the grid (TR children with content, each with its grid row
// index) and the cells of a row.
#pragma once

#include <initializer_list>

#include "layout/table/TableElements.h"
#include "webbase/markup/TagNames.h"

template <typename Visit>
void forEachGridRow(const _TagTABLE* table, Visit visit) {
  long index = 0;
  for (_Tag* c = table->m_pTag ? table->m_pTag->m_pChild : nullptr; c; c = c->m_pNext) {
    if (c->m_nID != TAG_TR || !c->m_pChild) continue;
    if (auto* row = dynamic_cast<_TagTR*>(c->getBeh())) visit(row, index++);
  }
}

template <typename Visit>
void forEachCell(const _TagBeh* row, Visit visit) {
  for (_Tag* c = row->m_pTag ? row->m_pTag->m_pChild : nullptr; c; c = c->m_pNext) {
    if (c->m_nID != TAG_TD && c->m_nID != TAG_TH) continue;
    if (auto* cell = dynamic_cast<_TagTD*>(c->getBeh())) visit(cell);
  }
}

// The first of values that is not 0; 0 when all are.
inline uint8_t firstNonZero(std::initializer_list<uint8_t> values) {
  for (uint8_t v : values)
    if (v) return v;
  return 0;
}

inline uint8_t styleTextAlign(const _TagBeh* b) { return b && b->m_pStyle ? b->m_pStyle->m_info.m_nTextAlign : 0; }
inline uint8_t styleFontSize(const _TagBeh* b) { return b && b->m_pStyle ? b->m_pStyle->m_info.m_nFontSize : 0; }
inline uint8_t fontLevel(const _TagBeh* b) { return b ? static_cast<uint8_t>(b->m_font.m_nLevel) : 0; }
