// The media layer's DirectFB: start and end, the main interface, the display
// layers and their surfaces by layer id, and the semaphore that serialises
// start-up, the provider operations and the dimensions monitor.
#pragma once
#include "platform/DirectFb.h"
#include "platform/DisplayScreen.h"
#include "player/display/NxpSemaphore.h"

inline constexpr int GFX_UTILS_MAX_LAYERS = 5;

struct GfxLayerInfo {
  platform::DisplayLayer* pLayer;
  IDirectFBSurface* pSurface;
};

extern IDirectFB* pgfx_dfb;  // declared for the toolkit in UpperServices.h
extern IDirectFBSurface* pgfx_frameBuffer;
extern nxp_semaphore* gfx_semaphore;
extern GfxLayerInfo gfx_utilLayerInfo[GFX_UTILS_MAX_LAYERS];

// Starts DirectFB and the output, video and OSD modules; the result of
// releasing the semaphore. A failing DirectFB call is fatal.
int gfx_utilsInit(int argc, char** argv);
void gfx_utilsTerminate();
// Layer 0..4, made on first request and kept; null for other ids.
platform::DisplayLayer* gfx_utilsGetLayer(int id);
IDirectFBSurface* gfx_utilsGetSurface(int id);
int gfx_utilsGetMainVideoLayer();
int gfx_utilsGetPipVideoLayer();
// The OSD row of a surface pixel format.
int gfx_utilsOsdModeOf(DFBSurfacePixelFormat format);
