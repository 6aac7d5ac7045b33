// The page object's focus: moves over its laid-out tree, the hit test into
// its lookup node, and removal of focused subtrees.
#include <gtest/gtest.h>

#include "document/tests/support/PageTestKit.h"
#include "layout/image/FocusChoice.h"
#include "webbase/markup/TagNames.h"

namespace {

// Lays out three links in a page 640 wide and checks that the current and previous focus marks
// follow each move and each removal. Layout has to come before the tests, because the directional
// move and the hit test work on positions.
struct PageFocus : testing::Test {
  void SetUp() override {
    for (const char* text : {"aa", "bb", "cc"}) {
      links.push_back(t.build.open(TAG_A, "href=x", text));
      t.build.close(TAG_A, " ");
    }
    t.build.finish();
    t.page.setWidth(640);
    t.page.layout();
  }
  TestPage t;
  std::vector<_TagBeh*> links;
};

TEST_F(PageFocus, MovesAndHitTestRunOnThePage) {
  EXPECT_EQ(t.page.FocusNextClickRegion(kFocusNext), links[0]);
  testing::internal::CaptureStdout();
  EXPECT_EQ(t.page.FocusNextRegionByDrtn(kFocusRight), links[1]);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(t.page.m_pPrevFocus, links[0]);
  EXPECT_EQ(t.page.pointIn(Point(t.page.m_rcFocus.left() + 1, t.page.m_rcFocus.top() + 1)), links[1]);
  EXPECT_EQ(t.page.m_pFoundTag, links[1]->m_pTag);
  // The tree is still laid out, but under the frameset kind the hit test finds nothing.
  t.page.m_nContentKind = _HTMLPage::kKindFrameset;
  EXPECT_EQ(t.page.pointIn(Point(1, 1)), nullptr);
  t.page.m_nContentKind = _HTMLPage::kKindBody;
}

TEST_F(PageFocus, RemovingTheFocusedAndPreviousLinksDropsBothMarks) {
  t.page.FocusNextClickRegion(kFocusNext);
  t.page.FocusNextClickRegion(kFocusNext);
  ASSERT_EQ(t.page.m_pPrevFocus, links[0]);
  // The second link with everything after it goes; the first stays.
  _Tag* cut = links[1]->m_pTag;
  // The cut node keeps its following siblings, so the third link is removed with the second and
  // one focus entry remains.
  cut->m_pPrev->m_pNext = nullptr;
  cut->m_pPrev = nullptr;
  t.page.removeTagTree(cut);
  EXPECT_EQ(t.page.m_pCurFocus, nullptr);
  // The first link is still in the tree, yet its mark is dropped along with the current one.
  EXPECT_EQ(t.page.m_pPrevFocus, nullptr);
  EXPECT_EQ(t.page.m_focusList.m_nCount, 1);
  // With no current focus the move starts at the first entry; the next move finds nothing further
  // and clears the focus.
  EXPECT_EQ(t.page.FocusNextClickRegion(kFocusNext), links[0]);
  EXPECT_EQ(t.page.FocusNextClickRegion(kFocusNext), nullptr);
  EXPECT_EQ(t.page.m_pCurFocus, nullptr);
}

}  // namespace
