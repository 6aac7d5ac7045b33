// The input focus handed to what draws its own focus: plug-in views of
// OBJECT and EMBED, an inline frame's child view, and the marquee that an
// element sits in (it records its focused element and forgets it when the
// focus leaves or the element goes).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/tests/support/PageTestKit.h"
#include "layout/elements/TagMARQUEE.h"
#include "layout/embed/EmbedElements.h"
#include "layout/frames/TagIFRAME.h"
#include "layout/tree/BrowserConfig.h"
#include "webbase/markup/TagNames.h"

namespace {

constexpr const char* kMediaClass = "classid=clsid:6BF52A52-394A-11D3-B153-00C04F79FAA6 width=40 height=30";

// The members' initialisers run before the constructor body, so a page already exists when the
// double is reset. The status flags are static and shared by the whole test program, so the
// destructor puts them back for the tests that follow.
class FocusViews : public testing::Test {
 protected:
  FocusViews() {
    browserDouble().reset();
    saved = _BrowserConfig::m_nUIStatus;
    // No outline: these elements' own views show their focus.
    _BrowserConfig::m_nUIStatus = saved & ~4L;
  }
  ~FocusViews() override { _BrowserConfig::m_nUIStatus = saved; }
  // Lays the page out and makes the views as the document view does.
  void showPage() {
    // The width goes in before the layout that uses it, and the inline frames are linked before
    // createHtmlOBJ runs. List entries whose behaviour is not an inline frame are passed over by
    // the cast.
    t->page.setWidth(640);
    t->page.layout();
    for (_ListNode* n = t->page.m_iframeList.m_pFirst; n; n = n->m_pNext)
      if (auto* f = dynamic_cast<_TagIFRAME*>(static_cast<_Tag*>(static_cast<_Object*>(n->m_pObject))->getBeh()))
        f->link(t->page.getXctID(), t->page.m_hWindow, t->page.m_strBaseURL, &t->view);
    t->page.createHtmlOBJ();
  }
  // Sets the current focus directly instead of moving to it, so m_pPrevFocus stays as the test
  // left it. View port 0 and a null paint port are passed on.
  _TagBeh* focusOn(_TagBeh* element, long code) {
    t->page.m_pCurFocus = element;
    return t->page.FocusCurClickRegion(visible, 0, nullptr, code);
  }

