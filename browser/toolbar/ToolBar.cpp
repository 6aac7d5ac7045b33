/*
 * Turns pen messages on a small window into browser commands for its parent. Messages reach
 * msgProcDefault, which hands them to doPenDown, doPenUp or doPaint. A push button is remembered
 * in m_nPressed when the pen goes down and becomes a command only when it goes up, whereas the
 * cycling button sends its command at once and a toggle merely changes its state. The index of a
 * picture button is also its sub-command, so the order of m_pButtons decides what each one does.
 */
#include "browser/toolbar/ToolBar.h"

#include "browser/entry/BrowserApp.h"
#include "browser/window/XPanel.h"
#include "layout/tree/BrowserServices.h"
#include "toolkit/draw/Bitmap.h"
#include "toolkit/draw/Colors.h"
#include "toolkit/draw/ViewPort.h"
#include "toolkit/winsys/ViewApi.h"

namespace {

constexpr int kForegroundValue = 1000;
constexpr uint32_t kToolbarGrey = 0xDFDFDF;
constexpr long kCycleCommand = 7;

// Draws the picture (when there is one) at the button's corner.
void drawPicture(const _BTN& button, const _Bitmap& picture) {
  if (!picture.m_hBitmap || !button.m_hWindow) return;
  const zelHVIEWPORT vp = zelViewPort_Create(button.m_hWindow);
  if (!vp) return;
  zelViewPort_MoveTo(vp, button.m_nLeft, button.m_nTop);
  zelViewPort_Bitmap(vp, picture.m_hBitmap);
  zelViewPort_Destroy(vp);
}

}  // namespace

_Bitmap::~_Bitmap() {
  if (m_hBitmap) zelBitmap_Release(m_hBitmap);
}

void _ButtonBMP::draw() const {
  // The state is the index of the picture: up, down, disabled. A state outside the array draws
  // nothing.
  if (m_nState >= 0 && m_nState < 3) drawPicture(*this, m_bitmaps[m_nState]);
}

void _ButtonFONT::draw() const {
  // The states may start at a number other than 0, so the first one is subtracted to get the index
  // of the picture.
  const int32_t i = m_nState - m_nFirstState;
  if (i >= 0 && i < 6) drawPicture(*this, m_bitmaps[i]);
}

void _ButtonFONT::cycle() {
  // Also keeps the remainder below from dividing by zero.
  if (m_nStateCount <= 0) return;
  // With 4 states starting at 0, state 3 gives 4 % 4 + 0 = 0; starting at 2, state 5 gives (6 - 2)
  // % 4 + 2 = 2.
  m_nState = (m_nState + 1 - m_nFirstState) % m_nStateCount + m_nFirstState;
  draw();
}

_ToolBar::_ToolBar(zelHVIEW parent, long left, long top, long right, long bottom, zelHPORT port, long value)
    : m_lCommandValue(static_cast<int32_t>(value)) {
  create(parent, left, top, right, bottom, port);
  bindBrowserObject(this);
  // Stays hidden until the manager's setVisible shows it.
  if (m_hView) zelView_SetVisible(m_hView, 0);
  m_pButtons = new _ButtonBMP[m_nButtonCount];
  // Each button draws into the toolbar's window through its own copy of the handle, so all of them
  // need it before the first paint.
  for (int i = 0; i < m_nButtonCount; ++i) m_pButtons[i].m_hWindow = m_hView;
  m_btnFont.m_hWindow = m_hView;
}

_ToolBar::~_ToolBar() {
  delete[] m_pButtons;
  destroyView();
}

int _ToolBar::msgProcDefault(tagMessage* msg) {
  switch (msg->id) {
    case zelMSG_PENDOWN:
      doPenDown(static_cast<long>(msg->p1), static_cast<long>(msg->p2));
      return 1;
    case zelMSG_PENUP:
      doPenUp(static_cast<long>(msg->p1), static_cast<long>(msg->p2));
      return 1;
    case zelMSG_PAINT:
      doPaint();
      return 1;
    default:
      return 0;
  }
}

int _ToolBar::buttonAt(long x, long y) const {
  for (int i = 0; i < m_nButtonCount; ++i)
    if (m_pButtons[i].contains(x, y)) return i;
  return -1;
}

