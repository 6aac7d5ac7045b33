// The table's grid: entering rows and cells (with rowspan occupancy),
// measuring cells, spreading spanning cells over their columns, and sharing
// the table's width among its columns in 1/256 fixed point.
#include "layout/table/TableGrid.h"

#include <algorithm>
#include <atomic>

#include "layout/flow/GetWidthStatus.h"
#include "layout/flow/LayoutStatus.h"
#include "layout/table/TableElements.h"
#include "layout/table/TableWalk.h"

namespace {

std::atomic<uint64_t> g_cellMeasures{0};

// (f x value) >> 8 of the 1/256 factors, in 64 bits and held to page range.
long scale256(int64_t f, long value) { return clampPage((f * value) >> 8); }

}  // namespace

uint64_t tableCellMeasureCount() { return g_cellMeasures.load(); }

// Relies on the caller having raised m_nCurCol first, so m_nIndex counts from 1 while column()
// counts from 0. The returned pointer leads into m_cols, whose storage the next append may move,
// so it must not be kept across one.
_InfoCol* _InfoTable::appendColumn(long busyUntil) {
  if (static_cast<long>(m_cols.size()) >= kMaxGridColumns) return nullptr;
  m_cols.emplace_back();
  _InfoCol& c = m_cols.back();
  c.m_nIndex = m_nCurCol;
  c.m_nBusyUntil = busyUntil;
  ++m_nColCount;
  return &c;
}

// Works in two passes. The first enters every cell and takes minima and maxima from cells of one
// column; the second spreads spanning cells over columns whose own needs are then complete. Merged
// into one pass, the result would depend on the order of the rows.
int _TagTABLE::calLayoutInfo() {
  deleteGrid();
  m_pInfo = new _InfoTable;
  _InfoTable& g = *m_pInfo;
  g.m_pTable = this;
  forEachGridRow(this, [&](_TagTR* row, long) { row->calLayoutInfo(m_pInfo); });
  forEachGridRow(this, [&](_TagTR* row, long) { row->calMinMaxWidthOfColspan(m_pInfo); });
  const long sp = cellSpacing();
  // One spacing stands before the first column and one after each column. With borders of 1, a
  // spacing of 2 and minima of 30 and 50, tabMin ends at 1 + 1 + 2 + 32 + 52 = 88.
  int64_t tabMin = static_cast<int64_t>(getCellBorderWidth(kSideLeft)) + getCellBorderWidth(kSideRight) + sp;
  int64_t tabMax = tabMin, sumMin = 0, sumMax = 0;
  for (const _InfoCol& c : g.m_cols) {
    sumMin += c.m_lColMin;
    sumMax += c.m_lColMax;
    tabMin += c.m_lColMin + sp;
    tabMax += c.m_lColMax + sp;
  }
  g.m_lSumMin = clampPage(sumMin);
  g.m_lSumMax = clampPage(sumMax);
  g.m_lTabMin = clampPage(tabMin);
  g.m_lTabMax = clampPage(tabMax);
  return 1;
}

int _TagTR::calLayoutInfo(_InfoTable* info) {
  if (!m_pTag || !m_pTag->m_pChild) return 1;
  info->m_rows.emplace_back();
  info->m_rows.back().m_nIndex = info->m_nRowCount;
  ++info->m_nRowCount;
  info->m_nCurCol = 0;
  forEachCell(this, [&](_TagTD* cell) {
    if (m_nAlign) cell->m_nAlign = m_nAlign;
    cell->calLayoutInfo(info);
  });
  return 1;
}

