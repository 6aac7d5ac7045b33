// Inert answers to the calls the toolkit makes up into the player and the
// applications, for programs that link the toolkit without those libraries
// (other libraries' unit tests, fuzz targets, benchmarks): nothing starts,
// nothing beeps. Weak, so that a test which also links the player (a content
// player driving the player's front end) gets the player's own.
#include "toolkit/UpperServices.h"

#define QJN_INERT __attribute__((weak))

QJN_INERT int zelShell_PrepareApps() { return 0; }
QJN_INERT int nxp_fb_init() { return 0; }
QJN_INERT void nxp_fb_uninit() {}
QJN_INERT void tvHostApp_sound_setVolume(int) {}
QJN_INERT void tvHostApp_setAspectRatio(int) {}
QJN_INERT void tvHostApp_initAspectRatio(int) {}
QJN_INERT IDirectFB* pgfx_dfb = nullptr;
QJN_INERT bool appControlInfo_keyBeep() { return false; }
QJN_INERT void nxp_audioBeep(int) {}
