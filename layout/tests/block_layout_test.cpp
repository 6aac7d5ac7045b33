// Blocks and absolutely positioned boxes, and trees at the depth limit.
#include <gtest/gtest.h>

#include "layout/flow/GetWidthStatus.h"
#include "layout/tests/support/LayoutTestKit.h"
#include "webbase/markup/TagNames.h"

namespace {

class Blocks : public testing::Test, public PageTest {};

// Fixed values for indent and space before, so that the expected position follows by hand: x 48
// and y 8.
class IndentedBlock : public _TagBeh {
 public:
  using _TagBeh::_TagBeh;
  long getIndent() override { return 48; }
  long getParaBefore() override { return 8; }
};

TEST_F(Blocks, IndentAndParagraphSpaceAreTakenBackAfterTheBlock) {
  _Tag* node = new _Tag;
  node->m_nID = TAG_P;
  doc.root.addChild(node);
  auto* block = new IndentedBlock(node, &doc);
  node->setBeh(block);
  node->m_text = String("aa");
  // The block is laid out directly on this status instead of through the page, so the line frame
  // can be inspected afterwards.
  _LayoutStatus s;
  s.m_lWidth = 640;
  block->layoutBlock(&s);
  EXPECT_EQ(piecesOf(block), (std::vector<Box>{{48, 8, 64, 24}}));
  // The indent is added to x and taken from the width for the block's content. Both must be
  // restored, or whatever follows the block would be shifted and narrowed too.
  EXPECT_EQ(s.m_lX, 0);
  EXPECT_EQ(s.m_lWidth, 640);
}

TEST_F(Blocks, PositionedSpansAreLaidOutInFramesOfTheirOwn) {
  build.open(TAG_SPAN, "", "xx");
  _TagBeh* a = build.open(TAG_SPAN, " style='position:absolute;left:100px;top:50px'", "aa bb");
  build.close(TAG_SPAN, "after");
  // The text after a closing tag belongs to the closing node, so its pieces are read from that
  // node and not from the span.
  _TagBeh* after = build.lastNode()->getBeh();
  doc.layoutPage(640);
  EXPECT_EQ(piecesOf(a), (std::vector<Box>{{100, 50, 140, 66}}));
  // "after" starts at 16, right behind "xx": the positioned span used no room on the line.
  EXPECT_EQ(piecesOf(after), (std::vector<Box>{{16, 0, 56, 16}}));
}

TEST_F(Blocks, PercentWidthAndOffsetsBeyondTheView) {
  _TagBeh* a = build.open(TAG_SPAN, " style='position:absolute;left:100px;width:50%'", "aa");
  build.close(TAG_SPAN);
  _TagBeh* b = build.open(TAG_SPAN, " style='position:absolute;left:700px;top:100px'", "aa bb");
  build.close(TAG_SPAN);
  doc.layoutPage(640);
  EXPECT_EQ(piecesOf(a), (std::vector<Box>{{100, 0, 116, 16}}));
  // 540 * 50 / 100 = 270: "aa" fits, so one piece; the width itself is
  // checked through a long text.
  EXPECT_EQ(piecesOf(b), (std::vector<Box>{{700, 100, 716, 116}, {700, 116, 716, 132}}));
}

TEST_F(Blocks, PercentWidthNarrowsTheLines) {
  std::string words;
  // Twenty words with their blanks need 20 * 32 = 640, far more than the box has, so the lines are
  // sure to break.
  for (int i = 0; i < 20; ++i) words += "aaa ";
  _TagBeh* a = build.open(TAG_SPAN, " style='position:absolute;left:100px;width:50%'", words.c_str());
  build.close(TAG_SPAN);
  doc.layoutPage(640);
  // 270 wide: eight words of 24 with gaps of 8 (248), not nine (280).
  EXPECT_EQ(piecesOf(a)[0], (Box{100, 0, 100 + 248, 16}));
}

// bbb and cc both lie inside aa, which is moved down by 480 - 10 - 16 = 454 when it is finished.
// bbb has no vertical offset and goes along, ending 20 from the right edge at 620. cc still has
// its flag set, so the move leaves it at (200, 100).
TEST_F(Blocks, AnchoredBoxesMoveToTheViewEdges) {
  _TagBeh* aa = build.open(TAG_SPAN, " style='position:absolute;left:0;bottom:10px'", "aa");
  _TagBeh* bbb = build.open(TAG_SPAN, " style='position:absolute;right:20px'", "bbb");
  build.close(TAG_SPAN);
  // cc has no closing node: finished at once and keeps its flag.
  _Tag* ccNode = new _Tag;
  ccNode->m_nID = TAG_SPAN;
  ccNode->m_strAttr = String(" style='position:absolute;left:200px;top:100px'");
  ccNode->m_text = String("cc");
  // The nodes are chained by hand behind bbb's closing node: first cc, then the closing node of
  // aa.
  build.lastNode()->addNext(ccNode);
  auto* cc = new _TagBeh(ccNode, &doc);
  ccNode->setBeh(cc);
  _Tag* aaClose = new _Tag;
  ccNode->addNext(aaClose);
  aaClose->setBeh(new _TagBeh(aaClose, &doc));
  aaClose->getBeh()->m_nCloseID = TAG_SPAN;
  // This link tells aa where it ends; without it aa would be a box with no closing node, like cc.
  aa->m_pCloseTag = aaClose;
  doc.layoutPage(640);
  EXPECT_EQ(piecesOf(aa), (std::vector<Box>{{0, 454, 16, 470}}));
  EXPECT_EQ(piecesOf(bbb), (std::vector<Box>{{596, 454, 620, 470}}));
  EXPECT_EQ(piecesOf(cc), (std::vector<Box>{{200, 100, 216, 116}}));
  EXPECT_EQ(cc->m_fPositioned, 1);
  EXPECT_EQ(bbb->m_fPositioned, 0);
}

TEST_F(Blocks, ABoxWithoutClosingNodeIsMovedAtOnceAndStaysInPlace) {
  build.open(TAG_SPAN, "", "xx");
  _TagBeh* img = build.single(TAG_IMG, " style='position:absolute;right:10px;bottom:20px'", "aaaa");
  _TagBeh* after = build.single(TAG_SPAN, "", "yy");
  doc.layoutPage(640);
  // Laid out from (0, 0) in its own frame, then moved by the view's width
  // - right - widest edge - line x (0) and the height - bottom - 16.
  EXPECT_EQ(piecesOf(img), (std::vector<Box>{{640 - 10 - 32, 444, 640 - 10, 460}}));
  // The flag stays set for a box without a closing node, and that is what makes the later move of
  // the whole tree pass it by.
  EXPECT_EQ(img->m_fPositioned, 1);
  EXPECT_EQ(piecesOf(after), (std::vector<Box>{{16, 0, 32, 16}}));
  doc.root.getBeh()->move(Point(1, 1));
  EXPECT_EQ(piecesOf(img)[0].left, 640 - 10 - 32);
}

// Hiding passes down to the nested bold text, which produces no pieces. It has to end at the
// span's closing node, so the bold text after it is visible again.
TEST_F(Blocks, HiddenBoxesHideTheirContent) {
  build.open(TAG_SPAN, " style='position:absolute;left:10px;visibility:hidden'", "aa");
  _TagBeh* inner = build.open(TAG_B, "", "bb");
  build.close(TAG_B);
  build.close(TAG_SPAN);
  _TagBeh* outside = build.open(TAG_B, "", "cc");
  doc.layoutPage(640);
  EXPECT_EQ(inner->m_fVisible, 0);
  EXPECT_TRUE(piecesOf(inner).empty());
  EXPECT_EQ(outside->m_fVisible, 1);
}

// Nothing is asserted. The first span is laid out in both passes, the second time together with
// one that is never closed.
TEST_F(Blocks, AFloatInAPositionedBoxLeaksNothing) {
  build.open(TAG_SPAN, " style='position:absolute;left:10px'", "aa");
  build.open(kTestFloatTag);
  build.close(TAG_SPAN);
  doc.layoutPage(640);  // the leak check of the sanitizer run decides
  build.open(TAG_SPAN, " style='position:absolute;left:10px'", "aa");
  build.open(kTestFloatTag);
  doc.layoutPage(640);  // box still open at the block's end
}

// Sends both passes to the versions that walk a whole subtree, so each DIV adds one level of
// recursion.
class NestedBlock : public _TagBeh {
 public:
  using _TagBeh::_TagBeh;
  void layout(_LayoutStatus* s) override { layoutBlock(s); }
  void computeWidth(_GetWidthStatus* w) override { computeWidthOfTree(w); }
};

TEST_F(Blocks, TreesAtTheDepthLimit) {
  build.setFactory([](int id, _Tag* node, _HTMLDocument* d) -> _TagBeh* {
    return id == TAG_DIV ? new NestedBlock(node, d) : nullptr;
  });
  // One DIV more than the limit: the last is not nested any deeper, which the walk below shows by
  // counting 256.
  for (int i = 0; i < 257; ++i) build.openContainer(TAG_DIV, "", "a");
  build.text("deep");
  int depth = 0;
  // Each DIV's content follows its placeholder child.
  for (_Tag* n = doc.root.m_pChild; n && n->m_nID == TAG_DIV; n = n->m_pChild ? n->m_pChild->m_pNext : nullptr)
    ++depth;
  EXPECT_EQ(depth, 256);
  build.finish();
  doc.layoutPage(640);
  _GetWidthStatus w;
  doc.root.getBeh()->computeWidthOfTree(&w);
  // There is no blank before "deep", so it joins the "a" before it into one word of 5 * 8 = 40.
  EXPECT_EQ(w.m_lMinWidth, 40);  // "adeep"
  doc.root.getBeh()->move(Point(1, 1));
  _Tag* first = doc.root.m_pChild;
  // The tree is detached before it is removed, so the root keeps no pointer to nodes that are
  // gone.
  doc.root.m_pChild = nullptr;
  doc.removeTagTree(first);
}

}  // namespace
