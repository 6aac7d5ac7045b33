// Drawing pieces into the page picture and onto the simulated screen: text
// colours and decorations, borders, focus outlines and their removal, the
// pressed-state highlight and background pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "layout/elements/TagA.h"
#include "layout/paint/DrawInfor.h"
#include "layout/tests/support/LayoutTestKit.h"
#include "layout/tests/support/PaintPicture.h"
#include "layout/tests/support/SimScreen.h"
#include "layout/tree/BrowserConfig.h"
#include "toolkit/draw/PaintPort.h"
#include "webbase/image/Image.h"
#include "webbase/markup/TagNames.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kFocus = 0x80FFFF;        // as a port colour value (BBGGRR)
constexpr uint32_t kFocusScreen = 0xFFFF80;  // the same on the screen (RRGGBB)

class Drawing : public testing::Test, public PageTest {
 protected:
  _TextObj firstPiece(const _TagBeh* b) {
    const auto* p = static_cast<const _TextObj*>(b->m_dataList.m_pFirst->m_pObject);
    return *p;
  }
};

TEST_F(Drawing, LinkWordWithoutColoursIsBlueAndUnderlined) {
  _TagBeh* a = build.open(TAG_A, "href=x", "link");
  build.close(TAG_A);
  doc.layoutPage(640);
  Picture pic;
  a->draw(&pic.info);
  const _TextObj p = firstPiece(a);
  const int Y = p.bottom();
  EXPECT_EQ(pic.at(p.left() + 1, p.top() + 2), _BrowserConfig::dwDefauleLinkColor);
  EXPECT_EQ(_BrowserConfig::dwDefauleLinkColor, 0xFF0000u);
  const int width = p.right() - p.left() + 1;
  EXPECT_EQ(pic.countRow(Y - 1, p.left(), p.right(), 0xFF0000), width);
  EXPECT_EQ(pic.countRow(Y, p.left(), p.right(), 0xFF0000), width);
  EXPECT_EQ(pic.countRow(Y + 1, p.left(), p.right(), 0xFF0000), 0);
}

TEST_F(Drawing, DecorationRowsAtLevelThree) {
  // The lines reach the piece's right edge, one column past the text's
  // cells: that column shows the decoration rows alone.
  struct Case {
    const char* style;
    int first;  // relative to T (top + offset) or Y (bottom + offset)
    bool fromT;
  } cases[] = {
      {"style=\"text-decoration:line-through;color:#000000\"", -9, false},
      {"style=\"text-decoration:overline;color:#000000\"", -1, true},
      {"style=\"text-decoration:underline;color:#000000\"", -1, false},
  };
  for (const Case& c : cases) {
    _TagBeh* s = build.open(TAG_SPAN, c.style, "ab");
    build.close(TAG_SPAN);
    doc.layoutPage(640);
    Picture pic;
    pic.info.m_lOffsetY = 20;
    s->draw(&pic.info);
    const _TextObj p = firstPiece(s);
    const int T = p.top() + 20, Y = p.bottom() + 20;
    const int row = (c.fromT ? T : Y) + c.first;
    std::vector<int> rows;
    for (int y = 0; y < 60; ++y)
      if (pic.at(p.right(), y) == 0) rows.push_back(y);
    EXPECT_EQ(rows, (std::vector<int>{row, row + 1})) << c.style;
    EXPECT_EQ(pic.countRow(row, p.left(), p.right(), 0), p.right() - p.left() + 1) << c.style;
  }
}

// Bold text fills the room it was measured in (the bold increment kept):
// drawn a pixel narrower per letter it left a gap behind every bold word.
TEST_F(Drawing, BoldTextIsDrawnAtTheWidthItWasMeasuredWith) {
  _TagBeh* b = build.open(TAG_SPAN, "style=\"font-weight:bold;color:#000000\"", "ab");
  build.close(TAG_SPAN);
  doc.layoutPage(640);
  const _TextObj p = firstPiece(b);
  EXPECT_EQ(p.right() - p.left(), 18);
  Picture pic;
  b->draw(&pic.info);
  EXPECT_EQ(pic.countRow(p.top() + 2, 0, 100, 0), 18);
}