int _TagTD::calLayoutInfo(_InfoTable* info) {
  if (m_pStyle) {
    const _StyleInfo& s = m_pStyle->m_info;
    // A style size replaces the one already in the field. Percentages are stored negated, 30 % as
    // -30, and the sign tests further down depend on that.
    if (s.m_lWidth != kStyleUnset32)
      m_lSpecWidth = clampAttrNumber(s.m_nWidthUnit == kUnitPercent ? -static_cast<long long>(s.m_lWidth) : s.m_lWidth);
    if (s.m_lHeight != kStyleUnset32)
      m_lSpecHeight =
          clampAttrNumber(s.m_nHeightUnit == kUnitPercent ? -static_cast<long long>(s.m_lHeight) : s.m_lHeight);
  }
  // The row has just written its alignment over m_nAlign; the cell's own one is put back before
  // computeMaxMinWidth reads it.
  if (m_nCellAlign) m_nAlign = m_nCellAlign;
  m_pTable = info->m_pTable;
  computeMaxMinWidth(m_lCellMax, m_lCellMin);

  // The first column no cell of an earlier row still spans.
  const long row = info->m_nRowCount;
  m_nColumn = info->m_nCurCol;
  _InfoCol* col = nullptr;
  // m_nColumn follows m_nCurCol past each occupied column. A cell with rowspan 2 in row 1 sets
  // m_nBusyUntil to 1 - 1 + 2 = 2: in row 2 the test 2 < 2 fails and the next cell moves one
  // column right, in row 3 the column is free again.
  while (!col) {
    ++info->m_nCurCol;
    _InfoCol* next = info->column(info->m_nCurCol - 1);
    if (!next) {
      col = info->appendColumn(row - 1);
      if (!col) {
        m_nColumn = kNoColumn;
        return 1;
      }
    } else if (next->m_nBusyUntil < row) {
      col = next;
    } else {
      ++m_nColumn;
    }
  }
  // Taken for this row and the rows the cell spans (a column left behind by
  // shorter rows does not shorten the span).
  col->m_nBusyUntil = row - 1 + m_nRowSpan;
  if (m_lSpecWidth < 0) {
    col->m_fFixed = 1;
    m_lSpecWidth = std::max(m_lSpecWidth, -100L);
    // Percentages are negative, so min keeps the largest one asked for: 30 % and 50 % in one
    // column give -50.
    if (m_nColSpan == 1) col->m_lPercent = std::min(col->m_lPercent, m_lSpecWidth);
  } else if (m_lSpecWidth > 0) {
    col->m_fFixed = 1;
  }
  if (m_nColSpan == 1) {
    col->m_lColMin = std::max(col->m_lColMin, m_lCellMin);
    col->m_lColMax = std::max(col->m_lColMax, m_lCellMax);
    return 1;
  }
  // Claims the remaining columns and moves m_nCurCol on, so the row's next cell starts its search
  // behind the span. col must not be used from here on, since appendColumn may move the columns.
  for (long i = 1; i < m_nColSpan; ++i) {
    ++info->m_nCurCol;
    _InfoCol* next = info->column(info->m_nCurCol - 1);
    if (!next) next = info->appendColumn(row - 1);
    if (!next) break;  // the grid is full: the span stops here
    if (next->m_nBusyUntil < row) next->m_nBusyUntil = row - 1 + m_nRowSpan;
    if (m_lSpecWidth != 0) next->m_fFixed = 1;
  }
  return 1;
}

long _TagTD::columnsCovered(const _InfoTable* info) const {
  if (m_nColumn < 0 || !info) return 0;
  const long left = static_cast<long>(info->m_cols.size()) - m_nColumn;
  return std::max(0L, std::min(m_nColSpan, left));
}

void _TagTD::computeMaxMinWidth(long& max, long& min) {
  ++g_cellMeasures;
  _GetWidthStatus w;
  w.m_nAlign = firstNonZero({m_nAlign, styleTextAlign(this), m_pRow ? m_pRow->m_nAlign : uint8_t{0},
                             styleTextAlign(m_pRow)});
  if (!w.m_nAlign) w.m_nAlign = kAlignLeft;
  w.m_fNoWrap = m_fCellNoWrap;
  w.m_nFontSize = firstNonZero({fontLevel(this), fontLevel(m_pRow), styleFontSize(m_pRow), styleFontSize(m_pTable)});
  if (const uint8_t own = styleFontSize(this)) w.m_nFontSize = own;
  computeWidth(&w);
  changeLineForMaxMin(&w);
  max = w.m_lMaxWidth;
  min = w.m_lMinWidth;
}

void _TagTD::computeWidth(_GetWidthStatus* w) {
  applyStyleToFont();
  changeLineForMaxMin(w);
  computeContentWidth(w);
  for (_Tag* c = m_pTag ? m_pTag->m_pChild : nullptr; c; c = c->m_pNext)
    if (_TagBeh* b = c->getBeh()) b->computeWidth(w);
  changeLineForMaxMin(w);
  const long h = getCellPadding(kSideLeft) + getCellPadding(kSideRight) + getCellBorderWidth(kSideLeft) +
                 getCellBorderWidth(kSideRight);
  w->m_lMaxWidth = clampPage(static_cast<long long>(w->m_lMaxWidth) + h);
  w->m_lMinWidth = clampPage(static_cast<long long>(w->m_lMinWidth) + h);
  // A pixel width replaces the maximum but cannot go below the minimum: with a minimum of 40 and a
  // maximum of 300, a width of 100 gives 100 and a width of 20 gives 40.
  if (m_lSpecWidth > 0) w->m_lMaxWidth = std::max(w->m_lMinWidth, m_lSpecWidth);
}

