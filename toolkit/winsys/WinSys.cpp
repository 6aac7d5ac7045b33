/*
 * Builds the window system, runs its main loop and routes input to panes. Each pass of HandleEvent
 * serves requests for the remote device, waits for a key, checks for an exit and, when no key
 * came, runs the timers. Keys go to the focus pane, pen events to the capturing pane or the one
 * under the pen. Other threads reach the loop through atomic flags, and panes are guarded by the
 * window-system lock.
 */
#include "toolkit/winsys/WinSys.h"

#include <unistd.h>

#include <cstdio>

#include "platform/NetIdentity.h"
#include "toolkit/winsys/Desktop.h"
#include "toolkit/draw/Display.h"
#include "toolkit/draw/Font.h"
#include "toolkit/draw/FrameBuffer.h"
#include "toolkit/draw/Graphic.h"
#include "toolkit/core/Message.h"
#include "toolkit/winsys/Pane.h"
#include "toolkit/draw/Resource.h"
#include "toolkit/winsys/Screen.h"
#include "toolkit/winsys/Shell.h"
#include "toolkit/draw/SysCursor.h"
#include "toolkit/widgets/Widget.h"
#include "toolkit/winsys/SysMsgQueue.h"
#include "toolkit/winsys/Timer.h"
#include "toolkit/winsys/VeltroConfig.h"
#include "toolkit/winsys/WinObj.h"

std::atomic<int32_t> gw_nWZTLockKey{0};

WinSys* WinSys::s_WinSys = nullptr;
// HandleEvent sets it to 1 and tests it at the end of each pass.
std::atomic<unsigned char> WinSys::s_fRunning{0};
int WinSys::s_nRegisterCnt = 0;

namespace {

int systemFontHeight() { return FNT_SysFont ? FNT_SysFont->GetWinSysFontH(nullptr) : 0; }

unsigned long hex(const void* p) { return reinterpret_cast<unsigned long>(p); }

}  // namespace

WinSys::WinSys(Devices devices) : m_pfnKeyEvtHandler(DefaultKeyEvtHandler), m_Devices(devices) {
  // Set first, so theWinSys() already answers while the parts below are built.
  s_WinSys = this;
  s_nRegisterCnt = 0;
  // The registries have to exist before the screen, which is a pane and enters itself in one.
  WinObj::InitialObjMan();
  ReadMac();
  // Read before the screen mode and the configured size are used.
  VeltroWztCfgInit();
  m_pSysQueue = std::make_unique<SysMsgQueue>();
  if (m_Devices == kWithDevices) {
    Graphic::Initial(_VeltroConfig::nScreenMode);
    m_nScreenWidth = zelGUI_get_ResolutionX();
    m_nScreenHeight = zelGUI_get_ResolutionY();
  } else {
    m_nScreenWidth = _VeltroConfig::nScreenWidth;
    m_nScreenHeight = _VeltroConfig::nScreenHeight;
  }
  // Corners are inclusive: 800 by 600 gives 0, 0, 799, 599.
  m_pScreen = std::make_unique<Screen>(zelRect(0, 0, m_nScreenWidth - 1, m_nScreenHeight - 1));
  if (m_Devices == kWithDevices) Resource::Initial();
  m_pCursor = std::make_unique<SysCursor>();
  _Timer::Initial(16);
}

// Takes down the parts that use panes and resources before the registries they are listed in, and
// the drawing layer after both. s_WinSys is cleared last, and only if it still names this
// instance.
WinSys::~WinSys() {
  _Timer::Release();
  m_pCursor.reset();
  if (m_Devices == kWithDevices) Resource::Release();
  m_pScreen.reset();
  m_pSysQueue.reset();
  WinObj::ReleaseObjMan();
  if (m_Devices == kWithDevices) Graphic::Release();
  if (s_WinSys == this) s_WinSys = nullptr;
}

void WinSys::ReadMac() {
  m_szMac[0] = '\0';
  unsigned char mac[6];
  // Without an address the text stays empty.
  if (!platform::hardwareAddress(mac)) return;
  // Six bytes make 12 hex digits, which with the closing zero fill the 13 characters of m_szMac.
  snprintf(m_szMac, sizeof m_szMac, "%02hX%02hX%02hX%02hX%02hX%02hX", static_cast<unsigned short>(mac[0]),
           static_cast<unsigned short>(mac[1]), static_cast<unsigned short>(mac[2]),
           static_cast<unsigned short>(mac[3]), static_cast<unsigned short>(mac[4]),
           static_cast<unsigned short>(mac[5]));
}

