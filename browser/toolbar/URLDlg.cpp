/*
 * Lays out the address dialog's widgets from the configured position and size, then turns window
 * messages into focus moves or a final result. The constructor leaves the view hidden with a
 * result of 0. After that msgProc receives the input: arrows and Tab go through moveFocus, which
 * frames the new widget, while OK, CANCEL, Enter in the text field and ESC go through close.
 * Closing only stores the result and clears m_fRunning, so the text can still be read from the
 * field afterwards. The focus position is a static shared by all instances.
 */
#include "browser/toolbar/URLDlg.h"

#include "browser/window/ModalBoxes.h"
#include <initializer_list>

#include "layout/tree/BrowserConfig.h"
#include "toolkit/draw/Colors.h"
#include "toolkit/draw/Font.h"
#include "toolkit/draw/ViewPort.h"
#include "toolkit/widgets/WidgetApi.h"
#include "toolkit/winsys/ViewApi.h"

namespace {

constexpr int kLabelKind = 0;
constexpr int kLabelStyle = 0x4000;
constexpr int kForegroundValue = 1000;
constexpr int kTabStopValue = 4;
constexpr long kUp = 1, kDown = 2, kRight = 3, kLeft = 4, kTab = 9, kEsc = 27;

int glyphW() { return static_cast<int>(_BrowserConfig::m_lUrldlgFont_W); }
int glyphH() { return static_cast<int>(_BrowserConfig::m_lUrldlgFont_H); }

int textWidth(const char* text, int n) { return zelFont_GetTextWidth(nullptr, text, n, glyphW(), glyphH(), 0); }

// The widget's rectangle in the dialog, corners included.
zelRect rectOf(const _xView& w) {
  // The right and bottom corners lie inside the widget, hence the minus one: left 10 and width 50
  // give right 59.
  return zelRect(static_cast<int>(w.m_lLeft), static_cast<int>(w.m_lTop), static_cast<int>(w.m_lLeft + w.m_lWidth - 1),
                 static_cast<int>(w.m_lTop + w.m_lHeight - 1));
}

}  // namespace

int _URLDlg::s_nFocus = _URLDlg::kFocusCancel;

_URLDlg::_URLDlg(void* parent, const char* text) {
  const long X = _BrowserConfig::m_lUrldlgX, Y = _BrowserConfig::m_lUrldlgY;
  const long W = _BrowserConfig::m_lUrldlgW, H = _BrowserConfig::m_lUrldlgH;
  // Without a port of its own, _xPanel takes the parent object's.
  _xPanel::create(reinterpret_cast<zelHVIEW>(parent), X, Y, X + W - 1, Y + H - 1, m_hPort);
  if (m_hView) zelView_SetVisible(m_hView, 0);
  m_lResult = 0;
  m_fRunning = 1;

  const int gw = glyphW(), gh = glyphH();
  const long fh = zelFont_GetHeight(nullptr, gw, gh, 0);
  const long tw = textWidth("URL", 3);
  const long w = textWidth("W", 1);

  m_label.create(kLabelKind, m_hView, 10, 5, tw + 18, fh + 9, kLabelStyle, 0, gw, gh, nullptr);
  if (m_label.m_hView) {
    zelWidget_SetText(m_label.m_hView, "URL");
    zelView_SetValue(m_label.m_hView, kForegroundValue, static_cast<intptr_t>(zelBLACK));
  }
  m_text.create(kWidgetTextField, m_hView, tw + 36, 5, W - 10, fh + 9, 0, kIdText, gw, gh, nullptr);
  if (m_text.m_hView && text) zelWidget_SetText(m_text.m_hView, text);

  // Centres the button row in the space below the text row, which ends at fh + 9. With H 100 and
  // fh 20, y1 is 25 + 29 = 54, leaving 25 above the buttons and 26 below.
  const long y1 = (H - 2 * fh - 9) / 2 + fh + 9;
  // Each button is six "W" wide and centred in its half of the dialog: W 400 and w 10 put OK at 70
  // and CANCEL at 270.
  const long okX = (W / 2 - 6 * w) / 2;
  const long cancelX = W / 2 + (W / 2 - 6 * w) / 2;
  m_ok.create(kWidgetButton, m_hView, okX, y1, okX + 6 * w, y1 + fh, 0, kIdOK, gw, gh, nullptr);
  m_cancel.create(kWidgetButton, m_hView, cancelX, y1, cancelX + 6 * w, y1 + fh, 0, kIdCancel, gw, gh, nullptr);
  for (_xButton* b : {&m_ok, &m_cancel}) {
    if (!b->m_hView) continue;
    zelWidget_SetText(b->m_hView, b == &m_ok ? "OK" : "CANCEL");
    zelView_SetValue(b->m_hView, kTabStopValue, 1);
  }
}

