// The table grid and its column widths: cell measures, rowspan occupancy,
// spanning cells, and the width shared among the columns in 1/256.
#include <array>
#include <vector>

#include "layout/tests/support/TableTestKit.h"

namespace {

using TableWidth = TableTest;

struct SharingCase {
  const char* name;
  const char* tableAttr;
  const char* attr1;
  const char* attr2;
  std::string text1, text2;
  long width1, width2;
};

TEST_F(TableWidth, ColumnsShareTheTableWidth) {
  const SharingCase cases[] = {
      // A = 294, E = 144, g = 245: 50 + 47 and 100 + 95, the 2 left over to the first.
      {"grown", "width=300", "", "", word(10), word(20), 99, 195},
      // Both fixed: each its maximum plus E / 2.
      {"fixed", "width=300", "width=50", "width=100", word(10), word(20), 122, 172},
      // Squeezed: the first keeps its minimum 20, the last takes the rest.
      {"squeezed", "width=60", "", "", "aaaa aaaa", "bbbb bbbb bbbb bbbb", 20, 34},
  };
  // One table per case on one page.
  std::vector<std::array<void*, 3>> built;
  for (const auto& c : cases) {
    auto* t = table(c.tableAttr);
    row();
    auto* d1 = td(c.attr1, c.text1);
    auto* d2 = td(c.attr2, c.text2);
    endTable();
    built.push_back({t, d1, d2});
  }
  doc.layoutPage(640);
  for (size_t i = 0; i < built.size(); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.name);
    auto* t = static_cast<_TagTABLE*>(built[i][0]);
    auto* d1 = static_cast<_TagTD*>(built[i][1]);
    auto* d2 = static_cast<_TagTD*>(built[i][2]);
    ASSERT_NE(t->m_pInfo, nullptr);
    EXPECT_EQ(col(t, 0).m_lColWidth, c.width1);
    EXPECT_EQ(col(t, 1).m_lColWidth, c.width2);
    EXPECT_EQ(col(t, 0).m_lColX, t->m_lBoxX + 2);
    EXPECT_EQ(col(t, 1).m_lColX, t->m_lBoxX + 2 + c.width1 + 2);
    EXPECT_EQ(d1->m_lBoxX, col(t, 0).m_lColX);
    EXPECT_EQ(d2->m_lBoxWidth, c.width2);
  }
}

TEST_F(TableWidth, PercentCellTurnsIntoPixelsAndRaisesTheMaximum) {
  // W 406: A = 406 - 2 x 2 - 2 = 400.
  auto* t = table("width=406");
  row();
  td("width=50%", "ab");
  td("", word(4));
  endTable();
  doc.layoutPage(640);
  EXPECT_EQ(col(t, 0).m_lPercent, 200);
  EXPECT_EQ(col(t, 0).m_lColMax, 200);
  EXPECT_EQ(col(t, 0).m_lColWidth, 200);
  EXPECT_EQ(col(t, 1).m_lColWidth, 200);
}

TEST_F(TableWidth, TableWithoutWidthIsCentredInItsLine) {
  // m_lTabMax = 2 + 396 + 2 = 400.
  auto* t = table();
  row();
  td("width=396", "a");
  endTable();
  _LayoutStatus s;
  s.m_lWidth = 600;
  s.m_nDefAlign = kAlignCenter;
  t->layout(&s);
  EXPECT_EQ(t->m_pInfo->m_lTabMax, 400);
  EXPECT_EQ(t->m_lBoxWidth, 400);
  EXPECT_EQ(t->m_lBoxX, 100);
}

TEST_F(TableWidth, RowspanShiftsTheNextRowOneColumn) {
  auto* t = table();
  row();
  td("rowspan=2", "a");
  td("", "b");
  row();
  auto* c = td("", "c");
  endTable();
  t->calLayoutInfo();
  EXPECT_EQ(t->m_pInfo->m_nColCount, 2);
  EXPECT_EQ(c->m_nColumn, 1);
}

