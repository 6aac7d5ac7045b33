// Removing a subtree from the page: every element it held leaves the page's
// lists and focus, whatever the page's kind, and later passes stay clean.
#include <gtest/gtest.h>

#include <string>

#include "document/tests/support/MarkupPage.h"
#include "document/tests/support/PageTestKit.h"
#include "layout/css/Style.h"
#include "layout/css/StyleSheetReader.h"
#include "layout/elements/TagDIV.h"
#include "layout/embed/EmbedElements.h"
#include "layout/frames/TagIFRAME.h"
#include "layout/image/TagIMG.h"
#include "layout/table/TableElements.h"
#include "layout/tree/BrowserConfig.h"
#include "layout/tree/ViewSlots.h"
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

std::string text(const String& s) { return s.data() ? std::string(s.data(), static_cast<size_t>(s.length())) : ""; }

bool inSet(const _ObList& set, const char* url) {
  for (_ListNode* p = set.m_pFirst; p; p = p->m_pNext)
    if (text(static_cast<_ImageRes*>(p->m_pObject)->m_strURL) == url) return true;
  return false;
}

// Relayout, moves, controls, paint: nothing may reach what was removed.
void laterPassesStayClean(_HTMLPage& page) {
  page.m_nContentKind = _HTMLPage::kKindBody;
  page.m_fNeedLayout = 1;
  page.setWidth(640);
  page.layout();
  for (long code : {kFocusDown, kFocusRight}) page.FocusNextRegionByDrtn(code);
  for (long code : {kFocusNext, kFocusPrev}) page.FocusNextClickRegion(code);
  page.moveCtrl(0, 0, zelRect(0, 0, 639, 479));
  PaintPort* port = zelPaintPort_Create(640, 480);
  page.drawPaintport(port, 640, 480);
  zelPaintPort_Destroy(port);
}

// BODY and TD backgrounds and a style's list picture: the removed elements
// leave every user list; a page resource left without users goes, one that
// still has users stays; style pictures stay with their rule, unused.
TEST(PageRemoval, RemovedPictureUsersLeaveTheirResources) {
  struct Row {
    const char* what;
    bool wholeTree;  // from the root (the BODY with it), else the DIV's content
    bool bodyPictureStays;
  };
  const Row rows[] = {{"the DIV's content", false, true}, {"the whole tree", true, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TestPage t;
    parseStyleSheet(String("li { list-style-image: url(l.png) }"), t.page.m_styleChain, t.page.m_strBaseURL, &t.page,
                    MediaView{1280, 720});
    t.page.m_pBody->m_strBackground = String("bg.png");
    t.page.addToImgResSet(t.page.m_pBody);
    _TagBeh* div = t.build.openContainer(TAG_DIV, "", "");
    t.build.openContainer(TAG_TABLE, "");
    t.build.row();
    t.build.cell(TAG_TD, "background=td.png", "cell");
    t.build.cell(TAG_TD, "background=bg.png", "cell");  // shares the BODY's picture
    t.build.close(TAG_TABLE);
    t.build.openContainer(TAG_UL, "", "");
    _TagBeh* item = t.build.openContainer(TAG_LI, "", "item");
    t.build.close(TAG_LI);
    t.build.close(TAG_UL);
    t.build.close(TAG_DIV, "after");
    t.build.finish();
    ASSERT_TRUE(inSet(t.page.m_imgResSet, "HTTP://box/td.png"));
    ASSERT_TRUE(inSet(t.page.m_imgResSet, "HTTP://box/bg.png"));
    ASSERT_NE(item->m_pStyle, nullptr);
    _ImageRes* list = item->m_pStyle->m_info.m_pListStyleImage;
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->m_users.getObjPosition(item), nullptr);
    ASSERT_NE(t.page.m_imgCSSResSet.getObjPosition(list), nullptr);

    if (row.wholeTree) {
      t.page.removeTagTree(t.page.m_pRootTag);
    } else {
      _Tag* children = div->m_pTag->m_pChild;
      div->m_pTag->m_pChild = nullptr;
      t.page.removeTagTree(children);
    }
    EXPECT_FALSE(inSet(t.page.m_imgResSet, "HTTP://box/td.png"));
    EXPECT_EQ(inSet(t.page.m_imgResSet, "HTTP://box/bg.png"), row.bodyPictureStays);
    EXPECT_EQ(list->m_users.m_pFirst, nullptr);
    EXPECT_NE(t.page.m_imgCSSResSet.getObjPosition(list), nullptr);
    EXPECT_EQ(t.page.m_pBody != nullptr, !row.wholeTree);
    if (!row.wholeTree) {
      _ImageRes* body = t.page.m_pBody->m_pBackImage;
      ASSERT_NE(body, nullptr);
      EXPECT_EQ(count(body->m_users), 1);
      laterPassesStayClean(t.page);
    }
  }
}

