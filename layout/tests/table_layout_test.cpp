// The table in the line layout: row heights from the cells' content,
// rowspan stretching, the height attribute, vertical alignment, the line
// after the table and floating tables.
#include <vector>

#include "layout/tests/support/TableTestKit.h"

namespace {

using TableLayout = TableTest;

// A cell whose content is exactly h high: a table of that height without
// spacing around one empty cell.
class TableLayoutContent : public TableTest {
 protected:
  _TagTD* cellOfHeight(const char* attr, long h) {
    auto* d = td(attr);
    const std::string height = "cellspacing=0 height=" + std::to_string(h);
    table(height.c_str());
    row();
    td();
    endTable();
    return d;
  }
  // The content's top below the cell's top.
  static long contentOffset(const _TagTD* d) {
    auto* inner = static_cast<const _TagTABLE*>(d->m_pTag->m_pChild->getBeh());
    return inner->m_lBoxY - d->m_lBoxY;
  }
};

TEST_F(TableLayoutContent, ShortContentIsCentredByDefaultAndFollowsValign) {
  struct Case {
    const char* valign;
    long offset;
  } cases[] = {{"", 15}, {"valign=top", 0}, {"valign=bottom", 30}, {"valign=middle", 15}};
  std::vector<std::pair<_TagTABLE*, _TagTD*>> built;
  for (const auto& c : cases) {
    auto* t = table();
    row();
    auto* shortCell = cellOfHeight(c.valign, 30);
    cellOfHeight("", 60);
    endTable();
    built.push_back({t, shortCell});
  }
  doc.layoutPage(640);
  for (size_t i = 0; i < built.size(); ++i) {
    SCOPED_TRACE(cases[i].valign);
    EXPECT_EQ(rowHeight(built[i].first, 0), 60);
    EXPECT_EQ(built[i].second->m_lBoxHeight, 60);
    EXPECT_EQ(contentOffset(built[i].second), cases[i].offset);
  }
}

TEST_F(TableLayout, SizedPicturesSetTheRowAndAreAlignedInIt) {
  struct Case {
    const char* valign;
    long offset;
  } cases[] = {{"", 15}, {"valign=top", 0}, {"valign=bottom", 30}};
  std::vector<std::pair<_TagTD*, _TagBeh*>> built;
  for (const auto& c : cases) {
    table();
    row();
    auto* d = td(c.valign);
    _TagBeh* img = build.single(TAG_IMG, "width=20 height=30");
    td();
    build.single(TAG_IMG, "width=20 height=60");
    endTable();
    built.push_back({d, img});
  }
  doc.layoutPage(640);
  for (size_t i = 0; i < built.size(); ++i) {
    SCOPED_TRACE(cases[i].valign);
    EXPECT_EQ(built[i].first->m_lBoxHeight, 60);
    EXPECT_EQ(built[i].second->getLeftTop().y - built[i].first->m_lBoxY, cases[i].offset);
  }
}

TEST_F(TableLayoutContent, RowValignAppliesWhereTheCellHasNone) {
  table();
  row("valign=bottom");
  auto* d = cellOfHeight("", 30);
  cellOfHeight("", 60);
  endTable();
  doc.layoutPage(640);
  EXPECT_EQ(contentOffset(d), 30);
}

TEST_F(TableLayoutContent, RowspanContentStretchesItsRows) {
  // S = 20 + 30 + 2 = 52 < 100: f = 492, 38 and then 100 - 38 - 2.
  auto* t = table();
  row();
  auto* tall = cellOfHeight("rowspan=2", 100);
  td("height=20");
  row();
  td("height=30");
  endTable();
  doc.layoutPage(640);
  EXPECT_EQ(rowHeight(t, 0), 38);
  EXPECT_EQ(rowHeight(t, 1), 60);
  EXPECT_EQ(tall->m_lBoxHeight, 100);
  EXPECT_EQ(t->m_lBoxHeight, 2 + 38 + 2 + 60 + 2);
}

TEST_F(TableLayout, ColspanCellCoversItsColumnsAndTheSpacingBetween) {
  table("cellpadding=4");
  row();
  td("width=50", "a");
  td("width=60", "a");
  td("width=70", "a");
  row();
  auto* wide = td("colspan=3");
  auto* inner = table("width=100%");
  row();
  td("", "a");
  endTable();
  endTable();
  doc.layoutPage(640);
  EXPECT_EQ(wide->m_lBoxWidth, 184);
  EXPECT_EQ(inner->m_lBoxWidth, 176);
  EXPECT_EQ(inner->m_lBoxX, wide->m_lBoxX + 4);
}

TEST_F(TableLayout, HeightAttributeStretchesTheRows) {
  auto* t = table("height=300");
  row();
  auto* d = td("height=20");
  endTable();
  doc.layoutPage(640);
  EXPECT_EQ(rowHeight(t, 0), 250);
  EXPECT_EQ(d->m_lBoxHeight, 250);
  EXPECT_EQ(t->m_lBoxHeight, 254);
}

TEST_F(TableLayout, EmptyTablesTakeNoHeightOrOnlyBordersAndOneSpacing) {
  build.single(kNeutralTag, "", "a");
  auto* bare = table();
  endTable("b");
  auto* rowsOnly = table("border=1");
  row();
  row();
  endTable("c");
  doc.layoutPage(640);
  const Box a = piecesOf(doc.root.m_pChild->getBeh()).at(0);
  const Box b = piecesOf(bare->m_pCloseTag->getBeh()).at(0);
  const Box c = piecesOf(rowsOnly->m_pCloseTag->getBeh()).at(0);
  EXPECT_EQ(bare->m_lBoxY, a.bottom);
  EXPECT_EQ(b.top, a.bottom);
  EXPECT_EQ(rowsOnly->m_lBoxHeight, 1 + 2 + 1);
  EXPECT_EQ(c.top, rowsOnly->m_lBoxY + 4);
  // Every way out of the pass ends it.
  EXPECT_EQ(bare->m_fInLayout, 0);
  EXPECT_EQ(rowsOnly->m_fInLayout, 0);
}

TEST_F(TableLayout, TableMidLineEndsTheLineAndTextFollowsBelowIt) {
  build.single(kNeutralTag, "", "before");
  auto* t = table();
  row();
  td("", word(10));
  endTable("after");
  doc.layoutPage(640);
  const Box before = piecesOf(doc.root.m_pChild->getBeh()).at(0);
  const Box after = piecesOf(t->m_pCloseTag->getBeh()).at(0);
  EXPECT_EQ(t->m_lBoxY, before.bottom);
  // One cell of 50 x 16 with spacing 2 around it.
  EXPECT_EQ(t->m_lBoxWidth, 54);
  EXPECT_EQ(t->m_lBoxHeight, 20);
  EXPECT_EQ(after.top, t->m_lBoxY + 20);
}

TEST_F(TableLayout, PageReachesTheTableRightEdgeOnce) {
  // The line's x is in the table's box already: a margin of 10 and a table
  // of 100 reach 110, not 120.
  build.body("marginwidth=10");
  auto* t = table("width=100");
  row();
  td("", "a");
  endTable();
  doc.layoutPage(640);
  EXPECT_EQ(t->m_lBoxX, 10);
  EXPECT_EQ(doc.pageWidth, 110);
}

// A floating table 100 wide with hspace 5 after a word, then words of 45
// and a gap of 5 in a 300-wide page: the table waits for the next line and
// the lines beside it lose 110.
class FloatingTable : public TableTest {
 protected:
  _TagTABLE* floatAfterWord(const char* attr) {
    build.single(kNeutralTag, "", "before");
    auto* t = table(attr);
    row();
    td("", "a");
    std::string after;
    for (int i = 0; i < 12; ++i) after += word(9) + " ";
    endTable(after.c_str());
    doc.layoutPage(300);
    return t;
  }
  std::vector<Box> afterLines(const _TagTABLE* t) { return piecesOf(t->m_pCloseTag->getBeh()); }
  Box before() { return piecesOf(doc.root.m_pChild->getBeh()).at(0); }
};

TEST_F(FloatingTable, LeftTableWaitsForTheNextLineAndTextRunsRightOfIt) {
  auto* t = floatAfterWord("align=left width=100 hspace=5");
  const long x = before().left;
  EXPECT_EQ(t->m_lBoxY, before().bottom);
  EXPECT_EQ(t->m_lBoxX, x + 5);
  EXPECT_EQ(t->m_lBoxHeight, 20);
  const auto lines = afterLines(t);
  ASSERT_GE(lines.size(), 3u);
  // Two lines beside the table (its bottom is 20 below its top), then the
  // full width again.
  EXPECT_EQ(lines[0].top, t->m_lBoxY);
  EXPECT_EQ(lines[0].left, x + 110);
  EXPECT_EQ(lines[1].left, x + 110);
  EXPECT_EQ(lines[2].top, t->m_lBoxY + 32);
  EXPECT_EQ(lines[2].left, x);
}

TEST_F(FloatingTable, RightTableNarrowsTheLinesFromTheRight) {
  auto* t = floatAfterWord("align=right width=100 hspace=5");
  const long x = before().left;
  EXPECT_EQ(t->m_lBoxY, before().bottom);
  EXPECT_EQ(t->m_lBoxX, x + 5 + 200);
  const auto lines = afterLines(t);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0].top, t->m_lBoxY);
  EXPECT_EQ(lines[0].left, x);
  EXPECT_LE(lines[0].right, x + 190);
  EXPECT_LE(lines[1].right, x + 190);
  EXPECT_GT(lines[2].right, x + 190);
}

TEST_F(FloatingTable, BareTableFloatsByItsStyle) {
  doc.read("table{float:left}");
  auto* t = floatAfterWord("");
  EXPECT_EQ(t->m_nTabAlign, kAlignLeft);
  EXPECT_EQ(t->m_lBoxY, before().bottom);
  EXPECT_EQ(afterLines(t).at(0).left, t->m_lBoxX + t->m_lBoxWidth);
}

}  // namespace
