// How DirectFB runs on this machine. The box's own DirectFB start sets the
// options it always set; these are the ones the simulation adds: the dummy
// system (any other system fails here, which DirectFB treats as fatal), no
// virtual terminal, no signal handlers of DirectFB's own (the box installs
// its own), and no banner. Called after DirectFBInit, so nothing depends on
// a directfbrc file of the machine.
#pragma once
#include "platform/DirectFb.h"

namespace platform {

// DFB_OK, or the first option DirectFB refused.
DFBResult setDirectFbSystemOptions();

}  // namespace platform
