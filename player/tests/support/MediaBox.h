// A box root with the player's OSD font and the media layer started on it
// (DirectFB's dummy system, the platform's screen and layers), ended again
// at the end of the test.
#pragma once
#include <filesystem>

#include "platform/DisplayScreen.h"
#include "platform/TempBoxRoot.h"
#include "player/display/GfxUtils.h"
#include "player/state/AppControlInfo.h"
#include "player/tests/support/MediaLayerCallsDouble.h"

namespace testdouble {

class MediaBox {
 public:
  MediaBox() {
    const std::string font = root_.host("/opt/nxp/share/tvHostApp/font/decker.ttf");
    std::filesystem::create_directories(std::filesystem::path(font).parent_path());
    std::filesystem::create_symlink("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", font);
    appInfo_init();
    clearMediaCalls();
  }
  void start() {
    char name[] = "player_test";
    char* argv[] = {name, nullptr};
    gfx_utilsInit(1, argv);
    started_ = true;
  }
  ~MediaBox() {
    if (started_) gfx_utilsTerminate();
    platform::resetDisplayScreenForTest();
  }
  MediaBox(const MediaBox&) = delete;
  MediaBox& operator=(const MediaBox&) = delete;
  const platform::TempBoxRoot& root() const { return root_; }

 private:
  platform::TempBoxRoot root_;
  bool started_ = false;
};

}  // namespace testdouble
