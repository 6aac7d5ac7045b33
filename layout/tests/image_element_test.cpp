// IMG: its box before and after the picture arrives, the border and the
// missing-image drawing, hrefs of links, server maps and client maps, the
// map's focus through the image, map links as the parser makes them, and
// animation frames on the timer clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "layout/elements/TagA.h"
#include "layout/elements/TagBR.h"
#include "layout/image/FocusChoice.h"
#include "layout/image/ImageMap.h"
#include "layout/image/ImgLogo.h"
#include "layout/image/TagIMG.h"
#include "layout/paint/DrawInfor.h"
#include "layout/tests/support/LayoutTestKit.h"
#include "layout/tree/BrowserConfig.h"
#include "layout/tests/support/Magick.h"
#include "toolkit/draw/PaintPort.h"
#include "toolkit/winsys/Timer.h"
#include "webbase/image/Image.h"
#include "webbase/markup/TagNames.h"

namespace {

// The light grey is expected on the left and top sides of a border and the dark grey on the right
// side.
constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0, kLight = 0xBFBFBF, kDark = 0x7F7F7F;
constexpr uint32_t kBlue = 0xFF0000, kRed = 0x0000FF;  // port colour values (BBGGRR)

// Right and bottom are inclusive, so a box 26 pixels wide starting at 0 has its right edge at 25.
Box boxOf(const zelRect& r) { return {r.left(), r.top(), r.right(), r.bottom()}; }

// The timer takes a plain function, which can carry no state, so the time lives in a global. It
// keeps its value between tests, so a test sets it before installing the clock.
uint32_t g_clock = 0;
uint32_t testClock() { return g_clock; }

// The base supplies the document and its builder, and this class adds a 640 x 200 port to draw on
// and read back. The usual order is to build, finish, deliver the picture, then paint and look at
// pixels.
class Images : public testing::Test, public PageTest {
 protected:
  Images() : port(zelPaintPort_Create(640, 200)), clip(0, 0, 639, 199) {}
  // The missing-image mode and the clock are global and outlive a test. Resetting them here also
  // covers a test that an ASSERT ended early.
  ~Images() override {
    zelPaintPort_Destroy(port);
    _BrowserConfig::m_nNullImgDisplay = 0;
    _Timer::SetClockForTest(nullptr);
  }
  // The result is null if the builder made some other element.
  _TagIMG* img(const char* attr) { return dynamic_cast<_TagIMG*>(build.single(TAG_IMG, attr)); }
  // The next case of a table starts on an empty page.
  void clearPage() {
    // The children are taken off the root before they are removed, so the root does not point at
    // elements being destroyed. The builder is then replaced, as the old one was working on the
    // removed tree.
    _Tag* children = doc.root.m_pChild;
    doc.root.m_pChild = nullptr;
    doc.removeTagTree(children);
    build = TreeBuilder(&doc, &doc.root);
  }
  // An ASSERT in a helper leaves just the helper, not the test that called it. The table tests
  // call deliverImage themselves, so that a failure there ends the test.
  void deliver(const char* url, const std::string& args) {
    const std::string bytes = magick(args);
    ASSERT_FALSE(bytes.empty()) << args;
    ASSERT_TRUE(doc.deliverImage(url, bytes)) << url;
  }
  // Layout comes first because the drawing uses the boxes it places.
  void paint() {
    doc.layoutPage(640);
    doc.drawPaintport(port, 640, 200);
  }
  // The returned context points at the fixture's own clip and port, so it must not outlive the
  // fixture.
  _DrawInfor context() {
    _DrawInfor info;
    info.m_hPaintPort = port;
    info.m_pClip = &clip;
    info.m_nTarget = kDrawToPaintPort;
    return info;
  }
  // The top byte is masked off, leaving the 24 colour bits the constants are written in.
  uint32_t at(int x, int y) const { return static_cast<uint32_t>(zelPaintPort_GetPixel(port, x, y)) & 0xFFFFFF; }

