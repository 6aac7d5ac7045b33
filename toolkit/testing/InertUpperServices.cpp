// Inert answers to the calls the toolkit makes up into the player and the
// applications, for programs that link the toolkit without those libraries
// (other libraries' unit tests, fuzz targets, benchmarks): nothing starts,
// nothing beeps.
#include "toolkit/UpperServices.h"

int zelShell_PrepareApps() { return 0; }
int nxp_fb_init() { return 0; }
void nxp_fb_uninit() {}
void tvHostApp_sound_setVolume(int) {}
void tvHostApp_initAspectRatio(int) {}
IDirectFB* pgfx_dfb = nullptr;
bool appControlInfo_keyBeep() { return false; }
void nxp_audioBeep(int) {}
