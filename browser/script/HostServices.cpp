// The shell command, the request to another application and the script
// boxes a page script may use.
#include "browser/script/HostServices.h"

#include <sys/wait.h>

#include <cstdlib>
#include <cstring>

#include "browser/entry/BrowserApp.h"
#include "browser/toolbar/ToolbarManager.h"
#include "browser/window/BrowserMessages.h"
#include "browser/window/BrowserWin.h"
#include "browser/window/ModalBoxes.h"
#include "layout/tree/BrowserConfig.h"
#include "layout/tree/BrowserServices.h"
#include "platform/CommandRunner.h"
#include "toolkit/core/Message.h"
#include "toolkit/widgets/Widget.h"
#include "toolkit/winsys/WinSys.h"

int brjs_execCommand(const std::string& command) {
  // The box's one runner: logged with every other command of the box, and
  // on this machine not run, so a page holds neither the browser thread nor
  // the host.
  const int status = platform::runCommand(command);
  if (status == -1) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSTOPPED(status)) return -2;
  return -1;
}

namespace {

constexpr size_t kExecTexts = 4;

intptr_t heapCopy(const std::optional<std::string>& text) {
  if (!text) return 0;
  char* copy = new char[text->size() + 1];
  std::memcpy(copy, text->c_str(), text->size() + 1);
  return reinterpret_cast<intptr_t>(copy);
}

void freeCopies(const intptr_t (&copies)[kExecTexts]) {
  for (intptr_t copy : copies) delete[] reinterpret_cast<char*>(copy);
}

}  // namespace

void brjs_execRequest(const std::string& mode, const std::string& application,
                      const std::vector<std::optional<std::string>>& texts) {
  intptr_t copies[kExecTexts] = {0, 0, 0, 0};
  for (size_t i = 0; i < kExecTexts && i < texts.size(); ++i) copies[i] = heapCopy(texts[i]);
  const bool leave = mode == "0";
  if (leave) {
    // Stopped here, not by a message to the toolbar manager: the stop would
    // arrive after a page this script opens next and end that page too.
    if (_BrowserWin* win = _BrowserApp::m_pBrowserWin) win->stopAtOnce();
    browserWinSetShown(0);
  }
  const zelHVIEW receiver = zelShell_WaitApHandle(application.c_str());
  if (receiver) {
    _BrowserApp::sendNotifyMessage(reinterpret_cast<void*>(receiver), BROWSER_EXEC_NOTIFY, copies[0], copies[1],
                                   copies[2], copies[3]);
    return;
  }
  freeCopies(copies);
  if (leave) browserWinSetShown(1);
}

namespace {

zelRect messageRect() {
  return zelRect(_BrowserDlg::m_nHTMLMessageX1, _BrowserDlg::m_nHTMLMessageY1, _BrowserDlg::m_nHTMLMessageX2,
                 _BrowserDlg::m_nHTMLMessageY2);
}

// True when the focus is on a control of one of the window's pages: the box
// hands the focus back to the control that had it, the one the page marks.
bool focusOnPageControl(const _BrowserWin& win) {
  WinSysLock lock;
  WinSys* ws = WinSys::theWinSys();
  Pane* focus = ws ? ws->Focus() : nullptr;
  if (!Pane::IsPane(focus) || !dynamic_cast<Widget*>(focus)) return false;
  for (Pane* p = focus->parent(); p; p = p->parent())
    if (reinterpret_cast<zelHVIEW>(p) == win.m_hView) return true;
  return false;
}

// The window takes the focus back, except from its page's control: taken to
// the view, the keys would miss the control the page's focus is on (a TAB
// then moved the page's mark while OK still reached the old button).
void focusBrowser() {
  _BrowserWin* win = _BrowserApp::m_pBrowserWin;
  if (win && !focusOnPageControl(*win)) win->setFocus();
}

constexpr int kOneButton = 0, kTwoButtons = 1;

}  // namespace

void brjs_alertBox(const std::string& text) {
  brMessageDlg(messageRect(), GetBrStr(0), text.c_str(), kOneButton, nullptr, nullptr);
}

bool brjs_confirmBox(const std::string& text) {
  char ok[] = "OK";
  char cancel[] = "CANCEL";
  const int chosen = brMessageDlg(messageRect(), GetBrStr(1), text.c_str(), kTwoButtons, ok, cancel);
  focusBrowser();
  return chosen == 1;
}

std::string brjs_promptBox(const char* text, const char* defaultText) {
  char* typed = brPromptDlg(GetBrStr(2), text, defaultText);
  focusBrowser();
  std::string answer = typed ? typed : "";
  free(typed);
  return answer;
}