  PaintPort* port;
  zelRect clip;
};

// Without a picture the content is 32 x 32, and the spaces add 2 * 3 and 2 * 4. The 20 x 10
// picture then gives a box of 26 x 18, with right edge 25 and bottom edge 17. Its content starts
// at (3, 4) and ends at (22, 13).
TEST_F(Images, BoxBeforeAndAfterThePictureArrives) {
  _TagIMG* i = img("src=a.png hspace=3 vspace=4");
  build.finish();
  doc.layoutPage(640);
  EXPECT_EQ(i->boxWidth(), 32 + 6);
  EXPECT_EQ(i->boxHeight(), 32 + 8);
  deliver("a.png", "-size 20x10 xc:blue png:-");
  doc.layoutPage(640);
  EXPECT_EQ(boxOf(i->m_rcBox), (Box{0, 0, 25, 17}));
  EXPECT_EQ(boxOf(i->m_rcContent), (Box{3, 4, 22, 13}));
}

// The expected area is the picture's content alone, without border and spacing.
struct SizeCase {
  const char* attr;
  const char* picture;
  long areaW, areaH;
};

// One given side fixes the other by the picture's ratio: width 100 of a 200 x 50 picture gives 100
// * 50 / 200 = 25, and height 100 gives 400. With both sides given the ratio is ignored, as in 7 x
// 9.
TEST_F(Images, SizesFromTheArrivedPicture) {
  const SizeCase cases[] = {
      {"src=p.png width=100", "-size 200x50 xc:blue png:-", 100, 25},
      {"src=p.png height=100", "-size 200x50 xc:blue png:-", 400, 100},
      {"src=p.png width=7 height=9", "-size 200x50 xc:blue png:-", 7, 9},
      // The aspect ratio runs in 64 bits: 2^24 x 256 overflows 32.
      {"src=p.png width=2147483647", "-size 4x1 xc:blue png:-", 1L << 24, 4194304},
      // 50 % of a 400-pixel line covers border and spacing: 200 - 20 - 4.
      {"src=p.gif width=50% border=2 hspace=10", "-size 8x8 xc:red gif:-", 176, 176},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attr);
    clearPage();
    _TagIMG* i = img(c.attr);
    build.finish();
    // The page is laid out once without the picture, so the second layout has to replace sizes
    // worked out from the placeholder.
    doc.layoutPage(400);
    // The table uses two file names, so the delivery takes its URL from the source the element
    // parsed.
    const std::string src(i->m_strSrc.data(), static_cast<size_t>(i->m_strSrc.length()));
    ASSERT_TRUE(doc.deliverImage(src.c_str(), magick(c.picture)));
    doc.layoutPage(400);
    // The edges are inclusive, hence the + 1. The subtraction is done in long because widths here
    // reach 2^24.
    EXPECT_EQ(static_cast<long>(i->m_rcContent.right()) - i->m_rcContent.left() + 1, c.areaW);
    EXPECT_EQ(static_cast<long>(i->m_rcContent.bottom()) - i->m_rcContent.top() + 1, c.areaH);
  }
}

// The box is already sized by parsing, with no layout run: 50 plus 2 * 10 less 1 gives 69. A
// negative border becomes 0, and a huge width is cut to 2^24.
TEST_F(Images, WidthAndHspaceParseToLeftPlus69) {
  _TagIMG* i = img("width=50 hspace=10 border=-3");
  EXPECT_EQ(i->m_lSpecWidth, 50);
  EXPECT_EQ(i->m_rcBox.right(), 50 + 20 - 1);
  EXPECT_EQ(i->m_lBorder, 0);
  EXPECT_EQ(img("width=2147483647")->m_lSpecWidth, 1L << 24);
}

TEST_F(Images, PercentageOfTheLineRunsIn64Bits) {
  // 2^24 % of a 640-pixel line: 2^24 x 640 overflows 32 bits.
  _TagIMG* i = img("width=16777216% height=20");
  build.finish();
  doc.layoutPage(640);
  // The product is 10737418240, which needs 64 bits, while the result after the division,
  // 107374182, fits in 32.
  EXPECT_EQ(i->boxWidth(), 16777216L * 640 / 100);
}

// The bottom width is not listed because the test reads no pixel below the picture.
struct BorderCase {
  const char* attr;
  int left, top, right;  // drawn widths
};

