// The main loop's input handler for the remote: waits up to a second (or the
// time the main loop gives) for one key and delivers it through the window
// system's key-event handler.
#pragma once
#include "toolkit/input/RemoterAcceptor.h"
#include "toolkit/winsys/WinSys.h"

class RemoterEventHandler : public DriverEventHandler {
 public:
  RemoterEventHandler(RemoterAcceptor* acceptor, WinSys* winSys);
  ~RemoterEventHandler() override = default;

  // 1 when a key was delivered, else 0.
  int HandleEvent() override;
  int HandleEventWithin(int waitMs) override;
  void WakeUp() override;
  intptr_t get_handle() const override { return m_pAcceptor->get_handle(); }

 private:
  RemoterAcceptor* m_pAcceptor;
  WinSys* m_pWinSys;
};
