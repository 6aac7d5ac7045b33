/*
 * Starts and ends DirectFB and hands out its display layers and their surfaces. gfx_utilsInit
 * creates the interface, records the OSD pixel format and starts the output, video and OSD
 * modules, holding gfx_semaphore throughout. Layers and surfaces are opened on first request and
 * kept in gfx_utilLayerInfo, which gfx_utilsTerminate empties before it releases the interface.
 * The layer getters therefore need a live pgfx_dfb for a first request.
 */
#include "player/display/GfxUtils.h"

#include <cstdio>
#include <string>

#include "platform/DebugPrint.h"
#include "platform/DirectFbSystem.h"
#include "platform/FbDevice.h"
#include "player/display/GfxCheck.h"
#include "player/display/GfxOsd.h"
#include "player/display/GfxOutput.h"
#include "player/provider/GfxVideo.h"
#include "player/state/AppControlInfo.h"
#include "toolkit/UpperServices.h"

IDirectFB* pgfx_dfb = nullptr;
IDirectFBSurface* pgfx_frameBuffer = nullptr;
nxp_semaphore* gfx_semaphore = nullptr;
GfxLayerInfo gfx_utilLayerInfo[GFX_UTILS_MAX_LAYERS];

namespace {

constexpr const char* kModule = "src/gfx_utils";

// The primary layer takes the frame buffer's size; without a mode the dummy
// system makes it 8 x 8.
void setModeOption() {
  int fd = platform::fbOpen("/dev/fb0");
  if (fd < 0) return;
  fb_var_screeninfo var{};
  // A size of zero sets no option, so DirectFB is not given a mode such as 0x0.
  if (platform::fbGetVarInfo(fd, &var) == 0 && var.xres > 0 && var.yres > 0) {
    const std::string mode = std::to_string(var.xres) + "x" + std::to_string(var.yres);
    GFX_CHECK(kModule, DirectFBSetOption("mode", mode.c_str()));
  }
  platform::fbClose(fd);
}

bool validLayer(int id) { return id >= 0 && id < GFX_UTILS_MAX_LAYERS; }

}  // namespace

// The number is an index into gfx_outputOsdMode. Formats not listed here share row 0.
int gfx_utilsOsdModeOf(DFBSurfacePixelFormat format) {
  switch (format) {
    case DSPF_ARGB4444: return 1;
    case DSPF_ARGB1555: return 2;
    case DSPF_RGB16: return 3;
    case DSPF_LUT8: return 4;
    default: return 0;
  }
}

// The semaphore is created free and taken at once, so other threads that take it wait until the
// modules are up. Options have to be set between DirectFBInit and DirectFBCreate, which reads
// them.
int gfx_utilsInit(int argc, char** argv) {
  nxp_sem_create(&gfx_semaphore);
  nxp_sem_get(gfx_semaphore);
  for (GfxLayerInfo& info : gfx_utilLayerInfo) info = GfxLayerInfo{nullptr, nullptr};
  GFX_CHECK(kModule, DirectFBInit(&argc, &argv));
  GFX_CHECK(kModule, platform::setDirectFbSystemOptions());
  setModeOption();
  GFX_CHECK(kModule, DirectFBSetOption("bg-color", "00000000"));
  GFX_CHECK(kModule, DirectFBCreate(&pgfx_dfb));
  GFX_CHECK(kModule, pgfx_dfb->SetCooperativeLevel(pgfx_dfb, DFSCL_FULLSCREEN));
  pgfx_frameBuffer = gfx_utilsGetSurface(0);
  // Starts from the stored format, which stays in force if the surface cannot report its own.
  DFBSurfacePixelFormat format = appControlInfo.outputInfo.osdPixelFormat;
  if (pgfx_frameBuffer->GetPixelFormat(pgfx_frameBuffer, &format) == DFB_OK)
    appControlInfo.outputInfo.osdPixelFormat = format;
  appControlInfo.outputInfo.osdMode = gfx_utilsOsdModeOf(appControlInfo.outputInfo.osdPixelFormat);
  gfx_outputInit();
  gfx_videoInit();
  gfx_osdInit();
  return nxp_sem_release(gfx_semaphore);
}

// A null pgfx_dfb makes a second call, or one before start-up, do nothing. The modules end first,
// while the layers and the interface still exist.
void gfx_utilsTerminate() {
  if (!pgfx_dfb) return;
  gfx_outputTerm();
  gfx_videoTerm();
  gfx_osdTerm();
  for (GfxLayerInfo& info : gfx_utilLayerInfo) {
    if (!info.pLayer) continue;
    // The surface came from the layer, so it is released before it.
    if (info.pSurface) info.pSurface->Release(info.pSurface);
    info.pSurface = nullptr;
    info.pLayer->Release(info.pLayer);
    info.pLayer = nullptr;
  }
  // This is the same pointer as layer 0's cached surface, already released in the loop, so it is
  // cleared and not released again.
  pgfx_frameBuffer = nullptr;
  tmDbg_Print(0, 0x100, "Releasing DirectFB Interface...\n");
  pgfx_dfb->Release(pgfx_dfb);
  pgfx_dfb = nullptr;
  nxp_sem_destroy(gfx_semaphore);
  gfx_semaphore = nullptr;
}

platform::DisplayLayer* gfx_utilsGetLayer(int which) {
  if (!validLayer(which)) return nullptr;
  GfxLayerInfo& info = gfx_utilLayerInfo[which];
  if (!info.pLayer) {
    GFX_CHECK(kModule, platform::getDisplayLayer(pgfx_dfb, which, &gfx_utilLayerInfo[which].pLayer));
    // Requested once, when the layer is first opened; DirectFB demands exclusive access before a
    // layer's configuration may be changed.
    info.pLayer->SetCooperativeLevel(info.pLayer, DLSCL_EXCLUSIVE);
  }
  return info.pLayer;
}

// Opens the layer too if needed. The cache owns the surface, so callers must not release it.
IDirectFBSurface* gfx_utilsGetSurface(int which) {
  platform::DisplayLayer* pLayer = gfx_utilsGetLayer(which);
  if (!pLayer) return nullptr;
  GfxLayerInfo& info = gfx_utilLayerInfo[which];
  if (!info.pSurface) GFX_CHECK(kModule, pLayer->GetSurface(pLayer, &gfx_utilLayerInfo[which].pSurface));
  return info.pSurface;
}

int gfx_utilsGetMainVideoLayer() { return gfx_outputVideoLayer; }
int gfx_utilsGetPipVideoLayer() { return gfx_outputPipLayer; }
