// For the drawing tests: a SetupBox whose config.ini shows the screen at a
// stored resolution, with the simulated frame buffer started afresh and the
// drawing layer set up by Graphic::Initial.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "platform/FbDevice.h"
#include "toolkit/draw/Display.h"
#include "toolkit/draw/FrameBuffer.h"
#include "toolkit/draw/Graphic.h"
#include "toolkit/tests/support/SetupBox.h"

class ScreenBox : public SetupBox {
 protected:
  void SetUp() override {
    SetupBox::SetUp();
    platform::resetFbDevice();
  }
  void TearDown() override {
    if (m_fStarted) Graphic::Release();
    platform::setFbFailures(0);
    platform::resetFbDevice();
    SetupBox::TearDown();
  }

  // config.ini with the screen visible and the settings file holding the
  // resolution; returns what the start printed.
  std::string start(const std::string& resolution, const std::string& screenLines = "visible=\"1\"\n") {
    write("config.ini", "[screen]\n" + screenLines + "[system]\nsetup_file=\"/qjnbox/setup.ini\"\n");
    write("/qjnbox/setup.ini", "[video]\nresolution=\"" + resolution + "\"\n");
    ::testing::internal::CaptureStdout();
    Graphic::Initial(0);
    m_fStarted = true;
    return ::testing::internal::GetCapturedStdout();
  }

  // The pixel word as the frame-buffer file holds it.
  uint32_t word(int x, int y) {
    int fd = open(root_.host("/dev/fb0").c_str(), O_RDONLY);
    uint32_t v = 0;
    if (fd >= 0) {
      if (pread(fd, &v, 4, (static_cast<off_t>(y) * zelGUI_get_ResolutionX() + x) * 4) != 4) v = 0xDEADBEEF;
      close(fd);
    }
    return v;
  }

  bool m_fStarted = false;
};
