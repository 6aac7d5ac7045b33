// Table attributes and drawing: borders with raised tables and sunken cells,
// the sides frame and rules keep, colours a row passes to its cells, cells
// over a table picture, z-index passes inside a cell, focus inside links,
// and the caption the table holds.
#include <vector>

#include "layout/elements/TagA.h"
#include "layout/tests/support/PaintPicture.h"
#include "layout/tests/support/TableTestKit.h"

namespace {

// Builds small pages with the table helpers or a TreeBuilder and checks them at three points: the
// attributes as parsed, the measures after calLayoutInfo or layoutPage, and the pixels after
// drawing. TableDrawing lays the page out before it draws, so the boxes a test reads afterwards
// are the ones the pixels came from. The last test draws each page over two different grounds and
// compares the results with each other. Colours are held with red in the low byte, so
// bgcolor=#ff0000 is compared with 0x0000FF.
constexpr uint32_t kLight = 0xBFBFBF, kDark = 0x7F7F7F, kWhite = 0xFFFFFF;

using TableAttributes = TableTest;

// The border value widens only the table's frame, while a cell's border is 1 once the value is
// above 0. frame drops sides of the table alone and rules drops sides of the cells alone:
// rules=rows leaves a cell 0, 1, 0, 1. Of two rules attributes the first counts, and a negative
// border is read as 0.
TEST_F(TableAttributes, BorderWidthsFollowBorderFrameAndRules) {
  struct Case {
    const char* attr;
    long table[4];  // left, top, right, bottom
    long cell[4];
  } cases[] = {
      {"", {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"border", {1, 1, 1, 1}, {1, 1, 1, 1}},
      {"border=0", {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"border=3", {3, 3, 3, 3}, {1, 1, 1, 1}},
      {"border=3 rules=rows", {3, 3, 3, 3}, {0, 1, 0, 1}},
      {"border=3 rules=cols rules=rows", {3, 3, 3, 3}, {1, 0, 1, 0}},
      {"border=2 frame=hsides", {0, 2, 0, 2}, {1, 1, 1, 1}},
      {"border=2 frame=vsides", {2, 0, 2, 0}, {1, 1, 1, 1}},
      {"border=-4", {0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attr);
    auto* t = table(c.attr);
    row();
    auto* d = td("", "a");
    endTable();
    t->calLayoutInfo();
    for (int side = 0; side < 4; ++side) {
      EXPECT_EQ(t->getCellBorderWidth(side), c.table[side]) << side;
      EXPECT_EQ(d->getCellBorderWidth(side), c.cell[side]) << side;
    }
  }
}

// Percentages are stored as negative numbers, so 50% becomes -50 and pixels stay positive. The
// table keeps 300 and ignores the later width=100, and its first height wins in the same way; the
// cell's later 40% replaces its 30.
TEST_F(TableAttributes, FirstTableWidthCountsLastCellWidthWins) {
  auto* t = table("width=300 width=100 height=50% height=20");
  row();
  auto* d = td("width=30 width=40%", "a");
  endTable();
  EXPECT_EQ(t->m_lSpecWidth, 300);
  EXPECT_EQ(t->m_lSpecHeight, -50);
  EXPECT_EQ(d->m_lSpecWidth, -40);
}

// The order of the two attributes matters. On a table, bordercolor leaves a light colour that is
// already set, so it stays green and only the dark one turns blue; on a row or a cell it
// overwrites both.
TEST_F(TableAttributes, BordercolorAfterLightSetsOnlyATablesDarkColour) {
  auto* t = table("bordercolorlight=#00ff00 bordercolor=#0000ff");
  auto* r = row("bordercolorlight=#00ff00 bordercolor=#0000ff");
  auto* d = td("bordercolorlight=#00ff00 bordercolor=#0000ff", "a");
  endTable();
  EXPECT_EQ(t->m_dwLightColor, 0x00FF00u);
  EXPECT_EQ(t->m_dwDarkColor, 0xFF0000u);
  for (uint32_t c : {r->m_dwLightColor, r->m_dwDarkColor, d->m_dwLightColor, d->m_dwDarkColor}) EXPECT_EQ(c, 0xFF0000u);
}

TEST_F(TableAttributes, HeaderCellsAreBoldAndCentredUnlessARowOrCellAligns) {
  auto* t = table();
  row();
  auto* plain = th("", "a");
  row("align=left");
  auto* byRow = th("", "b");
  row("align=left");
  auto* own = th("align=right", "c");
  endTable();
  t->calLayoutInfo();
  EXPECT_TRUE(plain->m_font.m_nFlags & kFontBold);
  EXPECT_EQ(plain->m_nAlign, kAlignCenter);
  EXPECT_EQ(byRow->m_nAlign, kAlignLeft);
  EXPECT_EQ(own->m_nAlign, kAlignRight);
}

TEST_F(TableAttributes, TableInsideALinkTakesTheFocusWithItsBox) {
  build.open(TAG_A, "href=x");
  auto* linked = table();
  row();
  td("", "a");
  endTable();
  build.close(TAG_A);
  auto* plain = table();
  row();
  td("", "b");
  endTable();
  doc.layoutPage(640);
  zelRect r(0, 0, 0, 0);
  // An empty rectangle is filled with the table's box, its right and bottom edges inclusive, hence
  // the -1 below. A table outside a link answers 0 as well, so the rectangle, not the result,
  // tells whether a region was found.
  EXPECT_EQ(linked->searchFocusRegion(r), 0);
  EXPECT_EQ(r.left(), linked->m_lBoxX);
  EXPECT_EQ(r.top(), linked->m_lBoxY);
  EXPECT_EQ(r.right(), linked->m_lBoxX + linked->m_lBoxWidth - 1);
  EXPECT_EQ(r.bottom(), linked->m_lBoxY + linked->m_lBoxHeight - 1);
  // A rectangle that already holds a region is left as it is, and the call answers 1.
  zelRect held(1, 2, 3, 4);
  EXPECT_EQ(linked->searchFocusRegion(held), 1);
  EXPECT_EQ(held.left(), 1);
  zelRect none(0, 0, 0, 0);
  EXPECT_EQ(plain->searchFocusRegion(none), 0);
  EXPECT_EQ(none.right(), 0);
}

class TableDrawing : public TableTest {
 protected:
  uint32_t at(long x, long y) const { return pic.at(static_cast<int>(x), static_cast<int>(y)); }
  void paint() {
    doc.layoutPage(600);
    doc.drawPaintport(pic.port, 640, 200);
  }
  Picture pic{640, 200};
};

TEST_F(TableDrawing, RaisedTableBorderAroundSunkenCells) {
  auto* t = table("border=3");
  row();
  auto* d = td("width=50 height=40", "a");
  endTable();
  paint();
  // The last column and row of a box are its start plus its size less 1; the loop steps inward
  // from there through the three border rings. Samples lie well along each side, clear of the
  // corners where light and dark meet.
  const long l = t->m_lBoxX, tp = t->m_lBoxY, r = l + t->m_lBoxWidth - 1, b = tp + t->m_lBoxHeight - 1;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(at(l + i, tp + 20), kLight);
    EXPECT_EQ(at(l + 20, tp + i), kLight);
    EXPECT_EQ(at(r - i, tp + 20), kDark);
    EXPECT_EQ(at(l + 20, b - i), kDark);
  }
  const long cl = d->m_lBoxX, ct = d->m_lBoxY, cr = cl + d->m_lBoxWidth - 1, cb = ct + d->m_lBoxHeight - 1;
  EXPECT_EQ(at(cl, ct + 20), kDark);
  EXPECT_EQ(at(cl + 30, ct), kDark);
  EXPECT_EQ(at(cr, ct + 20), kLight);
  EXPECT_EQ(at(cl + 30, cb), kLight);
  EXPECT_EQ(at(cr - 1, ct + 20), kWhite);
  EXPECT_EQ(at(cl - 1, ct + 20), kWhite);
}

TEST_F(TableDrawing, BorderZeroDrawsNoBorders) {
  auto* t = table("border=0 bgcolor=#ffffff");
  row();
  auto* d = td("width=50 height=40");
  endTable();
  paint();
  for (long y = t->m_lBoxY; y < t->m_lBoxY + t->m_lBoxHeight; ++y) {
    EXPECT_EQ(at(t->m_lBoxX, y), kWhite);
    EXPECT_EQ(at(d->m_lBoxX, y), kWhite);
    EXPECT_EQ(at(d->m_lBoxX + d->m_lBoxWidth - 1, y), kWhite);
  }
}

TEST_F(TableDrawing, RowColourFillsItsCellsAndACellColourWins) {
  table();
  row("bgcolor=#ff0000");
  auto* byRow = td("width=50 height=40", "a");
  auto* own = td("width=50 height=40 bgcolor=#00ff00", "b");
  endTable();
  paint();
  // 40 across and 2 down is inside the 50 by 40 cell but clear of its single letter, so the pixel
  // is pure background.
  EXPECT_EQ(at(byRow->m_lBoxX + 40, byRow->m_lBoxY + 2), 0x0000FFu);
  EXPECT_EQ(at(own->m_lBoxX + 40, own->m_lBoxY + 2), 0x00FF00u);
  // The spacing between the cells is the row's, which fills nothing.
  EXPECT_EQ(at(own->m_lBoxX - 1, own->m_lBoxY + 2), kWhite);
}

TEST_F(TableDrawing, CellsOverATablePictureFillOnlyTheirOwnColour) {
  auto* t = table("background=bg.bmp bgcolor=#0000ff");
  row("bgcolor=#ff0000");
  auto* plain = td("width=50 height=40", "a");
  auto* own = td("width=50 height=40 bgcolor=#00ff00", "b");
  endTable();
  _ImageRes* res = doc.imageResource("bg.bmp");
  ASSERT_NE(res, nullptr);
  EXPECT_EQ(t->m_pBackImage, res);
  Picture16 picture;
  res->m_pImage = &picture.image;
  paint();
  // One pixel in from the corner lies in the spacing around the cells, where only the table's own
  // background shows. It must be neither the page's white nor the table's blue, so it is the
  // picture.
  const uint32_t under = at(t->m_lBoxX + 1, t->m_lBoxY + 1);
  EXPECT_NE(under, kWhite);
  EXPECT_NE(under, 0xFF0000u);
  // The row is red, yet its cell shows the same pixel as the spacing: over a table picture the
  // row's colour does not fill the cell.
  EXPECT_EQ(at(plain->m_lBoxX + 40, plain->m_lBoxY + 2), under);
  EXPECT_EQ(at(own->m_lBoxX + 40, own->m_lBoxY + 2), 0x00FF00u);
  // The picture ends with this function while the document lives on in the fixture, so the
  // resource must let go of it first.
  res->m_pImage = nullptr;
}

// Records the order elements are drawn in.
class DrawRecorder : public _TagBeh {
 public:
  DrawRecorder(_Tag* tag, _HTMLDocument* doc, std::vector<_TagBeh*>* order) : _TagBeh(tag, doc), m_order(order) {}
  void draw(_DrawInfor*) override { m_order->push_back(this); }

 private:
  std::vector<_TagBeh*>* m_order;
};

constexpr int kRecorderTag = 201;

// The raised element comes first in the tree but must be drawn last. A size of exactly 2 also
// shows that neither is drawn again in another pass.
TEST_F(TableDrawing, CellDrawsAHigherLayerAfterALaterSibling) {
  std::vector<_TagBeh*> order;
  build.setFactory([&order](int id, _Tag* node, _HTMLDocument* d) -> _TagBeh* {
    return id == kRecorderTag ? new DrawRecorder(node, d, &order) : nullptr;
  });
  table();
  row();
  td("width=50", "a");
  _TagBeh* raised = build.single(kRecorderTag, "style=\"z-index:2\"");
  _TagBeh* later = build.single(kRecorderTag);
  endTable();
  paint();
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(order[0], later);
  EXPECT_EQ(order[1], raised);
}

TEST_F(TableDrawing, CaptionShowsNothingAndTakesNoFocus) {
  auto* t = table();
  _Tag* cap = build.caption();
  ASSERT_NE(cap, nullptr);
  EXPECT_EQ(build.caption(), nullptr);  // the first caption counts
  {
    TreeBuilder inCaption(&doc, cap, TestDocument::depthOf(cap) + 1, false);
    inCaption.open(TAG_A, "href=x", "caption link");
    inCaption.close(TAG_A, "caption text");
  }
  row();
  td("width=50", "");
  endTable();
  // Taken after building and before layout, so a stop added by laying out or drawing would show;
  // the check against 0 covers the building as well.
  const int focusBefore = doc.m_focusList.m_nCount;
  paint();
  EXPECT_EQ(doc.m_focusList.m_nCount, focusBefore);
  EXPECT_EQ(doc.m_focusList.m_nCount, 0);
  for (_Tag* n = cap->m_pChild; n; n = n->m_pNext) EXPECT_FALSE(n->getBeh()->hasData());
  EXPECT_EQ(t->caption(), cap);
  // Nothing but white and the table's empty cell.
  EXPECT_EQ(pic.countRow(static_cast<int>(t->m_lBoxY) + 8, 0, 639, kWhite), 640);
}

// The list starts with one stop: the inner cell's link is on it, the caption's never was.
// Replacing the holder's content must take that one off along with the nested table.
TEST_F(TableDrawing, ReplacingContentTakesANestedTableWithItsCaptionOffTheLists) {
  table();
  row();
  auto* holder = td("", "x");
  table();
  _Tag* cap = build.caption();
  {
    TreeBuilder inCaption(&doc, cap, TestDocument::depthOf(cap) + 1, false);
    inCaption.open(TAG_A, "href=c", "caption link");
    inCaption.close(TAG_A);
  }
  row();
  td();
  build.open(TAG_A, "href=y", "inner link");
  build.close(TAG_A);
  endTable();
  endTable();
  ASSERT_EQ(doc.m_focusList.m_nCount, 1);
  doc.layoutPage(600);
  holder->setInnerHTML("plain");
  EXPECT_EQ(doc.m_focusList.m_nCount, 0);
  doc.layoutPage(600);
}

// The fills a table leaves to its cells, and the page fill left to its
// tables, are skipped only where something later paints every pixel over
// with an opaque colour: painting over two different prior contents gives
// the same picture, so no skipped pixel shows or is blended into anything.
TEST(TableFillsLeftToCells, PictureDoesNotDependOnWhatThePortHeld) {
  struct Case {
    const char* name;
    void (*build)(TreeBuilder& b);
  } cases[] = {
      {"cells over the table colour, with borders and spacing",
       [](TreeBuilder& b) {
         b.openContainer(TAG_TABLE, "width=500 border=2 cellpadding=4 bgcolor=#f0f0e0");
         b.row();
         b.cell(TAG_TH, "colspan=2 bgcolor=#203060", "head");
         b.row();
         b.cell(TAG_TD, "width=25% valign=top bgcolor=#e0e8ff", "menu");
         b.cell(TAG_TD, "", "body of the cell");
         b.close(TAG_TABLE);
       }},
      {"cells tiling the table without spacing",
       [](TreeBuilder& b) {
         // Without spacing the two cells cover the table between them, but only the first has a
         // colour of its own; the red is still needed for the second.
         b.openContainer(TAG_TABLE, "cellspacing=0 border=0 bgcolor=#ff0000");
         b.row();
         b.cell(TAG_TD, "width=50 height=20 bgcolor=#00ff00", "a");
         b.cell(TAG_TD, "width=50 height=20", "b");
         b.close(TAG_TABLE);
       }},
      {"a row colour",
       [](TreeBuilder& b) {
         b.openContainer(TAG_TABLE, "bgcolor=#0000ff");
         b.row("bgcolor=#ff0000");
         b.cell(TAG_TD, "", "a");
         b.cell(TAG_TD, "bgcolor=#00ff00", "b");
         b.close(TAG_TABLE);
       }},
      {"a table picture",
       [](TreeBuilder& b) {
         b.openContainer(TAG_TABLE, "background=bg.bmp bgcolor=#0000ff");
         b.row();
         b.cell(TAG_TD, "width=50 height=40", "a");
         b.cell(TAG_TD, "width=50 height=40 bgcolor=#00ff00", "b");
         b.close(TAG_TABLE);
       }},
      {"a row picture",
       [](TreeBuilder& b) {
         b.openContainer(TAG_TABLE, "bgcolor=#0000ff");
         b.row("background=bg.bmp");
         b.cell(TAG_TD, "width=50 height=40", "a");
         b.close(TAG_TABLE);
       }},
      {"hidden and undisplayed cells",
       [](TreeBuilder& b) {
         b.openContainer(TAG_TABLE, "bgcolor=#0000ff");
         b.row();
         // By their attributes the first two cells have an opaque colour, but the style keeps them
         // from showing it, and the third is transparent. None of them may count as cover for the
         // table's blue.
         b.cell(TAG_TD, "width=40 style=\"visibility:hidden\" bgcolor=#00ff00", "a");
         b.cell(TAG_TD, "width=40 style=\"display:none\" bgcolor=#00ff00", "b");
         b.cell(TAG_TD, "width=40 style=\"background-color:transparent\"", "c");
         b.cell(TAG_TD, "width=40", "d");
         b.close(TAG_TABLE);
       }},
      {"a hidden row",
       [](TreeBuilder& b) {
         b.openContainer(TAG_TABLE, "bgcolor=#0000ff");
         b.row("style=\"visibility:hidden\"");
         b.cell(TAG_TD, "width=40 bgcolor=#00ff00", "a");
         b.row();
         b.cell(TAG_TD, "width=40", "b");
         b.close(TAG_TABLE);
       }},
      {"a hidden table",
       [](TreeBuilder& b) {
         // A table that is not shown must not be taken as cover for the page's own fill.
         b.openContainer(TAG_TABLE, "style=\"visibility:hidden\" bgcolor=#0000ff");
         b.row();
         b.cell(TAG_TD, "width=40 bgcolor=#00ff00", "a");
         b.close(TAG_TABLE);
       }},
      {"a table without colour around coloured cells",
       [](TreeBuilder& b) {
         b.openContainer(TAG_TABLE, "border=1");
         b.row();
         b.cell(TAG_TD, "bgcolor=#00ff00", "a");
         b.cell(TAG_TD, "", "b");
         b.close(TAG_TABLE);
       }},
      {"coloured tables in coloured cells",
       [](TreeBuilder& b) {
         b.openContainer(TAG_TABLE, "bgcolor=#0000ff border=1");
         b.row();
         b.cell(TAG_TD, "", "outer");
         b.cell(TAG_TD);
         b.openContainer(TAG_TABLE, "bgcolor=#ff00ff");
         b.row();
         b.cell(TAG_TD, "bgcolor=#00ffff", "inner");
         b.cell(TAG_TD, "", "inherits");
         b.close(TAG_TABLE);
         b.close(TAG_TABLE);
       }},
      {"tables reaching past the port",
       [](TreeBuilder& b) {
         // Two edges of the port are crossed: 850 is wider than its 640, and the second table
         // starts below a cell of 150, so its 100 run past row 200.
         b.openContainer(TAG_TABLE, "width=900 bgcolor=#0000ff");
         b.row();
         b.cell(TAG_TD, "width=850 height=150 bgcolor=#00ff00", "wide");
         b.close(TAG_TABLE);
         b.openContainer(TAG_TABLE, "width=300 bgcolor=#ff0000");
         b.row();
         b.cell(TAG_TD, "height=100", "below the port");
         b.close(TAG_TABLE);
       }},
      {"text beside tables",
       [](TreeBuilder& b) {
         b.text("before");
         b.openContainer(TAG_TABLE, "bgcolor=#0000ff");
         b.row();
         b.cell(TAG_TD, "", "a");
         b.close(TAG_TABLE, "after");
       }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    PageTest page(true);
    test.build(page.build);
    Picture16 picture;
    if (_ImageRes* res = page.doc.imageResource("bg.bmp")) res->m_pImage = &picture.image;
    page.doc.layoutPage(600);
    std::vector<uint32_t> painted[2];
    // Black and white differ in every bit of the three colour bytes, so a pixel nobody paints, or
    // one blended with the ground, comes out different in the two runs.
    const uint32_t before[2] = {0x000000, 0xFFFFFF};
    for (int i = 0; i < 2; ++i) {
      PaintPort* port = zelPaintPort_Create(640, 200);
      zelPaintPort_FillBackground(port, static_cast<int>(before[i]));
      page.doc.drawPaintport(port, 640, 200);
      // The pixels are read as one block of 640 by 200 with no gap between rows, and copied
      // because the port is destroyed before the comparison.
      const auto* bytes = reinterpret_cast<const uint32_t*>(zelPaintPort_GetData(port));
      painted[i].assign(bytes, bytes + 640 * 200);
      zelPaintPort_Destroy(port);
    }
    size_t differing = 0, first = 0;
    // Going backwards leaves first at the lowest differing index, and testing the value from
    // before the decrement ends the unsigned loop after index 0. Index 1930 would be reported as x
    // 10, y 3.
    for (size_t at = painted[0].size(); at-- > 0;)
      if (painted[0][at] != painted[1][at]) ++differing, first = at;
    EXPECT_EQ(differing, 0u) << "first at x " << first % 640 << " y " << first / 640;
    // The picture is declared after the page and so destroyed before it; the resource has to give
    // it up here.
    if (_ImageRes* res = page.doc.imageResource("bg.bmp")) res->m_pImage = nullptr;
  }
}

}  // namespace
