// The modal message box: a text and one or two buttons, centred in the
// browser area when the text is wider than the box asked for.
#include <algorithm>
#include <cstring>

#include "browser/window/BoxWindow.h"
#include "browser/window/ModalBoxes.h"
#include "layout/tree/BrowserConfig.h"
#include "layout/tree/BrowserServices.h"
#include "toolkit/widgets/WidgetApi.h"
#include "toolkit/winsys/ViewApi.h"

namespace {

constexpr int kWidgetButton = 1;
constexpr long kEsc = 27, kTab = 9, kRight = 3, kLeft = 4, kUp = 1, kDown = 2;

// Counts bytes, plus 30 for the margins: "CANCEL" with glyphs 8 wide gives 6 * 8 + 30 = 78.
int buttonWidth(const char* text, int glyphWidth) { return static_cast<int>(strlen(text)) * glyphWidth + 30; }

// The box's rectangle for a text of (tw, th) in about `rect`.
zelRect placeMessageBox(zelRect box, int tw, int th, int gh, int ch) {
  const long X1 = _BrowserConfig::m_nBrowserPosX1, X2 = _BrowserConfig::m_nBrowserPosX2;
  const long Y1 = _BrowserConfig::m_nBrowserPosY1, Y2 = _BrowserConfig::m_nBrowserPosY2;
  const long bh = _BrowserConfig::m_nBrowserProgressBarHeight;
  // Widens the box only when the text does not fit. With the area from 0 to 1280 and a text 250
  // wide, left becomes -2 + 515 = 513 and right 766, so right - 3 - left is again exactly 250. A
  // text too wide for the area gets the area's full width.
  if (tw > box.right() - 3 - box.left()) {
    if (tw < (X2 - X1) - 4) {
      box.left() = static_cast<int32_t>(X1 - 2 + ((X2 - X1) - tw) / 2);
      box.right() = box.left() + tw + 3;
    } else {
      box.left() = static_cast<int32_t>(X1);
      box.right() = static_cast<int32_t>(X2 - 1);
    }
  }
  const long height = std::min<long>(gh + th + 40 + ch, (Y2 - Y1) - bh);
  // Centres the box when the room left by equal margins above and below is too small. For an area
  // of 0 to 720, a bar of 20, a top of 300 and a height of 150, 720 - 600 = 120 is less than 150,
  // so top becomes 275 and bottom 424.
  if ((Y2 - Y1) - 2 * (box.top() - Y1) < height) box.top() = static_cast<int32_t>(((Y2 - Y1) - bh - height) / 2 + Y1);
  box.bottom() = static_cast<int32_t>(box.top() + height - 1);
  return box;
}


}  // namespace

// Runs its own message loop until the box is answered or left. Kind 1 shows two buttons and
// returns 1 for the first, 0 for the second or Esc; any other kind shows one button and returns 1
// however it ends. Without a text the rectangle is used as passed.
int brMessageDlg(zelRect rect, const char* title, const char* text, int kind, char* first, char* second) {
  BoxWindow box;
  const int gw = box.m_nGlyphW, gh = box.m_nGlyphH, ch = captionHeight(title, gh);
  int tw = 0, th = 0;
  zelRect r = rect;
  if (text) {
    brTextExtent(text, tw, th, gw, gh);
    r = placeMessageBox(rect, tw, th, gh, ch);
  }
  box.create(r, title);
  const int W = r.right() - r.left(), H = r.bottom() - r.top();
  if (text) {
    // The rows left for the text: exactly th when placeMessageBox did not cap the height, fewer
    // when it did.
    const int a = H - 39 - gh - ch;
    const int w = std::min(tw, W - 3);
    const int x = (W + 1 - w) / 2;
    box.addTextView(x, 10, x + w - 1, a + 9);
  }
  const int B = W + 1;
  const int y1 = H - 19 - gh - ch, y2 = H - 9 - ch;
  const char* t1 = first ? first : "OK";
  const char* t2 = second ? second : "CANCEL";
  const bool two = kind == 1;
  zelRect rects[2];
  zelHVIEW buttons[2] = {0, 0};
  const int w1 = buttonWidth(t1, gw);
  // Two buttons are centred on the quarter and three-quarter points: with B 400 and w1 46, x1 is
  // 100 - 23 = 77.
  const int x1 = two ? B / 4 - w1 / 2 : (B - w1) / 2;
  buttons[0] = box.addWidget(kWidgetButton, x1, y1, x1 + w1 - 1, y2, two ? 1 : 0, t1);
  rects[0] = zelRect(x1, y1, x1 + w1 - 1, y2);
  if (two) {
    const int w2 = buttonWidth(t2, gw);
    const int x2 = 3 * B / 4 - w2 / 2;
    buttons[1] = box.addWidget(kWidgetButton, x2, y1, x2 + w2 - 1, y2, 2, t2);
    rects[1] = zelRect(x2, y1, x2 + w2 - 1, y2);
  }
  box.show();
  const zelHVIEW before = buttons[0] ? zelView_SetFocus(buttons[0]) : 0;
  if (buttons[0]) zelWidget_SetFocus(buttons[0]);
  // With a text view, the focus frame waits for that view's create message, where it is drawn
  // after the text.
  if (!box.m_hText) drawFocusRect(box.m_hViewPort, -1, 0, rects[0], rects[0], false);
  int focus = 0;
  // Stands when the loop ends without an answer, and equals the result of Esc.
  int result = two ? 0 : 1;
  tagMessage msg{};
  while (box.nextOrLeave(msg)) {
    if (!box.isMine(msg)) {
      passOnDuringBox(msg);
      continue;
    }
    if (msg.id == zelMSG_CREATE && msg.view == box.m_hText) {
      const zelHVIEWPORT vp = zelViewPort_Create(box.m_hText);
      brDrawText(vp, text, gw, gh, 0);
      zelViewPort_Destroy(vp);
      drawFocusRect(box.m_hViewPort, -1, focus, rects[focus], rects[focus], false);
    } else if (msg.id == zelMSG_CLICKED) {
      // The second button was made with id 2, which its click brings back in p1.
      result = two ? (msg.p1 == 2 ? 0 : 1) : 1;
      break;
    } else if (msg.id == zelMSG_KEY && msg.p1 == kEsc) {
      result = two ? 0 : 1;
      break;
    } else if (two && ((msg.id == zelMSG_KEY && (msg.p1 == kTab || msg.p1 == kRight || msg.p1 == kLeft ||
                                                 msg.p1 == kUp || msg.p1 == kDown)) ||
                       (msg.id == zelMSG_KEYSHIFT && msg.p1 == kTab))) {
      // With two buttons every step leads to the other one, so Tab, Shift+Tab and all the arrows
      // act alike.
      const int to = 1 - focus;
      drawFocusRect(box.m_hViewPort, focus, to, rects[focus], rects[to], false);
      focus = to;
      zelWidget_SetFocus(buttons[focus]);
    } else if (msg.id == zelMSG_PAINT || msg.id == zelMSG_TIMER) {
      passOnDuringBox(msg);
    }
  }
  if (box.m_hPanel) zelView_SetVisible(box.m_hPanel, 0);
  // The box is hidden first, then the view that held the focus before it opened gets it back.
  if (before) zelView_SetFocus(before);
  return result;
}