void _ToolBar::sendCommand(long subCommand) {
  // To the parent window: the toolbar manager.
  const zelHVIEW parent = m_hView ? reinterpret_cast<zelHVIEW>(zelView_GetValue(m_hView, 0)) : 0;
  _BrowserApp::sendNotifyMessage(reinterpret_cast<void*>(parent), BROWSER_COMMAND_NOTIFY, m_lCommandValue,
                                 subCommand, 0, 0);
}

void _ToolBar::doPenDown(long x, long y) {
  // Picture buttons are searched first; the cycling button gets the point only when none of them
  // contains it.
  const int i = buttonAt(x, y);
  if (i < 0) {
    if (!m_btnFont.contains(x, y)) return;
    m_btnFont.cycle();
    sendCommand(kCycleCommand);
    return;
  }
  _ButtonBMP& b = m_pButtons[i];
  if (b.m_nState == _BTN::kDisabled) return;
  if (b.m_nKind == _BTN::kToggle) {
    b.m_nState = b.m_nState == _BTN::kDown ? _BTN::kUp : _BTN::kDown;
    b.draw();
    return;
  }
  m_nPressed = i;
  if (b.m_nState == _BTN::kUp) {
    b.m_nState = _BTN::kDown;
    b.draw();
  }
  // The capture lets the pen's release be seen even outside the window, and the count lets doPenUp
  // give back as many captures as were taken.
  ++m_nCapture;
  if (m_hView) zelView_GetCapture(m_hView);
}

void _ToolBar::doPenUp(long x, long y) {
  // Without a remembered press, such as after a toggle or the cycling button, the pen going up
  // means nothing.
  if (m_nPressed < 0) return;
  _ButtonBMP& pressed = m_pButtons[m_nPressed];
  if (pressed.m_nState != _BTN::kDown) {
    m_nPressed = -1;
    return;
  }
  // The button is raised wherever the pen goes up; the position only decides whether a command is
  // sent.
  pressed.m_nState = _BTN::kUp;
  pressed.draw();
  for (; m_nCapture > 0; --m_nCapture)
    if (m_hView) zelView_ReleaseCapture(m_hView);
  // A press is a command only when the pen goes up over the same button.
  if (buttonAt(x, y) == m_nPressed) sendCommand(m_nPressed);
  m_nPressed = -1;
}

void _ToolBar::doPaint() {
  if (!m_hView) return;
  const zelHVIEWPORT vp = zelViewPort_Create(m_hView);
  if (!vp) return;
  zelViewPort_FillBackground(vp, static_cast<int>(kToolbarGrey));
  zelView_SetValue(m_hView, kForegroundValue, static_cast<intptr_t>(zelBLACK));
  for (int i = 0; i < m_nButtonCount; ++i) m_pButtons[i].draw();
  m_btnFont.draw();
  zelViewPort_SetValue(vp, 0, 0);
  zelViewPort_Rectangle(vp, 0, 0, 113, 113);
  zelViewPort_Destroy(vp);
}

_BToolBar::_BToolBar(zelHVIEW parent, long left, long top, long right, long bottom, zelHPORT port, long value)
    : _ToolBar(parent, left, top, right, bottom, port, value) {
  const int32_t T = static_cast<int32_t>(top);
  // Cells are 38 apart: a button of 32 pixels and a gap of 6. The last column ends at 79 + 31 =
  // 110, which leaves the same margin of 3 to the frame at 113 as on the left.
  const int32_t cols[3] = {3, 41, 79};
  const int32_t rows[3] = {T + 3, T + 41, T + 79};
  for (int i = 0; i < 7; ++i) {
    _ButtonBMP& b = m_pButtons[i];
    // Filled row by row: button 5 has column 5 % 3 = 2 and row 5 / 3 = 1, so its corner is 79, T +
    // 41.
    b.m_nLeft = cols[i % 3];
    b.m_nTop = rows[i / 3];
    b.m_nRight = b.m_nLeft + 31;
    b.m_nBottom = b.m_nTop + 31;
  }
  // Button 7 keeps an empty rectangle; the cycling button takes its cell.
  m_btnFont.m_nLeft = 41;
  m_btnFont.m_nTop = T + 79;
  m_btnFont.m_nRight = 72;
  m_btnFont.m_nBottom = T + 110;
}
