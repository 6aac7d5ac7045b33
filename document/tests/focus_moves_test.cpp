// The remote's moves over a laid-out page: arrows to the nearest stop that
// way, next and previous in document order through links, file inputs and
// map areas, the focus leaving the page, saving and restoring the focus,
// scrolling to it and the pointer's hit test.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "document/tests/support/FocusPage.h"
#include "layout/forms/TagINPUT.h"
#include "layout/image/FocusChoice.h"
#include "layout/image/TagIMG.h"

namespace {

// One link of an arrow row. The style text is handed to linkAt with the position, which is why the
// rows that hide a link begin theirs with a semicolon.
struct At {
  int x, y;
  const char* text;
  const char* style;
};

// The links are made in the order listed, and both focus and expected are indexes into that list.
// The focus must name a link here, as the test indexes with it unchecked.
struct ArrowCase {
  const char* name;
  std::vector<At> links;
  int focus;
  long code;
  int expected;  // index into links, -1 none
};

// Holds one page for the tests that need just one. Tests that need a new page for each row make
// their own FocusDoc and FocusBuilder but still rely on the fixture's fonts.
class FocusMoves : public testing::Test {
 protected:
  // Setting the pointer alone is not enough: setFocusRegion derives the focus rectangle from it,
  // and the moves start from that rectangle. A failed ASSERT ends only this helper, not the test
  // that called it.
  void focusOn(_TagBeh* e) {
    doc.m_pCurFocus = e;
    ASSERT_EQ(doc.setFocusRegion(-1), 0);
  }
  // The order of these members matters. The fonts are set up before the page and outlive it, and
  // the builder is bound to the page, so it has to come after it.
  CellFontScope fonts;
  FocusDoc doc;
  FocusBuilder b{doc};
};

// Each row isolates one rule of the choice. In the row with the wide stop, both candidates sit at
// y 100 above a focus at y 200, so the gap is equal; the wide one starts at x 0, left of the focus
// at 40, while the narrow one starts at 48, and index 2, the wide one, has to win although it is
// listed last.
const ArrowCase kArrows[] = {
    {"right takes the nearest of a row", {{0, 0, "aa", ""}, {100, 0, "bb", ""}, {200, 0, "cc", ""}}, 0, kFocusRight, 1},
    {"right from the last of a row finds nothing", {{0, 0, "aa", ""}, {100, 0, "bb", ""}, {200, 0, "cc", ""}}, 2,
     kFocusRight, -1},
    {"left comes back", {{0, 0, "aa", ""}, {100, 0, "bb", ""}, {200, 0, "cc", ""}}, 2, kFocusLeft, 1},
    {"an overlapping stop above beats a nearer one beside",
     {{0, 200, "ffff", ""}, {0, 0, "xxxxxx", ""}, {300, 150, "yy", ""}}, 0, kFocusUp, 1},
    {"a wide stop spanning the focus beats a narrow one at the same gap",
     {{40, 200, "ffff", ""}, {48, 100, "n", ""}, {0, 100, "wwwwwwwwwwwwwwww", ""}}, 0, kFocusUp, 2},
    {"down takes the stop below", {{0, 0, "aa", ""}, {0, 100, "bb", ""}, {0, 300, "cc", ""}}, 0, kFocusDown, 1},
    {"a hidden link is passed", {{0, 0, "aa", ""}, {100, 0, "bb", ";visibility:hidden"}, {200, 0, "cc", ""}}, 0,
     kFocusRight, 2},
    {"a link hidden by display is passed", {{0, 0, "aa", ""}, {100, 0, "bb", ";display:none"}, {200, 0, "cc", ""}}, 0,
     kFocusRight, 2},
};

TEST_F(FocusMoves, ArrowsChooseTheNearestStopThatWay) {
  for (const ArrowCase& c : kArrows) {
    SCOPED_TRACE(c.name);
    // A new page for each row, so that no link, focus or previous focus of the row before can take
    // part in the choice.
    FocusDoc page;
    FocusBuilder pb(page);
    std::vector<_TagBeh*> links;
    for (const At& at : c.links) links.push_back(pb.linkAt(at.x, at.y, at.text, at.style));
    pb.build.finish();
    page.layoutPage(640);
    page.m_pCurFocus = links[c.focus];
    ASSERT_EQ(page.setFocusRegion(-1), 0);
    // Copied before the move, because a successful move overwrites the page's own rectangle.
    const zelRect before = page.m_rcFocus;
    _TagBeh* got = page.FocusNextRegionByDrtn(c.code);
    if (c.expected < 0) {
      EXPECT_EQ(got, nullptr);
      EXPECT_EQ(page.m_pCurFocus, links[c.focus]);  // the focus and its rectangle stay
      EXPECT_EQ(page.m_rcFocus.leftTop(), before.leftTop());
      EXPECT_EQ(page.m_rcFocus.rightBottom(), before.rightBottom());
      // A move that finds nothing records no previous focus either; on this new page the pointer
      // is still null.
      EXPECT_EQ(page.m_pPrevFocus, nullptr);
    } else {
      EXPECT_EQ(got, links[c.expected]);
      EXPECT_EQ(page.m_pCurFocus, links[c.expected]);
      EXPECT_EQ(page.m_pPrevFocus, links[c.focus]);
      // The stop's region is worked out again from its opening and closing tags, so the stored
      // rectangle is compared with the element itself and not with numbers that depend on the
      // font.
      zelRect region(0, 0, 0, 0);
      page.searchFocusRegion(got->m_pTag, region, got->m_pCloseTag);
      EXPECT_EQ(page.m_rcFocus.leftTop(), region.leftTop());
    }
  }
}

// A page key leaves the focus on what the view shows: the focused stop
// while it is in view, else the first stop wholly in view, else the first
// partly in view, else none; an arrow with no focus starts from the view.
// Whether the focus shows (OK opens only then) is read before each move.
TEST_F(FocusMoves, APageMoveLeavesTheFocusOnAStopInView) {
  // The links stand 300 rows apart in one column, which leaves room for a view that lies wholly
  // between two of them.
  const std::vector<_TagBeh*> links = {b.linkAt(0, 0, "aa"), b.linkAt(0, 300, "bb"), b.linkAt(0, 600, "cc")};
  b.build.finish();
  doc.layoutPage(640);
  std::vector<zelRect> r;
  for (_TagBeh* a : links) {
    r.emplace_back(0, 0, 0, 0);
    // Fills the rectangle just appended. The rows below build their views from these measured
    // edges, so they hold whatever height the font gives a link.
    doc.searchFocusRegion(a->m_pTag, r.back(), a->m_pCloseTag);
  }
  // With a height over 2, mid falls strictly inside the second link. Were it to run from 300 to
  // 316, say, mid would be 308, and a view starting there would show only its lower part.
  ASSERT_GT(r[1].bottom() - r[1].top(), 2);
  const int32_t mid = (r[1].top() + r[1].bottom()) / 2, below = r[2].bottom() + 10;
  struct Case {
    const char* name;
    int focus;  // -1: none
    long code;  // 0: a page key
    zelRect visible;
    int expected;
    bool shows = false;  // the focus before the move shows, at least in part
  };
  // Each view spans 0 to 639, the full layout width, so only the vertical edges decide. A view
  // from mid to below cuts the second link and holds the third whole, so index 2 is expected
  // although index 1 comes first. A view from just under one link to just above the next holds no
  // stop at all, which leaves the arrow rows to look outside it.
  const Case cases[] = {
      {"the focus in view stays", 1, 0, zelRect(0, r[1].top() - 10, 639, below), 1, true},
      {"out of view, the first stop wholly in view", 0, 0, zelRect(0, r[0].bottom() + 1, 639, below), 1},
      {"a stop wholly in view before one partly", 0, 0, zelRect(0, mid, 639, below), 2},
      {"the focus partly in view gives way to a stop wholly in view", 1, 0, zelRect(0, mid, 639, below), 2, true},
      {"a stop partly in view when none is wholly", 0, 0, zelRect(0, mid, 639, r[2].top() - 1), 1},
      {"no stop in view: no focus", 0, 0, zelRect(0, below, 639, below + 400), -1},
      {"no focus, down: the stop below the view", -1, kFocusDown, zelRect(0, r[0].bottom() + 1, 639, r[1].top() - 1), 1},
      {"no focus, up: the stop above the view", -1, kFocusUp, zelRect(0, r[1].bottom() + 1, 639, r[2].top() - 1), 1},
      {"no focus, right: nothing that way", -1, kFocusRight, zelRect(0, r[0].bottom() + 1, 639, r[1].top() - 1), -1},
      {"no focus, an arrow takes a stop in view first", -1, kFocusUp, zelRect(0, r[1].top() - 1, 639, below), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one page, so what the last move left behind is cleared and the focus set
    // afresh for each row.
    doc.m_pPrevFocus = nullptr;
    if (c.focus >= 0) {
      focusOn(links[static_cast<size_t>(c.focus)]);
    } else {
      doc.m_pCurFocus = nullptr;
      // Clearing the pointer leaves the old rectangle in place, so it is emptied by hand to make a
      // true state without focus.
      doc.m_rcFocus = zelRect(0, 0, 0, 0);
    }
    EXPECT_EQ(doc.focusShows(c.visible), c.shows);
    _TagBeh* got = c.code ? doc.focusFromView(c.code, c.visible) : doc.focusInView(c.visible);
    _TagBeh* expected = c.expected < 0 ? nullptr : links[static_cast<size_t>(c.expected)];
    EXPECT_EQ(got, expected);
    EXPECT_EQ(doc.m_pCurFocus, expected);
    if (!expected) {
      // Losing the focus must also empty its rectangle, or an outline could remain for a stop that
      // is no longer focused.
      EXPECT_TRUE(isEmptyRegion(doc.m_rcFocus));
    } else {
      const zelRect& want = r[static_cast<size_t>(c.expected)];
      EXPECT_EQ(doc.m_rcFocus.leftTop(), want.leftTop());
      EXPECT_EQ(doc.m_rcFocus.rightBottom(), want.rightBottom());
    }
  }
}

TEST_F(FocusMoves, ACodeThatIsNoDirectionKeepsTheFocusWithoutRectangle) {
  _TagBeh* a = b.linkAt(0, 0, "aa");
  // Gives the move somewhere to go, so that staying on the first link is not merely for want of
  // another stop.
  b.linkAt(100, 0, "bb");
  b.build.finish();
  doc.layoutPage(640);
  focusOn(a);
  EXPECT_EQ(doc.FocusNextRegionByDrtn(9), a);
  EXPECT_TRUE(isEmptyRegion(doc.m_rcFocus));
}

TEST_F(FocusMoves, FirstArrowTakesTheFirstShownStopAndPrintsItsWalk) {
  // Comes first in the document, so the walk has to pass it before it reaches the link that can
  // take the focus.
  b.link("hidden", "href=h style='display:none'");
  _TagBeh* a = b.link("aa");
  b.build.finish();
  doc.layoutPage(640);
  testing::internal::CaptureStdout();
  EXPECT_EQ(doc.FocusNextRegionByDrtn(kFocusDown), a);
  const std::string out = testing::internal::GetCapturedStdout();
  // One loop line for the hidden link and one for the shown link, then the line of the region
  // search. The text is matched exactly, so a change to the walk or to its prints shows up here.
  EXPECT_EQ(out,
            "FocusNextRegionByDrtn\nloop m_tagFocusList.getAt(pos_current)\nloop m_tagFocusList.getAt(pos_current)\n"
            "FocusNextRegionByDrtn - A searchFocusRegion\n");
  EXPECT_FALSE(isEmptyRegion(doc.m_rcFocus));
}

// One step of a document-order sequence: the move and where it lands
// (index into the page's stops, -1 none) with the file input's part or the
// image's focused area.
struct Step {
  long code;
  int expected;
  // -1 leaves the part unchecked. For a file input 1 is the text field and 2 the button; for an
  // image it is the index of the area, counted from 0.
  int part = -1;
};

// The build function only adds elements and returns the stops that the steps index; finishing and
// laying out the page is left to the test. The steps run in order on one page, each starting from
// where the last one landed.
struct OrderCase {
  const char* name;
  std::function<std::vector<_TagBeh*>(FocusBuilder&)> build;
  std::vector<Step> steps;
};

// A braced list is evaluated from left to right, so the links enter the document as aa, bb, cc and
// the indexes follow document order.
std::vector<_TagBeh*> threeLinks(FocusBuilder& b) { return {b.link("aa"), b.link("bb"), b.link("cc")}; }

// Call this at the input's place in the document: if the input is not listed yet it goes to the
// tail of the focus list, and links made afterwards follow it. The check keeps it from being
// listed twice.
_TagBeh* fileInput(FocusBuilder& b) {
  _TagBeh* in = b.build.single(TAG_INPUT, "type=file name=f");
  // Test pages have no window for the native control: the stop is listed
  // as the parser lists an input with one.
  if (!b.doc.m_focusList.getObjPosition(in)) b.doc.m_focusList.addTail(in);
  return in;
}

// A stop with parts takes several steps under the same index. In the file input row, next goes
// from link 0 to the input's part 1, then part 2, and only then to link 2; previous comes back
// through part 2 and part 1 before it reaches link 0.
const OrderCase kOrder[] = {
    {"next past the last leaves the page, the following next starts again",
     threeLinks,
     {{kFocusNext, 0}, {kFocusNext, 1}, {kFocusNext, 2}, {kFocusNext, -1}, {kFocusNext, 0}}},
    {"previous without a focus starts at the last", threeLinks, {{kFocusPrev, 2}, {kFocusPrev, 1}, {kFocusPrev, 0},
                                                                 {kFocusPrev, -1}}},
    {"a hidden link is passed both ways",
     [](FocusBuilder& b) -> std::vector<_TagBeh*> {
       return {b.link("aa"), b.link("bb", "href=h style='visibility:hidden'"), b.link("cc")};
     },
     {{kFocusNext, 0}, {kFocusNext, 2}, {kFocusPrev, 0}}},
    {"a file input: next enters its text field, then its button; previous lands on its button",
     [](FocusBuilder& b) -> std::vector<_TagBeh*> {
       _TagBeh* a = b.link("aa");
       _TagBeh* in = fileInput(b);
       return {a, in, b.link("cc")};
     },
     {{kFocusNext, 0}, {kFocusNext, 1, 1}, {kFocusNext, 1, 2}, {kFocusNext, 2}, {kFocusPrev, 1, 2},
      {kFocusPrev, 1, 1}, {kFocusPrev, 0}}},
    {"a map of three areas is walked before the image is left",
     [](FocusBuilder& b) -> std::vector<_TagBeh*> {
       // The image names its map before the map exists and is linked once the map is made. Its
       // three areas are parts 0 to 2 of stop 0, so the link after the map is stop 1.
       _TagBeh* img = b.build.single(TAG_IMG, "usemap=#m width=100 height=60");
       b.build.open(TAG_MAP, "name=m");
       b.build.single(TAG_AREA, "href=a1 coords=\"0,0,9,9\"");
       b.build.single(TAG_AREA, "href=a2 coords=\"20,0,29,9\"");
       b.build.single(TAG_AREA, "href=a3 coords=\"40,0,49,9\"");
       b.build.close(TAG_MAP);
       return {img, b.link("cc")};
     },
     {{kFocusNext, 0, 0}, {kFocusNext, 0, 1}, {kFocusNext, 0, 2}, {kFocusNext, 1}}},
    {"a move that runs out of shown stops ends with no focus",
     [](FocusBuilder& b) -> std::vector<_TagBeh*> { return {b.link("aa"), b.link("bb", "href=h style='display:none'")}; },
     {{kFocusNext, 0}, {kFocusNext, -1}, {kFocusPrev, 0}}},
};

TEST_F(FocusMoves, NextAndPreviousFollowDocumentOrder) {
  for (const OrderCase& c : kOrder) {
    SCOPED_TRACE(c.name);
    FocusDoc page;
    FocusBuilder pb(page);
    const std::vector<_TagBeh*> stops = c.build(pb);
    pb.build.finish();
    page.layoutPage(640);
    int n = 0;
    for (const Step& s : c.steps) {
      SCOPED_TRACE(n++);
      // Read before the move, which replaces it. When the focus leaves the page, the stop it left
      // must be kept as the previous focus.
      _TagBeh* old = page.m_pCurFocus;
      _TagBeh* got = page.FocusNextClickRegion(static_cast<int>(s.code));
      if (s.expected < 0) {
        EXPECT_EQ(got, nullptr);
        EXPECT_EQ(page.m_pCurFocus, nullptr);
        EXPECT_EQ(page.m_pPrevFocus, old);
        continue;
      }
      // This ends the test on a wrong stop, because the part checks below treat the result as the
      // kind of element the row expects.
      ASSERT_EQ(got, stops[static_cast<size_t>(s.expected)]);
      EXPECT_FALSE(isEmptyRegion(page.m_rcFocus));
      // Rows give a part only for an image with a map or a file input, so a stop that is not an
      // image can be cast to _TagINPUT below.
      if (s.part < 0) continue;
      if (auto* img = dynamic_cast<_TagIMG*>(got))
        EXPECT_EQ(img->getFocusMapItem(), s.part);  // the focused area
      else
        EXPECT_EQ(static_cast<_TagINPUT*>(got)->m_nFocusPart, s.part);
    }
  }
}

TEST_F(FocusMoves, AnArrowOntoAFileInputEntersItsTextField) {
  _TagBeh* a = b.link("aa");
  _TagBeh* in = fileInput(b);
  b.build.finish();
  doc.layoutPage(640);
  focusOn(a);
  // The input without a window control takes a line of its own.
  ASSERT_EQ(doc.FocusNextRegionByDrtn(kFocusDown), in);
  EXPECT_EQ(static_cast<_TagINPUT*>(in)->m_nFocusPart, 1);
  // Moving between the field and the button returns the same element; only m_nFocusPart tells that
  // the focus moved, from 1 to 2 here and back to 1 with the left arrow.
  EXPECT_EQ(doc.FocusNextRegionByDrtn(kFocusRight), in);
  EXPECT_EQ(static_cast<_TagINPUT*>(in)->m_nFocusPart, 2);
  EXPECT_EQ(doc.FocusNextRegionByDrtn(kFocusLeft), in);
  EXPECT_EQ(static_cast<_TagINPUT*>(in)->m_nFocusPart, 1);
}

// The list is not empty here: it holds one stop that is not shown, so the walk runs to its end
// without finding a place for the focus.
TEST_F(FocusMoves, FirstArrowOverHiddenStopsOnlyEndsWithNoFocus) {
  b.link("aa", "href=h style='display:none'");
  b.build.finish();
  doc.layoutPage(640);
  // Captured and dropped, as the arrow move prints its walk and this test does not check that
  // text.
  testing::internal::CaptureStdout();
  EXPECT_EQ(doc.FocusNextRegionByDrtn(kFocusDown), nullptr);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(doc.m_pCurFocus, nullptr);
  EXPECT_TRUE(isEmptyRegion(doc.m_rcFocus));
}

// No element is built, so neither kind of move has a stop to start from, and both have to cope
// with a list without a first entry.
TEST_F(FocusMoves, EmptyFocusListChangesNothing) {
  doc.m_rcFocus = zelRect(1, 2, 3, 4);
  EXPECT_EQ(doc.FocusNextClickRegion(kFocusNext), nullptr);
  testing::internal::CaptureStdout();
  EXPECT_EQ(doc.FocusNextRegionByDrtn(kFocusUp), nullptr);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(doc.m_pCurFocus, nullptr);
}

TEST_F(FocusMoves, RemovedElementsLeaveTheFocusAndThePreviousFocus) {
  const std::vector<_TagBeh*> s = threeLinks(b);
  b.build.finish();
  doc.layoutPage(640);
  // Two moves are needed to have both pointers set: the first lands on s[0], the second on s[1]
  // with s[0] as the previous focus.
  doc.FocusNextClickRegion(kFocusNext);
  doc.FocusNextClickRegion(kFocusNext);
  ASSERT_EQ(doc.m_pPrevFocus, s[0]);
  doc.delTagFocusFromTree(s[0]);
  EXPECT_EQ(doc.m_pPrevFocus, nullptr);
  EXPECT_EQ(doc.m_pCurFocus, s[1]);
  // Set by hand to a stop that remains on the page. Removing the focused element must clear the
  // previous focus as well, even though that one was not removed; s[2] is then the single entry
  // left in the list.
  doc.m_pPrevFocus = s[2];
  doc.delTagFocusFromTree(s[1]);
  EXPECT_EQ(doc.m_pCurFocus, nullptr);
  EXPECT_EQ(doc.m_pPrevFocus, nullptr);
  EXPECT_EQ(doc.m_focusList.m_nCount, 1);
}

TEST_F(FocusMoves, SavedFocusIsRestoredUnlessTheElementChanged) {
  // A saved focus is an index together with a tag id. Adding 1 to the id makes it differ from the
  // link found at index 1, as if another element now stood there, and the restore must then set no
  // focus.
  struct Case {
    const char* name;
    int savedTagDelta;  // added to the saved tag id
    bool kept;
  } cases[] = {{"same page", 0, true}, {"another element at the place", 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FocusDoc page;
    FocusBuilder pb(page);
    const std::vector<_TagBeh*> s = threeLinks(pb);
    pb.build.finish();
    page.layoutPage(640);
    page.FocusNextClickRegion(kFocusNext);
    page.FocusNextClickRegion(kFocusNext);
    int index = 0, tag = 0, area = 0;
    page.getFocusItem(index, tag, area);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(tag, TAG_A);
    EXPECT_EQ(area, -1);
    // Clears the focus first, so that what is found afterwards can only come from the restore.
    page.resetFocus();
    page.initCurFocus(index, tag + c.savedTagDelta, area);
    EXPECT_EQ(page.m_pCurFocus, c.kept ? s[1] : nullptr);
    EXPECT_EQ(isEmptyRegion(page.m_rcFocus), !c.kept);
  }
}

TEST_F(FocusMoves, RestoreWithoutSavedFocusAndPastTheList) {
  const std::vector<_TagBeh*> s = threeLinks(b);
  b.build.finish();
  doc.layoutPage(640);
  int index = 0, tag = 0, area = 0;
  doc.getFocusItem(index, tag, area);
  // Without a focus, the saved triple is -1, 255, -1, the same one the test of a page opened anew
  // passes in.
  EXPECT_EQ(index, -1);
  EXPECT_EQ(tag, 255);
  EXPECT_EQ(area, -1);
  doc.initCurFocus(index, tag, area);  // index -1: the first stop, whatever its tag
  EXPECT_EQ(doc.m_pCurFocus, s[0]);
  // Index 7 lies beyond the three stops, and the focus set just before must survive the call.
  doc.initCurFocus(7, TAG_A, -1);  // past the end: nothing changes
  EXPECT_EQ(doc.m_pCurFocus, s[0]);
}

// A page opened anew (no saved focus) starts on its first stop: a picture
// outside any link, listed for the map it might have, and a link with
// nothing in it take no focus and are passed.
TEST_F(FocusMoves, APageOpenedAnewStartsOnItsFirstStop) {
  // The function adds one element ahead of the three links. That element enters the focus list but
  // cannot take the focus.
  struct Case {
    const char* name;
    std::function<void(FocusBuilder&)> before;
  };
  const Case cases[] = {
      {"a sized picture", [](FocusBuilder& b) { b.build.single(TAG_IMG, "width=100 height=60"); }},
      {"a picture without a size", [](FocusBuilder& b) { b.build.single(TAG_IMG, ""); }},
      {"an empty link",
       [](FocusBuilder& b) {
         b.build.open(TAG_A, "href=empty");
         b.build.close(TAG_A);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FocusDoc page;
    FocusBuilder pb(page);
    c.before(pb);
    const std::vector<_TagBeh*> s = threeLinks(pb);
    pb.build.finish();
    page.layoutPage(640);
    // Checks the premise: the extra element really heads the list. Otherwise the first link would
    // be chosen without anything being passed, and the row would prove nothing.
    ASSERT_NE(page.m_focusList.m_pFirst->m_pObject, s[0]);
    page.initCurFocus(-1, 255, -1);
    EXPECT_EQ(page.m_pCurFocus, s[0]);
    EXPECT_FALSE(isEmptyRegion(page.m_rcFocus));
  }
}

TEST_F(FocusMoves, ScrollingShowsTheFocusWithTheLeastShift) {
  // The region is shown with room for its outline (the border size, 3,
  // and a row: 4 pixels) round it, within the page of 1000 x 330.
  _BrowserConfig::m_lFocusBorderSize = 3;
  doc.pageWidth = 1000;
  doc.pageHeight = 330;
  // Edges are inclusive, so a view from 100 to 199 is 100 rows high, and a move shifts it without
  // resizing it. With 4 pixels of outline, a focus ending at 197 needs row 201, so the view moves
  // by 2 to 102 to 201. A focus from 200 to 320 is 128 high with its outline, more than the view,
  // so its top decides: 200 less 4 gives 196. Near the page's end 328 plus 4 would be 332, but the
  // last row is 329, so the view stops at 230 to 329.
  struct Case {
    const char* name;
    zelRect focus, visible, expected;
    int moved;
  } cases[] = {
      {"inside with its outline: nothing moves", {10, 110, 50, 130}, {0, 100, 99, 199}, {0, 100, 99, 199}, 0},
      {"outline cut at the bottom: moves by what it needs", {10, 170, 50, 197}, {0, 100, 99, 199},
       {0, 102, 99, 201}, 1},
      {"above: the tops align", {10, 40, 50, 60}, {0, 100, 99, 199}, {0, 36, 99, 135}, 1},
      {"below and taller: the tops align", {10, 200, 50, 320}, {0, 0, 99, 99}, {0, 196, 99, 295}, 1},
      {"below and shorter: the bottoms align", {10, 250, 50, 270}, {0, 100, 99, 199}, {0, 175, 99, 274}, 1},
      {"at the page's end: the page's last row", {10, 300, 50, 328}, {0, 100, 99, 199}, {0, 230, 99, 329}, 1},
      {"at the page's top: row 0", {10, 2, 50, 20}, {0, 100, 99, 199}, {0, 0, 99, 99}, 1},
      {"right of it: the rights align", {150, 110, 180, 130}, {0, 100, 99, 199}, {85, 100, 184, 199}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rectangle is set directly, so no element or layout is needed; the scrolling works from
    // the rectangle, the view and the page size.
    doc.m_rcFocus = c.focus;
    // A copy, because ChangeRcViewRegion shifts the rectangle it is given in place.
    zelRect v = c.visible;
    testing::internal::CaptureStdout();
    EXPECT_EQ(doc.ChangeRcViewRegion(v), c.moved);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "call ChangeRcViewRegion\n");
    EXPECT_EQ(v.leftTop(), c.expected.leftTop());
    EXPECT_EQ(v.rightBottom(), c.expected.rightBottom());
  }
  // The focus left by the last row, 150 to 180 across, lies well outside this small view, so it is
  // only the page not being a body page that keeps the answer at 0.
  doc.bodyPage = false;
  zelRect v(0, 0, 9, 9);
  testing::internal::CaptureStdout();
  EXPECT_EQ(doc.ChangeRcViewRegion(v), 0);
  testing::internal::GetCapturedStdout();
}

// The link's text comes first and the nested element's text after it on the same line. The point
// at x 18 falls on the nested text and must give the inner element; as the link comes earlier in
// the document, this also shows that its own boxes do not cover its child's text.
TEST_F(FocusMoves, HitTestGivesTheFirstElementWhoseBoxesHoldThePoint) {
  _TagBeh* a = b.build.open(TAG_A, "href=x", "aa");
  _TagBeh* inner = b.build.open(TAG_B, "", "bb");
  b.build.close(TAG_B);
  b.build.close(TAG_A);
  b.build.finish();
  doc.layoutPage(640);
  EXPECT_EQ(doc.pointIn(Point(2, 2)), a);
  EXPECT_EQ(doc.pointIn(Point(18, 2)), inner);
  EXPECT_EQ(doc.pointIn(Point(600, 300)), nullptr);
  doc.bodyPage = false;
  EXPECT_EQ(doc.pointIn(Point(2, 2)), nullptr);
}

TEST_F(FocusMoves, RebuildRefillsTheListFromTheTreeOnlyOnRequest) {
  const std::vector<_TagBeh*> s = threeLinks(b);
  b.build.finish();
  // Empties the list while the links stay in the tree, so that entries found later can only come
  // from a rebuild.
  doc.m_focusList.removeAll();
  EXPECT_EQ(doc.rebuildFocusList().m_nCount, 0);
  doc.m_fRebuildFocusList = 1;
  _ObList& list = doc.rebuildFocusList();
  ASSERT_EQ(list.m_nCount, 3);
  // The index is counted from 0 and shows that the refill keeps document order, not just the
  // number of stops.
  EXPECT_EQ(list.getObjID(s[2]), 2);
  // The rebuild clears the request itself, so one request leads to one refill.
  EXPECT_EQ(doc.m_fRebuildFocusList, 0);
}

}  // namespace
