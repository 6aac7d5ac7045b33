// The table's part of the line layout: the table takes a line of its own (or
// floats), shares its width, lays each cell's content out in a state of its
// own, derives the row heights (rowspan cells stretch their rows, a height
// attribute stretches them all) and places rows and cells top to bottom.
#include <algorithm>

#include "layout/flow/LayoutStatus.h"
#include "layout/flow/TagBlockBeh.h"
#include "layout/table/TableElements.h"
#include "layout/table/TableGrid.h"
#include "layout/table/TableWalk.h"
#include "layout/tree/BrowserServices.h"
#include "layout/tree/HTMLDocument.h"

namespace {

// The view's bottom() is the last row inside it, hence the + 1: 0 to 479 makes 480.
long viewHeight(const _HTMLDocument* doc, const _LayoutStatus* outer) {
  if (!doc || !doc->m_pView) return outer->m_lViewHeight;
  const zelRect r = htmlViewRect(doc->m_pView);
  return static_cast<long>(r.bottom()) - r.top() + 1;
}

// Keeps the layout-running mark for the pass and clears it on every way out.
class InLayout {
 public:
  explicit InLayout(uint8_t& flag) : m_flag(flag) { m_flag = 1; }
  ~InLayout() { m_flag = 0; }
  // A copy's destructor would clear the mark while the layout still runs.
  InLayout(const InLayout&) = delete;
  InLayout& operator=(const InLayout&) = delete;

 private:
  uint8_t& m_flag;
};

}  // namespace

// The steps build on each other: the grid gives the column limits, calWidth the column widths, the
// cells laid out at these widths give heights, calHeight settles the rows, and setPosition moves
// the cells to their places. Only then is the table's height known by which the surrounding flow
// moves on.
void _TagTABLE::layout(_LayoutStatus* s) {
  const InLayout running(m_fInLayout);
  if (m_font.m_nLevel == 0 && s->m_nFontSize != 0) m_font.m_nLevel = s->m_nFontSize;
  // A float waiting for the next line leaves the line it waits on (and its
  // alignment) alone.
  if (isFloating() && s->m_lUsed > 0) {
    s->m_pendingFloats.addTail(this);
    return;
  }
  // A centred surrounding overrides the table's own alignment; in other cases the table's own one
  // comes first.
  if (s->m_nDefAlign == kAlignCenter) {
    m_nAlign = kAlignCenter;
    s->m_nCurAlign = kAlignCenter;
  } else {
    s->m_nCurAlign = m_nAlign ? m_nAlign : s->m_nDefAlign;
  }
  if (!isFloating()) {
    s->removeHeadSpace();
    makeLine(s);
  }
  s->m_lY = clampPage(static_cast<long long>(s->m_lY) + getParaBefore() + m_lVSpace);
  m_lBoxX = clampPage(static_cast<long long>(s->m_lX) + m_lHSpace);
  m_lBoxY = s->m_lY;
  if (!m_pTag || !m_pTag->m_pChild) return;
  calLayoutInfo();
  m_fGridBuilt = 1;
  calWidth(s);
  layoutByWidth(s);
  calHeight();
  // The specified height can only stretch: a smaller, zero or negative value fails the test.
  // Asking for a positive m_lBoxHeight also keeps the division in allotExtraHeight from dividing
  // by 0.
  if (0 < m_lBoxHeight && m_lBoxHeight < m_lSpecHeight) allotExtraHeight();
  setPosition(s->m_lY);
  // The table's right edge and its space.
  s->m_lMaxRight = std::max(s->m_lMaxRight, clampPage(static_cast<long long>(m_lBoxX) + m_lBoxWidth + m_lHSpace));
  reInitLayoutStatus(s, clampPage(static_cast<long long>(m_lBoxHeight) + m_lVSpace + getParaAfter()));
}

void _TagTABLE::reInitLayoutStatus(_LayoutStatus* s, long height) {
  const long y = s->m_lY;
  // The floats waiting for the line are placed only after a floating table
  // has narrowed the frame.
  const uint8_t placing = s->m_fPlacingFloats;
  s->m_fPlacingFloats = 1;
  _TagBeh::reInitLayoutStatus(s, height);
  s->m_fPlacingFloats = placing;
  if (isFloating()) {
    // The text that follows runs beside the table.
    s->m_lY = y;
    const long w = clampPage(static_cast<long long>(m_lBoxWidth) + 2LL * m_lHSpace);
    const long bottom = clampPage(static_cast<long long>(y) + height);
    if (m_nTabAlign == kAlignLeft)
      _TagBlockBeh::narrowBesideLeftFloat(s, bottom, w);
    else
      _TagBlockBeh::narrowBesideRightFloat(s, bottom, w);
  }
  placePendingFloats(s);
}

void _TagTABLE::layoutByWidth(_LayoutStatus* s) {
  forEachGridRow(this, [&](_TagTR* row, long index) { row->layout(index, m_pInfo, s); });
}