TEST_F(Drawing, SearchFocusRegionKeepsAGivenRectangle) {
  _TagBeh* shown = build.open(TAG_SPAN, "", "ab");
  build.close(TAG_SPAN);
  _TagBeh* hidden = build.open(TAG_SPAN, "style=\"visibility:hidden\"", "cd");
  build.close(TAG_SPAN);
  _TagBeh* empty = build.open(TAG_SPAN, "", "");
  build.close(TAG_SPAN);
  doc.layoutPage(640);
  struct Case {
    _TagBeh* element;
    zelRect start;
    int result;
    zelRect after;
  } cases[] = {
      {hidden, zelRect(0, 0, 0, 0), 0, zelRect(0, 0, 0, 0)},
      {empty, zelRect(0, 0, 0, 0), 1, zelRect(0, 0, 0, 0)},
      {shown, zelRect(1, 2, 3, 4), 1, zelRect(1, 2, 3, 4)},
      {shown, zelRect(0, 0, 0, 0), 1, zelRect(0, 0, 16, 16)},
  };
  for (const Case& c : cases) {
    zelRect r = c.start;
    EXPECT_EQ(c.element->searchFocusRegion(r), c.result);
    EXPECT_EQ(Box({r.left(), r.top(), r.right(), r.bottom()}),
              Box({c.after.left(), c.after.top(), c.after.right(), c.after.bottom()}));
  }
}

TEST_F(Drawing, BorderSolidOnlyAtTheTopIsMitredAtTheSides) {
  _TagBeh* s = build.open(TAG_SPAN, "style=\"border-top:3px solid #000000\"", "");
  build.close(TAG_SPAN);
  zelRect box(10, 10, 40, 30);
  constexpr uint32_t kTop = 0x0000FF, kLeft = 0x00FF00, kRight = 0xFF0000, kBottom = 0x000000;
  {
    // The top alone: every row full length.
    Picture pic;
    s->drawBorderMemDC(pic.port, &box, 0, 3, 0, 0, kTop, kLeft, kRight, kBottom);
    for (int y = 10; y < 13; ++y) EXPECT_EQ(pic.countRow(y, 0, 100, kTop), 31) << y;
    EXPECT_EQ(pic.countRow(13, 0, 100, kTop), 0);
  }
  Picture pic;
  s->drawBorderMemDC(pic.port, &box, 3, 3, 3, 3, kTop, kLeft, kRight, kBottom);
  for (int i = 0; i < 3; ++i) {
    // Side line i runs from row 10 + i to row 30 - i; the bottom, drawn
    // last, is mitred too: its line i from column 10 + i to 40 - i.
    EXPECT_EQ(pic.at(10 + i, 10 + i), kLeft) << i;
    EXPECT_EQ(pic.at(40 - i, 10 + i), kRight) << i;
    EXPECT_EQ(pic.countRow(30 - i, 0, 100, kBottom), 31 - 2 * i) << i;
  }
  EXPECT_EQ(pic.at(11, 10), kTop);
  EXPECT_EQ(pic.at(39, 10), kTop);
  EXPECT_EQ(pic.at(12, 11), kTop);
  EXPECT_EQ(pic.at(10, 30), kBottom);
  EXPECT_EQ(pic.at(10, 29), kLeft);
  EXPECT_EQ(pic.at(13, 20), kWhite);
}

TEST_F(Drawing, AnchorBorderOnlyInsideTheLink) {
  doc.read("a{border:2px solid #0000ff}");
  build.open(TAG_A, "href=x", "");
  _TagBeh* inLink = build.open(TAG_SPAN, "", "ab");
  build.close(TAG_SPAN);
  build.close(TAG_A);
  _TagBeh* outside = build.open(TAG_SPAN, "style=\"color:#000000\"", "cd");
  build.close(TAG_SPAN);
  doc.layoutPage(640);
  Picture pic;
  outside->draw(&pic.info);
  inLink->draw(&pic.info);
  const _TextObj p = firstPiece(inLink), q = firstPiece(outside);
  EXPECT_EQ(pic.countRow(p.top(), p.left(), p.right(), 0xFF0000), p.right() - p.left() + 1);
  EXPECT_EQ(pic.countRow(q.top(), q.left() + 1, q.right(), 0xFF0000), 0);
}

