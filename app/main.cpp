// Process entry of the box: the optional first argument is the screen mode;
// everything else runs on the GUI thread, and the process ends with it.
#include <pthread.h>

#include <cstdio>
#include <cstdlib>

#include "app/testapps/TestApps.h"
#include "signage/startup/PrepareApps.h"
#include "toolkit/winsys/VeltroConfig.h"
#include "toolkit/winsys/WinStart.h"

int main(int argc, char** argv) {
  // Diagnostics are lines on standard output; each is out as it is written,
  // also into a pipe, so a watcher sees them in time and none is lost when
  // the process is killed.
  setvbuf(stdout, nullptr, _IOLBF, 0);
  if (argc > 1) _VeltroConfig::nScreenMode = static_cast<int32_t>(strtol(argv[1], nullptr, 10));
  // The system tests' applications, started instead of the box's own when
  // QJNBOX_TEST_APPS is set.
  zelShell_SetTestAppsStarter(startTestApps);
  pthread_t gui;
  if (pthread_create(&gui, nullptr, winStart, nullptr) != 0) {
    perror("pthread_create");
    return 1;
  }
  pthread_join(gui, nullptr);
  return 0;
}
