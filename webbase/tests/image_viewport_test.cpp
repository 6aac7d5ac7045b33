// Drawing images through view ports on the simulated 800 x 600 screen:
// still pictures, PNGs with alpha, animations composed frame by frame (plain
// and over a saved background), and frames far outside their picture.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

#include "ImageTestKit.h"
#include "platform/FbDevice.h"
#include "toolkit/winsys/Desktop.h"
#include "toolkit/device/HardwareInit.h"
#include "toolkit/draw/PaintPort.h"
#include "toolkit/winsys/RemoteDepute.h"
#include "toolkit/winsys/Shell.h"
#include "toolkit/winsys/View.h"
#include "toolkit/draw/ViewPort.h"
#include "toolkit/winsys/WinSys.h"
#include "toolkit/tests/support/BoxRootWorkdir.h"

using namespace imagetest;

namespace {

class ScreenImages : public BoxRootWorkdir {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(BoxRootWorkdir::SetUp());
    platform::resetFbDevice();
    std::filesystem::create_directories(root_.host("/qjnbox"));
    std::ofstream(root_.host("/qjnbox/setup.ini")) << "[video]\nresolution=\"800x600\"\n";
    std::ofstream(root_.path() + "/config.ini")
        << "[screen]\nwidth=800\nheight=600\nvisible=1\n[system]\nsetup_file=\"/qjnbox/setup.ini\"\n";
    testing::internal::CaptureStdout();
    winSys_ = std::make_unique<WinSys>(WinSys::kWithDevices);
    testing::internal::GetCapturedStdout();
    shell_ = std::make_unique<Shell>();
    desktop_ = std::make_unique<Desktop>(shell_.get());
    desktop_->RefreshScreen();
    view_ = new View(zelRect(100, 100, 499, 399), &port_);
    {
      WinSysLock lock;
      desktop_->Add(view_);
      view_->setVisible(true);
    }
    vp_ = zelViewPort_Create(reinterpret_cast<zelHVIEW>(view_));
    ASSERT_NE(vp_, 0);
  }
  void TearDown() override {
    zelViewPort_Destroy(vp_);
    desktop_.reset();
    shell_.reset();
    winSys_.reset();
    zelGUI_hardware_release();
    platform::resetFbDevice();
    BoxRootWorkdir::TearDown();
  }

