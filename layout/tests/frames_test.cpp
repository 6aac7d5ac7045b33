// FRAMESET and FRAME records: the rows and cols lists with their
// normalisation, the attributes of both, and the records in the node slot.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "layout/frames/FrameElements.h"
#include "layout/tests/support/LayoutTestKit.h"
#include "webbase/markup/TagNames.h"

namespace {

// A String whose data() is null becomes "", because std::string may not be built from a null
// pointer. The length is passed separately, so the text is taken by its length and not up to a
// terminator.
std::string str(const String& s) { return std::string(s.data() ? s.data() : "", static_cast<size_t>(s.length())); }

// Copies at most kFrameSizeSlots entries, so a count larger than the array cannot make the test
// read past its end. The count therefore needs a check of its own beside the list comparison.
std::vector<int32_t> listOf(const int32_t* sizes, int count) {
  std::vector<int32_t> out;
  for (int i = 0; i < count && i < kFrameSizeSlots; ++i) out.push_back(sizes[i]);
  return out;
}

// Sizes share one signed number: pixels are positive, a percentage p is -p, and a star of weight w
// is -1000 - w, so "2*,*" gives -1002 and -1001. Once a percentage is present, the stars share
// what is left of 100: in "5%,*,*" the remaining 95 splits into 47 and 48. Percentages without a
// star are scaled to fill 100: "10%,20%" becomes 33, and the last entry takes the remaining 67.
TEST(FrameSet, RowAndColumnListsAreNormalised) {
  struct Case {
    const char* value;
    std::vector<int32_t> sizes;
  } cases[] = {
      {"30%,*", {-30, -70}},
      {"*,*", {-1001, -1001}},
      {"2*,*", {-1002, -1001}},
      {"0*,3*", {-1001, -1003}},
      {"100,200", {100, 200}},
      {"40,60", {-40, -60}},
      {" 20 ; 30 ,, 50 ", {-20, -30, -50}},
      {"60%,60%,*", {-60, -60, 20}},
      {"150%,*", {-150, 50}},
      {"10%,20%", {-33, -67}},
      {"5%,*,*", {-5, -47, -48}},
      // -1000 is a weight (of 0), not a percentage.
      {"1000%,*", {-1000, -1001}},
      {"abc,50%", {-9999, -50}},
      {"%,x", {0, -9999}},
      {"1,2,3,4,5,6,7,8,9,10,11,12", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      // Numbers saturate.
      {"2147483647*,*", {INT32_MIN, -1001}},
      {"99999999999%,*", {-1001, -1001}},
      {"", {}},
  };
  for (const auto& c : cases) {
    for (bool rows : {true, false}) {
      // Each direction gets a fresh record, so the list that was not parsed must still hold its
      // initial marker. A null node is enough here, since parseROWCOL receives its text as an
      // argument.
      _TagFrameSet set(nullptr);
      set.parseROWCOL(rows, String(c.value));
      const int count = rows ? set.m_nRowCount : set.m_nColCount;
      EXPECT_EQ(listOf(rows ? set.m_lRowSizes : set.m_lColSizes, count), c.sizes) << c.value;
      // listOf cuts its result at the slot limit, so an oversized count would pass the comparison
      // above and fail here. The twelve-number case expects a count of 10.
      EXPECT_EQ(count, static_cast<int>(c.sizes.size())) << c.value;
      // The other list is untouched.
      EXPECT_EQ((rows ? set.m_lColSizes : set.m_lRowSizes)[0], kFrameSizeEmpty) << c.value;
    }
  }
}

struct FrameSetCase {
  const char* attr;
  std::vector<int32_t> rows, cols;
  int32_t border, spacing;
  uint8_t frameBorder;
};

TEST(FrameSet, AttributesOfTheFrameset) {
  // A list with one entry ends as a single star, the same as no attribute: "rows=100" gives -1001,
  // not 100.
  const FrameSetCase cases[] = {
      {"", {-1001}, {-1001}, 0, 0, 0},
      {"rows=100", {-1001}, {-1001}, 0, 0, 0},
      {"ROWS='50%'", {-1001}, {-1001}, 0, 0, 0},
      {"cols='20%,80%' border=3 FrameSpacing=2 frameborder=YES bordercolor=red", {-1001}, {-20, -80}, 3, 2, 1},
      {"rows=\"*,2*\" frameborder=no", {-1001, -1002}, {-1001}, 0, 0, 0},
      // A value is never read as names.
      {"title='rows=10,20 border=5'", {-1001}, {-1001}, 0, 0, 0},
      {"border=99999999999", {-1001}, {-1001}, INT32_MAX, 0, 0},
  };
  for (const auto& c : cases) {
    _Tag node;
    node.m_nID = TAG_FRAMESET;
    // parseAttribute takes no argument and reads the text through the node, so the text has to be
    // on the node before the call.
    node.m_strAttr = String(c.attr);
    _TagFrameSet set(&node);
    set.parseAttribute();
    EXPECT_EQ(listOf(set.m_lRowSizes, set.m_nRowCount), c.rows) << c.attr;
    EXPECT_EQ(listOf(set.m_lColSizes, set.m_nColCount), c.cols) << c.attr;
    EXPECT_EQ(set.getBorderValue(), c.border) << c.attr;
    EXPECT_EQ(set.getFrameSpacing(), c.spacing) << c.attr;
    EXPECT_EQ(set.isBorder(), c.frameBorder) << c.attr;
    // The colour stays 0 even in the case that writes bordercolor=red.
    EXPECT_EQ(set.getBorderColor(), 0u) << c.attr;
  }
}

TEST(Frame, AttributesOfTheFrame) {
  // For scrolling, auto and yes both give 1, while no gives 0, the same as leaving it out.
  struct Case {
    const char* attr;
    const char* src;
    const char* name;
    const char* target;
    uint8_t frameBorder, scrolling, noResize;
    int32_t marginWidth, marginHeight;
  } cases[] = {
      {"src=a.htm name=main target=_top", "a.htm", "main", "_top", 0, 0, 0, 0, 0},
      {"Src=c.htm FRAMEBORDER=yes scrolling=auto", "c.htm", "", "", 1, 1, 0, 0, 0},
      {"scrolling=yes frameborder=no", "", "", "", 0, 1, 0, 0, 0},
      {"SCROLLING=NO", "", "", "", 0, 0, 0, 0, 0},
      {"noresize", "", "", "", 0, 0, 1, 0, 0},
      {"noresize=noresize src=b", "b", "", "", 0, 0, 1, 0, 0},
      {"marginwidth=5 MARGINHEIGHT=7 bordercolor=#ff0000", "", "", "", 0, 0, 0, 5, 7},
      {"border=4 cols='src=x' src=d", "d", "", "", 0, 0, 0, 0, 0},
      // A passed-over name's value gives no source.
      {"title=\"src=x\"", "", "", "", 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    _Tag node;
    node.m_nID = TAG_FRAME;
    node.m_strAttr = String(c.attr);
    _TagFrame frame(&node);
    frame.parseAttribute();
    EXPECT_EQ(str(frame.getSRC()), c.src) << c.attr;
    EXPECT_EQ(str(frame.getName()), c.name) << c.attr;
    EXPECT_EQ(str(frame.getTarget()), c.target) << c.attr;
    EXPECT_EQ(frame.isFrameBorder(), c.frameBorder) << c.attr;
    EXPECT_EQ(frame.isScrolling(), c.scrolling) << c.attr;
    EXPECT_EQ(frame.isNoResize(), c.noResize) << c.attr;
    EXPECT_EQ(frame.getMarginWidth(), c.marginWidth) << c.attr;
    EXPECT_EQ(frame.getMarginHeight(), c.marginHeight) << c.attr;
    EXPECT_EQ(frame.getBorderColor(), 0u) << c.attr;
  }
}

// A frameset record stays open until endFrameset, so later records become its children, while a
// frame needs no closing call. The inner frameset thus becomes the next sibling of the left frame.
TEST(FrameTree, RecordsLiveInTheNodeSlot) {
  TestDocument doc;
  TreeBuilder b(&doc, &doc.root);
  _TagFrameBeh* outer = b.frameRecord(TAG_FRAMESET, "rows='30%,*'");
  _TagFrameBeh* left = b.frameRecord(TAG_FRAME, "src=left.htm");
  _TagFrameBeh* inner = b.frameRecord(TAG_FRAMESET, "cols=*,*");
  b.frameRecord(TAG_FRAME, "src=a.htm");
  // This call closes the inner frameset and the next one the outer.
  b.endFrameset();
  b.endFrameset();
  _Tag* set = doc.root.m_pChild;
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->getFrameBeh(), outer);
  // The frame record and the element behaviour are asked for separately, and a node holding one
  // answers null for the other.
  EXPECT_EQ(set->getBeh(), nullptr);
  // The cast relies on the record having been made for TAG_FRAMESET. The star holds 100 - 30 = 70,
  // stored as -70.
  EXPECT_EQ(static_cast<_TagFrameSet*>(set->getFrameBeh())->m_lRowSizes[1], -70);
  ASSERT_NE(set->m_pChild, nullptr);
  EXPECT_EQ(set->m_pChild->getFrameBeh(), left);
  EXPECT_EQ(str(static_cast<_TagFrame*>(left)->getSRC()), "left.htm");
  ASSERT_NE(set->m_pChild->m_pNext, nullptr);
  EXPECT_EQ(set->m_pChild->m_pNext->getFrameBeh(), inner);
  // The link runs both ways: the node finds its record, and the record points back to its node.
  EXPECT_EQ(inner->m_pTag, set->m_pChild->m_pNext);
  // An element behaviour is no frame record.
  EXPECT_EQ(doc.root.getFrameBeh(), nullptr);
}

}  // namespace
