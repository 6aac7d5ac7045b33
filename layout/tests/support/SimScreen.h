// The simulated 800 x 600 screen for drawing tests that read screen pixels:
// a box root as working directory, the frame buffer started afresh, the
// window system with a shell, a desktop and one full-screen view whose view
// port the page draws on. The cell engine is added to the window system's
// fonts as the system font.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <memory>

#include "layout/font/HTMLFont.h"
#include "layout/tests/support/CellFont.h"
#include "layout/tree/BrowserConfig.h"
#include "toolkit/draw/Font.h"
#include "platform/FbDevice.h"
#include "platform/BoxRoot.h"
#include "toolkit/device/HardwareInit.h"
#include "toolkit/draw/ViewPort.h"
#include "toolkit/tests/support/BoxRootWorkdir.h"
#include "toolkit/winsys/Desktop.h"
#include "toolkit/winsys/RemoteDepute.h"
#include "toolkit/winsys/Shell.h"
#include "toolkit/winsys/View.h"
#include "toolkit/winsys/WinSys.h"

class SimScreen : public BoxRootWorkdir {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(BoxRootWorkdir::SetUp());
    platform::resetFbDevice();
    write("/qjnbox/setup.ini", "[video]\nresolution=\"800x600\"\n");
    write("/config.ini", "[screen]\nwidth=800\nheight=600\nvisible=1\n[system]\nsetup_file=\"/qjnbox/setup.ini\"\n");
    ::testing::internal::CaptureStdout();
    winSys = std::make_unique<WinSys>(WinSys::kWithDevices);
    ::testing::internal::GetCapturedStdout();
    shell = std::make_unique<Shell>();
    desktop = std::make_unique<Desktop>(shell.get());
    desktop->RefreshScreen();
    view = new View(zelRect(0, 0, 799, 599), &depute);
    {
      WinSysLock lock;
      desktop->Add(view);
      view->setVisible(true);
    }
    vp = zelViewPort_Create(reinterpret_cast<zelHVIEW>(static_cast<Pane*>(view)));
    ASSERT_NE(vp, 0);
    // The window system's object registry must stay: only the cell engine
    // and the level table are added.
    zelGUI_AddFont(makeCellFont(), "cell");
    zelFont_SetSysFont("cell");
    HTMLFontInitFontSize(_BrowserConfig::m_lFontWidth, _BrowserConfig::m_lFontHeight);
  }
  void TearDown() override {
    zelViewPort_Destroy(vp);
    desktop.reset();
    shell.reset();
    winSys.reset();
    zelGUI_hardware_release();
    platform::resetFbDevice();
    BoxRootWorkdir::TearDown();
  }

  void write(const std::string& path, const std::string& text) {
    platform::makeParentDirs(root_.host(path));
    std::ofstream(root_.host(path), std::ios::binary) << text;
  }
  // The colour of a screen pixel as 0xRRGGBB.
  uint32_t screen(int x, int y) {
    int fd = open(root_.host("/dev/fb0").c_str(), O_RDONLY);
    uint32_t v = 0xDEADBEEF;
    if (fd >= 0) {
      if (pread(fd, &v, 4, (static_cast<off_t>(y) * 800 + x) * 4) != 4) v = 0xDEADBEEF;
      close(fd);
    }
    return v & 0xFFFFFF;
  }

  RemoteDepute depute;
  std::unique_ptr<WinSys> winSys;
  std::unique_ptr<Shell> shell;
  std::unique_ptr<Desktop> desktop;
  View* view = nullptr;
  zelHVIEWPORT vp = 0;
};
