// The anchor: its href as the link of the elements inside it, and what
// setInnerHTML leaves of the link when it removes the anchor.
#include <gtest/gtest.h>

#include "layout/elements/TagA.h"
#include "layout/flow/GetWidthStatus.h"

#include <climits>
#include <string>
#include <vector>
#include "layout/tests/support/LayoutTestKit.h"
#include "webbase/markup/TagNames.h"

namespace {

class Anchors : public testing::Test, public PageTest {};

TEST_F(Anchors, ContentGetsTheResolvedHref) {
  auto* a = static_cast<_TagA*>(build.open(TAG_A, "href=\"next.htm?a=1&amp;b=2\" target=main", "a"));
  _TagBeh* b = build.open(TAG_B, "", "b");
  build.finish();
  EXPECT_EQ(b->m_pLink, a);
  // The reference &amp; comes back as a plain & and the relative name is joined to the page's
  // address.
  EXPECT_STREQ(b->getHref().data(), "HTTP://box/next.htm?a=1&b=2");
  EXPECT_STREQ(a->m_strTarget.data(), "main");
  EXPECT_EQ(doc.m_focusList.getObjPosition(a) != nullptr, true);
}

// A name fills m_strID, but without href the anchor is no link for its content and is not listed
// for focus.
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
  // Makes sure the link is really there first; otherwise the null expected below would prove
  // nothing.
  ASSERT_EQ(spanEnd->getBeh()->m_pLink, static_cast<_TagA*>(a));
  // Removes the anchor while the span's end tag, which is outside the replaced content, lives on
  // and would otherwise keep a dangling m_pLink.
  span->setInnerHTML("c");
  EXPECT_EQ(spanEnd->getBeh()->m_pLink, nullptr);
  EXPECT_TRUE(spanEnd->getBeh()->getHref().isEmpty());
  // Nothing is compared here: the layout has to get through the changed tree without the removed
  // anchor.
  doc.layoutPage(640);
}

TEST_F(Anchors, FocusScriptsRunOnceAndOnlyWithAContext) {
  browserDouble().reset();
  auto* a = static_cast<_TagA*>(build.open(TAG_A, "href=x onfocus=\"f(1)\" onblur=g() nohref target=t", "a"));
  auto* quiet = static_cast<_TagA*>(build.open(TAG_A, "href=y", "b"));
  build.finish();
  a->OnFocus();  // no context: nothing runs
  EXPECT_TRUE(browserDouble().scripts.empty());
  int context = 0;
  // Any non-null pointer counts as a context here, so the address of a local int will do.
  doc.m_pJSContext = &context;
  a->OnFocus();
  a->OnBlur();
  quiet->OnFocus();  // no script
  EXPECT_EQ(browserDouble().scripts, (std::vector<std::string>{"f(1)", "g()"}));
  // A name without a value leaves the next name whole.
  EXPECT_EQ(std::string(a->m_strTarget.data(), static_cast<size_t>(a->m_strTarget.length())), "t");
  browserDouble().reset();
}

// Moves of nested boxes add up: the anchor's box stays in the page range
// instead of overflowing its 32-bit corners.
TEST_F(Anchors, MovesAreHeldInThePageRange) {
  auto* a = static_cast<_TagA*>(build.openContainer(TAG_A, "href=x", "a"));
  build.open(TAG_B, "", "b");
  build.finish();
  ASSERT_NE(a->m_pTag->m_pChild, nullptr);
  // Clamping the largest value yields the end of the page range; three moves by it would add up to
  // three times that if they were not held.
  const long limit = clampPage(LLONG_MAX);
  for (int i = 0; i < 3; ++i) a->move(Point(-limit, limit));
  EXPECT_EQ(a->m_rcAnchorBox.left(), -limit);
  EXPECT_EQ(a->m_rcAnchorBox.bottom(), limit);
}

// Event attributes read like href: character references resolved, line
// breaks kept for the script.
TEST_F(Anchors, EventScriptsResolveCharacterReferences) {
  // The line break matters to the script: it follows a // comment, and without it g() would become
  // part of that comment.
  auto* a = static_cast<_TagA*>(build.open(
      TAG_A, "href=x onclick=\"var q=&quot;x&quot;;\" onfocus='f(&#39;a&#39;) // &lt;\ng()' onblur=\"a &amp;&amp; b\"",
      "a"));
  build.finish();
  auto text = [](const String& s) { return std::string(s.data(), static_cast<size_t>(s.length())); };
  EXPECT_EQ(text(a->m_strOnClick), "var q=\"x\";");
  EXPECT_EQ(text(a->m_strOnFocus), "f('a') // <\ng()");
  EXPECT_EQ(text(a->m_strOnBlur), "a && b");
}