// A border of 1 is drawn 2 pixels wide, and a negative one is not drawn. The style rule changes
// the left side alone, so top and right keep the 4 from the attribute.
TEST_F(Images, BorderWidthsAroundThePicture) {
  const BorderCase cases[] = {
      {"src=b.png border=1", 2, 2, 2},
      {"src=b.png border=-3", 0, 0, 0},
      {"src=b.png border=4 style=\"border-left:1px solid\"", 1, 4, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attr);
    clearPage();
    img(c.attr);
    build.finish();
    ASSERT_TRUE(doc.deliverImage("b.png", magick("-size 4x4 xc:blue png:-")));
    paint();
    const int y = c.top + 2;  // a row through the picture
    for (int x = 0; x < c.left; ++x) EXPECT_EQ(at(x, y), kLight) << x;
    // The two blue checks are the first and last column of the 4-pixel picture. With the white
    // pixel after the dark columns, they pin each width exactly, so a border one pixel too wide or
    // too narrow fails.
    EXPECT_EQ(at(c.left, y), kBlue);
    EXPECT_EQ(at(c.left + 3, y), kBlue);
    for (int x = 0; x < c.right; ++x) EXPECT_EQ(at(c.left + 4 + x, y), kDark) << x;
    EXPECT_EQ(at(c.left + 4 + c.right, y), kWhite);
    for (int r = 0; r < c.top; ++r) EXPECT_EQ(at(c.left + 2, r), kLight) << r;
  }
}

TEST_F(Images, HugeBorderDrawsOnlyWhatThePageShows) {
  // 2^24 lines a side, nearly all of them off the picture.
  img("width=10 height=10 border=99999999");
  build.finish();
  paint();
  // The left and top sides are far larger than the 640 x 200 page, so all three sampled points lie
  // on the light part of the border and the picture is out of view.
  EXPECT_EQ(at(0, 100), kLight);
  EXPECT_EQ(at(639, 0), kLight);
  EXPECT_EQ(at(100, 199), kLight);
}

TEST_F(Images, MissingPictureShowsFramePlaceholderAndAltText) {
  // The placeholder bitmap has to exist before painting, as the drawing below expects to find it
  // in the document.
  doc.createImgLogo();
  img("src=none.png width=100 height=60 alt=abcd");
  build.finish();
  paint();
  // The frame: 2 pixels although no border was given.
  EXPECT_EQ(at(0, 30), kLight);
  EXPECT_EQ(at(1, 30), kLight);
  EXPECT_EQ(at(99, 30), kDark);
  // Placeholder at (+4, +4): its sun pixel (15, 10) is red.
  EXPECT_EQ(at(4 + 15, 4 + 10), kRed);
  EXPECT_EQ(at(4 + 2, 4 + 0), kBlack);
  // Four characters at (+30, +6) in 7 x 13 cells.
  EXPECT_EQ(at(30, 6), kBlack);
  // Four cells of 7 pixels cover x from 30 to 57, and 13 rows cover y from 6 to 18. This is the
  // last pixel of the last cell, and x = 58 must be white again.
  EXPECT_EQ(at(30 + 4 * 7 - 1, 6 + 12), kBlack);
  EXPECT_EQ(at(30 + 4 * 7, 6), kWhite);
  EXPECT_EQ(at(29, 6), kWhite);

  _BrowserConfig::m_nNullImgDisplay = 1;  // no logo: the text starts 4 in
  paint();
  // The pixel that was the red sun at (19, 14) now lies inside the text, which covers x from 4 to
  // 31, so it turns black.
  EXPECT_EQ(at(4 + 15, 4 + 10), kBlack);
  EXPECT_EQ(at(4, 6), kBlack);
  EXPECT_EQ(at(4 + 4 * 7, 6), kWhite);
}

TEST_F(Images, SmallMissingPictureShowsOnlyItsFrame) {
  doc.createImgLogo();
  img("src=none.png width=20 height=20 alt=abcd");
  build.finish();
  paint();
  EXPECT_EQ(at(0, 10), kLight);
  EXPECT_EQ(at(4 + 2, 4), kWhite);  // no placeholder below 32 x 32
  // The second point lies where neither placeholder nor text may appear, so the alt text is left
  // out as well.
  EXPECT_EQ(at(10, 10), kWhite);
}

// The first half owns the bitmap it creates and releases it. In the second half the document keeps
// the handle, and a repeated call must return without making another.
TEST_F(Images, PlaceholderIsOneSixteenColourPicture) {
  Bitmap* logo = createImgLogoBitmap();
  ASSERT_NE(logo, nullptr);
  zelBitmapInfo info{};
  zelBitmap_GetInfo(logo, &info);
  EXPECT_EQ(info.width, kImgLogoWidth);
  EXPECT_EQ(info.height, kImgLogoHeight);
  zelBitmap_Release(logo);
  doc.createImgLogo();
  void* first = doc.m_hImageLogo;
  doc.createImgLogo();
  EXPECT_EQ(doc.m_hImageLogo, first);
}

