// DIV: floats only by its style, the frame of margins, borders and paddings
// around its content, absolute positions, alignment, the width pass, drawing
// its children in z-index passes and its border on both targets, deep trees.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "layout/elements/TagDIV.h"
#include "layout/flow/GetWidthStatus.h"
#include "layout/tests/support/LayoutTestKit.h"
#include "layout/tests/support/SimScreen.h"
#include "toolkit/draw/PaintPort.h"
#include "webbase/markup/TagNames.h"

namespace {

class Divs : public testing::Test, public PageTest {};
class FiveTableDivs : public testing::Test, public PageTest {
 protected:
  FiveTableDivs() : PageTest(true) {}
};

Box boxOf(const _TagBlockBeh* b) { return {b->m_rcBox.left(), b->m_rcBox.top(), b->m_rcBox.right(), b->m_rcBox.bottom()}; }

// The DIV's placeholder child: it holds the text that starts the content.
_TagBeh* placeholderOf(const _TagBeh* div) { return div->m_pTag->m_pChild->getBeh(); }

struct Built {
  _TagDIV* div;
  _TagBeh* after;  // the DIV's closing node with the text behind it
};

Built buildDiv(TestDocument& page, const char* attr, const char* text, const char* after = "bb") {
  TreeBuilder b(&page, &page.root);
  auto* div = static_cast<_TagDIV*>(b.openContainer(TAG_DIV, attr, text));
  _Tag* closing = b.close(TAG_DIV, after);
  return {div, closing->getBeh()};
}

TEST_F(Divs, OnlyTheStyleFloatsADiv) {
  struct Case {
    const char* sheet;
    const char* attr;
    int align;
    Box box;
    Box after;
  } cases[] = {
      // No attributes at all: the rule still floats and sizes it.
      {"div{float:left;width:50px;height:30px}", "", kImgAlignLeft, {0, 0, 49, 29}, {50, 0, 66, 16}},
      {"div{float:right;width:50px;height:30px}", "", kImgAlignRight, {150, 0, 199, 29}, {0, 0, 16, 16}},
      {"div{width:50px;height:30px}", "", kImgAlignNone, {0, 0, 49, 29}, {0, 30, 16, 46}},
      {"div{width:50px;height:30px}", " align=left", kImgAlignNone, {0, 0, 49, 29}, {0, 30, 16, 46}},
      // "none" floats nothing, and align only places the DIV's line.
      {"div{float:none;width:50px;height:30px}", " align=right", kImgAlignNone, {150, 0, 199, 29},
       {0, 30, 16, 46}},
      // The right alignment of its line ends the float's line: the text
      // behind it starts a line of its own, still beside the float.
      {"div{float:left;width:50px;height:30px}", " align=right", kImgAlignLeft, {0, 0, 49, 29}, {50, 0, 66, 16}},
  };
  for (const auto& c : cases) {
    TestDocument page;
    page.read(c.sheet);
    const Built built = buildDiv(page, c.attr, "dd");
    page.layoutPage(200);
    EXPECT_EQ(built.div->m_nImgAlign, c.align) << c.sheet << c.attr;
    EXPECT_EQ(boxOf(built.div), c.box) << c.sheet << c.attr;
    EXPECT_EQ(piecesOf(built.after), std::vector<Box>{c.after}) << c.sheet << c.attr;
  }
}

TEST_F(Divs, FrameOfMarginsBordersAndPaddingsAroundTheContent) {
  const std::string wide(30, 'a');
  const char* framed = "div{width:200px;padding:10px;border:2px solid;margin:5px}";
  struct Case {
    const char* sheet;
    std::string text;
    Box box;
    Box first;  // the content's first piece
  } cases[] = {
      {framed, "dd", {0, 0, 233, 49}, {17, 17, 33, 33}},
      // Wider content widens the box: content + 34.
      {framed, wide, {0, 0, 273, 49}, {17, 17, 257, 33}},
      // A style height: the content's when higher, else the style's.
      {"div{width:200px;height:50px}", "aaaaaaaaaa bbbbbbbbbb cccccccccc dddddddddd eeeeeeeeee ffffffffff gggggggggg",
       {0, 0, 199, 63}, {0, 0, 168, 16}},
      {"div{width:200px;height:50px}", "aaaaaaaaaa bbbbbbbbbb cccccccccc", {0, 0, 199, 49}, {0, 0, 168, 16}},
      // Half of the view's 480.
      {"div{height:50%}", "dd", {0, 0, 639, 239}, {0, 0, 16, 16}},
      // No style: as wide as the line, as high as the content.
      {"", "dd", {0, 0, 639, 15}, {0, 0, 16, 16}},
  };
  for (const auto& c : cases) {
    TestDocument page;
    page.read(c.sheet);
    const Built built = buildDiv(page, "", c.text.c_str());
    page.layoutPage(640);
    EXPECT_EQ(boxOf(built.div), c.box) << c.sheet << " " << c.text;
    ASSERT_FALSE(piecesOf(placeholderOf(built.div)).empty()) << c.sheet;
    EXPECT_EQ(piecesOf(placeholderOf(built.div))[0], c.first) << c.sheet << " " << c.text;
  }
}

TEST_F(FiveTableDivs, AbsoluteDivStandsAtItsOffsetsAndRaisesTheExtents) {
  struct Case {
    const char* sheet;
    Box box;
    Box first;
    long extraRight, extraBottom;
  } cases[] = {
      // W = 640 - 10; OX = 630 - 100 - 10.
      {"div{position:absolute;width:100px;right:10px}", {520, 0, 619, 15}, {520, 0, 620, 16}, 620, 16},
      {"div{position:absolute;width:100px;bottom:20px}", {0, 444, 99, 459}, {0, 444, 100, 460}, 100, 460},
      {"div{position:absolute;left:30px;top:40px;width:100px}", {30, 40, 129, 55}, {30, 40, 130, 56}, 130, 56},
      // At offset 0 the content still stands inside the frame.
      {"div{position:absolute;left:0;top:0;width:100px;border:2px solid;padding:3px}",
       {0, 0, 109, 25}, {5, 5, 105, 21}, 110, 26},
  };
  for (const auto& c : cases) {
    TestDocument page;
    page.read(c.sheet);
    const Built built = buildDiv(page, "", "aaaaaaaaaaaaaaaaaaaa");
    page.layoutPage(640);
    EXPECT_EQ(boxOf(built.div), c.box) << c.sheet;
    EXPECT_EQ(piecesOf(placeholderOf(built.div)), std::vector<Box>{c.first}) << c.sheet;
    EXPECT_EQ(page.m_lExtraRight, c.extraRight) << c.sheet;
    EXPECT_EQ(page.m_lExtraBottom, c.extraBottom) << c.sheet;
    // It takes no line: the text behind it starts the page.
    EXPECT_EQ(piecesOf(built.after), (std::vector<Box>{{0, 0, 10, 16}})) << c.sheet;
    // A second pass puts it where the first did.
    page.layoutPage(640);
    EXPECT_EQ(boxOf(built.div), c.box) << c.sheet;
    EXPECT_EQ(piecesOf(placeholderOf(built.div)), std::vector<Box>{c.first}) << c.sheet;
  }
}

TEST_F(Divs, CenterAlignWithoutStyleCentresTheContent) {
  const Built built = buildDiv(doc, " align=center", "dd");
  doc.layoutPage(200);
  EXPECT_EQ(built.div->m_nDivAlign, kAlignCenter);
  EXPECT_EQ(piecesOf(placeholderOf(built.div)), (std::vector<Box>{{92, 0, 108, 16}}));
  EXPECT_EQ(piecesOf(built.after), (std::vector<Box>{{0, 16, 16, 32}}));
}

TEST_F(Divs, WidthPassTakesTheStyleWidthOrTheChildren) {
  struct Case {
    const char* sheet;
    long min, max;
  } cases[] = {{"div{width:120px}", 120, 120}, {"", 32, 56}, {"div{position:absolute}", 0, 0}};
  for (const auto& c : cases) {
    TestDocument page;
    page.read(c.sheet);
    buildDiv(page, "", "aaaa bb", "");
    _GetWidthStatus w;
    page.root.getBeh()->computeWidthOfTree(&w);
    EXPECT_EQ(w.m_lMinWidth, c.min) << c.sheet;
    EXPECT_EQ(w.m_lMaxWidth, c.max) << c.sheet;
  }
}

// Writes its node text into a log when drawn.
class DrawRecorder : public _TagBeh {
 public:
  DrawRecorder(_Tag* node, _HTMLDocument* d, std::vector<std::string>* log) : _TagBeh(node, d), m_log(log) {}
  void draw(_DrawInfor*) override { m_log->push_back(m_pTag->m_text.data()); }
  std::vector<std::string>* m_log;
};

TEST_F(Divs, ChildrenAreDrawnInTheirZindexPassesInsideTheDivsOwnPass) {
  std::vector<std::string> log;
  build.setFactory([&log](int id, _Tag* node, _HTMLDocument* d) -> _TagBeh* {
    return id == TAG_B ? new DrawRecorder(node, d, &log) : nullptr;
  });
  build.openContainer(TAG_DIV, " style='z-index:3'", "");
  build.single(TAG_B, " style='z-index:5'", "five");
  build.single(TAG_B, "", "plain");
  build.single(TAG_B, " style='z-index:2'", "two");
  build.single(TAG_B, " style='z-index:2;visibility:hidden'", "hidden");
  build.close(TAG_DIV);
  doc.layoutPage(640);
  PaintPort* port = zelPaintPort_Create(100, 60);
  doc.drawPaintport(port, 100, 60);
  zelPaintPort_Destroy(port);
  EXPECT_EQ(log, (std::vector<std::string>{"plain", "two", "five"}));
}

TEST_F(Divs, FloatingDivsNestedToTheDepthLimit) {
  doc.read("div{float:left}");
  for (int i = 0; i < kMaxTreeDepth + 1; ++i) build.openContainer(TAG_DIV, "", "a ");
  build.finish();
  int depth = 0;
  for (_Tag* n = doc.root.m_pChild; n && n->m_nID == TAG_DIV; n = n->m_pChild ? n->m_pChild->m_pNext : nullptr)
    ++depth;
  EXPECT_EQ(depth, kMaxTreeDepth);
  // Bare DIVs: the rule alone floats them.
  EXPECT_EQ(static_cast<_TagDIV*>(doc.root.m_pChild->getBeh())->m_nImgAlign, kImgAlignLeft);
  // Each float waits beside its placeholder's text: laid out once there,
  // not twice per level.
  doc.layoutPage(640);
  doc.layoutPage(320);
  PaintPort* port = zelPaintPort_Create(320, 200);
  doc.drawPaintport(port, 320, 200);
  zelPaintPort_Destroy(port);
  _GetWidthStatus w;
  doc.root.getBeh()->computeWidthOfTree(&w);
  EXPECT_GT(w.m_lMaxWidth, 0);
  _Tag* first = doc.root.m_pChild;
  doc.root.m_pChild = nullptr;
  doc.removeTagTree(first);
}

TEST_F(Divs, MovesAddingUpOverNestedBoxesStayInThePageRange) {
  const Built built = buildDiv(doc, "", "aa");
  doc.layoutPage(640);
  constexpr int32_t kFar = 1 << 30;
  for (int i = 0; i < 3; ++i) built.div->move(Point(kFar, -kFar));
  EXPECT_EQ(piecesOf(placeholderOf(built.div)), (std::vector<Box>{{kFar, -kFar, kFar, -kFar}}));
  EXPECT_EQ(boxOf(built.div), (Box{kFar, -kFar, kFar, -kFar}));
}

class DivScreen : public SimScreen {};

TEST_F(DivScreen, BorderTakesItsColoursOnBothTargets) {
  struct Case {
    const char* sheet;
    bool drawn;
  } cases[] = {
      {"div{width:40px;height:20px;margin:3px;border:2px solid;border-top-color:#ff0000;"
       "border-right-color:#0000ff}",
       true},
      {"div{width:40px;height:20px;border:2px solid #00ff00}", true},
      // Not on every side: no border at all.
      {"div{width:40px;height:20px;border-top:2px solid #ff0000}", false},
  };
  for (const auto& c : cases) {
    TestDocument page;
    page.read(c.sheet);
    const Built built = buildDiv(page, "", "", "");
    page.layoutPage(640);
    PaintPort* port = zelPaintPort_Create(640, 100);
    zelPaintPort_FillBackground(port, 0xFFFFFF);
    zelViewPort_FillBackground(vp, 0xFFFFFF);
    zelRect clip(0, 0, 639, 99);
    _DrawInfor info;
    info.m_hPaintPort = port;
    info.m_pClip = &clip;
    built.div->draw(&info);
    info.m_nTarget = 0;
    info.m_hViewPort = vp;
    built.div->draw(&info);
    int inked = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 80; ++x) {
        const uint32_t page = static_cast<uint32_t>(zelPaintPort_GetPixel(port, x, y)) & 0xFFFFFF;
        const uint32_t v = screen(x, y);
        const uint32_t shown = ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
        ASSERT_EQ(shown, page) << c.sheet << " " << x << "," << y;
        inked += page != 0xFFFFFF;
      }
    EXPECT_EQ(inked > 0, c.drawn) << c.sheet;
    if (std::string(c.sheet).find("margin") != std::string::npos) {
      // Inside the margins: top red, left light, right blue, bottom dark.
      EXPECT_EQ(zelPaintPort_GetPixel(port, 20, 3) & 0xFFFFFF, 0x0000FFu);
      EXPECT_EQ(zelPaintPort_GetPixel(port, 3, 10) & 0xFFFFFF, 0xBFBFBFu);
      EXPECT_EQ(zelPaintPort_GetPixel(port, 46, 10) & 0xFFFFFF, 0xFF0000u);
      EXPECT_EQ(zelPaintPort_GetPixel(port, 20, 26) & 0xFFFFFF, 0x7F7F7Fu);
      EXPECT_EQ(zelPaintPort_GetPixel(port, 2, 10) & 0xFFFFFF, 0xFFFFFFu);
    }
    zelPaintPort_Destroy(port);
  }
}

}  // namespace
