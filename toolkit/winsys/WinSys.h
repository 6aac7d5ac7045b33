// The window system: one instance, built and run by the GUI thread
// (winStart). It keeps the input handlers and the key-event handler, the
// focus pane, the pen-capture list, the global lock, the box's hardware
// address and the main loop.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "toolkit/core/DList.h"
#include "toolkit/core/Event.h"
#include "toolkit/core/Mutex.h"

class Pane;
class Screen;
class SysCursor;
class SysMsgQueue;

// Stops the main loop from polling the input handler while nonzero (nothing
// sets it; the loop clears it when it starts).
extern std::atomic<int32_t> gw_nWZTLockKey;

// An input source polled by the main loop.
class DriverEventHandler {
 public:
  DriverEventHandler() = default;
  virtual ~DriverEventHandler() = default;
  DriverEventHandler(const DriverEventHandler&) = delete;
  DriverEventHandler& operator=(const DriverEventHandler&) = delete;

  // Waits a while for input and delivers it; nonzero when a key was delivered.
  virtual int HandleEvent() = 0;
  // As HandleEvent, waiting at most about `waitMs` (the main loop's wait
  // until its next timer is due); a handler that cannot wait less keeps its
  // own wait.
  virtual int HandleEventWithin(int waitMs) {
    (void)waitMs;
    return HandleEvent();
  }
  virtual intptr_t get_handle() const = 0;
  // Ends a wait of HandleEventWithin in progress, or makes the next one
  // return at once; any thread may call it.
  virtual void WakeUp() {}
};

// The remote-control device that the main loop closes and reopens when
// another thread asks for it.
class RemoterDevice {
 public:
  virtual ~RemoterDevice() = default;
  virtual void Open() = 0;
  virtual void Close() = 0;
};

typedef void (*KeyEvtHandler)(const Event&);

class WinSys {
 public:
  static constexpr int kMaxHandlers = 3;
  // The main loop waits for a key up to a second, but only until the next
  // timer is due, and never less than one timer tick.
  static constexpr uint32_t kInputWaitMs = 1000;
  static constexpr uint32_t kShortestInputWaitMs = 10;

  // kCoreOnly leaves out the drawing layer with the hardware
  // initialisation and the resources (for tests of the window system).
  enum Devices { kWithDevices, kCoreOnly };

  explicit WinSys(Devices devices = kWithDevices);
  ~WinSys();
  WinSys(const WinSys&) = delete;
  WinSys& operator=(const WinSys&) = delete;

  static WinSys* theWinSys() { return s_WinSys; }
  static bool IsRunning() { return s_fRunning.load() != 0; }

  // 0 when three handlers are registered already, else 1.
  int RegisterHandler(DriverEventHandler* handler);
  // Something the main loop's key wait was measured by has changed (a timer
  // was taken): the wait in progress ends, and the next is measured anew.
  void WakeInput();
  // The main loop; returns once the shell has shut the applications down.
  int HandleEvent();

  // Set from the applications' threads while the main loop reads it for
  // every key.
  void SetKeyEvtHandler(KeyEvtHandler fn) { m_pfnKeyEvtHandler.store(fn); }
  KeyEvtHandler GetKeyEvtHandler() const { return m_pfnKeyEvtHandler.load(); }
  static void DefaultKeyEvtHandler(const Event& e);

  // Focus moves; both return the pane that lost the focus when it is live.
  Pane* GetFocus(Pane* pane);
  Pane* ReleaseFocus(Pane* pane);
  Pane* Focus() const { return m_pFocus; }
  // The focus widget's selected text (empty for other panes); nothing when
  // the focus pane is gone.
  void GetFocusSelText(char* buffer, int size);
  void SendInsertText(intptr_t p1, intptr_t p2);

  // Pen capture: the head of the list gets the pen events.
  void GetCapture(Pane* pane);
  void ReleaseCapture(Pane* pane);
  TDList<Pane*>& CaptureList() { return m_CaptureList; }
  void HandlePen(int msg, int x, int y, int button);

  void ClearScreen(uint32_t colour);
  int GetMetrics(int index);
  void SetAutoRedraw(bool on);
  int AutoRedrawCount() const { return m_nAutoRedraw.load(); }

  // Called from other threads; they sleep until the main loop served them.
  void OpenRemoterDevice();
  void CloseRemoterDevice();
  void SetRemoterDevice(RemoterDevice* device) { m_pRemoterDevice = device; }

  void CursorOff();
  void CursorOn();
  bool IsCursorOn() const { return m_fCursorOn != 0; }
  void MoveTrack(Pane* pane);

  void SetEnableColorKey(int on);
  int GetEnableColorKey() const;

  // The exit request, answered by the main loop with Shell::Exit.
  void SetExit() { m_nExit = 1; }
  int ScreenWidth() const { return m_nScreenWidth; }
  int ScreenHeight() const { return m_nScreenHeight; }
  void SetScreenSize(int w, int h) {
    m_nScreenWidth = w;
    m_nScreenHeight = h;
  }

  void lock() { m_Lock.wait(); }
  void unlock() { m_Lock.signal(); }
  const char* GetMac() const { return m_szMac; }
  int Reserved() const { return m_nReserved; }
  void Nop() {}

  static WinSys* s_WinSys;
  static std::atomic<unsigned char> s_fRunning;
  static int s_nRegisterCnt;

 private:
  void ReadMac();
  void ServeRemoterRequests();
  int PollInput();
  static void WaitServed(std::atomic<int32_t>& request);

  unsigned char m_fPenDrag = 0;
  int32_t m_nPenMode = 0;
  int32_t m_nScreenWidth = 0;
  int32_t m_nScreenHeight = 0;
  std::atomic<int32_t> m_nCloseRemote{0};
  std::atomic<int32_t> m_nOpenRemote{0};
  std::atomic<int32_t> m_nExit{0};
  std::atomic<KeyEvtHandler> m_pfnKeyEvtHandler;
  std::atomic<int32_t> m_nAutoRedraw{1};
  TDList<Pane*> m_CaptureList;
  Pane* m_pFocus = nullptr;
  int32_t m_nReserved = 0;
  _Mutex m_Lock;
  unsigned char m_fCursorOn = 1;
  char m_szMac[13] = {};
  struct HandlerEntry {
    intptr_t handle;
    int32_t active;
  } m_Handles[kMaxHandlers];
  DriverEventHandler* m_pHandlers[kMaxHandlers];
  RemoterDevice* m_pRemoterDevice = nullptr;
  Devices m_Devices;
  std::unique_ptr<SysMsgQueue> m_pSysQueue;
  std::unique_ptr<Screen> m_pScreen;
  std::unique_ptr<SysCursor> m_pCursor;
};

// Holds the window-system lock for one scope. Without a window system there
// are no panes to guard (every handle is dead), so nothing is held.
class WinSysLock {
 public:
  WinSysLock() : m_pWinSys(WinSys::theWinSys()) {
    if (m_pWinSys) m_pWinSys->lock();
  }
  ~WinSysLock() {
    if (m_pWinSys) m_pWinSys->unlock();
  }
  WinSysLock(const WinSysLock&) = delete;
  WinSysLock& operator=(const WinSysLock&) = delete;

 private:
  WinSys* m_pWinSys;
};
