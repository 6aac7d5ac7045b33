// Removing a subtree from the page: every element it held leaves the page's
// lists and focus, whatever the page's kind, and later passes stay clean.
#include <gtest/gtest.h>

#include <string>

#include "document/tests/support/MarkupPage.h"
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
const char* const kContent =
    "<DIV><A HREF=one.htm>one</A><A HREF=two.htm>two</A>"
    "<FORM ACTION=f.cgi><INPUT TYPE=text NAME=a><INPUT TYPE=text NAME=b></FORM>"
    "<IMG SRC=p.png USEMAP=#m><MAP NAME=m><AREA SHAPE=rect HREF=x COORDS=0,0,5,5>"
    "<AREA SHAPE=rect HREF=x COORDS=5,5,9,9><AREA SHAPE=rect HREF=x COORDS=9,9,12,12></MAP>"
    "<MARQUEE>m</MARQUEE><IFRAME SRC=f.htm></IFRAME><EMBED SRC=e.swf><OBJECT DATA=o.swf></OBJECT></DIV>after";

_Tag* contentDiv(const MarkupPage& p) { return p.first(); }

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
    MarkupPage t(kContent);
    _Tag* div = contentDiv(t);
    ASSERT_EQ(div->m_nID, TAG_DIV);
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
  MarkupPage t(std::string(kContent) + "<IMG SRC=q.png>");
  _Tag* first = t.page.m_pRootTag->m_pChild;
  t.page.m_pRootTag->m_pChild = nullptr;
  t.page.removeTagTree(first);
  expectNothingListed(t.page);
}

// New inner HTML over the subtree: its elements leave every list, the new
// content is built in their place, and later focus moves, control moves,
// relayout and the page's end stay clean.
TEST(PageRemoval, InnerHtmlOverTheSubtreeLeavesNothingListed) {
  MarkupPage t(kContent);
  _Tag* div = contentDiv(t);
  ASSERT_EQ(div->m_nID, TAG_DIV);
  t.page.m_pCurFocus = static_cast<_TagBeh*>(t.page.m_focusList.m_pFirst->m_pObject);
  t.page.m_pPrevFocus = static_cast<_TagBeh*>(t.page.m_focusList.m_pFirst->m_pNext->m_pObject);
  div->getBeh()->setInnerHTML("<B>new</B>");
  expectNothingListed(t.page);
  ASSERT_NE(div->m_pChild, nullptr);
  EXPECT_EQ(div->m_pChild->m_nID, TAG_B);
  t.page.setWidth(640);
  t.page.m_fNeedLayout = 1;
  EXPECT_EQ(t.page.layout(), 1);
  t.page.FocusNextClickRegion(5);
  t.page.moveCtrl(0, 0, zelRect(0, 0, 639, 479));
  PaintPort* port = zelPaintPort_Create(640, 480);
  t.page.drawPaintport(port, 640, 480);
  zelPaintPort_Destroy(port);
}

}  // namespace
