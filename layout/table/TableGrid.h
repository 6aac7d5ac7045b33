// The grid of one table: its columns with their minimum, maximum and final
// widths, and its rows with their heights. Rebuilt for every layout and
// every width measurement of the table; reached by index, so a table of many
// cells is entered in one walk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "webbase/text/ObList.h"

class _TagTABLE;

// A grid has at most this many columns; spans stop there.
constexpr long kMaxGridColumns = 1L << 20;

class _InfoCol : public _Object {
 public:
  long m_nIndex = 0;
  long m_lColMax = 1;
  long m_lColMin = 1;
  long m_lColWidth = 0;
  long m_nBusyUntil = 0;
  // Negative while a percentage (-30 is 30 %), pixels once shared.
  long m_lPercent = 0;
  long m_lColX = 0;
  uint8_t m_fFixed = 0;
};

class _InfoRow : public _Object {
 public:
  long m_nIndex = 0;
  long m_lRowHeight = 1;
};

class _InfoTable {
 public:
  long m_nCurCol = 0;
  long m_nRowCount = 0;
  long m_nColCount = 0;
  long m_lSumMin = 0;
  long m_lSumMax = 0;
  long m_lTabMin = 0;
  long m_lTabMax = 0;
  _TagTABLE* m_pTable = nullptr;
  std::vector<_InfoCol> m_cols;
  std::vector<_InfoRow> m_rows;

  // A new column at the end (minimum and maximum 1); null when the grid is
  // full.
  _InfoCol* appendColumn(long busyUntil);
  _InfoCol* column(long index) {
    return index >= 0 && index < static_cast<long>(m_cols.size()) ? &m_cols[static_cast<size_t>(index)] : nullptr;
  }
  _InfoRow* row(long index) {
    return index >= 0 && index < static_cast<long>(m_rows.size()) ? &m_rows[static_cast<size_t>(index)] : nullptr;
  }
};
