// Arbitrary lines through the browser's configuration readers (the first
// byte picks the section: browser keys, media player keys, user folder,
// plug-in lists, setup's tcpip keys) and through the function-key command
// parser of a live browser window; nothing may overflow, leak or crash.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "browser/entry/BrowserApp.h"
#include "browser/entry/ConfigReader.h"
#include "browser/tests/support/BrowserRecorder.h"
#include "browser/tests/support/ConfigReset.h"
#include "browser/window/BrowserWin.h"
#include "toolkit/winsys/Desktop.h"
#include "toolkit/winsys/Shell.h"
#include "toolkit/winsys/VeltroConfig.h"
#include "toolkit/winsys/WinSys.h"
#include "webbase/text/String.h"

namespace {

// The window system the browser window lives in, made once.
struct Screen {
  Screen() {
    _VeltroConfig::nScreenWidth = 1280;
    _VeltroConfig::nScreenHeight = 720;
    winSys = std::make_unique<WinSys>(WinSys::kCoreOnly);
    shell = std::make_unique<Shell>();
    desktop = std::make_unique<Desktop>(shell.get());
    window = std::make_unique<_BrowserWin>(0, 0, 1279, 719);
    _BrowserApp::m_pBrowserWin = window.get();
  }
  std::unique_ptr<WinSys> winSys;
  std::unique_ptr<Shell> shell;
  std::unique_ptr<Desktop> desktop;
  std::unique_ptr<_BrowserWin> window;
};

Screen& screen() {
  static Screen* made = new Screen;
  return *made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string line(reinterpret_cast<const char*>(data) + 1, size - 1);
  // The readers take one line as fgets gives it: NUL-terminated, at most
  // 254 characters.
  const std::string cut = line.substr(0, line.find('\0')).substr(0, 254);
  switch (data[0] % 6) {
    case 0:
      readBrowserKey(cut.c_str());
      break;
    case 1:
      readMediaPlayerKey(cut.c_str());
      break;
    case 2:
      readUserFolderKey(cut.c_str());
      break;
    case 3:
      readPluginLine(cut.c_str(), data[0] % 4);
      break;
    case 4:
      readTcpipKey(cut.c_str());
      break;
    default:
      screen().window->m_fxnParseFunType(String(cut.c_str()));
      screen().window->showPanel(true);
      break;
  }
  recorder::calls().clear();
  resetBrowserConfig();
  return 0;
}
