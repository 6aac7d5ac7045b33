// The element base: tree edits, the common attributes, content replacement,
// hit tests and moves.
#include <gtest/gtest.h>

#include "layout/tests/support/LayoutTestKit.h"
#include "webbase/markup/TagNames.h"

namespace {

// Builds small pages through build and checks what the element base makes of them: the links
// between nodes after edits, the merged style, the pieces that layout gives an element, and the
// nodes left by setInnerHTML. Tests that look at pieces must run doc.layoutPage first, since an
// element has none before that. The browser side is a double reached through browserDouble(),
// which records posted messages and released script objects, so the fixture clears it before each
// test. TagEdits works on bare nodes and needs no page.
class Tree : public testing::Test, public PageTest {
 protected:
  Tree() { browserDouble().reset(); }
};

TEST(TagEdits, TransferAndInsertEdgeCases) {
  _Tag a, b, c;
  a.addNext(&b);
  b.transferToAnotherNext(&a);
  EXPECT_EQ(a.m_pNext, &b);
  EXPECT_EQ(b.m_pPrev, &a);
  EXPECT_EQ(c.insertToPrev(&a), nullptr);  // a root is left alone
  EXPECT_EQ(c.m_pPrev, nullptr);
  _Tag parent, first;
  parent.addChild(&first);
  // The argument goes in front of the node the call is made on, and the parent is returned. Only
  // the first child holds m_pParent: c takes that link over, first loses it, and chainParent is
  // then the way to reach the parent.
  EXPECT_EQ(first.insertToPrev(&c), &parent);
  EXPECT_EQ(parent.m_pChild, &c);
  EXPECT_EQ(c.m_pNext, &first);
  EXPECT_EQ(first.m_pParent, nullptr);
  EXPECT_EQ(first.chainParent(), &parent);
  // The nodes are locals that still point at each other, so the links are cut before they go out
  // of scope and no destructor can follow them.
  a.m_pNext = b.m_pNext = nullptr;
  parent.m_pChild = nullptr;
  c.m_pNext = nullptr;
}

// The first attribute that sets a colour keeps it. With " class=c id=i" the class gives #000003
// and the id's #000002 comes too late. Colours are stored with blue in the high byte, so #000003
// reads 0x030000. An id inside a quoted title is plain text.
TEST_F(Tree, RulesMergeInAttributeOrder) {
  doc.read("span { font-weight: bold } #i { color: #000002 } .c { color: #000003 }");
  struct Case {
    const char* attr;
    uint32_t color;
  } cases[] = {{"", kStyleNoColor},
               {" id=i class=c", 0x020000},
               {" class=c id=i", 0x030000},
               {" style='color:#000004' id=i", 0x040000},
               {" title=\"id=i\"", kStyleNoColor}};
  for (const auto& c : cases) {
    _TagBeh* b = build.open(TAG_SPAN, c.attr);
    ASSERT_TRUE(b->m_pStyle) << c.attr;
    EXPECT_EQ(b->m_pStyle->m_info.m_dwColor, c.color) << c.attr;
    // The weight comes from the span rule, so it must be there in every row, whatever the
    // attributes add.
    EXPECT_EQ(b->m_pStyle->m_info.m_nFontWeight, 3) << c.attr;
  }
}

TEST_F(Tree, ZIndexOfATagRuleIsRegisteredAlsoWithoutAttributes) {
  doc.read("b { z-index: 3 }");
  build.open(TAG_B);
  // The list starts with 0 for the page itself; opening B adds the 3 of its tag rule although it
  // has no attributes to parse.
  EXPECT_EQ(doc.zindex, (std::vector<long>{0, 3}));
  build.open(TAG_SPAN, " style=\"z-index: 5; background-image: url(x.png)\"");
  EXPECT_EQ(doc.zindex, (std::vector<long>{0, 3, 5}));
  ASSERT_EQ(doc.images.size(), 1u);
  EXPECT_EQ(doc.images[0].url, "x.png");
}

TEST_F(Tree, PointInCountsTheEdges) {
  _TagBeh* span = build.open(TAG_SPAN, "", "aa");
  doc.layoutPage(640);
  EXPECT_EQ(span->pointIn(Point(0, 0)), 1);
  // The two letters fill a piece from 0 to 16, and both edges belong to it: 16 hits, 17 misses.
  EXPECT_EQ(span->pointIn(Point(16, 16)), 1);
  EXPECT_EQ(span->pointIn(Point(17, 16)), 0);
  EXPECT_EQ(span->pointIn(Point(16, 17)), 0);
}

TEST_F(Tree, MoveSkipsPositionedElementsAndOperationsWithoutPiecesAreNeutral) {
  _TagBeh* span = build.open(TAG_SPAN, "", "aa");
  doc.layoutPage(640);
  // While this flag is set, move() must leave the pieces where layout put them.
  span->m_fPositioned = 1;
  span->move(Point(5, 5));
  EXPECT_EQ(piecesOf(span), (std::vector<Box>{{0, 0, 16, 16}}));
  span->m_fPositioned = 0;
  span->move(Point(5, 5));
  EXPECT_EQ(piecesOf(span), (std::vector<Box>{{5, 5, 21, 21}}));
  // This drops the pieces, so the getters below have to answer 0 and the vertical move has nothing
  // to act on.
  span->initLayOut();
  EXPECT_EQ(span->getCurDataTop(), 0);
  EXPECT_EQ(span->getCurDataBottom(), 0);
  EXPECT_EQ(span->getLeftTop(), Point(0, 0));
  span->curDataMoveY(3);
  EXPECT_EQ(span->hasData(), 0);
}

// A line lifts its pieces by the distance from its highest top to its base
// line; on a page pushed far down that lift added to a piece's edges once
// ran past 32 bits.
TEST_F(Tree, ALineLiftFarDownThePageStaysInThePageRange) {
  _TagBeh* span = build.open(TAG_SPAN, "", "aa");
  doc.layoutPage(640);
  constexpr int32_t kFar = 1 << 30;
  span->move(Point(0, kFar));
  // The bottom would be kFar + 16 but is held at kFar, the limit of the page range.
  ASSERT_EQ(span->getCurDataBottom(), kFar);
  // The sum is 3 * 2^30, too large for 32 bits, so it has to be formed in a wider type and then
  // held to kFar. The next move gives 2^30 - 2^32 and ends at -kFar.
  span->curDataMoveY(2L * kFar);
  EXPECT_EQ(piecesOf(span), (std::vector<Box>{{0, kFar, 16, kFar}}));
  span->curDataMoveY(-4L * kFar);
  EXPECT_EQ(piecesOf(span), (std::vector<Box>{{0, -kFar, 16, -kFar}}));
}

TEST_F(Tree, SearchFocusRegion) {
  _TagBeh* span = build.open(TAG_SPAN, "", "aa");
  _TagBeh* hidden = build.open(TAG_SPAN, " style='display:none'", "aa");
  zelRect r;
  EXPECT_EQ(span->searchFocusRegion(r), 1);  // no pieces yet: unchanged
  EXPECT_EQ(r.right(), 0);
  doc.layoutPage(640);
  EXPECT_EQ(hidden->searchFocusRegion(r), 0);
  EXPECT_EQ(span->searchFocusRegion(r), 1);
  EXPECT_EQ(r.right(), 16);
  // A rectangle that already has a size is not overwritten: its right edge stays 3 although the
  // span's is 16.
  zelRect kept(1, 2, 3, 4);
  EXPECT_EQ(span->searchFocusRegion(kept), 1);
  EXPECT_EQ(kept.right(), 3);
  span->m_fVisible = 0;
  EXPECT_EQ(span->searchFocusRegion(kept), 0);
}

TEST_F(Tree, IsLastDataOnAnEmptyText) {
  EXPECT_EQ(build.open(TAG_SPAN)->isLastData(), 1);
}

TEST_F(Tree, InnerHTMLOfAFlatElementStandsBeforeItsClosingNode) {
  _TagBeh* span = build.open(TAG_SPAN, "", "old");
  build.open(TAG_I, "", "gone");
  build.close(TAG_I);
  _Tag* closing = build.close(TAG_SPAN, "after");
  build.open(TAG_U, "", "tail");
  span->setInnerHTML("<b>bold</b>");
  // A flat element keeps its content as following siblings up to its closing node, so the new
  // nodes belong between the two and m_pChild stays null.
  _Tag* n = span->m_pTag;
  EXPECT_EQ(n->m_pChild, nullptr);
  EXPECT_TRUE(n->m_text.isEmpty());
  ASSERT_TRUE(n->m_pNext);
  EXPECT_EQ(n->m_pNext->m_nID, TAG_B);
  EXPECT_EQ(n->m_pNext->m_pNext->m_nID, kNeutralTag);  // B's closing node
  EXPECT_EQ(n->m_pNext->m_pNext->m_pNext, closing);
  EXPECT_EQ(closing->m_pNext->m_nID, TAG_U);
  EXPECT_EQ(closing->m_pNext->m_pPrev, closing);
}

TEST_F(Tree, InnerHTMLOfACellStaysItsChildren) {
  _TagBeh* td = build.openContainer(TAG_TD, "", "x");
  build.open(TAG_I, "", "gone");
  build.close(TAG_TD);
  _Tag* after = build.lastNode();
  td->setInnerHTML("<b>bold</b>");
  ASSERT_TRUE(td->m_pTag->m_pChild);
  EXPECT_EQ(td->m_pTag->m_pChild->m_nID, TAG_B);
  EXPECT_EQ(td->m_pTag->m_pChild->m_pParent, td->m_pTag);
  // A container holds its content below itself, so replacing it must not disturb the node that
  // follows.
  EXPECT_EQ(td->m_pTag->m_pNext, after);
}

TEST_F(Tree, InnerHTMLPostsRelayoutOnceAndImagesEachTime) {
  _TagBeh* span = build.open(TAG_SPAN, "", "old");
  build.close(TAG_SPAN);
  browserDouble().xct = 7;
  span->setInnerHTML("<b>bold</b>");
  browserDouble().xct = 8;
  span->setInnerHTML(nullptr);
  const auto& posted = browserDouble().posted;
  // Two calls give three messages: the second finds a relayout already posted and adds only its
  // image request, carrying the transaction number current at that moment.
  ASSERT_EQ(posted.size(), 3u);
  EXPECT_EQ(posted[0].id, BROWSER_RELAYOUT_NOTIFY);
  EXPECT_EQ(posted[1].id, BROWSER_LOADIMAGE_NOTIFY);
  EXPECT_EQ(posted[1].p1, 7);
  EXPECT_EQ(posted[2].id, BROWSER_LOADIMAGE_NOTIFY);
  EXPECT_EQ(posted[2].p1, 8);
  EXPECT_EQ(posted[0].handle, doc.view.m_hWindow);
  // Null markup emptied the content: the closing node follows directly.
  EXPECT_EQ(span->m_pTag->m_pNext, span->m_pCloseTag);
}

TEST_F(Tree, ScriptObjectIsReleasedWithTheBehaviour) {
  {
    // The node owns its behaviour, so leaving this scope destroys both. The 0x55 pointer is only a
    // marker to compare and is never followed.
    _Tag node;
    auto* b = new _TagBeh(&node, &doc);
    b->m_pJSObject = reinterpret_cast<void*>(0x55);
    node.setBeh(b);
  }
  EXPECT_EQ(browserDouble().releasedScriptObjects, (std::vector<void*>{reinterpret_cast<void*>(0x55)}));
}

}  // namespace