TEST_F(Images, ServerMapAppendsThePointWhole) {
  // The link is left open, so the image becomes its child, and finish closes it. The point is
  // appended to this link's address after a question mark.
  build.open(TAG_A, "href=\"/cgi/map\"");
  _TagIMG* i = img("ismap width=2000 height=20 src=m.png");
  build.finish();
  doc.layoutPage(640);
  String target;
  EXPECT_STREQ(i->getHref(1234, 7, target).data(), "HTTP://box/cgi/map?1234,7");
  EXPECT_STREQ(i->getHref(3, 7, target).data(), "HTTP://box/cgi/map?3,7");
  clearPage();
  _TagIMG* alone = img("ismap width=20 height=20");
  doc.layoutPage(640);
  // Outside a link there is no address to append to. The server-map call then answers null, while
  // getHref gives an empty string.
  EXPECT_EQ(alone->getServerMapHref(3, 7), nullptr);
  EXPECT_TRUE(alone->getHref(3, 7, target).isEmpty());
}

TEST_F(Images, ServerMapOnTheBorderWritesZero) {
  build.open(TAG_A, "href=\"/cgi/map\"");
  _TagIMG* i = img("ismap width=20 height=20 border=5 src=m.png");
  build.finish();
  doc.layoutPage(640);
  String target;
  // The point (1, 1) lies in the 5-pixel border, outside the picture, so no picture coordinate
  // exists and 0,0 is written.
  EXPECT_STREQ(i->getHref(1, 1, target).data(), "HTTP://box/cgi/map?0,0");
}

// setSrc stores the new source with its entity decoded, passes the element itself to the view's
// loader once, and hands back the loader's answer unchanged.
TEST_F(Images, SetSrcAsksTheViewOnceAndReturnsItsAnswer) {
  _TagIMG* i = img("src=a.png");
  doc.view.loadResult = 7;
  EXPECT_EQ(i->setSrc("b.png?x=1&amp;y=2"), 7);
  ASSERT_EQ(doc.view.loads.size(), 1u);
  EXPECT_EQ(doc.view.loads[0], i);
  EXPECT_STREQ(i->m_strSrc.data(), "b.png?x=1&y=2");
}

// Both spellings resolve to the same absolute address, so they share one resource with two users.
// The image without a source still counts in the document's image list, which therefore holds
// three.
TEST_F(Images, RegistrationSharesOneResourcePerUrl) {
  _TagIMG* a = img("src=p.png");
  _TagIMG* b = img("src=\"http://box/p.png\" width=5 height=5");
  img("");  // no source: nothing registered
  build.finish();
  ASSERT_EQ(doc.m_imgResSet.m_nCount, 1);
  EXPECT_EQ(a->m_pImageRes, b->m_pImageRes);
  EXPECT_EQ(a->m_pImageRes->m_users.m_nCount, 2);
  EXPECT_EQ(doc.m_tagImgList.m_nCount, 3);
}

TEST_F(Images, BreakClearLeftStartsBelowALeftFloatingImage) {
  img("align=left width=50 height=40");
  build.open(kNeutralTag, "", "a");
  _TagBeh* br = build.single(TAG_BR, "clear=left", "b");
  build.finish();
  doc.layoutPage(640);
  // The text after the break must start at the left edge, directly below the 40-pixel float.
  const auto pieces = piecesOf(br);
  ASSERT_FALSE(pieces.empty());
  EXPECT_EQ(pieces[0].left, 0);
  EXPECT_EQ(pieces[0].top, 40);
}

// ---- client maps ----

class ImageMaps : public Images {
 protected:
  // Despite its name, the parameter is the whole attribute text, as in "name=m". The map stays
  // open, so following areas go into it until it is closed or the page is finished.
  _TagMAP* map(const char* name) { return dynamic_cast<_TagMAP*>(build.open(TAG_MAP, name)); }
};

