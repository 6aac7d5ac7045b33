// The inline frame: its attributes, the child view it makes, loads, places
// and resizes, the page's view limits, and its removal.
#include <gtest/gtest.h>

#include <string>

#include "layout/elements/BodyElements.h"
#include "layout/frames/TagIFRAME.h"
#include "layout/tests/support/LayoutTestKit.h"
#include "layout/tree/PageViews.h"
#include "webbase/markup/TagNames.h"

namespace {

// An invented handle that points to no object. It may be passed along but must not be
// dereferenced.
void* const kWindow = reinterpret_cast<void*>(0x77);

std::string str(const String& s) { return std::string(s.data() ? s.data() : "", static_cast<size_t>(s.length())); }

// dynamic_cast of a null pointer gives null, so a frame without a view reports an empty call list
// instead of crashing the test.
ViewCalls callsOf(const _TagIFRAME* f) {
  auto* v = dynamic_cast<RecordingHtmlView*>(f->m_pView);
  return v ? v->calls : ViewCalls{};
}

// The browser double is shared by all tests in the process, so it is reset on both sides of each
// test. The destructor body runs before the page of the base class is torn down.
class InlineFrames : public testing::Test, public PageTest {
 protected:
  InlineFrames() { browserDouble().reset(); }
  ~InlineFrames() override { browserDouble().reset(); }
  // The static_cast relies on the builder making a _TagIFRAME for TAG_IFRAME.
  _TagIFRAME* frame(const char* attr, const char* after = "") {
    return static_cast<_TagIFRAME*>(build.embedded(TAG_IFRAME, attr, "", after));
  }
};

// A negative or non-numeric space becomes 0, and names such as longdesc are passed over without an
// effect on the checked fields.
TEST_F(InlineFrames, Attributes) {
  struct Case {
    const char* attr;
    const char* src;
    const char* name;
    int border, scrolling;
    long hspace, vspace;
  } cases[] = {
      {"src=a.htm name=n frameborder=1 scrolling=YES hspace=4 vspace=5", "a.htm", "n", 1, 1, 4, 5},
      // Only "1" counts as a border.
      {"frameborder=yes scrolling=no", "", "", 0, 0, 0, 0},
      {"hspace=-3 vspace=x marginwidth=9 longdesc=d.htm", "", "", 0, 0, 0, 0},
      {"name='src=b.htm'", "", "src=b.htm", 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    _TagIFRAME* f = frame(c.attr);
    EXPECT_EQ(str(f->m_strSrc), c.src) << c.attr;
    EXPECT_EQ(str(f->m_strName), c.name) << c.attr;
    EXPECT_EQ(f->m_fFrameBorder, c.border) << c.attr;
    EXPECT_EQ(f->m_fScrolling, c.scrolling) << c.attr;
    EXPECT_EQ(f->m_lHSpace, c.hspace) << c.attr;
    EXPECT_EQ(f->m_lVSpace, c.vspace) << c.attr;
  }
}

TEST_F(InlineFrames, PixelSizedFrameIsMadeAtItsSizeAndMovedToItsPlace) {
  doc.m_pBody->m_nMarginWidth = 50;
  doc.m_pBody->m_nMarginHeight = 20;
  _TagIFRAME* f = frame("src=sub/a.htm width=300 height=200 hspace=10");
  // The box includes the space on both sides: 300 + 2 * 10 = 320.
  EXPECT_EQ(f->boxWidth(), 320);
  EXPECT_EQ(f->boxHeight(), 200);
  linkInlineFrames(&doc, kWindow);
  // A relative source loads absolute.
  EXPECT_EQ(callsOf(f), (ViewCalls{"create 0 0 299 199 2", "link 1 HTTP://box/sub/a.htm"}));
  doc.layoutPage(640);
  EXPECT_EQ(f->m_rcBox.left(), 50);
  EXPECT_EQ(f->m_rcBox.top(), 20);
  // Layout alone does not move a view with pixel sizes, this call does. It runs twice to show that
  // an unchanged place causes no second move. The target is margin plus space, 50 + 10 = 60 across
  // and 20 down.
  moveControls(&doc, 0, 0);
  moveControls(&doc, 0, 0);
  EXPECT_EQ(callsOf(f), (ViewCalls{"create 0 0 299 199 2", "link 1 HTTP://box/sub/a.htm", "move 60 20"}));
  EXPECT_EQ(f->m_pView->m_lLeft, 60);
  EXPECT_EQ(f->m_pView->m_lWidth, 300);
}

TEST_F(InlineFrames, LayoutSizedFrameStartsAsAPointAndFollowsEveryLayout) {
  _TagIFRAME* f = frame("src=a.htm width=50% height=100 hspace=5 vspace=2");
  linkInlineFrames(&doc, kWindow);
  // The laid-out box (half the line, 100 high) without its spaces.
  doc.layoutPage(400);
  doc.layoutPage(200);
  // Corners are inclusive. On a 400-pixel line the box is 200 wide, less 2 * 5 leaves 190, so x
  // runs from 5 to 194. The height of 100 less 2 * 2 leaves 96, from 2 to 97. On the 200-pixel
  // line the width is 100 - 10 = 90, from 5 to 94.
  EXPECT_EQ(callsOf(f), (ViewCalls{"create 0 0 0 0 2", "link 1 HTTP://box/a.htm", "m_fxnRePosSize 5 2 194 97",
                                   "m_fxnRePosSize 5 2 94 97"}));
}

TEST_F(InlineFrames, OldTransactionMakesTheViewButLoadsNothing) {
  browserDouble().xct = 2;
  _TagIFRAME* f = frame("src=a.htm width=10 height=10");
  linkInlineFrames(&doc, kWindow);
  // The view is created at its full size, 0 to 9 each way, but no link call follows although a
  // source is given.
  EXPECT_EQ(callsOf(f), ViewCalls{"create 0 0 9 9 2"});
}

TEST_F(InlineFrames, The65thViewAndAViewNineDeepAreRefusedWithOneLineEach) {
  for (int i = 0; i < 64; ++i) frame("width=2 height=2");
  _TagIFRAME* last = frame("src=a.htm width=2 height=2");
  // Capturing starts just before the linking, so the comparison covers its output alone and would
  // catch a second line.
  testing::internal::CaptureStderr();
  linkInlineFrames(&doc, kWindow);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "view limit reached, not shown: IFRAME\n");
  EXPECT_EQ(last->m_pView, nullptr);
  // The refusal comes before the factory is asked, so the count stays at 64.
  EXPECT_EQ(browserDouble().htmlViewsAsked, 64);
  // The refused frame keeps its box and stays in place quietly.
  doc.layoutPage(640);
  moveControls(&doc, 0, 0);
  EXPECT_EQ(last->boxWidth(), 2);

  // A second document has slots of its own, so the depth is what refuses this view.
  TestDocument deep;
  deep.viewDepth = 8;
  TreeBuilder b(&deep, &deep.root);
  auto* inner = static_cast<_TagIFRAME*>(b.embedded(TAG_IFRAME, "src=a.htm"));
  testing::internal::CaptureStderr();
  linkInlineFrames(&deep, kWindow);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "view limit reached, not shown: IFRAME\n");
  EXPECT_EQ(inner->m_pView, nullptr);
  EXPECT_EQ(browserDouble().htmlViewsAsked, 64);