TEST_F(Drawing, FocusOperationsDrawNothingIntoThePaintPort) {
  _TagBeh* s = build.open(TAG_SPAN, "", "ab");
  build.close(TAG_SPAN);
  doc.layoutPage(640);
  Picture pic;
  EXPECT_EQ(s->drawFocusRegion(&pic.info, true), 1);
  EXPECT_EQ(pic.countRow(0, 0, 100, kFocus) + pic.countRow(17, 0, 100, kFocus), 0);
  // paintFocusRect draws the outline into the picture; its erase does nothing.
  s->paintFocusRect(&pic.info, 10, 20, 40, 15, 1);
  struct Ring {
    int l, t, r, b;
  } rings[] = {{9, 19, 50, 35}, {8, 18, 51, 36}, {7, 17, 52, 37}};
  for (const Ring& g : rings) {
    EXPECT_EQ(pic.at(g.l, g.t), kFocus);
    EXPECT_EQ(pic.at(g.r, g.b), kFocus);
    EXPECT_EQ(pic.at(g.l, 27), kFocus);
    EXPECT_EQ(pic.at(g.r, 27), kFocus);
  }
  EXPECT_EQ(pic.countRow(17, 0, 100, kFocus), 46);
  EXPECT_EQ(pic.at(6, 27), kWhite);
  EXPECT_EQ(pic.at(30, 27), kWhite);
  s->drawFocusRect(&pic.info, 10, 20, 40, 15, 0);
  EXPECT_EQ(pic.at(9, 19), kFocus);
}

TEST_F(Drawing, BackgroundPicturePlacementAndTiling) {
  Picture16 img;
  _TagBeh* s = build.open(TAG_SPAN, "", "");
  build.close(TAG_SPAN);
  constexpr uint32_t kRed = 0x0000FF;  // BBGGRR
  {
    Picture pic;
    EXPECT_EQ(s->drawBackImage(&pic.info, zelRect(0, 0, 99, 49), &img.res, 4, 1 << 2 | 1 << 4), 1);
    EXPECT_EQ(pic.at(42, 17), kRed);
    EXPECT_EQ(pic.at(57, 32), kRed);
    EXPECT_EQ(pic.at(41, 17), kWhite);
    EXPECT_EQ(pic.at(58, 32), kWhite);
  }
  {
    Picture pic;
    s->drawBackImage(&pic.info, zelRect(0, 0, 99, 49), &img.res, 4, 2 << 2 | 2 << 4);
    EXPECT_EQ(pic.at(98, 48), kRed);  // one pixel short of the corner
    EXPECT_EQ(pic.at(99, 49), kWhite);
    EXPECT_EQ(pic.at(83, 33), kRed);
    EXPECT_EQ(pic.at(82, 33), kWhite);
  }
  {
    Picture pic;
    s->drawBackImage(&pic.info, zelRect(0, 0, 32, 32), &img.res);
    EXPECT_EQ(pic.countRow(0, 0, 40, kRed), 32);
    EXPECT_EQ(pic.at(32, 0), kWhite);
    EXPECT_EQ(pic.at(0, 32), kWhite);
    EXPECT_EQ(pic.at(31, 31), kRed);
  }
  {
    // Clipped tiles fill strips of at least two pixels.
    Picture pic;
    s->drawBackImage(&pic.info, zelRect(0, 0, 20, 20), &img.res);
    EXPECT_EQ(pic.at(20, 20), kRed);
  }
  _ImageRes none;
  Picture pic;
  EXPECT_EQ(s->drawBackImage(&pic.info, zelRect(0, 0, 9, 9), &none), 0);
  EXPECT_EQ(s->drawBackImage(&pic.info, zelRect(0, 0, 9, 9), nullptr), 0);
}

TEST_F(Drawing, PictureWithoutAreaDrawsNothing) {
  Picture16 img;
  img.image.m_lWidth = 0;  // a decoder that reported no width
  _TagBeh* s = build.open(TAG_SPAN, "", "");
  build.close(TAG_SPAN);
  Picture pic;
  EXPECT_EQ(s->drawBackImage(&pic.info, zelRect(0, 0, 99, 49), &img.res), 0);
  EXPECT_EQ(pic.at(0, 0), kWhite);
}

