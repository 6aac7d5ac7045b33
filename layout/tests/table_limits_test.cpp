// Tables that would divide by zero, spans and grids at their caps, very wide
// rows and tables nested to the container cap: laid out and drawn whole.
#include "layout/tests/support/PaintPicture.h"
#include "layout/tests/support/TableTestKit.h"

namespace {

// Lays out tables whose sizes, spans or nesting sit at or past their limits, and checks that the
// values end in a usable range. Several tests build their table, run layoutAndDraw and then read
// the grid or the boxes. Finishing is part of the result, since a division by zero or unclipped
// drawing would break or stall the run.
class TableLimits : public TableTest {
 protected:
  void layoutAndDraw(long width = 640) {
    doc.layoutPage(width);
    Picture pic(320, 200);
    doc.drawPaintport(pic.port, 320, 200);
  }
};

TEST_F(TableLimits, NarrowTableKeepsEveryColumnMeasureAboveZero) {
  // Width 1 scales the spanned maxima to 0; the next spanning cell divides
  // by their sum.
  auto* t = table("width=1");
  row();
  td("", word(3));
  td("", word(3));
  row();
  td("colspan=2", word(7));
  row();
  td("colspan=2", word(9));
  endTable();
  layoutAndDraw();
  // With each column at 1 or more, the sum over a span cannot be 0.
  for (const _InfoCol& c : t->m_pInfo->m_cols) {
    EXPECT_GE(c.m_lColMin, 1);
    EXPECT_GE(c.m_lColMax, 1);
  }
}

TEST_F(TableLimits, NegativeSpacingAndPaddingCountAsZero) {
  // With -2 the rowspan's two rows of 1 would add up to 0.
  auto* t = table("cellspacing=-2 cellpadding=-3");
  row();
  auto* tall = td("rowspan=2", "a");
  td();
  row();
  td();
  endTable();
  layoutAndDraw();
  EXPECT_EQ(t->cellSpacing(), 0);
  EXPECT_EQ(tall->getCellPadding(kSideLeft), 0);
  EXPECT_EQ(tall->m_lBoxHeight, 16);
  EXPECT_EQ(rowHeight(t, 0) + rowHeight(t, 1), 16);
}

TEST_F(TableLimits, GridWithoutColumnsSharesNothing) {
  auto* t = table("width=300");
  row();
  endTable();
  layoutAndDraw();
  EXPECT_EQ(t->m_pInfo->m_nColCount, 0);
  EXPECT_EQ(t->m_lBoxWidth, 300);
}

TEST_F(TableLimits, SpansAreCapped) {
  table();
  row();
  // Adding a column index to the largest 32-bit int would overflow, so the cap already holds once
  // the cell is built, before any layout.
  auto* wide = td("colspan=2147483647 rowspan=99999999");
  auto* none = td("colspan=0 rowspan=-5");
  endTable();
  EXPECT_EQ(wide->m_nColSpan, kMaxColSpan);
  EXPECT_EQ(wide->m_nRowSpan, kMaxRowSpan);
  EXPECT_EQ(none->m_nColSpan, 1);
  EXPECT_EQ(none->m_nRowSpan, 1);
}

TEST_F(TableLimits, GridStopsAtItsColumnCapAndLaterCellsAreNotShown) {
  auto* t = table();
  row();
  // These ask for 2,000,000 columns in all, so the grid is full long before the last cell comes.
  for (int i = 0; i < 2000; ++i) td("colspan=1000", "a");
  _TagTD* last = td("", "b");
  endTable();
  layoutAndDraw();
  EXPECT_EQ(t->m_pInfo->m_nColCount, kMaxGridColumns);
  EXPECT_EQ(last->m_nColumn, _TagTD::kNoColumn);
  EXPECT_EQ(last->m_lBoxWidth, 0);
}

TEST_F(TableLimits, RowOfManyCellsGetsItsWidths) {
  constexpr int kCells = 100000;
  auto* t = table();
  row();
  std::vector<_TagTD*> cells;
  for (int i = 0; i < kCells; ++i) cells.push_back(td("", "a"));
  endTable();
  doc.layoutPage(640);
  // Squeezed to the minimum: every column 5, one spacing of 2 between.
  EXPECT_EQ(t->m_lBoxWidth, 2 + 7L * kCells);
  // The far cells matter: an error in the running x would have added up by then. Cell 1 starts 2 +
  // 7 = 9 from the table's edge.
  for (int i : {0, 1, kCells / 2, kCells - 1}) {
    EXPECT_EQ(cells[static_cast<size_t>(i)]->m_lBoxWidth, 5) << i;
    EXPECT_EQ(cells[static_cast<size_t>(i)]->m_lBoxX, t->m_lBoxX + 2 + 7L * i) << i;
  }
}

TEST_F(TableLimits, TablesNestedToTheContainerCapAreLaidOutDrawnAndRemoved) {
  int tables = 0;
  // Each round adds three containers, so it starts only while all three fit below the cap; past it
  // a start tag would make a neutral node instead.
  while (build.depth() + 3 < kMaxTreeDepth) {
    build.openContainer(TAG_TABLE, "border=1");
    build.row();
    build.cell(TAG_TD, "", "x");
    build.open(TAG_A, "href=x", "in");
    build.close(TAG_A);
    ++tables;
  }
  build.finish();
  EXPECT_GT(tables, 80);
  layoutAndDraw();
  auto* outer = static_cast<_TagTABLE*>(doc.root.m_pChild->getBeh());
  EXPECT_GT(outer->m_lBoxHeight, tables * 4);
  _Tag* all = doc.root.m_pChild;
  // The root lets go first, so it keeps no pointer to removed nodes. Each level built a link of
  // its own, so a count of 0 afterwards speaks for the whole chain.
  doc.root.m_pChild = nullptr;
  doc.removeTagTree(all);
  EXPECT_EQ(doc.m_focusList.m_nCount, 0);
}

TEST_F(TableLimits, HugeBordersAndPicturesDrawOnlyTheirShownPart) {
  auto* t = table("border=16000000 height=16000000 background=bg.bmp");
  row();
  td("height=16000000", "a");
  endTable();
  Picture16 picture;
  doc.imageResource("bg.bmp")->m_pImage = &picture.image;
  doc.layoutPage(640);
  Picture pic(320, 200);
  doc.drawPaintport(pic.port, 320, 200);
  // Both points lie in the light border, which is far wider than the port's 320 by 200.
  EXPECT_EQ(pic.at(static_cast<int>(t->m_lBoxX), 100), 0xBFBFBFu);
  EXPECT_EQ(pic.at(100, static_cast<int>(t->m_lBoxY)), 0xBFBFBFu);
  doc.imageResource("bg.bmp")->m_pImage = nullptr;
}

}  // namespace
