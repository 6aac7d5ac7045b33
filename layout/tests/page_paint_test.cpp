// Painting a whole page as the document does: the page fill and text colour
// from the BODY, z-index layers, and marks and outlines drawn straight onto
// the screen where the page picture has them.
#include <gtest/gtest.h>

#include <memory>

#include "layout/elements/BodyElements.h"
#include "layout/elements/ListElements.h"
#include "layout/elements/TagA.h"
#include "layout/tests/support/LayoutTestKit.h"
#include "layout/tests/support/SimScreen.h"
#include "layout/tree/BrowserConfig.h"
#include "toolkit/draw/PaintPort.h"
#include "webbase/markup/TagNames.h"

namespace {

// Checks painted pages by reading back single pixels. One fixture paints the document into a small
// off-screen port; the other also has a simulated screen, draws the same marks and outlines there
// and compares them with the port after swapping red and blue. A probe of text needs the tree
// built, laid out and painted first. Page colours are expected as 0xBBGGRR, while the markup
// writes #RRGGBB.
class PagePaint : public testing::Test, public PageTest {
 protected:
  // Each call paints the whole page anew into its own port, so it sees whatever changed in the
  // document since the last call. The mask drops the top byte and leaves 0xBBGGRR.
  uint32_t paintAt(int x, int y) {
    PaintPort* port = zelPaintPort_Create(100, 60);
    doc.drawPaintport(port, 100, 60);
    const uint32_t v = static_cast<uint32_t>(zelPaintPort_GetPixel(port, x, y)) & 0xFFFFFF;
    zelPaintPort_Destroy(port);
    return v;
  }
};

// The rows go down the order of precedence: the style sheet beats the BODY's attributes, and these
// beat the configured defaults. In row one the sheet's #0000ff reads back as 0xFF0000, blue, and
// not as the attribute's red.
TEST_F(PagePaint, PageFillAndTextColourFromTheBody) {
  struct Case {
    const char* sheet;
    const char* body;
    uint32_t fill, text;
  } cases[] = {
      {"body{background-color:#0000ff;color:#00ff00}", "bgcolor=#ff0000 text=#ff00ff", 0xFF0000, 0x00FF00},
      {"", "bgcolor=#ff0000 text=#ff00ff", 0x0000FF, 0xFF00FF},
      {"", "", _BrowserConfig::dwDefauleBkColor & 0xFFFFFF, _BrowserConfig::dwDefauleTextColor & 0xFFFFFF},
  };
  for (const Case& c : cases) {
    TestDocument d;
    d.read(c.sheet);
    TreeBuilder b(&d, &d.root);
    b.body(c.body);
    b.open(TAG_SPAN, "", "x");
    b.finish();
    d.layoutPage(100);
    PaintPort* port = zelPaintPort_Create(100, 60);
    d.drawPaintport(port, 100, 60);
    // (50, 50) lies clear of the single letter and shows the fill; (2, 2) has to fall on the
    // letter's ink, so it depends on the font in use.
    EXPECT_EQ(zelPaintPort_GetPixel(port, 50, 50) & 0xFFFFFF, c.fill) << c.body;
    EXPECT_EQ(zelPaintPort_GetPixel(port, 2, 2) & 0xFFFFFF, c.text) << c.body;
    zelPaintPort_Destroy(port);
  }
}

// Both tags end up in one BODY element: the first one's text colour survives, the second adds the
// fill and the left margin, and the top margin, named by neither, stays 0.
TEST_F(PagePaint, SecondBodySetsWhatTheFirstLeftUnset) {
  build.body("text=#0000ff");
  build.body("bgcolor=#00ff00 leftmargin=7");
  _TagBODY* body = doc.m_pBody;
  EXPECT_EQ(body->m_nBgColor, 0x00FF00);
  EXPECT_EQ(body->m_nTextColor, 0xFF0000);
  EXPECT_EQ(body->m_nMarginWidth, 7);
  EXPECT_EQ(body->m_nMarginHeight, 0);
  // Painted before any layout, as the page fill needs none.
  EXPECT_EQ(paintAt(90, 50), 0x00FF00u);
  _TagBeh* span = build.open(TAG_SPAN, "", "x");
  build.finish();
  doc.layoutPage(100);
  EXPECT_EQ(piecesOf(span), (std::vector<Box>{{7, 0, 15, 16}}));
}

// The lower layer comes later in the markup, so painting in document order would leave blue
// (0xFF0000) at the probe instead of red.
TEST_F(PagePaint, HigherLayerCoversALowerOne) {
  doc.read("i{position:absolute;left:0;top:0;z-index:5;color:red}");
  build.open(TAG_I, "", "x");
  build.close(TAG_I);
  build.open(TAG_SPAN, "style=\"position:absolute;left:0;top:0;z-index:2;color:blue\"", "x");
  build.close(TAG_SPAN);
  doc.layoutPage(100);
  EXPECT_EQ(paintAt(2, 2), 0x0000FFu);
}

class ScreenPage : public SimScreen {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SimScreen::SetUp());
    doc = std::make_unique<TestDocument>();
    build = std::make_unique<TreeBuilder>(doc.get(), &doc->root);
    port = zelPaintPort_Create(800, 600);
  }
  void TearDown() override {
    zelPaintPort_Destroy(port);
    // The builder holds a raw pointer to the document and goes first.
    build.reset();
    doc.reset();
    SimScreen::TearDown();
  }
  uint32_t page(int x, int y) { return static_cast<uint32_t>(zelPaintPort_GetPixel(port, x, y)) & 0xFFFFFF; }
  // The screen holds 0xRRGGBB, the page 0xBBGGRR.
  uint32_t screenAsPage(int x, int y) {
    // Swaps the outer bytes and keeps green: the outline's 0xFFFF80 on the screen becomes
    // 0x80FFFF.
    const uint32_t v = screen(x, y);
    return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
  }
  std::unique_ptr<TestDocument> doc;
  std::unique_ptr<TreeBuilder> build;
  PaintPort* port = nullptr;
};