// Raises the row's height from cells of rowspan 1; spanning cells are left to calHeight, which can
// share their height among several rows. The record starts at 1, so a row without cells still has
// that height.
int _TagTR::layout(long row, _InfoTable* info, _LayoutStatus* s) {
  m_lBoxHeight = 0;
  _InfoRow* record = info->row(row);
  forEachCell(this, [&](_TagTD* cell) {
    const long h = cell->layoutCell(info, s);
    if (record && cell->m_nRowSpan == 1 && h > record->m_lRowHeight) record->m_lRowHeight = h;
  });
  if (info->m_pTable) m_lBoxWidth = info->m_pTable->m_lBoxWidth;
  // Reading m_pChild without a test relies on forEachGridRow passing over rows without children.
  // If the first child is no cell, m_lBoxX stays as it was.
  if (auto* first = dynamic_cast<_TagTD*>(m_pTag->m_pChild->getBeh())) m_lBoxX = first->m_lBoxX;
  return 1;
}

long _TagTD::layoutCell(_InfoTable* info, _LayoutStatus* s) {
  const long n = columnsCovered(info);
  if (n == 0) {
    // No column was left for the cell: it is not shown.
    m_lBoxWidth = 0;
    m_lContentHeight = 0;
    return 0;
  }
  const _InfoCol* cols = info->column(m_nColumn);
  // A spanning cell also covers the spacings between its columns: three columns of 50 with a
  // spacing of 2 make 154.
  int64_t width = static_cast<int64_t>(n - 1) * (m_pTable ? m_pTable->cellSpacing() : 0);
  for (long i = 0; i < n; ++i) width += cols[i].m_lColWidth;
  m_lBoxX = cols[0].m_lColX;
  m_lBoxWidth = clampPage(width);
  long content = clampPage(static_cast<int64_t>(m_lBoxWidth) - getCellPadding(kSideLeft) - getCellPadding(kSideRight) -
                           getCellBorderWidth(kSideLeft) - getCellBorderWidth(kSideRight));
  const long height = layout(s, content);
  m_lContentHeight = clampPage(static_cast<int64_t>(height) + getCellPadding(kSideTop) + getCellPadding(kSideBottom) +
                               getCellBorderWidth(kSideTop) + getCellBorderWidth(kSideBottom));
  // The specified height counts for the row but is kept out of m_lContentHeight, from which
  // setPosition works out the vertical alignment.
  return std::max(m_lContentHeight, m_lSpecHeight);
}

// width goes in as the space for the content and comes back as its rightmost edge. The state is
// local, so the cell's lines and floats leave the outer line untouched; outer is read for
// defaults.
long _TagTD::layout(_LayoutStatus* outer, long& width) {
  if (width <= 0) {
    width = 0;
    return 0;
  }
  _LayoutStatus s;
  s.m_lWidth = width;
  s.m_fNoWrap = m_fCellNoWrap;
  s.m_lViewHeight = viewHeight(m_pDoc, outer);
  s.m_nDefAlign = firstNonZero({styleTextAlign(this), m_nAlign, m_pRow ? m_pRow->m_nAlign : uint8_t{0},
                                styleTextAlign(m_pRow), outer->m_nDefAlign});
  s.m_nCurAlign = s.m_nDefAlign;
  s.m_nFontSize = firstNonZero({styleFontSize(this), fontLevel(this), fontLevel(m_pRow), styleFontSize(m_pRow),
                                fontLevel(m_pTable), styleFontSize(m_pTable), outer->m_nFontSize});
  layout(&s);
  long height = s.m_lY;
  // A float can reach below the last line: text ending at 40 beside a float down to 90 gives 90.
  // The value -1 means no float. Further frames wait on m_floatStack and have to be read before
  // deleteFloatFrames.
  if (s.m_lFloatBottom != -1) {
    height = std::max(height, s.m_lFloatBottom);
    void* pos = s.m_floatStack.m_pFirst;
    while (pos) height = std::max(height, static_cast<_LayoutStatus*>(s.m_floatStack.getNext(pos))->m_lFloatBottom);
  }
  s.deleteFloatFrames();
  s.m_pendingFloats.removeAll();
  width = s.m_lMaxRight;
  return height;
}

void _TagTD::layout(_LayoutStatus* s) { layoutBlock(s); }

long _TagTABLE::calHeight() {
  const long sp = cellSpacing();
  int64_t h = getCellBorderWidth(kSideTop) + sp;
  forEachGridRow(this, [&](_TagTR* row, long index) {
    // A spanning cell stretches its own row and later ones, not earlier ones, so going top to
    // bottom the row's height is final when it is added to h.
    row->calHeight(index, m_pInfo);
    h += m_pInfo->m_rows[static_cast<size_t>(index)].m_lRowHeight + sp;
  });
  h += getCellBorderWidth(kSideBottom);
  m_lBoxHeight = clampPage(h);
  return m_lBoxHeight;
}

long _TagTR::calHeight(long row, _InfoTable* info) {
  m_lBoxHeight = 0;
  forEachCell(this, [&](_TagTD* cell) { m_lBoxHeight = std::max(m_lBoxHeight, cell->calHeight(row, info)); });
  return m_lBoxHeight;
}

