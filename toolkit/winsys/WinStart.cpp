#include "toolkit/winsys/WinStart.h"

#include <unistd.h>

#include <cstdio>
#include <memory>

#include "toolkit/winsys/Desktop.h"
#include "toolkit/input/RemoteControl.h"
#include "toolkit/input/RemoteInput.h"
#include "toolkit/winsys/Shell.h"
#include "toolkit/UpperServices.h"
#include "toolkit/winsys/VeltroConfig.h"
#include "toolkit/winsys/WinSys.h"
#include "platform/RunMark.h"

namespace {

// Remote-control input (acceptor and handler) for a visible screen.
void startRemoteInput(WinSys& winSys) { remoteInputStart(winSys); }
void stopRemoteInput() { remoteInputStop(); }

// A shut-down that left an application running must not free what that
// thread may still use: the process ends here, without destructors.
[[noreturn]] void endAfterAbandonment() {
  ir_runPendingReboot();
  fflush(stdout);
  fflush(stderr);
  _exit(0);
}

}  // namespace

void* winStart(void*) {
  if (!platform::holdRunMark()) printf("qjnbox: cannot hold the run mark; is another box running on this box root?\n");
  auto winSys = std::make_unique<WinSys>();
  if (_VeltroConfig::nVisible) startRemoteInput(*winSys);
  auto shell = std::make_unique<Shell>();
  auto desktop = std::make_unique<Desktop>(shell.get());
  desktop->RefreshScreen();
  zelShell_PrepareApps();
  platform::announceUp(_VeltroConfig::nScreenWidth, _VeltroConfig::nScreenHeight, _VeltroConfig::nVisible != 0);
  winSys->HandleEvent();

  if (shell->AbandonedApps()) endAfterAbandonment();
  desktop.reset();
  shell.reset();
  winSys.reset();
  if (_VeltroConfig::nVisible) stopRemoteInput();
  // A headless box has no remote input to stop, but may still be asked to
  // reboot (the control server's command).
  ir_runPendingReboot();
  fflush(stdout);
  return nullptr;
}
