// Stand-in for the media layer's start-up calls until the player library
// provides them.
#include "toolkit/UpperServices.h"

int nxp_fb_init() { return 0; }
void tvHostApp_sound_setVolume(int) {}
void tvHostApp_initAspectRatio(int) {}
