// Process entry of the box: the optional first argument is the screen mode;
// everything else runs on the GUI thread, and the process ends with it.
#include <malloc.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>

#include "app/testapps/TestApps.h"
#include "signage/startup/PrepareApps.h"
#include "toolkit/core/FreeHeap.h"
#include "toolkit/winsys/VeltroConfig.h"
#include "toolkit/winsys/WinStart.h"

namespace {

// A box plays for months, so its resident memory must stay flat. The players
// start threads for each clip, and glibc gives threads heaps of their own
// (arenas) that each keep the memory freed in them; and once a large picture
// has been freed, glibc carves later pictures out of those heaps instead of
// mapping them, so each heap keeps megabytes it no longer uses. Nothing
// leaked, yet a playlist channel grew about 2 kB/s. One heap for every thread,
// and large blocks mapped and given back as soon as they are freed, cut that
// creep about sevenfold (bench/soak_memory.py measures it).
// The free space at the heap's top is given back only beyond a few
// megabytes: at the default 128 kB every page change gave back the freed
// page and faulted fresh memory in for the next one (a system call and a
// fault per page, each dear in a virtual machine), while the space kept is
// bounded and reused, so the memory still stays flat.
void keepHeapFlat() {
  mallopt(M_ARENA_MAX, 1);
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(kHeapFreeKept));
}

}  // namespace

int main(int argc, char** argv) {
  // Before any thread starts, so that none gets a heap of its own.
  keepHeapFlat();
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