void _TagTR::calMinMaxWidthOfColspan(_InfoTable* info) {
  info->m_nCurCol = 0;
  forEachCell(this, [&](_TagTD* cell) { cell->calMinMaxWidthOfColspan(info); });
}

void _TagTD::calMinMaxWidthOfColspan(_InfoTable* info) {
  if (m_nColSpan == 1) {
    ++info->m_nCurCol;
    return;
  }
  const long n = columnsCovered(info);
  if (n == 0) return;
  _InfoCol* cols = info->column(m_nColumn);
  int64_t smin = 0, smax = 0, spct = 0;
  for (long i = 0; i < n; ++i) {
    smin += cols[i].m_lColMin;
    smax += cols[i].m_lColMax;
    spct += cols[i].m_lPercent;
  }
  info->m_nCurCol += n;
  // Maxima stay at least 1 after every scaling, so smax is never 0. What
  // the 1/256 steps round away goes to the last column, so that the
  // columns together hold the cell.
  if (smin < m_lCellMin) {
    // The missing minimum is shared in proportion to the maxima. A cell needing 100 over columns
    // with minima 20 and 20 and maxima 30 and 60 lacks 60: f is 60 * 256 / 90 = 170, the columns
    // gain 19 and 39, and the last one gets the 2 left over, making 39 + 61 = 100.
    const int64_t f = ((m_lCellMin - smin) * 256) / smax;
    int64_t added = 0;
    for (long i = 0; i < n; ++i) {
      const int64_t more = (f * cols[i].m_lColMax) >> 8;
      cols[i].m_lColMin = clampPage(cols[i].m_lColMin + more);
      added += more;
    }
    cols[n - 1].m_lColMin = clampPage(cols[n - 1].m_lColMin + (m_lCellMin - smin - added));
  }
  if (smax < m_lCellMax) {
    const long t = m_pTable ? m_pTable->m_lSpecWidth : 0;
    const int64_t target = 0 < t && t < m_lCellMax ? t : m_lCellMax;
    const int64_t f = (target * 256) / smax;
    int64_t sum = 0;
    for (long i = 0; i < n; ++i) {
      cols[i].m_lColMax = std::max(1L, scale256(f, cols[i].m_lColMax));
      sum += cols[i].m_lColMax;
    }
    if (sum < target) cols[n - 1].m_lColMax = clampPage(cols[n - 1].m_lColMax + (target - sum));
  }
  if (m_lSpecWidth < 0 && spct < -m_lSpecWidth) {
    const int64_t f = (-int64_t{m_lSpecWidth} * 256) / 100;
    for (long i = 0; i < n; ++i) cols[i].m_lPercent = scale256(f, cols[i].m_lPercent);
  }
}

void _TagTABLE::computeWidth(_GetWidthStatus* w) {
  changeLineForMaxMin(w);
  // The grid is reused while this table's own layout is running and has built it; replacing it
  // then would pull m_pInfo from under that layout. Other measurements build it anew.
  if (!(m_fGridBuilt && m_fInLayout && m_pInfo)) {
    calLayoutInfo();
    m_fGridBuilt = 1;
  }
  w->m_lCurMin = m_pInfo->m_lTabMin;
  w->m_lCurMax = m_pInfo->m_lTabMax;
  changeLineForMaxMin(w);
  if (m_lSpecWidth > 0) {
    if (w->m_lMinWidth < m_lSpecWidth)
      w->m_lMaxWidth = w->m_lMinWidth = m_lSpecWidth;
    else
      w->m_lMaxWidth = w->m_lMinWidth;
  }
}

