// The modal input box: a text, a text field and "OK" / "Cancel".
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "browser/window/BoxWindow.h"
#include "browser/window/ModalBoxes.h"
#include "layout/tree/BrowserConfig.h"
#include "toolkit/widgets/WidgetApi.h"
#include "toolkit/winsys/ViewApi.h"

namespace {

constexpr int kWidgetButton = 1;
constexpr int kWidgetTextField = 2;
constexpr int kTextLengthValue = 13;
constexpr int kPassEscapeValue = 2005;
constexpr long kEsc = 27, kTab = 9, kRight = 3, kLeft = 4, kUp = 1, kDown = 2;

// Starts from the configured message rectangle and changes only left and right, and only when a
// line of tw pixels does not fit. With X1 = 0, X2 = 799 and a box from 250 to 550, tw = 400
// exceeds 297, so left becomes (799 - 400 - 8) / 2 = 195 and right 195 + 400 + 3 = 598. A line too
// wide for that gets nearly the whole browser width.
zelRect placePromptBox(int tw) {
  const long X1 = _BrowserConfig::m_nBrowserPosX1, X2 = _BrowserConfig::m_nBrowserPosX2;
  zelRect box(_BrowserDlg::m_nHTMLMessageX1, _BrowserDlg::m_nHTMLMessageY1, _BrowserDlg::m_nHTMLMessageX2,
              _BrowserDlg::m_nHTMLMessageY2);
  if (tw > (box.right() - 3) - box.left()) {
    if (tw < (X2 - X1) - 8) {
      box.left() = static_cast<int32_t>(((X2 - X1) - tw - 8) / 2 + X1);
      box.right() = box.left() + tw + 3;
    } else {
      box.left() = static_cast<int32_t>(X1 + 2);
      box.right() = static_cast<int32_t>(X2 - 3);
    }
  }
  return box;
}

// A negative length counts as 0, so an empty field gives an empty string, not null. Null means the
// allocation failed, which the caller of brPromptDlg cannot tell from a cancel.
char* fieldText(zelHVIEW field) {
  const long n = std::max<long>(0, static_cast<long>(zelView_GetValue(field, kTextLengthValue)));
  char* out = static_cast<char*>(malloc(static_cast<size_t>(n) + 1));
  if (!out) return nullptr;
  out[0] = '\0';
  zelWidget_GetText(field, out, static_cast<int>(n) + 1);
  out[n] = '\0';
  return out;
}

}  // namespace

char* brPromptDlg(const char* title, const char* text, const char* value) {
  BoxWindow box;
  const int gw = box.m_nGlyphW, gh = box.m_nGlyphH, ch = captionHeight(title, gh);
  int tw = 0, th = 0;
  if (text) brTextExtent(text, tw, th, gw, gh);
  const zelRect r = text ? placePromptBox(tw) : placePromptBox(0);
  box.create(r, title);
  const int W = r.right() + 1 - r.left(), H = r.bottom() - r.top();
  if (text) {
    // The 85 is the 65 rows kept for field and buttons plus 20 of margin. With H = 200, ch = 20
    // and th = 150, h is cut to 96 and y is (201 - 96 - 20 - 65) / 2 = 10.
    const int h = std::min(th, H + 1 - ch - 85);
    const int w = std::min(tw, W - 4);
    const int x = (W - w) / 2, y = (H + 1 - h - ch - 65) / 2;
    box.addTextView(x, y, x + w - 1, y + h - 1);
  }
  // Index 0 is the text field, 1 is "OK" and 2 is "Cancel"; focus, moveTo and the ids given to
  // addWidget all follow this order.
  zelRect rects[3];
  zelHVIEW controls[3];
  rects[0] = zelRect(10, H - 64 - ch, r.right() - 9 - r.left(), H - 39 - ch);
  controls[0] = box.addWidget(kWidgetTextField, rects[0].left(), rects[0].top(), rects[0].right(), rects[0].bottom(),
                              0, value);
  // ESC cancels the box from the text field too.
  if (controls[0]) zelView_SetValue(controls[0], kPassEscapeValue, 1);
  const int by1 = H - 29 - ch, by2 = H - 1 - ch;
  const int okW = 2 * gw + 30, cancelW = 6 * gw + 30;
  rects[1] = zelRect(W / 4 - okW / 2, by1, W / 4 - okW / 2 + okW - 1, by2);
  rects[2] = zelRect(3 * W / 4 - cancelW / 2, by1, 3 * W / 4 - cancelW / 2 + cancelW - 1, by2);
  controls[1] = box.addWidget(kWidgetButton, rects[1].left(), by1, rects[1].right(), by2, 1, "OK");
  controls[2] = box.addWidget(kWidgetButton, rects[2].left(), by1, rects[2].right(), by2, 2, "Cancel");
  box.show();
  int focus = 0;
  auto moveTo = [&](int to) {
    // The frame moves first, while focus still names the control being left.
    drawFocusRect(box.m_hViewPort, focus, to, rects[focus], rects[to], to == 0);
    focus = to;
    if (controls[to]) zelWidget_SetFocus(controls[to]);
  };
  // The control focused before the box gets the focus back, as from the
  // message box.
  const zelHVIEW before = controls[0] ? zelView_SetFocus(controls[0]) : 0;
  if (controls[0]) zelWidget_SetFocus(controls[0]);
  drawFocusRect(box.m_hViewPort, -1, 0, rects[0], rects[0], true);
  char* result = nullptr;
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
    } else if (msg.id == zelMSG_CLICKED) {
      // Only "OK" (id 1) sets result, and the text is copied while the field still exists.
      // "Cancel", ESC and a forced close leave it null.
      if (msg.p1 == 1) result = fieldText(controls[0]);
      break;
    } else if (msg.id == zelMSG_KEY && msg.p1 == kEsc) {
      break;
    } else if (msg.id == zelMSG_TEXTENTER) {
      // Finishing the entry in the field only moves on to "OK"; closing the box takes a click
      // message or ESC.
      if (focus == 0) moveTo(1);
    } else if (msg.id == zelMSG_KEY && (msg.p1 == kTab || msg.p1 == kRight || msg.p1 == kDown)) {
      moveTo((focus + 1) % 3);
    } else if ((msg.id == zelMSG_KEY && (msg.p1 == kLeft || msg.p1 == kUp)) ||
               (msg.id == zelMSG_KEYSHIFT && msg.p1 == kTab)) {
      // Adding 2 modulo 3 steps back without a negative index: 0 goes to 2, and 2 to 1.
      moveTo((focus + 2) % 3);
    } else if (msg.id == zelMSG_PAINT || msg.id == zelMSG_TIMER) {
      passOnDuringBox(msg);
    }
  }
  if (box.m_hPanel) zelView_SetVisible(box.m_hPanel, 0);
  if (before) zelView_SetFocus(before);
  return result;
}
