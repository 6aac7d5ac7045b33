// A browser dialog: a panel with its own port and a message loop, and the
// frame, which hides itself when its caption button is pressed. The loop and
// its dispatch are the browser application's: function keys reach the
// browser window from any of its windows, media keys the plug-in, and every
// other message the object of its window.
#pragma once

#include <atomic>
#include <cstdint>

#include "browser/window/MsgPort.h"
#include "browser/window/XPanel.h"

class _Dlg : public _MsgPort, public _xPanel {
 public:
  ~_Dlg() override;

  // Takes and dispatches the port's messages while the running flag is set;
  // hides the panel when it drops. Messages a modal box kept go first, in
  // order, before the next message is taken.
  long browserOpen();
  // Routes one message to its object.
  void m_fxnBrDispatchMsg(tagMessage msg);

  long m_lResult = 0;
  std::atomic<uint8_t> m_fRunning{1};
};

class _Frame : public _Dlg {
 public:
  // Hides the panel on its caption button (zelMSG_CAPTIONUP): 1; else 0.
  int msgProcDefault(tagMessage* msg) override;
};

// Hands a message to an object: msgProc, then msgProcDefault when msgProc
// did not handle it.
void deliverToObject(_xView* object, tagMessage* msg);
// Frees what a message for a window without object carries (load results,
// texts, URL arrays), so that nothing is lost when its window is gone.
void releaseMessageLoad(const tagMessage& msg);
// Keeps a message a modal box did not handle, for the browser's loop to
// dispatch after the box's caller returned.
void keepForBrowserLoop(const tagMessage& msg);
// Dispatches (in order) and forgets the kept messages.
void dispatchKeptMessages(_Dlg* loop);
// Frees the kept messages' loads without dispatching them (shut-down).
void dropKeptMessages();