namespace {

// slack is what the current column may take while the later ones still get their minimum. With
// avail 100, minima 20 and 30 and a fixed first column of maximum 80, slack goes from 50 to 70 and
// that column gets 70; the second sees 0 + 30 and gets 30. At least one column is needed, as
// m_lSumMax is a divisor.
void shrinkColumns(_InfoTable& g, int64_t avail) {
  const int64_t f = (avail * 256) / g.m_lSumMax;
  int64_t slack = avail - g.m_lSumMin, rest = avail;
  for (size_t i = 0; i < g.m_cols.size(); ++i) {
    _InfoCol& c = g.m_cols[i];
    slack += c.m_lColMin;
    const int64_t target =
        c.m_fFixed ? (c.m_lPercent > 0 ? c.m_lPercent : c.m_lColMax) : ((f * c.m_lColMax) >> 8);
    int64_t width = target < c.m_lColMin ? c.m_lColMin : std::min(target, slack);
    rest -= width;
    if (i + 1 == g.m_cols.size() && rest > 0) width += rest;
    c.m_lColWidth = clampPage(width);
    slack -= width;
  }
}

// Widens the columns without a width of their own in proportion to their maxima. With avail 400, a
// fixed column of 100 and loose ones of 50 and 150, extra is 100 and f is 128, giving 100, 75 and
// 225. With none loose, all share extra equally.
void growColumns(_InfoTable& g, int64_t avail) {
  const int64_t extra = avail - g.m_lSumMax;
  int64_t loose = 0;
  for (const _InfoCol& c : g.m_cols)
    if (!c.m_fFixed) loose += c.m_lColMax;
  const int64_t f = loose != 0 ? (extra * 256) / loose : 0;
  const int64_t n = static_cast<int64_t>(g.m_cols.size());
  int64_t used = 0;
  for (_InfoCol& c : g.m_cols) {
    if (loose == 0)
      c.m_lColWidth = clampPage(c.m_lColMax + extra / n);
    else
      c.m_lColWidth = c.m_fFixed ? c.m_lColMax : clampPage(c.m_lColMax + ((f * c.m_lColMax) >> 8));
    used += c.m_lColWidth;
  }
  // The rounding remainder goes to the first column.
  if (avail - used > 0) g.m_cols.front().m_lColWidth = clampPage(g.m_cols.front().m_lColWidth + avail - used);
}

}  // namespace

// Needs a freshly built grid: percentages are turned into pixels in place and m_lSumMax is raised
// with them, so a second run would find no percentage left to convert.
void _TagTABLE::calWidth(_LayoutStatus* s) {
  _InfoTable& g = *m_pInfo;
  const int64_t line = s->m_lWidth, sp = cellSpacing();
  const int64_t n = static_cast<int64_t>(g.m_cols.size());
  int64_t width;
  if (m_lSpecWidth != 0) {
    width = m_lSpecWidth > 0 ? m_lSpecWidth : (-static_cast<int64_t>(m_lSpecWidth) * line) / 100;
    width = std::max<int64_t>(width, g.m_lTabMin);
  } else {
    // Without a width the table takes its maximum if that fits, otherwise the line, and runs past
    // the line when even the minimum is wider.
    width = g.m_lTabMax <= line ? g.m_lTabMax : std::max<int64_t>(line, g.m_lTabMin);
  }
  m_lBoxWidth = clampPage(width);
  if (width < line) {
    if (s->m_nCurAlign == kAlignCenter) m_lBoxX = clampPage(m_lBoxX + ((line - width) >> 1));
    else if (s->m_nCurAlign == kAlignRight) m_lBoxX = clampPage(m_lBoxX + line - width);
  }
  const int64_t x0 = getCellBorderWidth(kSideLeft) + sp;
  if (width == g.m_lTabMin) {
    for (_InfoCol& c : g.m_cols) c.m_lColWidth = c.m_lColMin;
  } else if (n > 0) {
    const int64_t avail = width - n * sp - x0 - getCellBorderWidth(kSideRight);
    for (_InfoCol& c : g.m_cols) {
      if (c.m_lPercent >= 0) continue;
      // With avail 600, -30 becomes 180; a column maximum of 120 is raised to 180 and m_lSumMax by
      // 60, which keeps the sum true for the choice below. shrinkColumns takes the positive value
      // as the column's target.
      c.m_lPercent = clampPage((avail * -static_cast<int64_t>(c.m_lPercent)) / 100);
      if (c.m_lPercent > c.m_lColMax) {
        g.m_lSumMax = clampPage(static_cast<int64_t>(g.m_lSumMax) + c.m_lPercent - c.m_lColMax);
        c.m_lColMax = c.m_lPercent;
      }
    }
    if (avail < g.m_lSumMax) shrinkColumns(g, avail);
    else growColumns(g, avail);
  }
  int64_t x = static_cast<int64_t>(m_lBoxX) + x0;
  for (_InfoCol& c : g.m_cols) {
    c.m_lColX = clampPage(x);
    x += c.m_lColWidth + sp;
  }
}
