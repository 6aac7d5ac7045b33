// Stand-in for the media layer's DirectFB main interface and key click.
// Also a test hook: QJNBOX_KEYBEEP=1 sets the key-click flag, which nothing
// in the box sets.
#include "app/standin/GfxUtilsStandIn.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/AudioDevice.h"
#include "platform/DirectFbSystem.h"
#include "toolkit/UpperServices.h"

IDirectFB* pgfx_dfb = nullptr;

namespace {

int g_audioHandle = 0;

// A failed DirectFB start ends the process, as DirectFB's fatal error does.
void check(DFBResult result, const char* call, int line) {
  if (result == DFB_OK || result == DFB_UNIMPLEMENTED) return;
  fprintf(stderr, "%s <%d>:\n\t", "src/gfx_utils", line);
  DirectFBErrorFatal(call, result);
}

int gfx_utilsInit(int argc, char** argv) {
  check(DirectFBInit(&argc, &argv), "DirectFBInit(&argc, &argv)", __LINE__);
  check(platform::setDirectFbSystemOptions(), "DirectFBSetOption(system options)", __LINE__);
  check(DirectFBSetOption("bg-color", "00000000"), "DirectFBSetOption(\"bg-color\", \"00000000\")", __LINE__);
  check(DirectFBCreate(&pgfx_dfb), "DirectFBCreate(&pgfx_dfb)", __LINE__);
  check(pgfx_dfb->SetCooperativeLevel(pgfx_dfb, DFSCL_FULLSCREEN),
        "pgfx_dfb->SetCooperativeLevel(pgfx_dfb, DFSCL_FULLSCREEN)", __LINE__);
  return 0;
}

void gfx_utilsTerminate() {
  if (!pgfx_dfb) return;
  pgfx_dfb->Release(pgfx_dfb);
  pgfx_dfb = nullptr;
}

}  // namespace

int gfxStandInStart() {
  int result = tmdlAudioIO_OpenM(&g_audioHandle, 0);
  if (result != 0) {
    fprintf(stderr, "tvHostApp: error in tmdlAudioIO_OpenM %d", result);
    return 1;
  }
  tmdlAudioIO_SelectBeep(g_audioHandle, 3, 0);
  char name[] = "nxp_fb_init";
  char* argv[] = {name, nullptr};
  gfx_utilsInit(1, argv);
  return 0;
}

void gfxStandInStop() {
  gfx_utilsTerminate();
  tmdlAudioIO_Close(g_audioHandle);
  g_audioHandle = 0;
}

bool appControlInfo_keyBeep() {
  const char* env = getenv("QJNBOX_KEYBEEP");
  return env && strcmp(env, "1") == 0;
}

void nxp_audioBeep(int value) { tmdlAudioIO_AudioBeep(g_audioHandle, value); }
