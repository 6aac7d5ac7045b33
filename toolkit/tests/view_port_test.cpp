// View ports on a real 800 x 600 screen: drawing clipped to visible regions
// and paint rectangles, the current point and the flat functions.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "toolkit/draw/Bitmap.h"
#include "toolkit/winsys/Desktop.h"
#include "toolkit/draw/Font.h"
#include "toolkit/draw/ScreenWords.h"
#include "toolkit/winsys/RemoteDepute.h"
#include "toolkit/winsys/Shell.h"
#include "toolkit/winsys/View.h"
#include "toolkit/draw/ViewPort.h"
#include "toolkit/winsys/WinSys.h"
#include "toolkit/tests/support/ScreenBox.h"

namespace {

// Runs the view ports on the whole window system rather than on ScreenBox::start. m_fStarted
// therefore stays false, and ScreenBox::TearDown does not release the drawing layer a second time
// after winSys has done so.
class ViewPorts : public ScreenBox {
 protected:
  void SetUp() override {
    ScreenBox::SetUp();
    // Both files must exist before the WinSys below is built, since the drawing layer takes its
    // resolution from them.
    write("/qjnbox/setup.ini", "[video]\nresolution=\"800x600\"\n");
    write("config.ini", "[screen]\nwidth=800\nheight=600\nvisible=1\n[system]\nsetup_file=\"/qjnbox/setup.ini\"\n");
    ::testing::internal::CaptureStdout();
    winSys = std::make_unique<WinSys>(WinSys::kWithDevices);
    ::testing::internal::GetCapturedStdout();
    shell = std::make_unique<Shell>();
    desktop = std::make_unique<Desktop>(shell.get());
    desktop->RefreshScreen();
  }
  void TearDown() override {
    // Reverse order of construction: the desktop was given a pointer to the shell, and both were
    // built on a running window system.
    desktop.reset();
    shell.reset();
    winSys.reset();  // releases the drawing layer
    ScreenBox::TearDown();
  }

  // Adds a view in front of the earlier ones and shows it, both under the window-system lock.
  // Rectangles include their right and bottom edges, so (0, 0, 99, 99) is 100 x 100 pixels. Tests
  // do not delete the view; its messages go to the fixture's port, which outlives the desktop.
  View* newView(const zelRect& r) {
    auto* v = new View(r, &port);
    WinSysLock lock;
    desktop->Add(v);
    v->setVisible(true);
    return v;
  }
  static zelHVIEW handle(Pane* p) { return reinterpret_cast<zelHVIEW>(p); }

  RemoteDepute port;
  std::unique_ptr<WinSys> winSys;
  std::unique_ptr<Shell> shell;
  std::unique_ptr<Desktop> desktop;
};

const uint32_t kRedPixel = 0xFFFF0000, kBluePixel = 0xFF0000FF, kBlack = 0xFF000000;

TEST_F(ViewPorts, VisibleRegionsDecideWhichViewShows) {
  View* back = newView(zelRect(100, 100, 299, 249));
  View* front = newView(zelRect(200, 150, 399, 349));
  zelHVIEWPORT f = zelViewPort_Create(handle(front));
  zelHVIEWPORT b = zelViewPort_Create(handle(back));
  ASSERT_NE(f, 0);
  ASSERT_NE(b, 0);
  zelViewPort_FillBackground(f, static_cast<int>(zelBLUE));
  // The back view is filled last, so if regions were ignored its red would cover the overlap, x
  // 200 to 299 and y 150 to 249. Blue at (250, 200) shows that clipping decides, not the order of
  // drawing.
  zelViewPort_FillBackground(b, static_cast<int>(zelRED));
  EXPECT_EQ(word(250, 200), kBluePixel);  // the overlap
  EXPECT_EQ(word(150, 120), kRedPixel);
  EXPECT_EQ(word(350, 300), kBluePixel);

  {
    WinSysLock lock;
    back->BringToTop();
  }
  // The same port, made before the change of order, must now draw into the overlap. (350, 300)
  // lies outside the back view and stays blue.
  zelViewPort_FillBackground(b, static_cast<int>(zelRED));
  EXPECT_EQ(word(250, 200), kRedPixel);
  EXPECT_EQ(word(350, 300), kBluePixel);
  zelViewPort_Destroy(f);
  zelViewPort_Destroy(b);
}

TEST_F(ViewPorts, PaintMessageBoundsTheDrawing) {
  View* v = newView(zelRect(0, 0, 99, 99));
  ViewPort bounded(*v, Event(zelMSG_PAINT, 10, 10, 19, 19));
  bounded.FillBackground(static_cast<int>(zelRED));
  int red = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) red += word(x, y) == kRedPixel;
  // The paint rectangle runs from 10 to 19 inclusive both ways, so 10 x 10 = 100 pixels turn red
  // and (20, 19) is the first one outside.
  EXPECT_EQ(red, 100);
  EXPECT_EQ(word(10, 10), kRedPixel);
  EXPECT_EQ(word(19, 19), kRedPixel);
  EXPECT_EQ(word(20, 19), kBlack);
}