// Views made before the removal: the inline frame's child view and the
// plug-in views go with their elements and give their slots back.
TEST(PageRemoval, RemovedViewsGiveTheirSlotsBack) {
  browserDouble().reset();
  TestPage t;
  _TagBeh* div = t.build.openContainer(TAG_DIV, "", "");
  auto* frame = static_cast<_TagIFRAME*>(t.build.embedded(TAG_IFRAME, "src=f.htm width=100 height=50"));
  auto* embed = static_cast<_TagPlugBeh*>(t.build.embedded(TAG_EMBED, "src=a.wmv type=application/x-mplayer2 width=40 height=30"));
  auto* object = static_cast<_TagPlugBeh*>(
      t.build.embedded(TAG_OBJECT, "classid=clsid:6BF52A52-394A-11D3-B153-00C04F79FAA6 width=40 height=30"));
  t.build.close(TAG_DIV, "after");
  t.build.finish();
  t.page.setWidth(640);
  t.page.layout();
  frame->link(t.page.getXctID(), t.page.m_hWindow, t.page.m_strBaseURL, &t.view);
  t.page.createHtmlOBJ();
  ASSERT_NE(frame->m_pView, nullptr);
  ASSERT_NE(embed->m_pPlugView, nullptr);
  ASSERT_NE(object->m_pPlugView, nullptr);
  ASSERT_EQ(browserDouble().htmlViewsAsked, 1);

  _Tag* children = div->m_pTag->m_pChild;
  div->m_pTag->m_pChild = nullptr;
  t.page.removeTagTree(children);
  expectNothingListed(t.page);
  // All 64 slots are free again.
  for (int i = 0; i < kMaxPageViews; ++i) ASSERT_TRUE(t.page.takeViewSlot()) << i;
  EXPECT_FALSE(t.page.takeViewSlot());
  for (int i = 0; i < kMaxPageViews; ++i) t.page.giveBackViewSlot();
  laterPassesStayClean(t.page);
}

// A page whose kind is still undecided keeps its lists as well.
TEST(PageRemoval, AnUndecidedPageDropsWhatWasRemoved) {
  struct Row {
    const char* what;
    int tag;
    const char* attr;
  };
  const Row rows[] = {{"a link", TAG_A, " href=one.htm"},
                      {"an image input", TAG_INPUT, " type=image src=i.png"},
                      {"an inline frame", TAG_IFRAME, " src=f.htm"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TestPage t;
    if (row.tag == TAG_A) {
      t.build.open(TAG_A, row.attr, "link");
      t.build.close(TAG_A);
    } else if (row.tag == TAG_IFRAME) {
      t.build.embedded(TAG_IFRAME, row.attr);
    } else {
      t.build.single(row.tag, row.attr);
    }
    t.build.finish();
    ASSERT_EQ(count(t.page.m_focusList), 1);
    t.page.m_pCurFocus = static_cast<_TagBeh*>(t.page.m_focusList.m_pFirst->m_pObject);
    t.page.m_nContentKind = _HTMLPage::kKindUndecided;
    _Tag* first = t.page.m_pRootTag->m_pChild;
    t.page.m_pRootTag->m_pChild = nullptr;
    t.page.removeTagTree(first);
    expectNothingListed(t.page);
    laterPassesStayClean(t.page);
  }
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

// A script empties an element while the page's parse still reads a table
// in it: the removed part is kept until the parse ends, and so is the
// table's caption with its fields or areas (the form or map around them is
// kept too); none of it stays listed, and the page's end frees it all.
TEST(PageRemoval, AKeptTableKeepsItsCaptionUntilTheParseEnds) {
  struct Case {
    const char* name;
    const char* caption;  // the caption's content
    const char* around;   // the element opened before the table
    const char* close;
  };
  const Case cases[] = {
      {"a hidden field of the form", "<INPUT TYPE=hidden NAME=h>", "<FORM ACTION=f.cgi>", "</FORM>"},
      {"fields with controls", "<INPUT NAME=t><SELECT NAME=s><OPTION>o</SELECT>", "<FORM ACTION=f.cgi>", "</FORM>"},
      {"an area of the map", "<AREA SHAPE=rect HREF=x COORDS=0,0,5,5>", "<MAP NAME=m>", "</MAP>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string markup = std::string("<DIV ID=o>") + c.around + "<TABLE><CAPTION>" + c.caption +
                               "</CAPTION><TR><TD><SCRIPT>empty</SCRIPT>x<SCRIPT>check</SCRIPT>c</TD></TR></TABLE>" +
                               c.close + "</DIV><P>after";
    MarkupPage t(markup, "http://box/page.htm", false);
    std::vector<_Tag*> caption;
    int checked = 0;
    browserDouble().onScript = [&](const std::string& s) {
      if (s == "empty") {
        _TagBeh* o = t.page.getTagObjById("o");
        ASSERT_NE(o, nullptr);
        forEachTagFrom(o->m_pTag->m_pChild, [&](_Tag* n) {
          if (auto* table = dynamic_cast<_TagTABLE*>(n->getBeh()))
            forEachTagFrom(table->caption(), [&](_Tag* in) { caption.push_back(in); });
        });
        ASSERT_FALSE(caption.empty());
        o->setInnerHTML("");
      } else if (s == "check") {
        for (_Tag* n : caption) {
          _TagBeh* b = n->getBeh();
          if (!b) continue;
          EXPECT_EQ(t.page.m_formFieldList.getObjPosition(b), nullptr);
          EXPECT_EQ(t.page.m_focusList.getObjPosition(b), nullptr);
          ++checked;
        }
      }
    };
    t.page.parse();
    browserDouble().onScript = nullptr;
    EXPECT_GT(checked, 1);
    ASSERT_NE(t.page.m_pRootTag, nullptr);
    expectNothingListed(t.page);
    laterPassesStayClean(t.page);
  }
}

}  // namespace