// The part after the hash is matched with regard to case and the part before it is ignored, so
// "x.htm#m" links and "#M" does not. A value without a hash links to nothing. Images before the
// map are linked when it arrives, and later ones find it already there.
TEST_F(ImageMaps, MapComingAfterSeveralImagesLinksEveryImageNamingIt) {
  _TagIMG* first = img("usemap=\"#m\" width=10 height=10");
  _TagIMG* second = img("usemap=\"x.htm#m\" width=10 height=10");
  _TagIMG* other = img("usemap=\"#M\" width=10 height=10");
  _TagMAP* m = map("name=m");
  build.close(TAG_MAP);
  _TagIMG* after = img("usemap=\"page.htm#m\" width=10 height=10");
  _TagIMG* noHash = img("usemap=m width=10 height=10");
  build.finish();
  EXPECT_EQ(first->m_pMap, m);
  EXPECT_EQ(second->m_pMap, m);
  EXPECT_EQ(other->m_pMap, nullptr);
  EXPECT_EQ(after->m_pMap, m);
  EXPECT_EQ(noHash->m_pMap, nullptr);
}

TEST_F(ImageMaps, ClientMapDecidesTheHrefInsideALinkAndTheFocusStaysWithTheLink) {
  build.open(TAG_A, "href=link.htm");
  _TagIMG* i = img("usemap=#m width=100 height=50 hspace=5");
  build.close(TAG_A);
  map("name=m");
  build.single(TAG_AREA, "coords=\"0,0,9,9\" href=area.htm target=t");
  build.finish();
  doc.layoutPage(640);
  String target;
  // The point is relative to the box, so the space is taken off first: (8, 3) becomes (3, 3),
  // inside the area from 0 to 9. The area's own target is returned too.
  EXPECT_STREQ(i->getHref(5 + 3, 3, target).data(), "HTTP://box/area.htm");
  EXPECT_STREQ(target.data(), "t");
  // Here the map point is (50, 30), which no area covers, so the surrounding link answers.
  EXPECT_STREQ(i->getHref(5 + 50, 30, target).data(), "HTTP://box/link.htm");
  zelRect r(0, 0, 0, 0);
  // Inside a link the map offers no focus of its own, so searching, asking for the index and
  // moving all report nothing.
  EXPECT_EQ(i->searchFocusRegion(r), 0);
  EXPECT_EQ(i->getFocusMapItem(), -1);
  zelRect out;
  EXPECT_EQ(i->getFocusRegionByDrtn(kFocusDown, r, out), 0);
}

TEST_F(ImageMaps, FocusMovesThroughTheAreasOfAnImageOutsideLinks) {
  _TagIMG* i = img("usemap=#m width=100 height=50 hspace=5 vspace=2");
  _TagMAP* m = map("name=m");
  build.single(TAG_AREA, "coords=\"0,0,9,9\" href=a.htm");
  build.single(TAG_AREA, "coords=\"20,0,29,9\" href=b.htm");
  build.finish();
  doc.layoutPage(640);
  zelRect r(0, 0, 0, 0);
  ASSERT_EQ(i->searchFocusRegion(r), 1);
  // Area corners are shifted by the image's spaces: 0 to 9 becomes 5 to 14 across and 2 to 11
  // down. The search also makes this area current, which the next call relies on.
  EXPECT_EQ(boxOf(r), (Box{5, 2, 14, 11}));
  zelRect cur, out;
  ASSERT_EQ(i->getCurFocusRegion(cur), 1);
  ASSERT_EQ(i->getFocusRegionByDrtn(kFocusRight, cur, out), 1);
  EXPECT_EQ(boxOf(out), (Box{25, 2, 34, 11}));
  // Moving does more than report a rectangle, it makes the found area current. The href read below
  // therefore belongs to the second area.
  EXPECT_EQ(i->getFocusMapItem(), 1);
  String target;
  EXPECT_STREQ(i->getCurFocusHref(target).data(), "HTTP://box/b.htm");
  // Goes back to the area that was current before the move.
  i->resetToPrevFocusRegionIfHasMap();
  EXPECT_EQ(i->getFocusMapItem(), 0);
  // An index beyond the two areas is answered with -1 and not kept.
  i->setFocusMapItem(7);
  EXPECT_EQ(i->getFocusMapItem(), -1);
  i->setFocusMapItem(1);
  i->resetFocusRegionIfHasMap();
  EXPECT_EQ(m->curAreaIndex(), -1);
}

TEST_F(ImageMaps, FocusMapItemIsMinusOneWithoutUsemap) {
  _TagIMG* i = img("width=10 height=10");
  _TagMAP* m = map("name=m");
  build.single(TAG_AREA, "coords=\"0,0,9,9\"");
  build.finish();
  i->m_pMap = m;  // even a map with a current area does not count
  m->setCurArea(0);
  EXPECT_EQ(i->getFocusMapItem(), -1);
}

