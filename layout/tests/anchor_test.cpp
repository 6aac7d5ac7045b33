// The anchor: its href as the link of the elements inside it, and what
// setInnerHTML leaves of the link when it removes the anchor.
#include <gtest/gtest.h>

#include "layout/elements/TagA.h"
#include "layout/tests/support/LayoutTestKit.h"
#include "webbase/markup/TagNames.h"

namespace {

class Anchors : public testing::Test, public PageTest {};

TEST_F(Anchors, ContentGetsTheResolvedHref) {
  auto* a = static_cast<_TagA*>(build.open(TAG_A, "href=\"next.htm?a=1&amp;b=2\" target=main", "a"));
  _TagBeh* b = build.open(TAG_B, "", "b");
  build.finish();
  EXPECT_EQ(b->m_pLink, a);
  EXPECT_STREQ(b->getHref().data(), "HTTP://box/next.htm?a=1&b=2");
  EXPECT_STREQ(a->m_strTarget.data(), "main");
  EXPECT_EQ(doc.m_focusList.getObjPosition(a) != nullptr, true);
}

TEST_F(Anchors, NamedAnchorIsNoLink) {
  auto* a = static_cast<_TagA*>(build.open(TAG_A, "name=top", ""));
  _TagBeh* b = build.open(TAG_B, "", "b");
  build.finish();
  EXPECT_STREQ(a->m_strID.data(), "top");
  EXPECT_EQ(b->m_pLink, nullptr);
  EXPECT_TRUE(b->getHref().isEmpty());
  EXPECT_EQ(doc.m_focusList.getObjPosition(a), nullptr);
}

TEST_F(Anchors, InnerHTMLOfAnEnclosingSpanForgetsTheRemovedAnchor) {
  // <span><a href=x>a</span>b</a>: "b" follows the span's end inside the
  // still open link.
  _TagBeh* span = build.open(TAG_SPAN, "", "");
  _TagBeh* a = build.open(TAG_A, "href=x", "a");
  build.close(TAG_A);
  _Tag* spanEnd = build.close(TAG_SPAN, "b");
  a->copyStyleTo(spanEnd->getBeh());
  ASSERT_EQ(spanEnd->getBeh()->m_pLink, static_cast<_TagA*>(a));
  span->setInnerHTML("c");
  EXPECT_EQ(spanEnd->getBeh()->m_pLink, nullptr);
  EXPECT_TRUE(spanEnd->getBeh()->getHref().isEmpty());
  doc.layoutPage(640);
}

TEST_F(Anchors, FocusScriptsRunOnlyWithAContext) {
  auto* a = static_cast<_TagA*>(build.open(TAG_A, "href=x onfocus=f()", "a"));
  build.finish();
  a->OnFocus();  // no context: nothing runs, nothing breaks
  int context = 0;
  doc.m_pJSContext = &context;
  a->OnFocus();
  a->OnBlur();
  EXPECT_STREQ(a->m_strOnFocus.data(), "f()");
  EXPECT_TRUE(a->m_strOnBlur.isEmpty());
}

}  // namespace
