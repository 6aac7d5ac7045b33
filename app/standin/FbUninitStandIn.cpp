// Stand-in for the media layer's platform end until the player library
// provides it.
#include "toolkit/UpperServices.h"
#include "app/standin/GfxUtilsStandIn.h"

void nxp_fb_uninit() { gfxStandInStop(); }