  long saved = 0;
  std::unique_ptr<TestPage> t = std::make_unique<TestPage>();
  zelRect visible{0, 0, 639, 479};
};

// Gives a copy of the calls recorded so far, so a later call does not change a result already
// taken. An element without a view and a view without calls both give an empty list.
std::vector<std::string> callsOf(_TagBeh* element) {
  if (auto* plug = dynamic_cast<_TagPlugBeh*>(element))
    if (auto* view = dynamic_cast<RecordingPlugView*>(plug->m_pPlugView)) return view->calls;
  if (auto* frame = dynamic_cast<_TagIFRAME*>(element))
    if (auto* view = dynamic_cast<RecordingHtmlView*>(frame->m_pView)) return view->calls;
  return {};
}

TEST_F(FocusViews, ElementsWithTheirOwnViewsTakeTheFocusThere) {
  struct Row {
    const char* what;
    int tag;
    const char* attr;
    long code;
    std::string lastCall;  // empty: the element has no view
  };
  // The code reaches a plug-in view as a number in the recorded text: kFocusRight is expected as 3
  // and kFocusNext as 5. The inline frame's calls carry no code.
  const Row rows[] = {
      {"an object's plug-in view takes the move's code", TAG_OBJECT, kMediaClass, kFocusRight, "setActiveFocus 3"},
      {"an embed's plug-in view", TAG_EMBED, "src=a.wmv type=application/x-mplayer2 width=40 height=30", kFocusNext,
       "setActiveFocus 5"},
      {"an inline frame's view takes the input focus, then is redrawn", TAG_IFRAME, "src=f.htm width=80 height=40",
       kFocusDown, "redraw"},
      {"an object without a view", TAG_OBJECT, "classid=clsid:0 width=40 height=30", kFocusNext, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    browserDouble().reset();
    // The old page is destroyed before the next one is built. Assigning the new page directly
    // would keep both alive for a moment.
    t.reset();
    t = std::make_unique<TestPage>();
    TestPage& p = *t;
    _TagBeh* e = p.build.embedded(row.tag, row.attr);
    p.build.finish();
    showPage();
    // Showing the page may already have recorded calls, so the count taken here separates them
    // from those of the focus call.
    const size_t before = callsOf(e).size();
    EXPECT_EQ(focusOn(e, row.code), e);
    const std::vector<std::string> calls = callsOf(e);
    if (row.lastCall.empty()) {
      EXPECT_TRUE(calls.empty());
    } else {
      // At least one new call must exist, which also keeps back() from being used on an empty
      // list.
      ASSERT_GT(calls.size(), before);
      EXPECT_EQ(calls.back(), row.lastCall);
      if (row.tag == TAG_IFRAME) {
        EXPECT_EQ(calls[calls.size() - 2], "setFocus");
      }
    }
  }
}

TEST_F(FocusViews, AMarqueeRecordsItsFocusedElementAndForgetsIt) {
  auto* marquee = static_cast<_TagMARQUEE*>(t->build.openContainer(TAG_MARQUEE, "", "m "));
  _TagBeh* inside = t->build.single(TAG_IMG, "src=m.png width=10 height=10");
  t->build.close(TAG_MARQUEE);
  _TagBeh* outside = t->build.open(TAG_A, "href=out.htm", "outside");
  t->build.close(TAG_A);
  t->build.finish();
  showPage();
  ASSERT_EQ(inside->m_pMarquee, marquee);
  // The image must be in the focus list, because the test later removes it and appends it again.
  ASSERT_NE(t->page.m_focusList.getObjPosition(inside), nullptr);

  struct Step {
    const char* what;
    _TagBeh* focus;
    _TagBeh* result;
    _TagBeh* recorded;
    long code;
  };
  // Each step starts from the state the one before it left, so the order matters. A step's code is
  // also the value expected in the marquee afterwards, and 0 there means that nothing is recorded.
  const Step steps[] = {
      {"inside: the marquee records it and the code, the page draws nothing", inside, nullptr, inside, kFocusNext},
      {"the same again with another code", inside, nullptr, inside, kFocusDown},
      {"outside: the marquee forgets it", outside, outside, nullptr, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // Does by hand what a move would do with the previous focus. The repeated inside step leaves
    // it alone, while the step to the outside link makes the image the previous focus, which lets
    // the marquee be told that it lost it.
    if (t->page.m_pCurFocus && t->page.m_pCurFocus != s.focus) t->page.m_pPrevFocus = t->page.m_pCurFocus;
    // The last step's 0 is only an expected value, so kFocusNext is passed in its place.
    EXPECT_EQ(focusOn(s.focus, s.code ? s.code : kFocusNext), s.result);
    EXPECT_EQ(marquee->m_pFocusTag, s.recorded);
    EXPECT_EQ(marquee->m_lFocusCode, s.code);
  }

  // Moving past the last entry from inside: the marquee forgets it too.
  t->page.m_pPrevFocus = nullptr;
  focusOn(inside, kFocusNext);
  ASSERT_EQ(marquee->m_pFocusTag, inside);
  // Removing and appending the image makes it the last entry, so the next forward move finds
  // nothing and returns null.
  t->page.m_focusList.removeObj(inside);
  t->page.m_focusList.addTail(inside);
  EXPECT_EQ(t->page.FocusNextClickRegion(kFocusNext), nullptr);
  EXPECT_EQ(marquee->m_pFocusTag, nullptr);

  // The recorded element removed while its marquee stays.
  t->page.m_pCurFocus = inside;
  focusOn(inside, kFocusNext);
  ASSERT_EQ(marquee->m_pFocusTag, inside);
  _Tag* content = marquee->m_pTag->m_pChild;
  // The child chain is unhooked first, so the marquee's tag keeps no pointer into the tree being
  // removed. Afterwards only the marquee's and the page's own pointers are checked.
  marquee->m_pTag->m_pChild = nullptr;
  t->page.removeTagTree(content);
  EXPECT_EQ(marquee->m_pFocusTag, nullptr);
  EXPECT_EQ(t->page.m_pCurFocus, nullptr);
}

}  // namespace