  // One level less is allowed. Linking the same document again also shows that a refused frame is
  // tried anew.
  deep.viewDepth = 7;
  linkInlineFrames(&deep, kWindow);
  EXPECT_NE(inner->m_pView, nullptr);
}

TEST_F(InlineFrames, RemovedFrameLeavesItsListAndSlot) {
  auto* div = build.openContainer(TAG_DIV);
  frame("src=a.htm width=30 height=20", "after");
  build.close(TAG_DIV);
  linkInlineFrames(&doc, kWindow);
  doc.layoutPage(640);
  EXPECT_EQ(doc.viewSlots.used(), 1);
  // Replacing the content destroys the frame, which has to leave both lists and give back its view
  // slot.
  div->setInnerHTML("gone");
  EXPECT_EQ(doc.m_iframeList.m_nCount, 0);
  EXPECT_EQ(doc.m_focusList.m_nCount, 0);
  EXPECT_EQ(doc.viewSlots.used(), 0);
  // These three calls walk the page after the removal and would meet the frame again if a list
  // still held it. The final count of 1 shows that no new view was requested.
  moveControls(&doc, 2, 2);
  linkInlineFrames(&doc, kWindow);
  doc.layoutPage(640);
  EXPECT_EQ(browserDouble().htmlViewsAsked, 1);
}

TEST_F(InlineFrames, NullFactoryLeavesTheEmptyBox) {
  browserDouble().makeViews = false;
  _TagIFRAME* f = frame("src=a.htm width=30 height=20");
  linkInlineFrames(&doc, kWindow);
  doc.layoutPage(640);
  moveControls(&doc, 0, 0);
  EXPECT_EQ(f->m_pView, nullptr);
  EXPECT_EQ(f->boxWidth(), 30);
  // A slot must not stay occupied when the factory returns no view, or failed attempts would use
  // up the page's limit.
  EXPECT_EQ(doc.viewSlots.used(), 0);
}

}  // namespace
