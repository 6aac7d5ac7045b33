// Removing a subtree from the page: every element it held leaves the page's
// lists and focus, whatever the page's kind, and later passes stay clean.
#include <gtest/gtest.h>

#include "document/tests/support/PageTestKit.h"
#include "layout/elements/TagDIV.h"
#include "layout/image/TagIMG.h"
#include "toolkit/draw/PaintPort.h"
#include "webbase/markup/TagNames.h"

namespace {

int count(const _ObList& list) {
  int n = 0;
  for (_ListNode* p = list.m_pFirst; p; p = p->m_pNext) ++n;
  return n;
}

// A DIV holding two links, a form of two fields, an IMG with its map, a
// MARQUEE, an IFRAME, an EMBED and an OBJECT.
_Tag* buildContent(TestPage& t) {
  _TagBeh* div = t.build.openContainer(TAG_DIV, "", "");
  t.build.open(TAG_A, " href=one.htm", "one");
  t.build.close(TAG_A);
  t.build.open(TAG_A, " href=two.htm", "two");
  t.build.close(TAG_A);
  t.build.open(TAG_FORM, " action=f.cgi");
  t.build.single(TAG_INPUT, " type=text name=a");
  t.build.single(TAG_INPUT, " type=text name=b");
  t.build.close(TAG_FORM);
  t.build.single(TAG_IMG, " src=p.png usemap=#m");
  t.build.open(TAG_MAP, " name=m");
  for (const char* coords : {"0,0,5,5", "5,5,9,9", "9,9,12,12"})
    t.build.single(TAG_AREA, (std::string(" shape=rect href=x coords=") + coords).c_str());
  t.build.close(TAG_MAP);
  t.build.openContainer(TAG_MARQUEE, "", "m");
  t.build.close(TAG_MARQUEE);
  t.build.embedded(TAG_IFRAME, " src=f.htm");
  t.build.embedded(TAG_EMBED, " src=e.swf");
  t.build.embedded(TAG_OBJECT, " data=o.swf");
  t.build.close(TAG_DIV, "after");
  t.build.finish();
  return div->m_pTag;
}

void expectNothingListed(const _HTMLPage& page) {
  EXPECT_EQ(count(page.m_focusList), 0);
  EXPECT_EQ(count(page.m_formList), 0);
  EXPECT_EQ(count(page.m_formFieldList), 0);
  EXPECT_EQ(count(page.m_tagImgList), 0);
  EXPECT_EQ(count(page.m_tagMapList), 0);
  EXPECT_EQ(count(page.m_imgResSet), 0);
  EXPECT_EQ(count(page.m_tagMarqueeList), 0);
  EXPECT_EQ(count(page.m_iframeList), 0);
  EXPECT_EQ(count(page.m_embedList), 0);
  EXPECT_EQ(count(page.m_objectList), 0);
  EXPECT_EQ(page.m_pCurFocus, nullptr);
  EXPECT_EQ(page.m_pPrevFocus, nullptr);
}

TEST(PageRemoval, RemovedElementsLeaveEveryListWhateverThePageKind) {
  for (uint8_t kind : {_HTMLPage::kKindBody, _HTMLPage::kKindUndecided}) {
    TestPage t;
    _Tag* div = buildContent(t);
    ASSERT_GE(count(t.page.m_focusList), 3);
    ASSERT_EQ(count(t.page.m_formFieldList), 2);
    ASSERT_EQ(count(t.page.m_tagImgList), 1);
    ASSERT_EQ(count(t.page.m_tagMarqueeList), 1);
    ASSERT_EQ(count(t.page.m_iframeList), 1);
    ASSERT_EQ(count(t.page.m_embedList), 1);
    ASSERT_EQ(count(t.page.m_objectList), 1);
    t.page.m_pCurFocus = static_cast<_TagBeh*>(t.page.m_focusList.m_pFirst->m_pObject);
    t.page.m_pPrevFocus = static_cast<_TagBeh*>(t.page.m_focusList.m_pFirst->m_pNext->m_pObject);
    t.page.m_rcFocus = zelRect(1, 1, 5, 5);
    t.page.m_nContentKind = kind;
    _Tag* children = div->m_pChild;
    div->m_pChild = nullptr;
    t.page.removeTagTree(children);
    expectNothingListed(t.page);
    // Both focus marks go; the rectangle stays (nothing reads it without a focus).
    EXPECT_EQ(t.page.m_pCurFocus, nullptr);
    EXPECT_EQ(t.page.m_pPrevFocus, nullptr);
    EXPECT_EQ(t.page.m_rcFocus.right(), 5);
    // Relayout, paint and destruction of what is left stay clean.
    t.page.m_nContentKind = _HTMLPage::kKindBody;
    t.page.m_fNeedLayout = 1;
    t.page.setWidth(640);
    EXPECT_EQ(t.page.layout(), 1);
    PaintPort* port = zelPaintPort_Create(640, 480);
    t.page.drawPaintport(port, 640, 480);
    zelPaintPort_Destroy(port);
  }
}

TEST(PageRemoval, TheSiblingsAfterTheNodeGoToo) {
  TestPage t;
  buildContent(t);
  t.build.single(TAG_IMG, " src=q.png");
  _Tag* first = t.page.m_pRootTag->m_pChild;
  t.page.m_pRootTag->m_pChild = nullptr;
  t.page.removeTagTree(first);
  expectNothingListed(t.page);
}

}  // namespace