// Members go in reverse order (CANCEL, OK, text field, label), then the
// panel and the port with the bases.
_URLDlg::~_URLDlg() = default;

_xWidget* _URLDlg::widgetAt(int pos) {
  switch (pos) {
    case kFocusText: return &m_text;
    case kFocusOK: return &m_ok;
    case kFocusCancel: return &m_cancel;
    default: return nullptr;
  }
}

void _URLDlg::moveFocus(int step) {
  if (s_nFocus < kFocusText || s_nFocus > kFocusCancel) return;
  const int old = s_nFocus;
  // Steps round the positions 1 to 3. Adding 3 keeps the dividend from going negative: from 1 a
  // step of -1 gives 2 % 3 + 1 = 3, and from 3 a step of 1 gives 1.
  s_nFocus = (old - 1 + step + 3) % 3 + 1;
  if (_xWidget* w = widgetAt(s_nFocus)) w->setFocus();
  drawFocusRect(old, s_nFocus);
}

void _URLDlg::close(long result) {
  m_lResult = result;
  m_fRunning = 0;
}

int _URLDlg::msgProc(tagMessage* msg) {
  switch (msg->id) {
    case zelMSG_CREATE:
    case zelMSG_SETFOCUS:
      s_nFocus = kFocusText;
      m_text.setFocus();
      // Position 0 has no widget, so no old frame is erased here.
      drawFocusRect(0, kFocusText);
      return 0;
    case zelMSG_KEY:
      if (msg->p1 == kDown || msg->p1 == kRight || msg->p1 == kTab) {
        moveFocus(1);
      } else if (msg->p1 == kUp || msg->p1 == kLeft) {
        moveFocus(-1);
      } else if (msg->p1 == kEsc) {
        close(0);
        return 1;
      }
      return 0;
    case zelMSG_KEYSHIFT:
      if (msg->p1 == kTab) moveFocus(-1);
      return 0;
    case zelMSG_CLICKED:
      if (msg->p1 == kIdOK) close(1);
      if (msg->p1 == kIdCancel) close(0);
      // A click with another id is consumed too, but leaves the dialog running.
      return 1;
    case zelMSG_TEXTENTER:
      close(1);
      return 1;
    case zelMSG_PENDOWN:
      setFocus();
      return 0;
    default:
      return 0;
  }
}

void _URLDlg::drawFocusRect(int oldPos, int newPos) {
  if (!m_hView) return;
  const zelHVIEWPORT vp = zelViewPort_Create(m_hView);
  if (!vp) return;
  // widgetAt gives null for a position outside 1 to 3. Such a side is passed on as -1 with an
  // empty rectangle.
  const _xWidget* from = widgetAt(oldPos);
  const _xWidget* to = widgetAt(newPos);
  ::drawFocusRect(vp, from ? oldPos : -1, to ? newPos : -1, from ? rectOf(*from) : zelRect(),
                  to ? rectOf(*to) : zelRect(), false);
  zelViewPort_Destroy(vp);
}
