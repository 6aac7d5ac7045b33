// The file chooser of file inputs: a modal list of the user folder's files
// on the toolbar thread, with a CANCEL button.
#include <atomic>
#include <cstdlib>
#include <string>

#include "browser/toolbar/ToolbarManager.h"
#include "browser/window/BrowserWin.h"
#include "browser/window/ModalBoxes.h"
#include "layout/forms/FileUpload.h"
#include "layout/tree/BrowserConfig.h"
#include "layout/views/XWidget.h"
#include "toolkit/draw/Colors.h"
#include "toolkit/widgets/WidgetApi.h"
#include "toolkit/winsys/ViewApi.h"

namespace {

constexpr int kListId = 101;
constexpr int kCancelId = 301;
constexpr int kForegroundValue = 1000;
constexpr int kListChosenValue = 8;
constexpr int kListCursorValue = 1002;
constexpr int kNameLength = 50;
constexpr int kCancelText = 4;
constexpr long kUp = 1, kDown = 2, kRight = 3, kLeft = 4, kTab = 9, kEsc = 27;

// Zero unless a chooser is open. FileSelectManager blocks its thread while it waits, so a request
// to end it comes from another thread, which is why the handle is atomic.
std::atomic<zelHVIEW> g_hOpenList{0};

// Both rectangles are relative to the panel and serve twice, for placing the widget and for
// drawing the focus frame around it, so the two can't drift apart.
const zelRect kListRect(30, 10, 280, 140);
const zelRect kButtonRect(100, 150, 200, 190);

// There are just two places for the focus, so Tab and all four arrows mean the same: go to the
// other one.
bool isMoveKey(const tagMessage& msg) {
  return msg.id == zelMSG_KEY &&
         (msg.p1 == kTab || msg.p1 == kUp || msg.p1 == kDown || msg.p1 == kRight || msg.p1 == kLeft);
}

// The chooser's port, panel and widgets, destroyed together.
struct ChooserWindow {
  // The port comes first because the panel is created on it, and the widgets come after the panel
  // that holds them. A handle that could not be made stays 0 and is tested before use.
  ChooserWindow() {
    port = zelMsgPort_Create();
    panel = zelPanel_Create(hbwsr_bwserPanel.load(), 250, 0, 550, 200, port);
    list = zelWidget_Create(kWidgetListBox, panel, kListRect.left(), kListRect.top(), kListRect.right(),
                            kListRect.bottom(), 0, 0, kListId, 0, 0, nullptr);
    button = zelWidget_Create(kWidgetButton, panel, kButtonRect.left(), kButtonRect.top(), kButtonRect.right(),
                              kButtonRect.bottom(), 0, 0, kCancelId, 0, 0, nullptr);
    if (list) zelView_SetValue(list, kForegroundValue, static_cast<intptr_t>(zelBLACK));
    if (button) {
      zelWidget_SetText(button, GetBrStr(kCancelText));
      zelView_SetValue(button, kForegroundValue, static_cast<intptr_t>(zelBLUE));
    }
  }
  ~ChooserWindow() {
    // Withdrawn before the panel goes, so that endFileChooser no longer picks up a list that is
    // about to be destroyed.
    g_hOpenList = 0;
    if (panel) {
      zelView_SetModal(panel, 0);
      zelView_Destroy(panel);
    }
    if (port) zelMsgPort_Destroy(port);
  }
  ChooserWindow(const ChooserWindow&) = delete;
  ChooserWindow& operator=(const ChooserWindow&) = delete;

  // Moves the focus frame between list (0) and button (1); from is -1 for the first drawing, when
  // neither had it.
  void frame(int from, int to) {
    const zelHVIEWPORT vp = panel ? zelViewPort_Create(panel) : 0;
    if (!vp) return;
    drawFocusRect(vp, from, to, from == 0 ? kListRect : kButtonRect, to == 0 ? kListRect : kButtonRect, false);
    zelViewPort_Destroy(vp);
  }

  zelHPORT port = 0;
  zelHVIEW panel = 0;
  zelHVIEW list = 0;
  zelHVIEW button = 0;
};

}  // namespace

// Returns a buffer the caller must release with free. It holds the chosen name, or an empty string
// after a cancel or when the window could not be made; null means only that there was no memory.
char* FileSelectManager() {
  char* result = static_cast<char*>(calloc(kNameLength, 1));
  if (!result) return nullptr;
  // The destructor closes the window on each way out below, so the returns need no cleanup of
  // their own.
  ChooserWindow w;
  if (!w.port || !w.panel) return result;
  // The user folder's files, as a file input may send them.
  if (w.list)
    for (const std::string& name : listUploadFiles(_BrowserConfig::m_szUserFolder))
      zelWidget_AddText(w.list, name.c_str());
  zelView_SetVisible(w.panel, 1);
  zelView_SetModal(w.panel, 1);
  if (w.list) zelView_SetFocus(w.list);
  g_hOpenList = w.list;
  int focus = 0;  // 0 the list, 1 the button
  tagMessage msg{};
  for (;;) {
    zelMsgPort_Get(w.port, &msg);
    if (msg.id == zelMSG_CREATE) {
      w.frame(-1, 0);
    } else if (isMoveKey(msg)) {
      const int to = 1 - focus;
      const zelHVIEW target = to == 0 ? w.list : w.button;
      if (target) zelView_SetFocus(target);
      w.frame(focus, to);
      focus = to;
    } else if ((msg.id == zelMSG_KEY && msg.p1 == kEsc) || msg.id == zelMSG_CLICKED || msg.id == zelMSG_CAPTIONUP) {
      // Esc, a click and the caption all end here, and the empty name is what tells the caller
      // that nothing was chosen.
      result[0] = '\0';
      break;
    } else if (msg.id == zelMSG_LISTTOGGLE && w.list) {
      // The chosen value is copied to the cursor value before the text is fetched, and the fetch
      // is limited to the 50 bytes of the result.
      zelView_SetValue(w.list, kListCursorValue, zelView_GetValue(w.list, kListChosenValue));
      zelWidget_GetText(w.list, result, kNameLength);
      break;
    }
  }
  return result;
}

zelHVIEW fileChooserList() { return g_hOpenList.load(); }

void endFileChooser() {
  const zelHVIEW list = g_hOpenList.load();
  if (!list) return;
  // Value 0 of the list is its parent view, the panel. The Esc travels through the chooser's own
  // port and ends the loop by the same branch as a key press, so the window is destroyed on the
  // thread that made it.
  const tagMessage esc{reinterpret_cast<zelHVIEW>(zelView_GetValue(list, 0)), zelMSG_KEY, 27, 0, 0, 0, 0};
  zelMsgPort_Send(&esc);
}