// The same on the screen.
class ScreenDrawing : public SimScreen {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SimScreen::SetUp());
    // Paint ports are window-system objects: made and destroyed while it runs.
    picture = std::make_unique<Picture>(640, 200);
    info.m_nTarget = 0;
    info.m_hViewPort = vp;
    info.m_hPaintPort = pic().port;
    info.m_pClip = &pic().clip;
    zelViewPort_FillBackground(vp, static_cast<int>(kWhite));
  }
  void TearDown() override {
    picture.reset();
    SimScreen::TearDown();
  }
  Picture& pic() { return *picture; }
  std::unique_ptr<Picture> picture;
  _DrawInfor info;
};

TEST_F(ScreenDrawing, FocusRectangleDrawnAndErased) {
  TestDocument doc;
  _TagBeh e(nullptr, &doc);
  e.drawFocusRect(&info, 10, 20, 40, 15, 1);
  struct Ring {
    int l, t, r, b;
  } rings[] = {{9, 19, 50, 35}, {8, 18, 51, 36}, {7, 17, 52, 37}};
  for (const Ring& g : rings) {
    EXPECT_EQ(screen(g.l, g.t), kFocusScreen);
    EXPECT_EQ(screen(g.r, g.b), kFocusScreen);
    EXPECT_EQ(screen(g.l, (g.t + g.b) / 2), kFocusScreen);
    EXPECT_EQ(screen(g.r, (g.t + g.b) / 2), kFocusScreen);
  }
  EXPECT_EQ(screen(30, 27), kWhite);
  EXPECT_EQ(screen(6, 16), kWhite);
  // The erase copies the page picture: paint it black there to see the area.
  zelPaintPort_FillBackground(pic().port, 0);
  e.drawFocusRect(&info, 10, 20, 40, 15, 0);
  EXPECT_EQ(screen(7, 17), 0u);
  EXPECT_EQ(screen(52, 37), 0u);
  EXPECT_EQ(screen(53, 37), kWhite);
  EXPECT_EQ(screen(52, 38), kWhite);
  EXPECT_EQ(screen(6, 17), kWhite);
}

TEST_F(ScreenDrawing, FocusRegionAroundPiecesAndHighlightTwice) {
  TestDocument doc;
  TreeBuilder build(&doc, &doc.root);
  _TagBeh* s = build.open(TAG_SPAN, "style=\"color:#000000\"", "ab");
  build.finish();
  doc.layoutPage(640);
  s->movePosition(Point(20, 20));  // room for the outline inside the page
  const auto* p = static_cast<const _TextObj*>(s->m_dataList.m_pFirst->m_pObject);
  s->draw(&info);
  const uint32_t ink = screen(p->left() + 1, p->top() + 2);
  EXPECT_EQ(ink, 0u);
  EXPECT_EQ(s->drawFocusRegion(&info, true), 1);
  EXPECT_EQ(screen(p->right() + 1, p->top() + 1), kFocusScreen);
  EXPECT_EQ(screen(p->right() + 3, p->bottom() + 2), kFocusScreen);
  // Pressed twice: the screen is as before.
  zelViewPort_SetValue(vp, 0, static_cast<long>(kWhite));
  zelViewPort_SetValue(vp, 2, static_cast<long>(kWhite));
  s->highLight(&info);
  EXPECT_NE(screen(p->left() + 1, p->top() + 2), ink);
  s->highLight(&info);
  EXPECT_EQ(screen(p->left() + 1, p->top() + 2), ink);
  EXPECT_EQ(screen(p->right() + 1, p->top() + 1), kFocusScreen);
  // Erasing copies the page picture over the outline.
  EXPECT_EQ(s->drawFocusRegion(&info, false), 1);
  EXPECT_EQ(screen(p->right() + 1, p->top() + 1), kWhite);
  EXPECT_EQ(screen(p->left() - 3, p->top() - 4), kWhite);
  EXPECT_EQ(screen(p->right() + 3, p->bottom() + 2), kWhite);
}

TEST_F(ScreenDrawing, TilesOnTheScreenLeaveTheLastColumn) {
  Picture16 img;
  TestDocument doc;
  _TagBeh e(nullptr, &doc);
  e.drawBackImage(&info, zelRect(0, 0, 32, 20), &img.res);
  EXPECT_EQ(screen(31, 0), 0xFF0000u);
  EXPECT_EQ(screen(32, 0), kWhite);
  EXPECT_EQ(screen(31, 20), 0xFF0000u);  // the clipped band below the whole row
}

}  // namespace
