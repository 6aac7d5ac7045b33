// Embedded content: the plug-in kinds of MIME types, EMBED, OBJECT with its
// PARAMs, VIDEO, APPLET and BGSOUND; the plug-in views they make through the
// browser, load, move and resize; the view slots of the page; removal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/embed/EmbedElements.h"
#include "layout/embed/PlugView.h"
#include "layout/tests/support/LayoutTestKit.h"
#include "layout/tree/PageViews.h"
#include "toolkit/draw/PaintPort.h"
#include "webbase/markup/TagNames.h"

namespace {

// Drives the elements that show foreign content from their attributes to their plug-in views. The
// usual path is to add elements, lay the page out, let createPlugViews ask the browser double for
// views, and then place them with moveControls. Views made by the double log each call as text, so
// the tests compare whole call lists, including order. The double and the font's text recorder are
// shared state and are reset around their use. This handle is a mere marker passed on as the
// parent window.
void* const kWindow = reinterpret_cast<void*>(0x77);

// Null data becomes an empty C string, because std::string must not be built from a null pointer.
std::string str(const String& s) { return std::string(s.data() ? s.data() : "", static_cast<size_t>(s.length())); }

// Gives a copy of the log, so later calls on the view don't change it. An element without a view
// gives an empty list, since dynamic_cast passes null through.
ViewCalls callsOf(const _TagPlugBeh* e) {
  auto* v = dynamic_cast<RecordingPlugView*>(e->m_pPlugView);
  return v ? v->calls : ViewCalls{};
}

class Embedded : public testing::Test, public PageTest {
 protected:
  Embedded() { browserDouble().reset(); }
  // This body runs before the PageTest base is destroyed, so the page still exists when the double
  // is cleared for the next test.
  ~Embedded() override { browserDouble().reset(); }
  // The cast is unchecked: T has to be the class that the tag id creates.
  template <typename T>
  T* add(int id, const char* attr, const char* raw = "") {
    return static_cast<T*>(build.embedded(id, attr, raw));
  }
  // The page laid out, its plug-in views made, then moved to the origin.
  void showPage() {
    // Layout goes first because createWindow takes its rectangle from the element's box.
    doc.layoutPage(640);
    createPlugViews(&doc, kWindow);
  }
};

// The type is compared without regard to case but as a whole: "application/x-mplayer" lacks the
// final 2 and is no match. Null and empty types give kPluginNone as well.
TEST(PluginTypes, KindOfMimeType) {
  struct Case {
    const char* type;
    int kind;
  } cases[] = {
      {"APPLICATION/RSS+XML", kPluginRss},       {"application/rss+xml", kPluginRss},
      {"application/x-mplayer2", kPluginMediaPlayer}, {"Application/X-MPlayer2", kPluginMediaPlayer},
      {"application/x-mplayer", kPluginNone},    {"video/mp4", kPluginNone},
      {"", kPluginNone},
  };
  for (const auto& c : cases) {
    String type(c.type);
    EXPECT_EQ(PluginCheckType(&type), c.kind) << c.type;
  }
  EXPECT_EQ(PluginCheckType(nullptr), kPluginNone);
}

// A hidden EMBED is forced to 0 by 0, so the width=200 of the second row is lost, while hidden=no
// counts as shown. In the last row the words inside the quotes are the value of type and must not
// be read as a second type attribute.
TEST_F(Embedded, EmbedAttributes) {
  struct Case {
    const char* attr;
    const char* src;
    int kind;
    int hidden;
    long width;
  } cases[] = {
      {"src=a.wmv type=APPLICATION/X-MPLAYER2 width=200", "a.wmv", kPluginMediaPlayer, 0, 200},
      {"type=application/rss+xml hidden=TRUE width=200 height=30", "", kPluginRss, 1, 0},
      {"hidden=no width=200", "", kPluginNone, 0, 200},
      {"type='a type=application/rss+xml'", "", kPluginNone, 0, kBoxSizeUnset},
  };
  for (const auto& c : cases) {
    auto* e = add<_TagEMBED>(TAG_EMBED, c.attr);
    EXPECT_EQ(str(e->m_strSrc), c.src) << c.attr;
    EXPECT_EQ(e->m_nMediaType, c.kind) << c.attr;
    EXPECT_EQ(e->m_fHidden, c.hidden) << c.attr;
    EXPECT_EQ(e->m_lSpecWidth, c.width) << c.attr;
    if (c.hidden) {
      EXPECT_EQ(e->m_lSpecHeight, 0);
    }
  }
}

TEST_F(Embedded, MediaPlayerEmbedGetsItsWindowAtTheBoxButNoMedia) {
  auto* e = add<_TagEMBED>(TAG_EMBED, "src=a.wmv type=APPLICATION/X-MPLAYER2 width=100 height=50");
  doc.layoutPage(640);
  // The offset is set before the views exist, so the window opens in place. Its right and bottom
  // edges are inclusive: 5 + 100 - 1 = 104 and 7 + 50 - 1 = 56. Despite src, no load call follows
  // for this kind.
  moveControls(&doc, 5, 7);
  createPlugViews(&doc, kWindow);
  EXPECT_EQ(browserDouble().pluginKinds, std::vector<int>{kPluginMediaPlayer});
  EXPECT_EQ(callsOf(e), (ViewCalls{"setAttribute", "createWindow 5 7 104 56"}));
  // Made once per element.
  createPlugViews(&doc, kWindow);
  EXPECT_EQ(browserDouble().pluginKinds.size(), 1u);
}

// Loading needs both a source and a browser transaction equal to the page's own, which is 1 here;
// in the second row the browser has moved on to 2. These pages are never laid out or moved, so the
// windows open at the starting position -100, and a missing size counts as one pixel.
TEST_F(Embedded, RssEmbedLoadsItsAbsoluteSourceUnderTheCurrentTransactionOnly) {
  struct Case {
    const char* attr;
    long browserXct;
    ViewCalls calls;
  } cases[] = {
      {"src=news.xml type=application/rss+xml", 1,
       {"setAttribute", "createWindow -100 -100 -100 -100", "load 1 HTTP://box/news.xml"}},
      {"src=news.xml type=application/rss+xml", 2, {"setAttribute", "createWindow -100 -100 -100 -100"}},
      {"type=application/rss+xml", 1, {"setAttribute", "createWindow -100 -100 -100 -100"}},
  };
  for (const auto& c : cases) {
    browserDouble().xct = c.browserXct;
    // A fresh page for each row keeps the views and elements of the earlier rows out of the
    // result.
    TestDocument page;
    TreeBuilder b(&page, &page.root);
    auto* e = static_cast<_TagEMBED*>(b.embedded(TAG_EMBED, c.attr));
    createPlugViews(&page, kWindow);
    EXPECT_EQ(callsOf(e), c.calls) << c.attr << " " << c.browserXct;
  }
}

TEST_F(Embedded, EmbedOfNoPluginGetsNoViewAndFocusReachesTheView) {
  auto* none = add<_TagEMBED>(TAG_EMBED, "type=video/mp4");
  auto* rss = add<_TagEMBED>(TAG_EMBED, "type=application/rss+xml");
  showPage();
  EXPECT_EQ(none->m_pPlugView, nullptr);
  // Focus on an element without a view must simply do nothing.
  none->setfocus();
  rss->setfocus();
  EXPECT_EQ(callsOf(rss).back(), "setActiveFocus 5");
}

// PARAMs are listed in document order, whether nested or not, in either case, and even with no
// attributes at all. The closing tag adds no entry, which leaves three.
TEST_F(Embedded, ObjectParamsInOrderAndTheContentNeverShown) {
  auto* o = add<_TagOBJECT>(TAG_OBJECT, "classid=clsid:6BF52A52-394A-11D3-B153-00C04F79FAA6 width=10 height=10",
                            "text <param name=url value=a.wmv><b>x</b><PARAM NAME='ZoomClean' VALUE=true>"
                            "</param><param>more");
  struct Param {
    const char* name;
    const char* value;
  } want[] = {{"url", "a.wmv"}, {"ZoomClean", "true"}, {"", ""}};
  ASSERT_EQ(o->m_paramList.m_nCount, 3);
  // getNext returns the entry at pos and moves pos on, so the loop depends on the count checked
  // just above.
  void* pos = o->m_paramList.m_pFirst;
  for (const auto& p : want) {
    auto* param = static_cast<_TagPARAM*>(o->m_paramList.getNext(pos));
    EXPECT_EQ(str(param->m_strName), p.name);
    EXPECT_EQ(str(param->m_strValue), p.value);
  }
  EXPECT_EQ(o->m_nMediaType, kPluginMediaPlayer);
  EXPECT_TRUE(o->m_pTag->m_text.isEmpty());
  // Recording is global to the font, so it is switched on just for this drawing and off again at
  // the end. The surrounding text and the B must leave no trace in it.
  recordCellFontTexts(true);
  doc.layoutPage(640);
  PaintPort* port = zelPaintPort_Create(640, 100);
  doc.drawPaintport(port, 640, 100);
  zelPaintPort_Destroy(port);
  EXPECT_TRUE(takeCellFontDrawnTexts().empty());
  recordCellFontTexts(false);
}

// Class ids match without regard to case. The second one keeps a kind of its own on the element,
// yet asks the browser for the same media player view. An unknown id still gets its PARAMs read
// but makes no view.
TEST_F(Embedded, ObjectKindsAndTheirViews) {
  struct Case {
    const char* classid;
    int kind;
    bool view;
  } cases[] = {
      {"clsid:6BF52A52-394A-11d3-B153-00C04F79FAA6", kPluginMediaPlayer, true},
      {"CLSID:22D6F312-B0F6-11D0-94AB-0080C74C7E95", kObjectMediaPlayer64, true},
      {"clsid:D27CDB6E-AE6D-11cf-96B8-444553540000", kPluginNone, false},
  };
  for (const auto& c : cases) {
    browserDouble().reset();
    TestDocument page;
    TreeBuilder b(&page, &page.root);
    auto* o = static_cast<_TagOBJECT*>(
        b.embedded(TAG_OBJECT, ("classid=" + std::string(c.classid)).c_str(), "<param name=a value=1>"));
    createPlugViews(&page, kWindow);
    EXPECT_EQ(o->m_nMediaType, c.kind) << c.classid;
    EXPECT_EQ(o->m_paramList.m_nCount, 1) << c.classid;
    EXPECT_EQ(o->m_pPlugView != nullptr, c.view) << c.classid;
    EXPECT_EQ(browserDouble().pluginKinds, c.view ? std::vector<int>{kPluginMediaPlayer} : std::vector<int>{});
  }
}

// Here both elements load when the transactions agree, even the OBJECT that names no source. With
// the browser at 2 the windows are still opened but nothing is loaded.
TEST_F(Embedded, ObjectAndVideoLoadUnderTheirTransaction) {
  for (long browserXct : {1L, 2L}) {
    browserDouble().reset();
    browserDouble().xct = browserXct;
    TestDocument page;
    TreeBuilder b(&page, &page.root);
    auto* video = static_cast<_TagVIDEO*>(b.embedded(TAG_VIDEO, "src=v.mp4 width=20 height=10"));
    auto* o = static_cast<_TagOBJECT*>(b.embedded(TAG_OBJECT, "classid=clsid:22D6F312-B0F6-11D0-94AB-0080C74C7E95"));
    createPlugViews(&page, kWindow);
    // VIDEO has a size of 20 by 10, so the inclusive edges are -100 + 20 - 1 = -81 and -100 + 10 -
    // 1 = -91.
    const ViewCalls opened{"setAttribute", "createWindow -100 -100 -81 -91"};
    ViewCalls videoWant = opened, objectWant{"setAttribute", "createWindow -100 -100 -100 -100"};
    if (browserXct == 1) {
      videoWant.push_back("load 1");
      objectWant.push_back("load 1");
    }
    EXPECT_EQ(callsOf(video), videoWant) << browserXct;
    EXPECT_EQ(callsOf(o), objectWant) << browserXct;
    // OBJECT first, then VIDEO.
    EXPECT_EQ(browserDouble().pluginKinds, (std::vector<int>{kPluginMediaPlayer, kPluginMediaPlayer}));
  }
}

TEST_F(Embedded, FirstMoveMovesTheSameOffsetAgainNothing) {
  auto* video = add<_TagVIDEO>(TAG_VIDEO, "width=20 height=10");
  showPage();
  auto* view = static_cast<RecordingPlugView*>(video->m_pPlugView);
  // Dropping the calls from creation leaves just the moves to compare. The first move to 0 0 has
  // to get through because the view has not been placed yet; only the repeat is swallowed.
  view->calls.clear();
  moveControls(&doc, 0, 0);
  moveControls(&doc, 0, 0);
  moveControls(&doc, 3, -4);
  EXPECT_EQ(view->calls, (ViewCalls{"move 0 0", "move 3 -4"}));
}

TEST_F(Embedded, RelayoutGivesTheViewItsBoxSize) {
  auto* o = add<_TagOBJECT>(TAG_OBJECT, "classid=clsid:6BF52A52-394A-11d3-B153-00C04F79FAA6 width=50% height=30");
  showPage();
  auto* view = static_cast<RecordingPlugView*>(o->m_pPlugView);
  view->calls.clear();
  // Half of the new page width is 200, so the inclusive right edge is 199, and the fixed height of
  // 30 ends at 29. A layout must pass this on by itself, without a moveControls call.
  doc.layoutPage(400);
  EXPECT_EQ(view->calls, ViewCalls{"updateWindow 0 0 199 29"});
}

// At 32 pixels in either direction the notice is left out and only the frame is drawn. At a width
// of 120 the text is cut to 20 of its 21 characters; at 200 it fits.
TEST_F(Embedded, AppletDrawsItsFrameAndTheNoticeWhenBigEnough) {
  struct Case {
    const char* attr;
    std::vector<std::string> texts;
  } cases[] = {
      {"width=32 height=100", {}},
      {"width=100 height=32", {}},
      {"width=120 height=40", {"JavaApplet no suppor"}},
      {"width=200 height=40", {"JavaApplet no support"}},
  };
  for (const auto& c : cases) {
    TestDocument page;
    TreeBuilder b(&page, &page.root);
    auto* a = static_cast<_TagAPPLET*>(b.embedded(TAG_APPLET, c.attr));
    page.layoutPage(640);
    PaintPort* port = zelPaintPort_Create(640, 200);
    zelPaintPort_FillBackground(port, 0xFFFFFF);
    zelRect clip(0, 0, 639, 199);
    _DrawInfor info;
    info.m_hPaintPort = port;
    info.m_pClip = &clip;
    recordCellFontTexts(true);
    a->draw(&info);
    EXPECT_EQ(takeCellFontDrawnTexts(), c.texts) << c.attr;
    recordCellFontTexts(false);
    // The frame: its corners one inside the box's right and bottom.
    const int r = a->m_rcBox.right() - 1, btm = a->m_rcBox.bottom() - 1;
    EXPECT_EQ(zelPaintPort_GetPixel(port, r, btm) & 0xFFFFFF, 0) << c.attr;
    EXPECT_EQ(zelPaintPort_GetPixel(port, r + 1, btm + 1) & 0xFFFFFF, 0xFFFFFF) << c.attr;
    // Outside the clip nothing is drawn.
    zelRect away(300, 0, 639, 199);
    info.m_pClip = &away;
    // The first drawing is painted over, so a dark pixel found afterwards could only come from the
    // clipped call. The clip starts at x 300, to the right of the widest applet.
    zelPaintPort_FillBackground(port, 0xFFFFFF);
    a->draw(&info);
    EXPECT_EQ(zelPaintPort_GetPixel(port, r, btm) & 0xFFFFFF, 0xFFFFFF) << c.attr;
    zelPaintPort_Destroy(port);
  }
}

// A loop of 0, a missing one and one that is no number all become 1, while "infinite" in either
// case becomes -1. Other negative numbers are kept as they are.
TEST_F(Embedded, BgsoundAndVideoAttributes) {
  struct Case {
    const char* attr;
    const char* src;
    long loop;
  } cases[] = {
      {"SRC=a.mid LOOP=INFINITE", "a.mid", -1}, {"src=b.mid loop=infinite", "b.mid", -1},
      {"loop=0", "", 1},                         {"", "", 1},
      {"loop=3", "", 3},                         {"loop=-2", "", -2},
      {"loop=x", "", 1},
  };
  for (const auto& c : cases) {
    auto* s = static_cast<_TagBgSound*>(build.embedded(TAG_BGSOUND, c.attr));
    EXPECT_EQ(str(s->m_strSrc), c.src) << c.attr;
    EXPECT_EQ(s->m_lLoop, c.loop) << c.attr;
  }
  auto* v = add<_TagVIDEO>(TAG_VIDEO, "src=v.mp4 poster=p.png controls=TRUE");
  EXPECT_EQ(str(v->m_strSrc), "v.mp4");
  EXPECT_EQ(str(v->m_strPoster), "p.png");
  EXPECT_EQ(v->m_fControls, 1);
  // BGSOUND is listed but gets no view and is never moved.
  showPage();
  moveControls(&doc, 0, 0);
  EXPECT_EQ(browserDouble().pluginKinds, std::vector<int>{kPluginMediaPlayer});
}

TEST_F(Embedded, NullFactoriesLeaveEmptyBoxes) {
  // From here on the double answers each request for a view with null.
  browserDouble().makeViews = false;
  auto* e = add<_TagEMBED>(TAG_EMBED, "type=application/rss+xml src=a.xml width=30 height=20");
  auto* v = add<_TagVIDEO>(TAG_VIDEO, "width=30 height=20");
  showPage();
  moveControls(&doc, 0, 0);
  // Moving and laying out again has to cope with elements whose view is null; their boxes keep the
  // size from the markup.
  doc.layoutPage(640);
  EXPECT_EQ(e->m_pPlugView, nullptr);
  EXPECT_EQ(v->m_pPlugView, nullptr);
  EXPECT_EQ(e->boxWidth(), 30);
  // The refused views gave their slots back.
  EXPECT_EQ(doc.viewSlots.used(), 0);
}

// The 64 VIDEOs take all the slots, so the EMBED is turned away before the browser is asked:
// pluginKinds stays at 64. The exact text comparison also shows that nothing else is reported.
TEST_F(Embedded, ViewLimitRefusesThe65thViewWithOneLine) {
  for (int i = 0; i < 64; ++i) add<_TagVIDEO>(TAG_VIDEO, "width=2 height=2");
  auto* last = add<_TagEMBED>(TAG_EMBED, "type=application/rss+xml src=a.xml");
  testing::internal::CaptureStderr();
  showPage();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "view limit reached, not shown: EMBED\n");
  EXPECT_EQ(last->m_pPlugView, nullptr);
  EXPECT_EQ(browserDouble().pluginKinds.size(), 64u);
  EXPECT_EQ(doc.viewSlots.used(), 64);
}

TEST_F(Embedded, RemovedElementsLeaveTheListsAndTheirSlots) {
  auto* div = build.openContainer(TAG_DIV);
  build.embedded(TAG_VIDEO, "width=20 height=10");
  build.embedded(TAG_OBJECT, "classid=clsid:6BF52A52-394A-11d3-B153-00C04F79FAA6", "<param name=a>");
  build.embedded(TAG_EMBED, "type=application/rss+xml");
  build.embedded(TAG_BGSOUND, "src=a.mid");
  build.close(TAG_DIV);
  showPage();
  // Four elements but three slots, since BGSOUND takes none.
  EXPECT_EQ(doc.viewSlots.used(), 3);
  div->setInnerHTML("gone");
  EXPECT_EQ(doc.m_embedList.m_nCount, 0);
  EXPECT_EQ(doc.m_objectList.m_nCount, 0);
  EXPECT_EQ(doc.viewSlots.used(), 0);
  // These three calls walk the page's lists again; an entry left behind would lead them to a
  // destroyed element.
  moveControls(&doc, 1, 1);
  createPlugViews(&doc, kWindow);
  doc.layoutPage(640);
}

}  // namespace
