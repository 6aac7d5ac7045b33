// Stand-in for the media layer's DirectFB start and end (and its audio
// device) until the player library provides them: nxp_fb_init and
// nxp_fb_uninit call these.
#pragma once

// The audio device with its key click, then DirectFB's main interface
// `pgfx_dfb`. 0, or 1 when the audio device cannot be opened.
int gfxStandInStart();
void gfxStandInStop();