long _TagTD::calHeight(long row, _InfoTable* info) {
  const long sp = m_pTable ? m_pTable->cellSpacing() : 0;
  const long h = std::max(m_lContentHeight, m_lSpecHeight);
  const long rows = static_cast<long>(info->m_rows.size());
  const long last = std::min<long>(rows, row + m_nRowSpan) - 1;  // rows past the table's end are missing
  int64_t sum = 0;
  for (long i = row; i <= last; ++i) sum += info->m_rows[static_cast<size_t>(i)].m_lRowHeight + (i > row ? sp : 0);
  if (m_nRowSpan >= 2 && sum < h && sum > 0) {
    // Shares the spanning cell's height in proportion to the rows. For h 100 over rows of 20 and
    // 30 with a spacing of 2, sum is 52 and f 492; the first row gets 38, d falls to 100 - 38 - 2
    // = 60, and the last row takes these 60 instead of its rounded 57, so 38 + 2 + 60 is 100
    // again.
    const int64_t f = (static_cast<int64_t>(h) * 256) / sum;
    int64_t d = h;
    for (long i = row; i <= last; ++i) {
      _InfoRow& r = info->m_rows[static_cast<size_t>(i)];
      r.m_lRowHeight = clampPage((f * r.m_lRowHeight) >> 8);
      int64_t left = d - r.m_lRowHeight;
      if (left > 0 && i == last) {
        r.m_lRowHeight = clampPage(d);
        left = 0;
      }
      d = left - sp;
    }
  }
  m_lBoxHeight = clampPage(std::max<int64_t>(h, sum));
  return m_lBoxHeight;
}

void _TagTABLE::allotExtraHeight() {
  // A table of 200 stretched to 300 gives f 384, so a row of 80 becomes 120. Spacings and borders
  // are not scaled; setPosition later sets m_lBoxHeight from the rows.
  const int64_t f = (static_cast<int64_t>(m_lSpecHeight) * 256) / m_lBoxHeight;
  for (_InfoRow& r : m_pInfo->m_rows) r.m_lRowHeight = clampPage((f * r.m_lRowHeight) >> 8);
  forEachGridRow(this, [&](_TagTR* row, long index) { row->recalHeight(index, m_pInfo); });
}

void _TagTR::recalHeight(long row, _InfoTable* info) {
  m_lBoxHeight = 0;
  forEachCell(this, [&](_TagTD* cell) { m_lBoxHeight = std::max(m_lBoxHeight, cell->recalHeight(row, info)); });
}

// Adds up rows that are already final, so the cell's content and specified height no longer count
// and no row changes.
long _TagTD::recalHeight(long row, _InfoTable* info) {
  const long last = std::min<long>(static_cast<long>(info->m_rows.size()), row + m_nRowSpan) - 1;
  int64_t sum = 0;
  for (long i = row; i <= last; ++i) sum += info->m_rows[static_cast<size_t>(i)].m_lRowHeight;
  m_lBoxHeight = clampPage(sum);
  return m_lBoxHeight;
}

long _TagTABLE::setPosition(long y) {
  const long sp = cellSpacing();
  int64_t running = getCellBorderWidth(kSideTop) + sp;
  forEachGridRow(this, [&](_TagTR* row, long index) {
    const long h = m_pInfo->m_rows[static_cast<size_t>(index)].m_lRowHeight;
    row->setPosition(clampPage(y + running), h);
    running += h + sp;
  });
  running += getCellBorderWidth(kSideBottom);
  // Replaces the height from calHeight, which allotExtraHeight may have made out of date.
  m_lBoxHeight = clampPage(running);
  return m_lBoxHeight;
}

long _TagTR::setPosition(long y, long rowHeight) {
  m_lBoxY = y;
  forEachCell(this, [&](_TagTD* cell) { cell->setPosition(y, m_nVAlign, rowHeight); });
  return rowHeight;
}

long _TagTD::setPosition(long y, uint8_t rowVAlign, long rowHeight) {
  if (m_pStyle && m_pStyle->m_info.m_nVerticalAlign != 0) m_nVAlign = m_pStyle->m_info.m_nVerticalAlign;
  m_lBoxHeight = std::max(m_lBoxHeight, rowHeight);
  m_lBoxY = y;
  const uint8_t v = m_nVAlign ? m_nVAlign : rowVAlign;
  int64_t top = y;
  // With a box of 100 and content of 40, bottom shifts by 60, top by 0, and anything else, unset
  // included, by 30.
  if (v == kVAlignBottom) top += m_lBoxHeight - m_lContentHeight;
  else if (v != kVAlignTop) top += (static_cast<int64_t>(m_lBoxHeight) - m_lContentHeight) >> 1;
  const Point d(static_cast<int>(clampPage(static_cast<int64_t>(m_lBoxX) + getCellPadding(kSideLeft) +
                                           getCellBorderWidth(kSideLeft))),
                static_cast<int>(clampPage(top + getCellPadding(kSideTop) + getCellBorderWidth(kSideTop))));
  // The content still lies where the cell's own state put it; this brings it to its place on the
  // page. Moves add up, so a second call for the same layout would shift it twice.
  _TagBeh::move(d);
  return m_lBoxHeight;
}