TEST_F(TableWidth, RowspanAfterAShortRowKeepsItsColumnForEveryRowItSpans) {
  // Row 2 leaves the second column behind; the rowspan of row 3 must still
  // hold it in row 4.
  auto* t = table();
  row();
  td("", "a");
  td("", "b");
  row();
  td("", "c");
  row();
  td("", "d");
  td("rowspan=2", "e");
  row();
  td("", "f");
  auto* g = td("", "g");
  endTable();
  t->calLayoutInfo();
  EXPECT_EQ(g->m_nColumn, 2);
  EXPECT_EQ(t->m_pInfo->m_nColCount, 3);
}

TEST_F(TableWidth, SpanningMinimumIsSpreadInProportionToTheMaxima) {
  auto* t = table();
  row();
  td("", word(4));
  td("", word(8));
  row();
  td("colspan=2", word(30));
  endTable();
  t->calLayoutInfo();
  // 90 missing: f = 384; 20 + 30 and 40 + 60.
  EXPECT_EQ(col(t, 0).m_lColMin, 50);
  EXPECT_EQ(col(t, 1).m_lColMin, 100);
  EXPECT_EQ(col(t, 0).m_lColMax, 50);
  EXPECT_EQ(col(t, 1).m_lColMax, 100);
}

// The spread in 1/256 rounds each column down: what it loses goes to the
// last column, so the spanned columns always hold the spanning cell.
TEST_F(TableWidth, SpannedColumnsTogetherHoldTheSpanningCell) {
  const struct {
    int first, second, third, spanning;  // words of 5-pixel cells; third 0: two columns
  } rows[] = {{3, 4, 0, 20}, {1, 1, 0, 7}, {3, 5, 7, 31}, {2, 9, 0, 13}, {1, 2, 3, 100}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.spanning);
    const long n = r.third ? 3 : 2;
    auto* t = table();
    row();
    td("", word(r.first));
    td("", word(r.second));
    if (r.third) td("", word(r.third));
    row();
    td(n == 3 ? "colspan=3" : "colspan=2", word(r.spanning));
    endTable();
    t->calLayoutInfo();
    long mins = 0, maxs = 0;
    for (long i = 0; i < n; ++i) mins += col(t, i).m_lColMin, maxs += col(t, i).m_lColMax;
    EXPECT_EQ(mins, 5 * r.spanning);
    EXPECT_EQ(maxs, 5 * r.spanning);
  }
}

TEST_F(TableWidth, NestedTableWidthBecomesTheCellMaximum) {
  struct Case {
    std::string inner;
    long max;
  } cases[] = {{"a", 100}, {word(30), 154}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.max);
    auto* outer = table();
    row();
    auto* cell = td("", "x");
    table("width=100");
    row();
    td("", c.inner);
    endTable();
    endTable();
    outer->calLayoutInfo();
    // A long word: its 150 plus the inner table's two spacings.
    EXPECT_EQ(cell->m_lCellMax, c.max);
  }
}

TEST_F(TableWidth, CellTakesItsRowClassUnlessItHasItsOwn) {
  doc.read(".x{color:#ff0000} .y{color:#00ff00}");
  table();
  row("class=x");
  auto* plain = td("", "a");
  auto* own = td("class=y", "b");
  endTable();
  ASSERT_TRUE(plain->m_pStyle);
  ASSERT_TRUE(own->m_pStyle);
  EXPECT_EQ(plain->m_pStyle->m_info.m_dwColor, 0x0000FFu);
  EXPECT_EQ(own->m_pStyle->m_info.m_dwColor, 0x00FF00u);
}

TEST_F(TableWidth, NowrapHoldsOnlyWithoutAPixelWidth) {
  auto* t = table();
  row();
  auto* pixels = td("nowrap width=50", "aaaa bbbb");
  auto* percent = td("nowrap width=50%", "aaaa bbbb");
  endTable();
  t->calLayoutInfo();
  EXPECT_EQ(pixels->m_fCellNoWrap, 0);
  EXPECT_EQ(pixels->m_lCellMin, 20);
  EXPECT_EQ(percent->m_fCellNoWrap, 1);
  EXPECT_EQ(percent->m_lCellMin, 45);
}

}  // namespace
