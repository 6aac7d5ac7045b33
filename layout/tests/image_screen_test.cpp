// Pictures and maps on the simulated screen: an area's focus outline at the
// image area's corner plus its coordinates and its removal, and an IMG
// border drawn on the screen in the page picture's colours.
#include <gtest/gtest.h>

#include <memory>

#include "layout/image/ImageMap.h"
#include "layout/image/TagIMG.h"
#include "layout/paint/DrawInfor.h"
#include "layout/tests/support/SimScreen.h"
#include "layout/tests/support/TestDocument.h"
#include "layout/tests/support/TreeBuilder.h"
#include "toolkit/draw/PaintPort.h"
#include "webbase/markup/TagNames.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kFocusScreen = 0xFFFF80;  // the focus colour on the screen (RRGGBB)

class ImageScreen : public SimScreen {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SimScreen::SetUp());
    doc = std::make_unique<TestDocument>();
    build = std::make_unique<TreeBuilder>(doc.get(), &doc->root);
    port = zelPaintPort_Create(640, 200);
    zelViewPort_FillBackground(vp, static_cast<int>(kWhite));
  }
  void TearDown() override {
    build.reset();
    doc.reset();
    zelPaintPort_Destroy(port);
    SimScreen::TearDown();
  }
  // Lays the page out, paints its picture and makes the screen context.
  _DrawInfor show() {
    doc->layoutPage(640);
    doc->drawPaintport(port, 640, 200);
    _DrawInfor info;
    EXPECT_TRUE(doc->viewContext(zelRect(0, 0, 639, 199), vp, port, clip, info));
    return info;
  }
  _TagIMG* img(const char* attr) { return dynamic_cast<_TagIMG*>(build->single(TAG_IMG, attr)); }

  std::unique_ptr<TestDocument> doc;
  std::unique_ptr<TreeBuilder> build;
  PaintPort* port = nullptr;
  zelRect clip;
};

TEST_F(ImageScreen, AreaOutlineAtTheImageAreaCornerPlusCoords) {
  _TagIMG* i = img("usemap=#m width=100 height=60 hspace=10 vspace=5");
  build->open(TAG_MAP, "name=m");
  build->single(TAG_AREA, "coords=\"10,20,30,40\"");
  build->single(TAG_AREA, "shape=circle coords=\"70,30,10\"");
  build->finish();
  _DrawInfor info = show();
  ASSERT_EQ(i->m_rcContent.left(), 10);
  ASSERT_EQ(i->m_rcContent.top(), 5);
  zelRect r(0, 0, 0, 0);
  ASSERT_EQ(i->searchFocusRegion(r), 1);
  ASSERT_EQ(i->drawFocusRegion(&info, true), 1);
  // Three rings just outside (20, 25)..(40, 45) on the page.
  for (int ring = 1; ring <= 3; ++ring) {
    EXPECT_EQ(screen(20 - ring, 35), kFocusScreen) << ring;
    EXPECT_EQ(screen(40 + ring, 35), kFocusScreen) << ring;
    EXPECT_EQ(screen(30, 25 - ring), kFocusScreen) << ring;
  }
  EXPECT_EQ(screen(20, 35), kWhite);
  EXPECT_EQ(screen(16, 35), kWhite);
  // The next area: the first outline is copied back from the page picture.
  zelRect next(0, 0, 0, 0);
  ASSERT_EQ(i->searchFocusRegion(next), 1);
  ASSERT_EQ(i->drawFocusRegion(&info, true), 1);
  EXPECT_EQ(screen(19, 35), kWhite);
  EXPECT_EQ(screen(30, 24), kWhite);
  EXPECT_EQ(screen(10 + 70 + 10 + 1, 5 + 30), kFocusScreen);  // the circle's first ring, right
}

TEST_F(ImageScreen, BorderOnTheScreenTakesThePagePictureColours) {
  // As written the screen would take the style's colour on all four sides;
  // a border copied back from the page after a focus move would not match.
  _TagIMG* i = img("width=40 height=40 border=3 style=\"color:#ff0000\"");
  build->finish();
  _DrawInfor info = show();
  i->draw(&info);
  EXPECT_EQ(screen(1, 20), 0xBFBFBFu);
  EXPECT_EQ(screen(45, 20), 0x7F7F7Fu);
  EXPECT_EQ(static_cast<uint32_t>(zelPaintPort_GetPixel(port, 1, 20)) & 0xFFFFFF, 0xBFBFBFu);
}

}  // namespace