TEST_F(ScreenPage, ItemMarkSitsOnTheSamePixelsOnBothTargets) {
  for (const char* type : {"", "type=square", "type=circle"}) {
    TestDocument d;
    TreeBuilder b(&d, &d.root);
    auto* li = static_cast<_TagLI*>(b.openContainer(TAG_LI, type, "x"));
    b.close(TAG_LI);
    d.layoutPage(640);
    // Both targets start white, so pixels the mark leaves alone compare equal as well.
    zelPaintPort_FillBackground(port, 0xFFFFFF);
    zelViewPort_FillBackground(vp, 0xFFFFFF);
    zelRect clip(0, 0, 639, 479);
    _DrawInfor info;
    info.m_hPaintPort = port;
    info.m_pClip = &clip;
    info.m_lOffsetX = 40;  // typed marks stand left of the item's box
    li->drawMarkMemDC(&info);
    // The same _DrawInfor now points at the screen; clip and offset stay, so a difference can only
    // come from the drawing.
    info.m_nTarget = 0;
    info.m_hViewPort = vp;
    li->drawMark(&info);
    // Two blank pictures would also match, hence the count of inked pixels.
    int inked = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 60; ++x) {
        EXPECT_EQ(screenAsPage(x, y), page(x, y)) << type << " " << x << "," << y;
        inked += page(x, y) != 0xFFFFFF;
      }
    EXPECT_GT(inked, 0) << type;
  }
}

TEST_F(ScreenPage, FocusOutlineOfALinkAndOfABlockAnchor) {
  build->open(TAG_SPAN, "", "xx");
  build->close(TAG_SPAN);
  build->single(TAG_BR);
  build->single(TAG_BR);
  auto* a = static_cast<_TagA*>(build->open(TAG_A, "href=x", "link"));
  build->close(TAG_A);
  build->finish();
  doc->layoutPage(640);
  // The two line breaks push the link down to row 16 or lower; less 10 for scrolling and 2 for the
  // outline, the topmost probe is still on the screen at row 4.
  ASSERT_GE(static_cast<const _TextObj*>(a->m_dataList.m_pFirst->m_pObject)->top(), 16);
  // The port must hold the painted page before the outline is erased, because erasing copies from
  // it.
  doc->drawPaintport(port, 800, 600);
  // The page scrolled 10 pixels: the outline follows the offsets.
  const zelRect visible(0, 10, 639, 489);
  const auto* p = static_cast<const _TextObj*>(a->m_dataList.m_pFirst->m_pObject);
  // Screen rows are page rows less the 10 scrolled; probes of the port below add them back.
  const int x = p->left(), y = p->top() - 10, r = p->right(), btm = p->bottom() - 10;
  EXPECT_EQ(doc->drawFocus(a, visible, vp, port, true), 1);
  EXPECT_EQ(screen(x + 1, y - 2), 0xFFFF80u);
  EXPECT_EQ(screen(r + 3, btm + 2), 0xFFFF80u);
  EXPECT_EQ(doc->drawFocus(a, visible, vp, port, false), 1);
  // Erased with the page picture's pixels of the same place.
  EXPECT_EQ(screenAsPage(x + 1, y - 2), page(x + 1, y - 2 + 10));
  EXPECT_EQ(screenAsPage(r + 3, btm + 2), page(r + 3, btm + 2 + 10));

  // A block anchor's outline stands one pixel above its box.
  TestDocument d;
  TreeBuilder b(&d, &d.root);
  auto* block = static_cast<_TagA*>(b.openContainer(TAG_A, "href=x style=\"display:block;width:100px\"", ""));
  b.open(TAG_SPAN, "", "aaaa");
  b.finish();
  // This tree is never laid out, so the anchor's box is set by hand.
  block->m_rcAnchorBox = zelRect(20, 30, 119, 45);
  zelViewPort_FillBackground(vp, 0xFFFFFF);
  zelRect clip(0, 0, 639, 479);
  _DrawInfor info;
  info.m_nTarget = 0;
  info.m_hViewPort = vp;
  info.m_hPaintPort = port;
  info.m_pClip = &clip;
  EXPECT_EQ(block->drawFocusRegion(&info, true), 1);
  EXPECT_EQ(screen(19, 28), 0xFFFF80u);  // (left - 1, top - 1 - 1)
  EXPECT_EQ(screen(120, 45), 0xFFFF80u);  // (right + 1, bottom - 1 + 1)
  EXPECT_EQ(screen(19, 48), 0xFFFFFFu);  // below the outermost ring
  // With the paint port as target the call still reports 1 but must leave the screen alone.
  info.m_nTarget = kDrawToPaintPort;
  zelViewPort_FillBackground(vp, 0xFFFFFF);
  // Makes sure the earlier outline is gone; otherwise the last check would prove nothing.
  ASSERT_EQ(screen(19, 28), 0xFFFFFFu);
  EXPECT_EQ(block->drawFocusRegion(&info, true), 1);
  EXPECT_EQ(screen(19, 28), 0xFFFFFFu);
}

}  // namespace
