/*
 * Owns the acceptor and handler pair between start and stop; the handler keeps a raw pointer to
 * the acceptor.
 */
#include "toolkit/input/RemoteInput.h"

#include <cstdio>
#include <memory>

#include "toolkit/input/RemoteControl.h"
#include "toolkit/input/RemoterAcceptor.h"
#include "toolkit/input/RemoterEventHandler.h"
#include "toolkit/winsys/WinSys.h"

namespace {
std::unique_ptr<RemoterAcceptor> g_acceptor;
std::unique_ptr<RemoterEventHandler> g_handler;
}  // namespace

void remoteInputStart(WinSys& winSys) {
  g_acceptor = std::make_unique<RemoterAcceptor>();
  g_handler = std::make_unique<RemoterEventHandler>(g_acceptor.get(), &winSys);
  winSys.SetRemoterDevice(g_acceptor.get());
  puts("new RemoterEventHandler");
}

void remoteInputStop() {
  g_acceptor.reset();
  g_handler.reset();
  // The request is cleared as it is taken, so a second stop does not reboot again.
  ir_runPendingReboot();
}