  // A screen pixel (view coordinates) in 5-6-5 without the lowest green
  // bit, which the toolkit drops when it draws 65536-colour bitmaps.
  uint16_t screen565(int x, int y) {
    int fd = open(root_.host("/dev/fb0").c_str(), O_RDONLY);
    uint32_t v = 0;
    if (fd >= 0) {
      if (pread(fd, &v, 4, (off_t(y + 100) * 800 + (x + 100)) * 4) != 4) v = 0;
      close(fd);
    }
    return to565((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF) & 0xFFDF;
  }
  // The screen words (0xAARRGGBB) of a rectangle (view coordinates), rows
  // one after the other.
  std::vector<uint32_t> screenWords(int x, int y, int w, int h) {
    std::vector<uint32_t> out(size_t(w) * h, 0);
    int fd = open(root_.host("/dev/fb0").c_str(), O_RDONLY);
    if (fd < 0) return out;
    for (int r = 0; r < h; ++r) {
      const ssize_t want = ssize_t(w) * 4;
      if (pread(fd, &out[size_t(r) * w], size_t(want), (off_t(y + r + 100) * 800 + (x + 100)) * 4) != want) break;
    }
    close(fd);
    return out;
  }
  // The same as screen565 gives each pixel.
  std::vector<uint16_t> screenArea(int x, int y, int w, int h) {
    const std::vector<uint32_t> words = screenWords(x, y, w, h);
    std::vector<uint16_t> out(words.size());
    for (size_t i = 0; i < words.size(); ++i) {
      const uint32_t v = words[i];
      out[i] = to565((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF) & 0xFFDF;
    }
    return out;
  }
  void* vp() { return reinterpret_cast<void*>(vp_); }

  std::unique_ptr<WinSys> winSys_;
  std::unique_ptr<Shell> shell_;
  std::unique_ptr<Desktop> desktop_;
  RemoteDepute port_;
  View* view_ = nullptr;
  zelHVIEWPORT vp_ = 0;
};

TEST_F(ScreenImages, StillPicture) {
  ASSERT_TRUE(sh(std::string(kConvert) + " rose: " + path("v.png")));
  _Image image;
  ASSERT_EQ(decode(image, readFile(path("v.png"))), 1);
  const Bitmap* b = image.getBitmapHandle();
  image.draw(vp(), 5, 6, 70, 46);
  for (int y = 0; y < 46; y += 9)
    for (int x = 0; x < 70; x += 13) {
      RGB c = pixelAt(b, x, y);
      EXPECT_EQ(screen565(x + 5, y + 6), to565(c.r, c.g, c.b) & 0xFFDF) << x << "," << y;
    }
  image.remove();
}

// A PNG with alpha drawn on the screen over a view of another colour, at
// its own size and scaled, shows what ImageMagick makes of the file
// flattened over that colour (that opaque picture drawn at the same size).
TEST_F(ScreenImages, PngWithAlphaShowsTheViewAsMagickFlattensIt) {
  const std::string file = path("fade.png"), flat = path("fade-flat.png");
  ASSERT_TRUE(sh(std::string(kConvert) + " -size 40x30 gradient:'#e03010-#10c0f0' -alpha set -channel A -fx 'i/w' " +
                 "+channel -define png:color-type=6 -depth 16 " + file));
  ASSERT_TRUE(sh(std::string(kConvert) + " " + file + " -background '#3366aa' -flatten -alpha off " + flat));
  _Image image, flattened;
  ASSERT_EQ(decode(image, readFile(file)), 1);
  ASSERT_EQ(decode(flattened, readFile(flat)), 1);
  for (const auto& size : {std::make_pair(40, 30), std::make_pair(57, 71)}) {
    const int w = size.first, h = size.second;
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    auto shown = [&](_Image& picture) {
      zelViewPort_FillBackground(vp_, 0xAA6633);
      picture.draw(vp(), 5, 6, w, h);
      return screenWords(5, 6, w + 1, h);
    };
    const std::vector<uint32_t> got = shown(image), want = shown(flattened);
    int worst = 0;
    for (size_t i = 0; i < got.size(); ++i)
      for (int shift = 0; shift < 24; shift += 8)
        worst = std::max(worst, std::abs(int((got[i] >> shift) & 0xFF) - int((want[i] >> shift) & 0xFF)));
    EXPECT_LE(worst, 2);
    // Right of the picture the view's colour is left as it was.
    EXPECT_EQ(got[size_t(w)] & 0xFFFFFF, 0x3366AAu);
  }
  image.remove();
  flattened.remove();
}

// Animations made by ImageMagick and gifsicle drawn through their frames
// over a saved background are ImageMagick's coalesced frames: the saved
// background where those are transparent, the frame's colour elsewhere.
// Each is run over two backgrounds, so no frame pixel passes for the
// background by chance.
TEST_F(ScreenImages, AnimationsMatchMagickCoalesce) {
  PaintPort* canvas = zelPaintPort_Create(100, 100);
  ASSERT_NE(canvas, nullptr);
  for (const MadeAnimation& a : madeAnimations()) {
    SCOPED_TRACE(a.name);
    const Bytes data = readFile(a.file);
    const Bytes coalesced = magickCoalesced(a.file);
    const int w = a.width, h = a.height;
    ASSERT_EQ(coalesced.size(), size_t(w) * h * 4 * a.frames);
    for (uint32_t backColour : {0x00336699u, 0x00CC9966u}) {
      zelPaintPort_FillBackground(canvas, static_cast<int>(backColour));
      const uint16_t back = to565(backColour & 0xFF, (backColour >> 8) & 0xFF, (backColour >> 16) & 0xFF) & 0xFFDF;
      _Image image;
      ASSERT_EQ(decode(image, data), 1);
      ASSERT_EQ(image.m_lFrames, a.frames);
      zelRect from(0, 0, w - 1, h - 1), to(0, 0, w - 1, h - 1);
      image.saveBackImage(canvas, from, to, w, h);
      for (int step = 0; step <= a.frames; ++step) {
        const int i = step % a.frames;
        image.draw(vp(), 10, 10, w, h);
        const std::vector<uint16_t> px = screenArea(10, 10, w, h);
        int mismatches = 0;
        for (int p = 0; p < w * h; ++p) {
          const unsigned char* c = &coalesced[(size_t(i) * w * h + p) * 4];
          const uint16_t want = c[3] == 0 ? back : to565(c[0], c[1], c[2]) & 0xFFDF;
          if (px[size_t(p)] != want && ++mismatches < 4) ADD_FAILURE() << "frame " << i << " " << p % w << "," << p / w;
        }
        EXPECT_EQ(mismatches, 0) << "frame " << i;
        image.nextFrame();
      }
      image.remove();
    }
  }
  zelPaintPort_Destroy(canvas);
}

// The frame at (200,200) on a 100 x 100 screen, disposal 2, over a saved
// background and without one, at several sizes: drawn through all frames
// with nothing written outside (ASan watches the buffers; every screen
// pixel outside the drawn rectangle keeps the view's fill).
TEST_F(ScreenImages, FrameFarOutsideTheScreen) {
  GifFile g = screenOf(100, 100);
  const GifFrame a = clearedFrame(0, 0, 50, 50, 1);
  g.frames = {a, clearedFrame(200, 200, 30, 30, 2), a};
  const Bytes data = writeGif(g);
  PaintPort* canvas = zelPaintPort_Create(300, 300);
  zelPaintPort_FillBackground(canvas, 0x00336699);
  const uint32_t kFill = 0x00445566;
  const uint16_t fill565 = to565(0x66, 0x55, 0x44) & 0xFFDF;
  struct Size {
    long w, h;
  } sizes[] = {{100, 100}, {40, 70}, {250, 180}};
  for (const Size& s : sizes) {
    for (bool background : {true, false}) {
      _Image image;
      ASSERT_EQ(decode(image, data), 1);
      ASSERT_EQ(image.m_fNeedBack, 1);
      if (background) {
        zelRect from(0, 0, s.w - 1, s.h - 1), to(0, 0, s.w - 1, s.h - 1);
        image.saveBackImage(canvas, from, to, s.w, s.h);
      } else {
        image.m_fNeedBack = 0;
      }
      zelViewPort_FillBackground(vp_, static_cast<int>(kFill));
      for (int step = 0; step < 7; ++step) {
        image.draw(vp(), 250, 150, s.w, s.h);
        image.nextFrame();
      }
      const std::vector<uint16_t> px = screenArea(0, 0, 400, 300);
      int outside = 0;
      for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
          const bool inside = x >= 250 && x < 250 + s.w && y >= 150 && y < 150 + s.h;
          if (!inside && px[size_t(y) * 400 + x] != fill565 && ++outside < 4)
            ADD_FAILURE() << s.w << "x" << s.h << " wrote outside at " << x << "," << y;
        }
      EXPECT_EQ(outside, 0);
      if (background && s.w == 100) {
        EXPECT_EQ(screen565(250 + 99, 150 + 99), to565(0x99, 0x66, 0x33) & 0xFFDF);
      }
      image.remove();
    }
  }
  zelPaintPort_Destroy(canvas);
}

}  // namespace
