// The toolbar manager: a hidden view with its own port on a thread of its
// own, owning the history; it takes the browser commands that need that
// thread (stop, address dialog, history steps, home page) and posts load
// commands back to the browser panel.
#pragma once

#include <atomic>
#include <cstdint>

#include "browser/window/MsgPort.h"
#include "layout/views/XView.h"

class _BrowserWin;
class _HISTORY;

class _BrwsrTlbrMgr : public _MsgPort, public virtual _xView {
 public:
  explicit _BrwsrTlbrMgr(_BrowserWin* window);
  ~_BrwsrTlbrMgr() override;

  // Makes the manager's view in the browser panel on the manager's port.
  int create(zelHVIEW parent, long left, long top, long right, long bottom, zelHPORT port) override;
  int msgProc(tagMessage* msg) override;
  // The manager's message loop, while m_fRunning is set.
  void run();
  // Stops the browser's loads and clears the status line and progress bar.
  void tlbrStop();
  // A page arrived: takes the copies of current URL and title.
  long connected(char* url, char* text, char* currentURL, char* title);

  _BrowserWin* m_pWindow;
  _HISTORY* m_pHistory = nullptr;
  std::atomic<bool> m_fAddToHistory{true};
  long m_lResult = 0;
  std::atomic<uint8_t> m_fRunning{1};
};
