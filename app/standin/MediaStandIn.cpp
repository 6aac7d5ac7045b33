// Stand-in for the media layer's start-up calls until the player library
// provides them.
#include "toolkit/UpperServices.h"
#include "app/standin/GfxUtilsStandIn.h"

int nxp_fb_init() { return gfxStandInStart(); }
void tvHostApp_sound_setVolume(int) {}
void tvHostApp_initAspectRatio(int) {}
