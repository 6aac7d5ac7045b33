// The media layer's platform start and end (called by the toolkit's hardware
// initialisation), the signal handlers, and the key click.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/AudioDevice.h"
#include "player/display/GfxUtils.h"
#include "player/display/Sound.h"
#include "player/state/AppControlInfo.h"
#include "toolkit/UpperServices.h"
#include "toolkit/winsys/WinSys.h"

namespace {

int g_audioHandle = 0;
volatile sig_atomic_t g_stopHandled = 0;

void writeLine(const char* text) {
  ssize_t ignored = write(STDOUT_FILENO, text, strlen(text));
  (void)ignored;
}

// Only flags and write(2): the command loop and the window system see the
// flags in their next pass and the process ends through its normal
// shut-down.
void stopHandler(int sig) {
  if (g_stopHandled) return;
  g_stopHandled = 1;
  char line[64];
  // Formatting a small number by hand keeps the handler async-signal-safe.
  char digits[12];
  int n = 0;
  unsigned v = static_cast<unsigned>(sig);
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v && n < 11);
  size_t len = 0;
  const char* head = "Stopping Command Loop ... (signal ";
  for (const char* c = head; *c; ++c) line[len++] = *c;
  while (n) line[len++] = digits[--n];
  line[len++] = ')';
  line[len++] = '\n';
  line[len] = '\0';
  writeLine(line);
  writeLine("**** Hit <return> to continue ****\n");
  appControlInfo.commandLoopRunning = 0;
  if (WinSys* winSys = WinSys::theWinSys()) winSys->SetExit();
}

void installHandler(int sig, void (*handler)(int)) {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
}

}  // namespace

int nxp_fb_init() {
  appInfo_init();
  // Test hook: the player never sets the key click itself.
  const char* beep = getenv("QJNBOX_KEYBEEP");
  appControlInfo.keyBeep = beep && strcmp(beep, "1") == 0;
  int result = tmdlAudioIO_OpenM(&g_audioHandle, 0);
  if (result != 0) {
    fprintf(stderr, "tvHostApp: error in tmdlAudioIO_OpenM %d", result);
    return 1;
  }
  tmdlAudioIO_SelectBeep(g_audioHandle, 3, 0);
  char name[] = "nxp_fb_init";
  char* argv[] = {name, nullptr};
  gfx_utilsInit(1, argv);
  if (sound_init() != 0) printf("Error starting sound implementation\n");
  g_stopHandled = 0;
  installHandler(SIGINT, stopHandler);
  installHandler(SIGTERM, stopHandler);
  // SIGSEGV keeps its default action: a handler that returns would run the
  // faulting instruction again.
  // A write to a closed socket returns an error instead of ending the process.
  signal(SIGPIPE, SIG_IGN);
  fflush(stdout);
  return 0;
}

void nxp_fb_uninit() {
  gfx_utilsTerminate();
  sound_term();
  tmdlAudioIO_Close(g_audioHandle);
  g_audioHandle = 0;
}

bool appControlInfo_keyBeep() { return appControlInfo.keyBeep != 0; }

void nxp_audioBeep(int value) { tmdlAudioIO_AudioBeep(g_audioHandle, value); }