int WinSys::RegisterHandler(DriverEventHandler* handler) {
  // A fourth handler is refused. The count is static, so the constructor sets it back to 0 for a
  // new instance.
  if (s_nRegisterCnt >= kMaxHandlers) return 0;
  m_pHandlers[s_nRegisterCnt] = handler;
  m_Handles[s_nRegisterCnt].handle = handler->get_handle();
  m_Handles[s_nRegisterCnt].active = 1;
  ++s_nRegisterCnt;
  return 1;
}

void WinSys::WakeInput() {
  // Handlers are registered before the main loop starts and stay.
  for (int i = 0; i < s_nRegisterCnt; ++i) m_pHandlers[i]->WakeUp();
}

void WinSys::ServeRemoterRequests() {
  // Close is served before open, so when both are pending the device ends up open.
  if (m_nCloseRemote.load()) {
    puts("m_nWZTCloseInputDevice");
    m_nCloseRemote = 0;
    if (m_pRemoterDevice) m_pRemoterDevice->Close();
  }
  if (m_nOpenRemote.load()) {
    puts("m_nWZTOpenInputDevice ");
    m_nOpenRemote = 0;
    if (m_pRemoterDevice) m_pRemoterDevice->Open();
  }
}

int WinSys::PollInput() {
  // Answers 0 without waiting; the main loop then runs the timers and sleeps briefly.
  if (gw_nWZTLockKey.load() != 0 || s_nRegisterCnt == 0) return 0;
  // Timers fire between key waits, so a wait that outlasts the next due
  // timer would hold every timer to the remote's one-second rhythm.
  uint32_t wait = _Timer::MsUntilDue(kInputWaitMs);
  // A timer due in 3 ms still gives a wait of 10 ms; one due in 250 ms gives 250.
  if (wait < kShortestInputWaitMs) wait = kShortestInputWaitMs;
  // Only the handler registered first is polled.
  return m_pHandlers[0]->HandleEventWithin(static_cast<int>(wait));
}

int WinSys::HandleEvent() {
  s_fRunning = 1;
  gw_nWZTLockKey = 0;
  do {
    ServeRemoterRequests();
    int delivered = PollInput();
    Shell* shell = Shell::theShell();
    // The exit request ends the loop with the shell's result, or 0 without a shell.
    if (m_nExit.load() == 1) return shell ? shell->Exit() : 0;
    if (shell && shell->Is_Exit()) shell->ExitApps();
    // A pass that delivered a key goes straight on to the next, so waiting keys are read without a
    // pause.
    if (!delivered) {
      _Timer::Kick();
      usleep(500);
    }
  } while (s_fRunning.load());
  return 0;
}

void WinSys::DefaultKeyEvtHandler(const Event& e) {
  WinSys* ws = s_WinSys;
  // Keeps the focus pane from being destroyed by a locked call while it handles the key.
  ws->lock();
  printf("DefaultKeyEvtHandler 0x%lx\n", hex(ws->m_pFocus));
  if (ws->m_pFocus) {
    Event copy = e;
    ws->m_pFocus->Deliver(copy);
  }
  ws->unlock();
}

void WinSys::GetFocusSelText(char* buffer, int size) {
  Pane* focus = m_pFocus;
  // The registry compares addresses, so a focus pane that is gone is not touched.
  if (!focus || !WinObj::PaneManager || !WinObj::PaneManager->has(focus)) return;
  if (auto* widget = dynamic_cast<Widget*>(focus)) widget->GetSelText(buffer, size);
}

Pane* WinSys::GetFocus(Pane* pane) {
  printf("WinSys::GetFocus 0x%lx\n", hex(pane));
  // Setting the same focus again sends no messages and answers null.
  if (pane == m_pFocus) return nullptr;
  // The old pane hears of its loss before the new one is told. By the time of zelMSG_SETFOCUS,
  // Focus() already answers the new pane.
  Pane* old = ReleaseFocus(m_pFocus);
  m_pFocus = pane;
  if (Pane::IsPane(pane)) pane->Deliver(Event(zelMSG_SETFOCUS, 0, 0, 0, 0));
  return old;
}

Pane* WinSys::ReleaseFocus(Pane* pane) {
  if (pane != m_pFocus) return nullptr;
  // Remembered before the message goes out. A dead pane just loses the focus, with no message and
  // a null answer.
  bool live = Pane::IsPane(pane);
  if (live) pane->Deliver(Event(zelMSG_KILLFOCUS, 0, 0, 0, 0));
  m_pFocus = nullptr;
  return live ? pane : nullptr;
}