TEST_F(Anchors, FocusScriptMayDeleteItsOwnAnchor) {
  browserDouble().reset();
  _TagBeh* span = build.open(TAG_SPAN, "", "");
  auto* a = static_cast<_TagA*>(build.open(TAG_A, "href=x onfocus=wipe()", "a"));
  build.finish();
  int context = 0;
  doc.m_pJSContext = &context;
  // The callback deletes the anchor from inside its own OnFocus, so a must not be used after that
  // call. It also refers to the local span, so it must not outlive this test.
  browserDouble().onScript = [&](const std::string&) { span->setInnerHTML("gone"); };
  a->OnFocus();  // the anchor is deleted inside the script
  browserDouble().reset();
  EXPECT_EQ(doc.m_focusList.m_pFirst, nullptr);
}

TEST_F(Anchors, BlockAnchorMeasuresItsBox) {
  struct Case {
    const char* style;
    long min, max;
  } cases[] = {{"display:block;width:200px", 200, 200}, {"display:block;width:50%", 32, 32}};
  // While measuring there is no line width for 50 % to refer to, so the 32 pixels of the four
  // letters stand as minimum and maximum; 200px replaces both.
  for (const Case& c : cases) {
    TestDocument d;
    TreeBuilder b(&d, &d.root);
    std::string attr = std::string("href=x style=\"") + c.style + "\"";
    _TagBeh* a = b.openContainer(TAG_A, attr.c_str(), "");
    b.open(TAG_SPAN, "", "aaaa");
    b.finish();
    _GetWidthStatus w;
    a->computeWidth(&w);
    EXPECT_EQ(w.m_lMinWidth, c.min) << c.style;
    EXPECT_EQ(w.m_lMaxWidth, c.max) << c.style;
  }
}

TEST_F(Anchors, BlockAnchorLaysItsChildrenOutInItsBox) {
  struct Case {
    const char* style;
    zelRect box;
    long nextY;
  } cases[] = {
      // A taller style height moves the line down; a smaller one does not shrink the box.
      {"display:block;width:200px;height:40px", zelRect(0, 0, 199, 39), 40},
      {"display:block;width:50%;height:4px", zelRect(0, 0, 319, 15), 16},
  };
  // Corners are inclusive: a width of 200 ends at 199, and 50 % of 640 is 320 and ends at 319. The
  // line is 16 high, so a height of 4 still ends at 15 and the next line starts at 16.
  for (const Case& c : cases) {
    TestDocument d;
    TreeBuilder b(&d, &d.root);
    std::string attr = std::string("href=x style=\"") + c.style + "\"";
    auto* a = static_cast<_TagA*>(b.openContainer(TAG_A, attr.c_str(), ""));
    b.open(TAG_SPAN, "", "aaaa");
    b.finish();
    _LayoutStatus s;
    s.m_lWidth = 640;
    s.m_nFontSize = 3;
    a->layout(&s);
    EXPECT_EQ(Box({a->m_rcAnchorBox.left(), a->m_rcAnchorBox.top(), a->m_rcAnchorBox.right(),
                   a->m_rcAnchorBox.bottom()}),
              Box({c.box.left(), c.box.top(), c.box.right(), c.box.bottom()}))
        << c.style;
    EXPECT_EQ(s.m_lY, c.nextY) << c.style;
    a->move(Point(5, 7));
    EXPECT_EQ(a->m_rcAnchorBox.left(), c.box.left() + 5) << c.style;
    zelRect r(0, 0, 0, 0);
    EXPECT_EQ(a->searchFocusRegion(r), 1);
    EXPECT_EQ(r.top(), c.box.top() + 7) << c.style;
  }
}

TEST_F(Anchors, InheritedRuleByTheAnchorsId) {
  doc.read("b.NAV{color:#ff0000}");
  build.open(TAG_A, "href=x id=nav style=\"color:#0000ff\"", "");
  _TagBeh* plain = build.open(TAG_B, "", "x");
  build.close(TAG_B);
  _TagBeh* own = build.open(TAG_B, "id=mine", "y");
  build.finish();
  ASSERT_TRUE(plain->m_pStyle);
  // The rule b.NAV reaches plain through the enclosing anchor's id nav, in another letter case.
  // Colours keep red in the lowest byte, so 0x0000FF is the rule's #ff0000 and not the anchor's
  // own #0000ff.
  EXPECT_EQ(plain->m_pStyle->m_info.m_dwColor, 0x0000FFu);
  // An id of its own takes the element out of the rule; having no style at all satisfies this too.
  EXPECT_TRUE(!own->m_pStyle || own->m_pStyle->m_info.m_dwColor != 0x0000FFu);
}

}  // namespace
