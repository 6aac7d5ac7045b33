// Drawing images through view ports on the simulated 800 x 600 screen:
// still pictures, animations composed frame by frame (plain and over a saved
// background), and frames far outside their picture.
#include <fcntl.h>
#include <unistd.h>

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

// The three-frame animation drawn through its frames is ImageMagick's
// coalesce, the disposal-2 area in the background colour.
TEST_F(ScreenImages, AnimationMatchesMagickCoalesce) {
  const std::string file = path("va.gif");
  ASSERT_TRUE(magickAnimation(file, 0));
  const Bytes data = readFile(file);
  const Bytes coalesced = magickCoalesced(file);
  const int w = 60, h = 40;
  ASSERT_EQ(coalesced.size(), size_t(w) * h * 4 * 3);
  _Image image;
  ASSERT_EQ(decode(image, data), 1);
  const uint16_t back = clearedColour565(image, 1, data);
  for (int step = 0; step < 4; ++step) {
    const int i = step % 3;
    image.draw(vp(), 10, 10, w, h);
    int mismatches = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const unsigned char* c = &coalesced[(size_t(i) * w * h + size_t(y) * w + x) * 4];
        uint16_t want = (c[3] == 0 ? back : to565(c[0], c[1], c[2])) & 0xFFDF;
        if (screen565(x + 10, y + 10) != want && ++mismatches < 4) ADD_FAILURE() << "frame " << i << " " << x << "," << y;
      }
    EXPECT_EQ(mismatches, 0);
    image.nextFrame();
  }
  image.remove();
}

// The frame at (200,200) on a 100 x 100 screen, disposal 2, over a saved
// background and without one, at several sizes: drawn through all frames
// with nothing written outside (ASan watches).
TEST_F(ScreenImages, FrameFarOutsideTheScreen) {
  GifFile g = screenOf(100, 100);
  const GifFrame a = clearedFrame(0, 0, 50, 50, 1);
  g.frames = {a, clearedFrame(200, 200, 30, 30, 2), a};
  const Bytes data = writeGif(g);
  PaintPort* canvas = zelPaintPort_Create(300, 300);
  zelPaintPort_FillBackground(canvas, 0x00336699);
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
      for (int step = 0; step < 7; ++step) {
        image.draw(vp(), 250, 150, s.w, s.h);
        image.nextFrame();
      }
      if (background && s.w == 100) {
        EXPECT_EQ(screen565(250 + 99, 150 + 99), to565(0x99, 0x66, 0x33) & 0xFFDF);
      }
      image.remove();
    }
  }
  zelPaintPort_Destroy(canvas);
}

}  // namespace