TEST_F(ImageMaps, EmptiedOrRemovedMapLeavesNoDanglingLinks) {
  // The map sits inside a span so that it can later be removed whole by replacing the span's
  // content. The image stays outside and survives both removals.
  _TagBeh* span = build.open(TAG_SPAN);
  _TagMAP* m = map("name=m");
  build.single(TAG_AREA, "coords=\"0,0,9,9\" href=a.htm");
  build.single(TAG_AREA, "shape=circle coords=\"30,5,5\" href=b.htm");
  build.close(TAG_MAP);
  build.close(TAG_SPAN);
  _TagIMG* i = img("usemap=#m width=100 height=50");
  build.finish();
  doc.layoutPage(640);
  zelRect r(0, 0, 0, 0);
  ASSERT_EQ(i->searchFocusRegion(r), 1);
  ASSERT_EQ(i->searchFocusRegion(r), 1);  // current: the second area, previous: the first
  // Emptying destroys the areas but keeps the map, so the image is still linked to it. The calls
  // below would reach freed areas if the current or previous one were still remembered.
  m->setInnerHTML(nullptr);
  EXPECT_EQ(m->m_areaList.m_nCount, 0);
  String target;
  EXPECT_TRUE(i->getHref(3, 3, target).isEmpty());
  zelRect cur(0, 0, 0, 0), out;
  EXPECT_EQ(i->getCurFocusRegion(cur), 0);
  EXPECT_EQ(i->getFocusRegionByDrtn(kFocusRight, cur, out), 0);
  _DrawInfor info = context();
  info.m_nTarget = 0;
  EXPECT_EQ(i->drawFocusRegion(&info, true), 0);
  EXPECT_TRUE(i->getCurFocusHref(target).isEmpty());
  // The whole map goes: the image forgets it.
  span->setInnerHTML(nullptr);
  // From here on m points at a destroyed element, so the checks ask just the image and the
  // document's list.
  EXPECT_EQ(i->m_pMap, nullptr);
  EXPECT_EQ(doc.m_tagMapList.m_nCount, 0);
  EXPECT_EQ(i->searchFocusRegion(r), 0);
}

TEST_F(ImageMaps, RemovedImageLeavesItsResource) {
  _TagBeh* span = build.open(TAG_SPAN);
  img("src=gone.png");
  build.close(TAG_SPAN);
  _TagIMG* kept = img("src=kept.png");
  build.finish();
  ASSERT_EQ(doc.m_imgResSet.m_nCount, 2);
  // The removed image was the sole user of its resource, so the resource goes with it. The other
  // image keeps its own, still found by the same URL.
  span->setInnerHTML(nullptr);
  EXPECT_EQ(doc.m_imgResSet.m_nCount, 1);
  EXPECT_EQ(doc.m_tagImgList.m_nCount, 1);
  EXPECT_EQ(doc.imageResource("kept.png"), kept->m_pImageRes);
  EXPECT_EQ(doc.imageResource("gone.png"), nullptr);
}

// ---- animation ----

TEST_F(Images, FramesAreDueByTheTimerClockAdvancedOnceForTwoUsers) {
  // A GIF delay is counted in hundredths of a second, so 10 means 100 milliseconds. The checks
  // fall at 60, 99 and 100 after the start, and the last one is the first moment a frame is due.
  g_clock = 5000;
  _Timer::SetClockForTest(testClock);
  _TagIMG* a = img("src=anim.gif");
  _TagIMG* b = img("src=anim.gif");
  build.finish();
  deliver("anim.gif", "-delay 10 -size 4x4 xc:red xc:blue -loop 0 gif:-");
  paint();
  _DrawInfor info = context();
  EXPECT_EQ(a->drawImage(&info), 0);
  g_clock += 60;
  EXPECT_EQ(a->drawImage(&info), 0);
  EXPECT_EQ(b->drawImage(&info), 0);  // the same moment: no second advance
  g_clock += 39;
  EXPECT_EQ(b->drawImage(&info), 0);
  g_clock += 1;
  EXPECT_EQ(a->drawImage(&info), 1);
  // The second user is told to redraw as well, although the shared picture has already advanced at
  // this moment.
  EXPECT_EQ(b->drawImage(&info), 1);
}

