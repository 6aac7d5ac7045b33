// Update(): the question, then the progress screen over the browser area
// with its own message loop on the browser thread while the worker runs.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "browser/update/UpdateInternal.h"
#include "browser/window/BoxWindow.h"
#include "browser/window/Dlg.h"
#include "browser/window/ModalBoxes.h"
#include "layout/tree/BrowserConfig.h"
#include "toolkit/draw/Colors.h"
#include "toolkit/draw/Font.h"
#include "toolkit/widgets/WidgetApi.h"
#include "toolkit/winsys/ViewApi.h"

namespace {

constexpr int kWidgetButton = 1;
constexpr char kTitle[] = "QJNBOX Remote Update";

bool confirmed(const char* installed) {
  std::string question = "Do you upgrade firmware?";
  if (installed) question += std::string("\n Current version no. : ") + installed;
  std::printf("%s\n%s\n", kTitle, question.c_str());
  std::fflush(stdout);
  const zelRect box(_BrowserDlg::m_nHTMLMessageX1, _BrowserDlg::m_nHTMLMessageY1, _BrowserDlg::m_nHTMLMessageX2,
                    _BrowserDlg::m_nHTMLMessageY2);
  return brMessageDlg(box, kTitle, question.c_str(), 1, nullptr, nullptr) != 0;
}

// Ends the worker: whatever it runs is stopped, and it is waited for, so
// nothing draws into the screen once it closes.
void joinWorker(zelHTHREAD& worker) {
  if (!worker) return;
  g_fUpdateCancel = 1;
  while (!zelThread_Release(worker)) {
    update::stopRunningRequest();
    usleep(1000);
  }
  worker = 0;
}

class UpdateScreen {
 public:
  explicit UpdateScreen(const char* installed) {
    std::string caption = "QJNBOX Update";
    if (installed) caption += std::string(" - Version no. : ") + installed;
    std::printf("%s\n", caption.c_str());
    const long X1 = _BrowserConfig::m_nBrowserPosX1, Y1 = _BrowserConfig::m_nBrowserPosY1;
    const long X2 = _BrowserConfig::m_nBrowserPosX2, Y2 = _BrowserConfig::m_nBrowserPosY2;
    const int W = static_cast<int>(X2 - X1 + 1), D = static_cast<int>(Y2 - Y1);
    m_Box.create(zelRect(X1, Y1, X2, Y2), caption.c_str());
    const int gw = m_Box.m_nGlyphW, gh = m_Box.m_nGlyphH;
    update::ProgressArea& area = update::progressArea();
    area = update::ProgressArea{};
    area.area = zelRect(0, 10, W - 1, D - 2 * gh - 40);
    area.lineHeight = zelFont_GetHeight(zelFont_GetSysFont(), gw, gh, 0);
    if (area.lineHeight <= 0) area.lineHeight = gh;
    m_Box.addTextView(0, 10 + captionHeight(caption.c_str(), gh), W - 1, D - 2 * gh - 40);
    const int L = (W - (6 * gw + 30)) / 2, B = D - gh - 19;
    m_rcButton = zelRect(L, B - gh - 10, L + 6 * gw + 30, B);
    m_hButton = m_Box.addWidget(kWidgetButton, L, B - gh - 10, L + 6 * gw + 30, B, 1, "CANCEL");
  }

  ~UpdateScreen() {
    joinWorker(m_hWorker);
    g_nUpdateState = kUpdateIdle;
    if (m_hTextPort) zelViewPort_Destroy(m_hTextPort);
    if (m_hBefore) zelView_SetFocus(m_hBefore);
  }
  UpdateScreen(const UpdateScreen&) = delete;
  UpdateScreen& operator=(const UpdateScreen&) = delete;

  // The screen's loop; true when it ended on zelMSG_EXIT.
  bool run(tagMessage* exitMessage) {
    m_Box.show();
    if (m_hButton) {
      m_hBefore = zelView_SetFocus(m_hButton);
      zelWidget_SetFocus(m_hButton);
    }
    g_fUpdateCancel = 0;
    update::setRunningRequest(nullptr);
    g_nUpdateState = kUpdateOpen;
    tagMessage msg{};
    while (m_Box.next(msg)) {
      switch (msg.id) {
        case zelMSG_CREATE:
          if (msg.view == m_Box.m_hText && !m_hTextPort) startWorker();
          break;
        case zelMSG_PAINT:
        case zelMSG_TIMER:
          passOnDuringBox(msg);
          break;
        case zelMSG_CLICKED:
          if (onClicked()) return false;
          break;
        case zelMSG_THREADEND:
          if (m_hWorker && msg.p1 == static_cast<intptr_t>(m_hWorker)) workerEnded();
          break;
        case zelMSG_EXIT:
          *exitMessage = msg;
          return true;
        default:
          break;
      }
    }
    return false;
  }

 private:
  void startWorker() {
    m_hTextPort = zelViewPort_Create(m_Box.m_hText);
    zelViewPort_FillBackground(m_hTextPort, static_cast<int>(zelGRAY));
    zelViewPort_SetValue(m_hTextPort, 0, static_cast<long>(zelBLACK));
    zelViewPort_SetValue(m_hTextPort, 1, -1);
    printUpdateLine(m_hTextPort, "start to remote update...", 0, 1);
    if (g_nUpdateState.load() == kUpdateOpen)
      m_hWorker = zelThread_Create(m_Box.m_hPanel, updateThread, 0x4000, reinterpret_cast<void*>(m_hTextPort));
    drawFocusRect(m_Box.m_hViewPort, -1, 0, m_rcButton, m_rcButton, false);
  }

  // True when the screen closes.
  bool onClicked() {
    const int state = g_nUpdateState.load();
    if (state == kUpdateScript || state == kUpdateFile) {
      g_fUpdateCancel = 1;
      update::stopRunningRequest();
      return false;
    }
    return state == kUpdateIdle || state == kUpdateOpen;
  }

  void workerEnded() {
    while (!zelThread_Release(m_hWorker)) {
      std::printf("thread release 0x%x fail\n", static_cast<unsigned>(m_hWorker));
      usleep(1000);
    }
    m_hWorker = 0;
    if (m_hButton) zelWidget_SetText(m_hButton, "BACK");
    std::printf("BACK\n");
    std::fflush(stdout);
    g_nUpdateState = kUpdateIdle;
  }

  BoxWindow m_Box;
  zelHVIEW m_hButton = 0;
  zelHVIEW m_hBefore = 0;
  zelRect m_rcButton;
  zelHVIEWPORT m_hTextPort = 0;
  zelHTHREAD m_hWorker = 0;
};

}  // namespace

int Update() {
  if (g_nUpdateState.load() != kUpdateIdle) return 0;
  const char* installed = readInstalledVersion();
  const std::string version = installed ? installed : "";
  if (!confirmed(installed)) return 0;
  tagMessage exitMessage{};
  bool exiting = false;
  {
    UpdateScreen screen(installed ? version.c_str() : nullptr);
    exiting = screen.run(&exitMessage);
  }
  // The browser ends on the exit that came during the update, now that the
  // worker has been joined and the screen is gone.
  if (exiting) keepForBrowserLoop(exitMessage);
  return 0;
}