// Each bitmap call moves the point right by a width and leaves y alone. The tailored part moves it
// by the bitmap's full 40, not by the part's size, while stretching moves it by the target width
// of 100.
TEST_F(ViewPorts, CurrentPointFollowsEachOperation) {
  View* v = newView(zelRect(50, 50, 249, 199));
  zelHVIEWPORT h = zelViewPort_Create(handle(v));
  unsigned char idx[40 * 30] = {};
  uint32_t palette[256] = {};
  Bitmap bmp(40, 30, 256, idx, palette);
  int xy[2];
  struct Case {
    const char* name;
    void (*op)(zelHVIEWPORT, Bitmap*);
    int dx;
  } cases[] = {
      {"tailored part", [](zelHVIEWPORT h, Bitmap* b) { zelViewPort_TailorBitmap(h, 5, 5, 5, 5, b); }, 40},
      {"stretched", [](zelHVIEWPORT h, Bitmap* b) { zelViewPort_StretchBitmap(h, 100, 50, b); }, 100},
      {"whole", [](zelHVIEWPORT h, Bitmap* b) { zelViewPort_Bitmap(h, b); }, 40},
  };
  for (const Case& c : cases) {
    zelViewPort_MoveTo(h, 3, 4);
    c.op(h, &bmp);
    zelViewPort_GetCurrentPosition(h, xy);
    EXPECT_EQ(xy[0], 3 + c.dx) << c.name;
    EXPECT_EQ(xy[1], 4) << c.name;
  }
  // Bevel: left and top in the first colour, bottom and right in the
  // second; the fore colour is kept and the point ends at (right, top + 1).
  ViewPort& vp = *reinterpret_cast<ViewPort*>(h);
  vp.ForeColor(static_cast<int>(zelGREEN));
  vp.Bevel(zelRect(0, 0, 9, 9), static_cast<int>(zelWHITE), static_cast<int>(zelDARK));
  EXPECT_EQ(vp.brush().fore(), zelGREEN);
  EXPECT_EQ(vp.CP().x, 9);
  EXPECT_EQ(vp.CP().y, 1);
  // The view starts at (50, 50), so the bevel's corner (9, 0) is screen (59, 50), still in the top
  // colour, and (9, 9) is (59, 59) in the second.
  EXPECT_EQ(word(59, 50), 0xFFFFFFFFu);
  EXPECT_EQ(word(59, 59), zelColorToPixel(zelDARK));

  // Normalised rectangles.
  vp.FillColor(static_cast<int>(zelRED));
  vp.ForeColor(static_cast<int>(zelTRANSPARENT));
  // The corners come in reversed and are sorted to x 5 to 10 and y 8 to 20, on screen 55 to 60 and
  // 58 to 70. The transparent fore colour leaves no outline, so even the corner pixels show the
  // fill.
  zelViewPort_Rectangle(h, 10, 20, 5, 8);
  EXPECT_EQ(word(55, 58), kRedPixel);
  EXPECT_EQ(word(60, 70), kRedPixel);
  EXPECT_EQ(word(61, 70), kBlack);

  // Attribute keys: 4 and above 7 change nothing; style bits collect.
  zelViewPort_SetValue(h, 6, 1);
  // Style 2 joins the 1 set before, giving 3; only a value of 0 clears the bits.
  zelViewPort_SetValue(h, 6, 2);
  EXPECT_EQ(vp.fontStyle(), 3u);
  zelViewPort_SetValue(h, 6, 0);
  EXPECT_EQ(vp.fontStyle(), 0u);
  zelViewPort_SetValue(h, 4, 123);
  zelViewPort_SetValue(h, 8, 123);
  EXPECT_EQ(vp.brush().fill(), zelRED);
  EXPECT_EQ(vp.mode(), 0);

  zelViewPort_Destroy(h);
  // A destroyed handle is recognised and answered with 0.
  EXPECT_EQ(zelViewPort_MoveTo(h, 1, 1), 0);
}