TEST_F(Images, AnimationOverAHugeImageAreaIsDrawnStill) {
  // The transparent frame makes the animation need what lies behind it. The file is made once and
  // delivered to both pages.
  const std::string gif = magick("-delay 10 -size 4x4 xc:transparent xc:blue -loop 0 gif:-");
  ASSERT_FALSE(gif.empty());
  struct Case {
    const char* attr;
    bool store;
  } cases[] = {{"src=anim.gif width=5000 height=4000", false}, {"src=anim.gif width=40 height=30", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attr);
    clearPage();
    _TagIMG* i = img(c.attr);
    build.finish();
    ASSERT_TRUE(doc.deliverImage("anim.gif", gif));
    doc.layoutPage(640);
    ASSERT_TRUE(i->m_pImageRes->m_pImage->m_fNeedBack);
    _DrawInfor info = context();
    // Both sizes report a drawn picture. They differ in the back store, which is left out for the
    // area of 5000 x 4000 and made for 40 x 30.
    EXPECT_EQ(i->drawSrcImage(&info), 1);
    EXPECT_EQ(i->m_pImageRes->m_pImage->m_pBackStore != nullptr, c.store);
  }
}

// Colour type, bit depth, and whether the tRNS and bKGD chunks are there.
struct PngKind {
  // The type starts at -1, which is no PNG colour type, so data without a header chunk cannot
  // match an expected kind.
  int type = -1, depth = 0;
  bool trns = false, bkgd = false;
  bool operator==(const PngKind& o) const {
    return type == o.type && depth == o.depth && trns == o.trns && bkgd == o.bkgd;
  }
};
// Lets a failed comparison print the kind in words instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const PngKind& k) {
  return os << "type " << k.type << " depth " << k.depth << (k.trns ? " tRNS" : "") << (k.bkgd ? " bKGD" : "");
}

PngKind kindOf(const std::string& d) {
  PngKind k;
  // PNG lengths are big-endian. Each char passes through uint8_t first, because a signed char
  // above 127 would otherwise spread its sign over the higher bytes.
  auto be32 = [&](size_t at) {
    return uint32_t(uint8_t(d[at])) << 24 | uint32_t(uint8_t(d[at + 1])) << 16 | uint32_t(uint8_t(d[at + 2])) << 8 |
           uint8_t(d[at + 3]);
  };
  // The walk starts after the 8-byte signature. A chunk is its data plus 12 bytes for length, type
  // and checksum, so the 13-byte header chunk at 8 is followed by one at 33. The loop condition
  // keeps the length and type reads inside the data.
  for (size_t at = 8; at + 12 <= d.size(); at += 12 + size_t{be32(at)}) {
    const std::string type = d.substr(at + 4, 4);
    // The bit depth and colour type are bytes 8 and 9 of the header's data, which itself begins 8
    // bytes into the chunk.
    if (type == "IHDR" && at + 8 + 13 <= d.size()) {
      k.depth = uint8_t(d[at + 8 + 8]);
      k.type = uint8_t(d[at + 8 + 9]);
    }
    k.trns |= type == "tRNS";
    k.bkgd |= type == "bKGD";
  }
  return k;
}

