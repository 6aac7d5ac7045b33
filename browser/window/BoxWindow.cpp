/*
 * Builds a modal box as a panel on the browser window's message port and feeds that port's
 * messages to the box's loop. The constructor takes the port and the font size, create makes the
 * panel that the text view and widgets need, and show comes last; the destructor takes it all
 * down. F1 or the exit message sets a flag shared by the boxes, and nextOrLeave then returns false
 * until brClearBoxesLeft is called.
 */
#include "browser/window/BoxWindow.h"

#include <cstring>

#include "browser/entry/BrowserApp.h"
#include "browser/window/BrowserWin.h"
#include "browser/window/Dlg.h"
#include "browser/window/ModalBoxes.h"
#include "toolkit/draw/Font.h"
#include "toolkit/widgets/WidgetApi.h"
#include "toolkit/winsys/ViewApi.h"

namespace {

constexpr int kWidgetCaption = 7;
constexpr int kTabStopValue = 4;
constexpr intptr_t kFunctionKey = 6;
constexpr intptr_t kScanF1 = 59;

// Set when F1 or the exit message reached a box; the browser thread alone
// touches it.
bool g_boxesLeft = false;

bool leavesBoxes(const tagMessage& msg) {
  return msg.id == zelMSG_EXIT || (msg.id == zelMSG_KEY && msg.p1 == kFunctionKey && msg.p2 == kScanF1);
}

}  // namespace

int captionHeight(const char* title, int glyphHeight) { return title ? glyphHeight + 10 : 0; }

BoxWindow::BoxWindow() {
  _BrowserApp::m_fHtmlViewBackground = true;
  _BrowserWin* win = _BrowserApp::m_pBrowserWin;
  // Without a browser window the port stays 0, and next then returns false instead of waiting.
  m_hPort = win ? win->m_hPort : 0;
  zelWinSys_GetSystemFontSize(&m_nGlyphW, &m_nGlyphH);
}

BoxWindow::~BoxWindow() {
  if (m_hPanel) {
    // The box is hidden and its modal state ended before anything is destroyed; the viewport and
    // the text view go before the panel they were created on.
    zelView_SetVisible(m_hPanel, 0);
    zelView_SetModal(m_hPanel, 0);
  }
  if (m_hViewPort) zelViewPort_Destroy(m_hViewPort);
  if (m_hText) zelView_Destroy(m_hText);
  if (m_hPanel) zelView_Destroy(m_hPanel);
  _BrowserApp::m_fHtmlViewBackground = false;
}

void BoxWindow::create(const zelRect& box, const char* title) {
  m_hPanel = zelPanel_Create(0, box.left(), box.top(), box.right(), box.bottom(), m_hPort);
  if (!m_hPanel) return;
  m_hViewPort = zelViewPort_Create(m_hPanel);
  if (title) {
    // Coordinates count from the panel's corner and the bottom row is included: a glyph height of
    // 16 gives a caption height of 26 and rows 0 to 25.
    zelHVIEW caption = zelWidget_Create(kWidgetCaption, m_hPanel, 0, 0, box.right() - box.left(),
                                        captionHeight(title, m_nGlyphH) - 1, 0, 0, 0, m_nGlyphW, m_nGlyphH, nullptr);
    if (caption) zelWidget_SetText(caption, title);
  }
}

void BoxWindow::addTextView(int left, int top, int right, int bottom) {
  if (m_hPanel) m_hText = zelView_Create(m_hPanel, left, top, right, bottom, m_hPort);
}

zelHVIEW BoxWindow::addWidget(int kind, int left, int top, int right, int bottom, int id, const char* text) {
  if (!m_hPanel) return 0;
  const zelHVIEW w = zelWidget_Create(kind, m_hPanel, left, top, right, bottom, 0, 0, id, m_nGlyphW, m_nGlyphH, nullptr);
  if (w && text) zelWidget_SetText(w, text);
  if (w) zelView_SetValue(w, kTabStopValue, 1);
  return w;
}

void BoxWindow::show() {
  if (!m_hPanel) return;
  zelView_SetVisible(m_hPanel, 1);
  zelView_SetModal(m_hPanel, 1);
}

bool BoxWindow::next(tagMessage& msg) {
  if (!m_hPort || !m_hPanel) return false;
  zelMsgPort_Get(m_hPort, &msg);
  return true;
}

bool BoxWindow::nextOrLeave(tagMessage& msg) {
  // The flag is tested before a message is fetched, so once the boxes are being left the port's
  // messages stay there for the browser's loop.
  if (g_boxesLeft || !next(msg)) return false;
  if (!leavesBoxes(msg)) return true;
  g_boxesLeft = true;
  // F1 came to the box's button: the browser window acts on it.
  _BrowserWin* win = _BrowserApp::m_pBrowserWin;
  tagMessage kept = msg;
  if (kept.id == zelMSG_KEY && win && win->m_hView) kept.view = win->m_hView;
  keepForBrowserLoop(kept);
  return false;
}

bool brBoxesLeft() { return g_boxesLeft; }

void brClearBoxesLeft() { g_boxesLeft = false; }

bool BoxWindow::isMine(const tagMessage& msg) const {
  // The view is tested for null first, since a message without one would otherwise match m_hText
  // while that is still 0. The last test accepts views whose value 0 is the panel.
  return msg.view && (msg.view == m_hPanel || msg.view == m_hText || zelView_GetValue(msg.view, 0) == m_hPanel);
}
