/*
 * Registers itself with the window system; each HandleEvent call waits for one key and passes it
 * to ir_handler.
 */
#include "toolkit/input/RemoterEventHandler.h"

#include <cstdio>

#include "toolkit/input/RemoteControl.h"

RemoterEventHandler::RemoterEventHandler(RemoterAcceptor* acceptor, WinSys* winSys)
    : m_pAcceptor(acceptor), m_pWinSys(winSys) {
  puts("m_WinSys->RegisterHandler");
  m_pWinSys->RegisterHandler(this);
}

int RemoterEventHandler::HandleEvent() { return HandleEventWithin(1000); }

void RemoterEventHandler::WakeUp() { ir_wake(); }

int RemoterEventHandler::HandleEventWithin(int waitMs) {
  int scanCode = ir_read(waitMs);
  if (scanCode == 0) return 0;
  // A known key counts as handled even when no key-event handler is set to receive it.
  if (ir_handler(scanCode)) return 1;
  printf("undealt scancode = 0x%x\n", static_cast<unsigned>(scanCode));
  return 0;
}