// PNGs with alpha of every kind, on a page neither black nor white, at their
// own size and scaled: the page shows what ImageMagick makes of the file
// flattened over the page colour (that opaque picture drawn at the same
// size), within rounding.
TEST_F(Images, PngWithAlphaShowsThePageAsMagickFlattensIt) {
  // Each fragment ends with a space, because the cases join them directly into one command line.
  const std::string from = "-size 40x30 gradient:'#e03010-#10c0f0' ";
  const std::string grey = "-colorspace gray ";
  // Alpha rises with the column, from 0 at the left to 39/40 at the right of the 40-pixel picture.
  const std::string fade = "-alpha set -channel A -fx 'i/w' +channel ";
  // Gives four alpha levels in bands of ten columns: 0, 1/3, 2/3 and 1. Few levels keep the number
  // of palette entries small.
  const std::string steps = "-alpha set -channel A -fx 'int(i*4/w)/3' +channel ";
  // Alpha is 0 in the left 20 columns and 1 in the rest. Grey and RGB files can mark just one
  // colour as transparent, so they can hold no partial alpha.
  const std::string cut = "-alpha set -channel A -fx 'i<w/2?0:1' +channel ";
  const std::string noBkgd = "-define png:exclude-chunk=bKGD ";
  const std::string png = "png:- ";
  struct Case {
    const char* kind;
    std::string args;  // ImageMagick's arguments that write the file
    PngKind written;
  } cases[] = {
      {"RGBA 8", from + fade + "-depth 8 -define png:color-type=6 " + png, {6, 8, false, true}},
      {"RGBA 16", from + fade + "-depth 16 -define png:color-type=6 " + png, {6, 16, false, true}},
      {"RGBA 16 without bKGD", from + fade + noBkgd + "-depth 16 -define png:color-type=6 " + png,
       {6, 16, false, false}},
      {"RGBA 8 with a green bKGD", from + fade + "-background '#10c830' -depth 8 -define png:color-type=6 " + png,
       {6, 8, false, true}},
      {"grey+alpha 8", from + grey + fade + "-depth 8 -define png:color-type=4 " + png, {4, 8, false, true}},
      {"grey+alpha 16 without bKGD", from + grey + fade + noBkgd + "-depth 16 -define png:color-type=4 " + png,
       {4, 16, false, false}},
      {"palette with tRNS", from + steps + "+dither -colors 32 -type PaletteAlpha " + png, {3, 8, true, true}},
      {"palette with tRNS without bKGD", from + steps + noBkgd + "+dither -colors 32 -type PaletteAlpha " + png,
       {3, 8, true, false}},
      {"grey with tRNS 8", from + grey + cut + "-depth 8 -define png:color-type=0 " + png, {0, 8, true, true}},
      {"grey with tRNS 16 without bKGD", from + grey + cut + noBkgd + "-depth 16 -define png:color-type=0 " + png,
       {0, 16, true, false}},
      {"RGB with tRNS 8", from + cut + "-depth 8 -define png:color-type=2 " + png, {2, 8, true, true}},
      {"RGB with tRNS 16", from + cut + "-depth 16 -define png:color-type=2 " + png, {2, 16, true, true}},
  };
  const char* kPage = "#3366aa";
  // In sRGB first: a grey picture flattened would be written with linear gamma.
  const std::string flatten = std::string("| /usr/bin/convert-im6.q16 png:- -colorspace sRGB -background '") + kPage +
                              "' -flatten -alpha off png:-";
  // The file's own size, one larger and one smaller, the last two with a changed aspect ratio.
  const char* sizes[] = {"", " width=57 height=71", " width=23 height=17"};
  // The pixels of the IMG's content on the painted page.
  auto shown = [&](const std::string& bytes, const char* size, std::vector<uint32_t>& out) {
    // Each call builds its own document, so no picture or layout carries over. The port is shared
    // and is therefore refilled before drawing. A failed ASSERT leaves just this lambda, with the
    // failure already recorded.
    TestDocument d;
    TreeBuilder b(&d, &d.root);
    b.body((std::string("bgcolor=") + kPage).c_str());
    auto* i = dynamic_cast<_TagIMG*>(b.single(TAG_IMG, (std::string("src=p.png") + size).c_str()));
    b.finish();
    ASSERT_TRUE(d.deliverImage("p.png", bytes));
    d.layoutPage(640);
    zelPaintPort_FillBackground(port, 0);
    d.drawPaintport(port, 640, 200);
    const zelRect& r = i->m_rcContent;
    ASSERT_TRUE(r.valid());
    out.clear();
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) out.push_back(at(x, y));
  };
  for (const Case& c : cases) {
    const std::string file = magick(c.args);
    // The same command is piped into a second one that flattens its output, so both pictures start
    // from the same arguments.
    const std::string flat = magick(c.args + flatten);
    // Confirms that the file really has the intended colour type, depth and chunks. Otherwise a
    // change in what ImageMagick writes could leave a kind untested without notice.
    ASSERT_EQ(kindOf(file), c.written) << c.kind;
    ASSERT_FALSE(flat.empty()) << c.kind;
    for (const char* size : sizes) {
      SCOPED_TRACE(std::string(c.kind) + size);
      std::vector<uint32_t> got, want;
      shown(file, size, got);
      shown(flat, size, want);
      ASSERT_EQ(got.size(), want.size());
      // The largest difference over the three colour bytes of all pixels is kept, so a mismatch
      // gives one message instead of one per pixel.
      int worst = 0;
      for (size_t p = 0; p < got.size(); ++p)
        for (int shift = 0; shift < 24; shift += 8)
          worst = std::max(worst, std::abs(int((got[p] >> shift) & 0xFF) - int((want[p] >> shift) & 0xFF)));
      EXPECT_LE(worst, 2);
    }
  }
}

}  // namespace
