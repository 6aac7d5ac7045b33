// Trivial definitions of the functions the toolkit calls upward (defined by
// the player and the applications in the real executable), so webbase's
// tests link against the toolkit without those libraries.
#include "toolkit/UpperServices.h"

int zelShell_PrepareApps() { return 0; }
int nxp_fb_init() { return 0; }
void nxp_fb_uninit() {}
void tvHostApp_sound_setVolume(int) {}
void tvHostApp_initAspectRatio(int) {}
IDirectFB* pgfx_dfb = nullptr;
bool appControlInfo_keyBeep() { return false; }
void nxp_audioBeep(int) {}