void WinSys::SendInsertText(intptr_t p1, intptr_t p2) {
  if (m_pFocus) m_pFocus->Deliver(Event(zelMSG_INSERTTEXT, p1, p2, 0, 0));
}

// The latest capture goes to the head and gets the pen; earlier ones stay behind it and take over
// when it is released.
void WinSys::GetCapture(Pane* pane) { m_CaptureList.AddHead(pane); }

void WinSys::ReleaseCapture(Pane* pane) { m_CaptureList.RemoveFind(pane); }

void WinSys::HandlePen(int msg, int x, int y, int button) {
  if (!m_fCursorOn) return;
  WinSysLock lock;
  SysCursor* cursor = SysCursor::theSysCursor();
  if (cursor && cursor->Tracked() && !(m_nPenMode & 1)) {
    zelRect r = cursor->NewPanePosition();
    Pane* pane = cursor->Track(nullptr);
    pane->NewPosition(r.left(), r.top(), r.right(), r.bottom());
    return;
  }
  Pane* target = nullptr;
  {
    // Locked just long enough to read the head; a sentinel there means nobody has captured the
    // pen.
    _MutexHold hold(m_CaptureList.Semaphore());
    DListNode<Pane*>* first = m_CaptureList.Head()->m_pNext;
    if (!m_CaptureList.IsSentinel(first)) target = first->m_Value;
  }
  Desktop* desktop = Desktop::theDesktop();
  // Without a capture the topmost pane under the pen is the target, and the desktop when none
  // accepts the point.
  if (!target && desktop) target = desktop->Accept(Point(x, y));
  if (!target) target = desktop;
  if (!target) return;
  Point p(x, y);
  // The target gets the point in its own coordinates.
  target->AbsToLogic(p);
  target->Deliver(Event(msg, p.x, p.y, button, 0));
}

void WinSys::ClearScreen(uint32_t colour) {
  WinSysLock lock;
  SysCursorLock cursor;
  Display::Clear(colour);
}

int WinSys::GetMetrics(int index) {
  Screen* screen = Screen::s_Screen;
  // As unsigned, a negative index falls to the default and answers 0.
  switch (static_cast<unsigned>(index)) {
    case 0:
      return systemFontHeight();
    case 1:
      return Display::GetColors();
    case 2:
      // Both edges count, so 0 to 799 is 800 wide.
      return screen ? screen->rect().right() - screen->rect().left() + 1 : 0;
    case 3:
      return screen ? screen->rect().bottom() - screen->rect().top() + 1 : 0;
    case 4:
      return _VeltroConfig::nRasterLeft;
    case 5:
      return _VeltroConfig::nRasterTop;
    case 6:
      return _VeltroConfig::nRasterRight;
    case 7:
      return _VeltroConfig::nRasterBottom;
    default:
      return 0;
  }
}

void WinSys::SetAutoRedraw(bool on) {
  // A count that starts at 1, so calls nest: off, off, on, on runs 0, -1, 0, 1, and the screen is
  // refreshed at the last step.
  int now = (m_nAutoRedraw += on ? 1 : -1);
  if (now == 1 && Desktop::theDesktop()) Desktop::theDesktop()->RefreshScreen();
}

void WinSys::WaitServed(std::atomic<int32_t>& request) {
  // When the same request is already pending, the caller returns at once. The first caller sleeps
  // in steps of 100 ms until the main loop clears the flag, so the main loop's own thread must not
  // call this.
  if (request.exchange(1) != 0) return;
  while (request.load() != 0) usleep(100 * 1000);
}

void WinSys::OpenRemoterDevice() { WaitServed(m_nOpenRemote); }
void WinSys::CloseRemoterDevice() { WaitServed(m_nCloseRemote); }

// The cursor shows nothing, so switching it changes only the flag.
void WinSys::CursorOff() { m_fCursorOn = 0; }
// While the flag is 0, HandlePen drops pen events.
void WinSys::CursorOn() { m_fCursorOn = 1; }

void WinSys::MoveTrack(Pane* pane) {
  if (m_fPenDrag && SysCursor::theSysCursor()) SysCursor::theSysCursor()->Track(pane);
}

// Any nonzero value is stored as 1.
void WinSys::SetEnableColorKey(int on) { g_nZelEnableColorKey = on ? 1 : 0; }
int WinSys::GetEnableColorKey() const { return g_nZelEnableColorKey; }