TEST_F(ViewPorts, TextMovesThePointOnlyWhereItIsDrawn) {
  std::filesystem::copy_file("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                             root_.host("/sans.ttf"));
  ZEL_DRVFONT* font = zelGUI_AddFont(zeldrv_freetype_CreateFont("/sans.ttf", 16, 16), "outline");
  ASSERT_NE(font, nullptr);
  View* v = newView(zelRect(10, 10, 209, 59));
  ViewPort vp(*v);
  vp.ForeColor(static_cast<int>(zelWHITE));
  vp.MoveTo(5, 5);
  // A length of -1 takes the whole string. The point advances by the width that
  // zelFont_GetTextWidth reports for the same text and size.
  vp.SizeDrawString("Hello", -1, 16, 16, nullptr);
  const int width = zelFont_GetTextWidth(0, "Hello", -1, 16, 16, 0);
  EXPECT_EQ(vp.CP().x, 5 + width);
  int inked = 0;
  // View origin 10 plus point 5 puts the text at screen (15, 15). Only fully white pixels are
  // counted, so blended glyph edges do not matter.
  for (int y = 15; y < 15 + 18; ++y)
    for (int x = 15; x < 15 + width; ++x) inked += word(x, y) == 0xFFFFFFFFu;
  EXPECT_GT(inked, 50);

  {
    WinSysLock lock;
    v->setVisible(false);
  }
  vp.MoveTo(5, 5);
  // A hidden view has no visible region, so nothing is drawn and the point stays at 5.
  vp.SizeDrawString("Hello", 3, 16, 16, nullptr);
  EXPECT_EQ(vp.CP().x, 5);
}

TEST_F(ViewPorts, XorLineOverTwoRectanglesRestoresTheScreen) {
  View* back = newView(zelRect(0, 0, 99, 99));
  newView(zelRect(40, 0, 59, 49));  // cuts the back view's region into pieces
  ViewPort vp(*back);
  vp.Mode(3);
  vp.ForeColor(static_cast<int>(zelWHITE));
  std::vector<uint32_t> before;
  for (int x = 0; x < 100; ++x) before.push_back(word(x, 70 - x / 2));
  // The front view covers x 40 to 59 down to y 49 and cuts out the middle of the line. The second
  // pass must hit the same pixels as the first to cancel it, so clipping and port state may not
  // differ between the two.
  for (int i = 0; i < 2; ++i) vp.Line(0, 70, 99, 20);
  for (int x = 0; x < 100; ++x) EXPECT_EQ(word(x, 70 - x / 2), before[x]) << x;
}

// A picture in screen words lands exactly as the true-colour bitmap it was
// made from, wherever it is cut: by the window, by a window in front, by the
// screen's edge or by a paint rectangle.
TEST_F(ViewPorts, ScreenWordsLandAsTheirBitmap) {
  const int w = 70, h = 40;
  std::vector<uint32_t> colours(size_t{w} * h);
  for (size_t i = 0; i < colours.size(); ++i)
    colours[i] = static_cast<uint32_t>(i * 2654435761u) ^ (i % 3 == 0 ? 0xFF000000u : 0u);
  colours[0] = 0xFF000000u;  // transparent black
  colours[1] = zelYELLOW;
  Bitmap bitmap(w, h, 0x1000000, reinterpret_cast<unsigned char*>(colours.data()), nullptr);
  ScreenWords words(bitmap);
  ASSERT_FALSE(words.empty());
  View* window = newView(zelRect(700, 500, 799, 599));  // at the screen's corner
  newView(zelRect(740, 520, 759, 539));                  // in front of it
  // Copies all 480000 screen words, so a stray pixel outside the window fails the comparison too.
  auto screen = [] { return std::vector<uint32_t>(CP::base, CP::base + size_t{800} * 600); };
  struct Case {
    const char* name;
    int x, y;
    bool painting;  // a view port bounded by a paint rectangle
  };
  // Positions are relative to the window at (700, 500). At (10, 10) the picture spans x 710 to 779
  // and y 510 to 549, all round the front window. At (60, 70) it would reach (829, 609), so only
  // 40 x 30 pixels fit on the screen.
  const Case cases[] = {
      {"inside, under the front window", 10, 10, false},
      {"cut on the left and top", -30, -25, false},
      {"cut by the screen's edge", 60, 70, false},
      {"outside", 200, 0, false},
      {"paint rectangle", 5, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> asBitmap, asWords;
    int endBitmap = 0, endWords = 0;
    for (bool useWords : {false, true}) {
      // Repainting the desktop and filling the window blue gives both runs the same background, so
      // a difference can come only from the way the picture was drawn.
      desktop->RefreshScreen();
      std::unique_ptr<ViewPort> vp = c.painting ? std::make_unique<ViewPort>(*window, Event(zelMSG_PAINT, 720, 505, 760, 530))
                                                : std::make_unique<ViewPort>(*window);
      vp->FillBackground(static_cast<int>(zelBLUE));
      vp->MoveTo(c.x, c.y);
      if (useWords)
        vp->Draw(words);
      else
        vp->Draw(bitmap);
      (useWords ? asWords : asBitmap) = screen();
      (useWords ? endWords : endBitmap) = vp->CP().x;
    }
    EXPECT_TRUE(asWords == asBitmap);
    EXPECT_EQ(endWords, endBitmap);
  }
  // The flat function draws the same; only true-colour bitmaps have words.
  zelHVIEWPORT flat = zelViewPort_Create(handle(window));
  zelViewPort_MoveTo(flat, 0, 0);
  zelViewPort_ScreenWords(flat, &words);
  // Drawn at the window's origin, pixel 1 of the first row lands at (701, 500), clear of the front
  // window.
  EXPECT_EQ(word(701, 500), zelColorToPixel(colours[1]));
  zelViewPort_Destroy(flat);
  unsigned char idx[4] = {};
  uint32_t palette[256] = {};
  EXPECT_TRUE(ScreenWords(Bitmap(2, 2, 256, idx, palette)).empty());
  // A true-colour bitmap without pixel data gives empty words as well.
  EXPECT_TRUE(ScreenWords(Bitmap(2, 2, 0x1000000, nullptr, nullptr)).empty());
}

}  // namespace
