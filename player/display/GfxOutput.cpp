/*
 * Manages the display output: it lists the screen's modes, places and fades the layers, and sets
 * mixer, level and flicker filter. gfx_outputInit needs pgfx_dfb; it opens the screen, finds the
 * video layers, builds the mode table and starts a thread. That thread sleeps on
 * gfx_outputDimensionsEvent and, when woken, refits the main video layer under gfx_semaphore from
 * appControlInfo and the scale globals. Source and destination changes end in one helper that
 * remembers the last rectangle, so the next change can be animated from it. gfx_outputTerm joins
 * the thread before it releases the screen and the event.
 */
#include "player/display/GfxOutput.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/DebugPrint.h"
#include "platform/DisplayScreen.h"
#include "platform/VideoRenderer.h"
#include "player/MediaLayerCalls.h"
#include "player/display/GfxCheck.h"
#include "player/display/GfxOsd.h"
#include "player/display/GfxUtils.h"
#include "player/provider/GfxVideo.h"
#include "player/state/AppControlInfo.h"
#include "player/state/PlayerServices.h"
#include "toolkit/UpperServices.h"

// Only rows below gfx_outputModeCount are valid. A row's index is the mode number kept in
// appControlInfo.outputInfo.currentMode, so a rebuilt table can give the same number another
// meaning.
GfxOutputMode gfx_outputMode[GFX_OUTPUT_MAX_MODES];
int gfx_outputModeCount = 0;
const GfxOsdMode gfx_outputOsdMode[5] = {
    {32, 8, 16, 8, 8, 8, 0, 8, 24, "ARGB", "32 Bit ARGB (8888)"},
    {16, 4, 8, 4, 4, 4, 0, 4, 12, "ARGB4444", "16 Bit ARGB (4444)"},
    {16, 5, 10, 5, 5, 5, 0, 1, 15, "ARGB1555", "16 Bit ARGB (1555)"},
    {16, 5, 11, 6, 5, 5, 0, 0, 16, "RGB16", "16 Bit RGB (565)"},
    {8, 3, 5, 3, 2, 2, 0, 0, 8, "LUT8", "8 Bit CLUT (332)"},
};
// Start values until gfx_outputInit puts in the current mode's size; the animated screen
// rectangles are clipped to them.
int gfx_outputScreenWidth = 720;
int gfx_outputScreenHeight = 576;
// Used as they stand unless the layer enumeration finds a layer whose description holds the
// matching name.
int gfx_outputVideoLayer = 3;
int gfx_outputPipLayer = 2;
// When nonzero, the dimensions thread takes the position and size below as they are. When zero, it
// works out a size itself and writes it back into the width and height below.
int gfx_outputUseScaleParams = 0;
int gfx_outputScale_x = 0;
int gfx_outputScale_y = 0;
int gfx_outputScaleWidth = 720;
int gfx_outputScaleHeight = 576;
// Wakes the dimensions thread. It is null before gfx_outputInit and again after gfx_outputTerm, so
// senders that may run then have to test it.
nxp_semaphore* gfx_outputDimensionsEvent = nullptr;

namespace {

constexpr const char* kModule = "src/gfx_output";
constexpr uint32_t kUnit = 0;  // tvHostApp_DbgUnit_gfx_output: not set
// Stands in for the real error of a failed rectangle step; GFX_CHECK lets this value pass, so such
// a failure does not end the process.
constexpr DFBResult kStepFailed = DFB_UNIMPLEMENTED;  // the operation's "6"
// 15 ms between steps, so a fade of 12 steps holds its caller for at least 180 ms.
constexpr useconds_t kStepSleep = 15000;

platform::DisplayScreen* gfx_outputScreen = nullptr;
DFBRectangle gfx_outputSourceRectangle[2];
// Indexed by layer id, unlike the source rectangles, which have row 0 for the main layer and row 1
// for picture in picture. A width of 0 means that no rectangle was set yet.
DFBRectangle gfx_outputDestinationRectangle[GFX_UTILS_MAX_LAYERS];
int gfx_outputBlendOpacity[2] = {255, 255};
// Numbers the layers in the order the callback sees them, so it must be 0 before each enumeration.
int g_layerCounter = 0;
pthread_t g_dimensionsThread;
bool g_dimensionsThreadExists = false;
// Cleared before the event is sent, so that the woken thread finds it 0 and leaves its loop.
volatile int g_dimensionsRunning = 0;

struct NamedBit {
  int value;
  const char* name;
};
constexpr NamedBit kStandards[] = {{DSETV_PAL, "PAL"},       {DSETV_NTSC, "NTSC"},     {DSETV_SECAM, "SECAM"},
                                   {DSETV_PAL_60, "PAL_60"}, {DSETV_PAL_BG, "PAL_BG"}, {DSETV_PAL_I, "PAL_I"},
                                   {DSETV_PAL_M, "PAL_M"},   {DSETV_PAL_N, "PAL_N"},   {DSETV_PAL_NC, "PAL_NC"},
                                   {DSETV_NTSC_M_JPN, "NTSC_M_JPN"}};
// The platform's resolution bits (1360_768 is its own).
constexpr int kRes1360x768 = 8192;
struct ResolutionRow {
  int value;
  const char* name;
  int frequency;
  int signals;
  int scanMode;
};
// The encoder reports one bit for a resolution, and that bit adds every row with this value:
// DSOR_1920_1080 alone gives four modes, which differ in frequency or scan mode. The row order is
// the order of the mode numbers.
constexpr ResolutionRow kResolutionRows[] = {
    {DSOR_720_480, "720_480", DSEF_59_94HZ, DSOS_YCBCR, DSESM_PROGRESSIVE},
    {DSOR_720_480, "720_480", DSEF_60HZ, DSOS_YCBCR, DSESM_PROGRESSIVE},
    {DSOR_720_576, "720_576", DSEF_50HZ, DSOS_YCBCR, DSESM_PROGRESSIVE},
    {DSOR_1280_720, "1280_720", DSEF_50HZ, DSOS_YCBCR, DSESM_PROGRESSIVE},
    {DSOR_1280_720, "1280_720", DSEF_59_94HZ, DSOS_YCBCR, DSESM_PROGRESSIVE},
    {DSOR_1280_720, "1280_720", DSEF_60HZ, DSOS_YCBCR, DSESM_PROGRESSIVE},
    {DSOR_1920_1080, "1920_1080", DSEF_50HZ, DSOS_YCBCR, DSESM_INTERLACED},
    {DSOR_1920_1080, "1920_1080", DSEF_59_94HZ, DSOS_YCBCR, DSESM_INTERLACED},
    {DSOR_1920_1080, "1920_1080", DSEF_60HZ, DSOS_YCBCR, DSESM_INTERLACED},
    {DSOR_1920_1080, "1920_1080", DSEF_29_97HZ, DSOS_YCBCR, DSESM_PROGRESSIVE},
    {DSOR_640_480, "640_480", DSEF_60HZ, DSOS_RGB, DSESM_PROGRESSIVE},
    {DSOR_800_600, "800_600", DSEF_75HZ, DSOS_RGB, DSESM_PROGRESSIVE},
    {DSOR_1024_768, "1024_768", DSEF_75HZ, DSOS_RGB, DSESM_PROGRESSIVE},
    {kRes1360x768, "1360_768", DSEF_60HZ, DSOS_RGB, DSESM_PROGRESSIVE},
};

void appendMode(uint8_t isResolution, int frequency, int signals, int scanMode, const char* name, int value) {
  // A full table drops further modes silently instead of writing past its end.
  if (gfx_outputModeCount >= GFX_OUTPUT_MAX_MODES) return;
  GfxOutputMode& row = gfx_outputMode[gfx_outputModeCount++];
  row = GfxOutputMode{};
  row.isResolution = isResolution;
  row.frequency = frequency;
  row.signals = signals;
  row.scanMode = scanMode;
  std::snprintf(row.name, sizeof row.name, "%s", name);
  row.value = value;
}

platform::DisplayLayer* layerOf(int layerId) { return gfx_utilsGetLayer(layerId); }

// Rounds an odd positive value up to the next even one: 405 becomes 406, while 100 stays 100.
int even(int v) { return (v + 1) / 2 * 2; }

DFBRectangle evenRect(int x, int y, int w, int h) { return DFBRectangle{even(x), even(y), even(w), even(h)}; }

bool sameRect(const DFBRectangle& a, const DFBRectangle& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

bool failed(DFBResult r) { return r != DFB_OK && r != DFB_UNIMPLEMENTED; }

int currentModeWidth() {
  const int m = appControlInfo.outputInfo.currentMode;
  // Without a known mode the size falls back to 720x576, as in the start values of the screen
  // size.
  return m < 0 ? 720 : gfx_outputGetVideoWidth(m);
}
int currentModeHeight() {
  const int m = appControlInfo.outputInfo.currentMode;
  return m < 0 ? 576 : gfx_outputGetVideoHeight(m);
}

// One rectangle change, animated over `steps` when the stored one is set.
// `source` selects the source rectangle of layer `layerId`.
DFBResult setRectangle(bool source, DFBRectangle& stored, int layerId, int x, int y, int w, int h, int steps) {
  platform::DisplayLayer* layer = layerOf(layerId);
  if (!layer) return DFB_INVARG;
  const DFBRectangle target = evenRect(x, y, w, h);
  // A copy is needed because the source case overwrites the stored rectangle at each step, while
  // the steps must be measured from one fixed start.
  const DFBRectangle old = stored;
  auto apply = [&](const DFBRectangle& r) {
    return source ? layer->SetSourceRectangle(layer, r.x, r.y, r.w, r.h)
                  : layer->SetScreenRectangle(layer, r.x, r.y, r.w, r.h);
  };
  // The move is animated only from a rectangle set earlier, with two or more steps, and when
  // something changes. With 0 or 1 steps the code below jumps straight to the target.
  if (old.w > 0 && steps >= 2 && !sameRect(old, target)) {
    for (int i = 0; i < steps; ++i) {
      // Each step starts again from the old rectangle, so rounding errors do not add up. Moving x
      // from 0 to 100 in 4 steps gives 0, 26, 50 and 76 after rounding to even; the 100 itself is
      // set after the loop.
      DFBRectangle r = evenRect(old.x + i * (target.x - old.x) / steps, old.y + i * (target.y - old.y) / steps,
                                old.w + i * (target.w - old.w) / steps, old.h + i * (target.h - old.h) / steps);
      // Waiting for the vertical sync keeps a change from showing in the middle of a picture.
      if (failed(pgfx_dfb->WaitForSync(pgfx_dfb))) return kStepFailed;
      if (source) {
        tmDbg_Print(kUnit, 0x100, "Setting src rectangle to %d, %d %dx%d\n", r.x, r.y, r.w, r.h);
      } else {
        // Keeps an animated step on the screen: x 100 with width 700 on a 720 wide screen is cut
        // to width 620.
        if (r.x + r.w > gfx_outputScreenWidth) r.w = gfx_outputScreenWidth - r.x;
        if (r.y + r.h > gfx_outputScreenHeight) r.h = gfx_outputScreenHeight - r.y;
        tmDbg_Print(kUnit, 0x100, "Setting rectangle to %d, %d %dx%d\n", r.x, r.y, r.w, r.h);
      }
      if (failed(apply(r))) return kStepFailed;
      if (source) stored = r;
      usleep(kStepSleep);
    }
  }
  stored = target;
  tmDbg_Print(kUnit, 0x100, source ? "Setting final src rectangle to %dx%d %dx%d\n"
                                   : "Setting final rectangle to %dx%d %dx%d\n",
              target.x, target.y, target.w, target.h);
  if (failed(pgfx_dfb->WaitForSync(pgfx_dfb))) return kStepFailed;
  DFBResult result = apply(target);
  return failed(result) ? kStepFailed : result;
}

// Moves the opacity in even steps, then sets the exact end value, which the loop does not reach.
// With 12 steps and maximum 255 a fade-out sets 255, 233 and so on down to 21, then 0. With 0
// steps the loop and its division are skipped and the end value is set at once.
void blend(bool fadeOut, int layerId, int steps, int maximum) {
  platform::DisplayLayer* pDispLayer = layerOf(layerId);
  if (!pDispLayer) return;
  for (int i = 0; i < steps; ++i) {
    const int opacity = fadeOut ? ((steps - i) * maximum) / steps : (i * maximum) / steps;
    GFX_CHECK(kModule, pDispLayer->SetOpacity(pDispLayer, (uint8_t)opacity));
    usleep(kStepSleep);
  }
  if (fadeOut) {
    GFX_CHECK(kModule, pDispLayer->SetOpacity(pDispLayer, 0));
  } else {
    const int maxValue = maximum;
    GFX_CHECK(kModule, pDispLayer->SetOpacity(pDispLayer, (uint8_t)maxValue));
  }
}

DFBEnumerationResult gfx_outputLayerCallback(DFBDisplayLayerID, DFBDisplayLayerDescription desc, void*) {
  tmDbg_Print(kUnit, 0x100, "tvHostApp : Layer %d - %s\n", g_layerCounter, desc.name);
  // Only ids the layer table can hold are taken.
  if (g_layerCounter < GFX_UTILS_MAX_LAYERS) {
    // The layer is known by its description, and its place in the enumeration, not the id
    // argument, is stored as its id.
    if (std::strstr(desc.name, "tmdlVss1")) {
      gfx_outputVideoLayer = g_layerCounter;
      tmDbg_Print(kUnit, 0x100, "Setting Video layer to %d\n", gfx_outputVideoLayer);
    } else if (std::strstr(desc.name, "tmdlVss2")) {
      gfx_outputPipLayer = g_layerCounter;
      tmDbg_Print(kUnit, 0x100, "Setting PIP layer to %d\n", gfx_outputPipLayer);
    }
  }
  ++g_layerCounter;
  return DFENUM_OK;
}

// The black start frame on renderer layer 0 or 1; any failing step gives up.
void gfx_outputBlankVideoLayer(int rendererLayer) {
  int w = 0, h = 0;
  // The size is not used further; the call only decides whether to go on.
  if (phStbVideoRenderer_GetOutputResolution(1, &w, &h) != 0) return;
  uintptr_t luma = 0, chroma = 0;
  size_t lumaLength = 0, chromaLength = 0;
  if (phStbKBufMgr_GetBuffer(5, &luma, &lumaLength) != 0) return;
  phStbKBufMgr_ReleaseBuffer(5, luma);
  if (phStbKBufMgr_GetBuffer(6, &chroma, &chromaLength) != 0) return;
  phStbKBufMgr_ReleaseBuffer(6, chroma);
  // A luma buffer of at least 1920x1080 = 2073600 bytes selects the HD frame, a smaller one
  // 720x576 = 414720 bytes. Chroma takes half as many bytes as luma in both cases.
  const bool hd = lumaLength >= 1920u * 1080u;
  const size_t lumaBytes = hd ? 2073600 : 414720;
  const size_t chromaBytes = hd ? 1036800 : 207360;
  // Never more than the buffers the platform gave.
  if (lumaLength < lumaBytes || chromaLength < chromaBytes) return;
  // In video-range YCbCr, luma 16 with chroma 128 is black; filling both planes with 0 would show
  // green.
  std::memset(reinterpret_cast<void*>(luma), 16, lumaBytes);
  std::memset(reinterpret_cast<void*>(chroma), 128, chromaBytes);
  uintptr_t handle = 0, other = 0;
  if (phStbVideoRenderer_GetVideoLayer(rendererLayer, &handle, &other) != 0) return;
  // The output is blanked only when the renderer accepted the black frame.
  if (phStbVideoRenderer_Layer_SubmitVideoFrame(handle, luma, chroma, hd ? 1920 : 720, hd ? 1080 : 576, 1) == 0)
    phStbVideoRenderer_Layer_BlankOutput(handle, 1, 1);
}

// Works out where the main video belongs on the screen and applies it. The caller must hold
// gfx_semaphore and must have checked that provider 0 exists and is active, since it is used here
// without a test.
void computeAndApplyDimensions() {
  const int W = currentModeWidth();
  const int H = currentModeHeight();
  printf("gfx_outputGetDimensionsThread screenWidth=%d screenHeight=%d\n", W, H);
  GfxVideoProvider* p = gfx_videoGetVideoProvider(0);
  DFBSurfaceDescription videoDesc{};
  if (failed(p->instance->GetSurfaceDescription(p->instance, &videoDesc))) return;
  int w = W, h = H;
  const int scaleMode = appControlInfo.outputInfo.scaleMode;
  // Every scale mode except 1 and 3 fills the whole screen unless a window was set.
  if (scaleMode != 1 && scaleMode != 3 && !gfx_outputUseScaleParams) {
    w = W;
    h = H;
  } else {
    printf("gfx_outputGetDimensionsThread --videoDesc.width=%d videoDesc.height=%d\n", videoDesc.width,
           videoDesc.height);
    if (videoDesc.flags & (DSDESC_WIDTH | DSDESC_HEIGHT)) {
      // A video smaller than the screen keeps its own size; a larger or unknown one takes the
      // screen's. This result stands in scale mode 3, where 640x480 on a 1280x720 screen ends up
      // centred at 320, 120.
      w = (videoDesc.width > 0 && videoDesc.width < W) ? videoDesc.width : W;
      h = (videoDesc.height > 0 && videoDesc.height < H) ? videoDesc.height : H;
    }
    if (gfx_outputUseScaleParams) {
      w = gfx_outputScaleWidth;
      h = gfx_outputScaleHeight;
      printf("gfx_outputGetDimensionsThread --gfx_outputScaleWidth=%d gfx_outputScaleHeight=%d\n", w, h);
    } else if (scaleMode == 1) {
      const bool wide = appControlInfo.outputInfo.aspectRatio == 1;
      if (wide) {
        printf("appControlInfo.outputInfo.aspectRatio is ASPECT_RATIO_16x9\n");
        printf("screenAspectRatio is ASPECT_RATIO_16x9\n");
      } else {
        printf("appControlInfo.outputInfo.aspectRatio is aspectRatio_4x3\n");
        printf("screenAspectRatio is ASPECT_RATIO_4x3\n");
      }
      const double r = wide ? 16.0 / 9.0 : 4.0 / 3.0;
      // Fits the largest picture of the chosen shape, starting from the full height: 4:3 on
      // 1280x720 gives 960x720. If that is too wide, the full width is used instead: 16:9 on
      // 720x576 would need about 1024 columns, so it becomes 720x405.
      w = static_cast<int>(H * r);
      h = H;
      if (w > W) {
        // The factors 0.0625 and 0.25 are 1/16 and 1/4, so the height is the width times 9/16 or
        // 3/4.
        h = wide ? static_cast<int>(W * 9.0 * 0.0625) : static_cast<int>(W * 3.0 * 0.25);
        w = W;
      }
      printf("width =%d  height=%d\n", w, h);
    }
  }
  if (gfx_outputUseScaleParams) {
    // A window keeps its own position, so it skips the centring and the minimum size below.
    gfx_outputSetDestinationRectangle(gfx_utilsGetMainVideoLayer(), gfx_outputScale_x, gfx_outputScale_y, w, h, 1);
    return;
  }
  const int x = (W - w) / 2;
  const int y = (H - h) / 2;
  if (w < 64) w = 64;
  if (h < 64) h = 64;
  gfx_outputScaleWidth = w;
  gfx_outputScaleHeight = h;
  tmDbg_Print(kUnit, 0x100, "Dimensions are %d, %d\n", w, h);
  printf("Dimensions are gfx_outputScaleWidth %d, gfx_outputScaleHeight%d\n", w, h);
  // One step means no animation, so the thread does not hold gfx_semaphore for a slow move.
  gfx_outputSetDestinationRectangle(gfx_utilsGetMainVideoLayer(), x, y, w, h, 1);
}

void* gfx_outputGetDimensionsThread(void*) {
  // Leaving, also by cancellation, releases the semaphore once more; an
  // available one stays as it is.
  pthread_cleanup_push(gfx_outputDimensionsCleanup, nullptr);
  tvHostApp_threadRename("DimensionsMonitor");
  while (g_dimensionsRunning) {
    // The wait comes before the semaphore is taken, so that others can use the video providers
    // while this thread sleeps.
    nxp_event_wait(gfx_outputDimensionsEvent);
    nxp_sem_get(gfx_semaphore);
    GfxVideoProvider* p = gfx_videoGetVideoProvider(0);
    // The flag is tested again because gfx_outputTerm also wakes the thread, and the provider
    // because the video may have stopped before the semaphore was obtained.
    if (g_dimensionsRunning && p && p->instance && p->active) computeAndApplyDimensions();
    nxp_sem_release(gfx_semaphore);
  }
  // The argument 1 runs the cleanup on a normal exit too. Push and pop are macros that form one
  // block, so they must stay in the same scope.
  pthread_cleanup_pop(1);
  return nullptr;
}

void gfx_outputStartDimensionsThread() {
  // Set before the thread is created, or the new thread could see 0 and end at once.
  g_dimensionsRunning = 1;
  // Stays false when creation fails, so gfx_outputTerm does not join a thread that never ran.
  g_dimensionsThreadExists = pthread_create(&g_dimensionsThread, nullptr, gfx_outputGetDimensionsThread, nullptr) == 0;
}

}  // namespace

// Returns 0 for a number outside the mode table. TV standards are all 720 wide; for a resolution
// row the width follows from its resolution bit.
int gfx_outputGetVideoWidth(int mode) {
  if (mode < 0 || mode >= gfx_outputModeCount) return 0;
  const GfxOutputMode& row = gfx_outputMode[mode];
  if (!row.isResolution) return 720;
  switch (row.value) {
    case 1: return 640;
    case 2: case 4: return 720;
    case 8: return 800;
    case 16: return 1024;
    case 32: return 1152;
    case 64: case 128: case 256: case 512: return 1280;
    case 1024: return 1400;
    case 2048: return 1600;
    case 4096: return 1920;
    case 8192: return 1360;
    default: return 0;
  }
}

int gfx_outputGetVideoHeight(int mode) {
  if (mode < 0 || mode >= gfx_outputModeCount) return 0;
  const GfxOutputMode& row = gfx_outputMode[mode];
  if (!row.isResolution) {
    // The standards listed here have 480 visible lines, the remaining ones 576.
    switch (row.value) {
      case DSETV_NTSC: case DSETV_PAL_60: case DSETV_PAL_M: case DSETV_NTSC_M_JPN: return 480;
      default: return 576;
    }
  }
  switch (row.value) {
    case 1: case 2: return 480;
    case 4: return 576;
    case 8: return 600;
    case 16: return 768;
    case 32: return 864;
    case 64: return 720;
    case 128: case 8192: return 768;
    case 256: return 960;
    case 512: return 1024;
    case 1024: return 1050;
    case 2048: return 1200;
    case 4096: return 1080;
    default: return 0;
  }
}

// Refills the table from the encoder's capabilities. Mode numbers taken before this call are
// stale, so gfx_outputInit looks up the current mode only afterwards.
void gfx_outputBuildModes(const DFBScreenEncoderDescription& desc) {
  gfx_outputModeCount = 0;
  if (desc.caps & DSECAPS_TV_STANDARDS) {
    // All standards are added for YC first and then again for RGB: with PAL and NTSC the order is
    // PAL and NTSC on YC, then PAL and NTSC on RGB.
    for (int signals : {static_cast<int>(DSOS_YC), static_cast<int>(DSOS_RGB)})
      for (const NamedBit& s : kStandards)
        if (desc.tv_standards & s.value) appendMode(0, 0, signals, DSESM_INTERLACED, s.name, s.value);
  }
  if (desc.caps & DSECAPS_RESOLUTION) {
    for (const ResolutionRow& r : kResolutionRows)
      if (desc.all_resolutions & r.value) appendMode(1, r.frequency, r.signals, r.scanMode, r.name, r.value);
  }
}

// Returns the first row that matches the encoder's setting, or -1 when none does. With both YC and
// RGB switched on, the YC row of a standard wins because it comes earlier in the table.
int gfx_outputFindMode(const DFBScreenEncoderConfig& c) {
  for (int i = 0; i < gfx_outputModeCount; ++i) {
    const GfxOutputMode& row = gfx_outputMode[i];
    if (row.isResolution) {
      // The frequency has to match as well, since the same resolution is listed once for each
      // refresh rate.
      if (row.value == static_cast<int>(c.resolution) && row.frequency == static_cast<int>(c.frequency) &&
          (((c.out_signals & DSOS_YCBCR) && row.signals == DSOS_YCBCR) ||
           ((c.out_signals & DSOS_RGB) && row.signals == DSOS_RGB)))
        return i;
    } else if (row.value == static_cast<int>(c.tv_standard) &&
               (((c.out_signals & DSOS_YC) && row.signals == DSOS_YC) ||
                ((c.out_signals & DSOS_RGB) && row.signals == DSOS_RGB))) {
      return i;
    }
  }
  return -1;
}

void gfx_outputInit() {
  g_layerCounter = 0;
  nxp_event_create(&gfx_outputDimensionsEvent);
  // Zero widths make the first rectangle change of each layer a direct jump instead of an
  // animation.
  gfx_outputSourceRectangle[0] = gfx_outputSourceRectangle[1] = DFBRectangle{0, 0, 0, 0};
  for (DFBRectangle& r : gfx_outputDestinationRectangle) r = DFBRectangle{0, 0, 0, 0};
  gfx_outputBlendOpacity[0] = gfx_outputBlendOpacity[1] = 255;
  GFX_CHECK(kModule, platform::getDisplayScreen(pgfx_dfb, 0, &gfx_outputScreen));
  GFX_CHECK(kModule, gfx_outputScreen->EnumDisplayLayers(gfx_outputScreen, &gfx_outputLayerCallback, NULL));
  DFBScreenDescription screenDesc{};
  GFX_CHECK(kModule, gfx_outputScreen->GetDescription(gfx_outputScreen, &screenDesc));
  appControlInfo.outputInfo.numberOfEncoders = screenDesc.encoders;
  if (screenDesc.encoders > GFX_OUTPUT_MAX_NUM_ENCODERS)
    tmDbg_AssertError("screenDesc.encoders <= GFX_OUTPUT_MAX_NUM_ENCODERS", kModule, __LINE__);
  // Room for every encoder the screen reports, whatever the count.
  const int encoders = screenDesc.encoders > 0 ? screenDesc.encoders : 0;
  // The spare element keeps the vectors from being empty when the screen reports no encoder.
  std::vector<DFBScreenEncoderDescription> encDesc(static_cast<size_t>(encoders) + 1);
  std::vector<DFBScreenEncoderConfig> encConfig(static_cast<size_t>(encoders) + 1);
  gfx_outputModeCount = 0;
  appControlInfo.outputInfo.currentMode = -1;
  if (encoders > 0) {
    GFX_CHECK(kModule, gfx_outputScreen->GetEncoderDescriptions(gfx_outputScreen, encDesc.data()));
    for (int i = 0; i < encoders; ++i)
      GFX_CHECK(kModule, gfx_outputScreen->GetEncoderConfiguration(gfx_outputScreen, i, &encConfig[i]));
    // With exactly two encoders the second one supplies the modes, otherwise the first.
    const int modeEncoder = encoders == 2 ? 1 : 0;
    gfx_outputBuildModes(encDesc[modeEncoder]);
    appControlInfo.outputInfo.currentMode = gfx_outputFindMode(encConfig[modeEncoder]);
  }
  // Keeps the mode found at start apart from currentMode; it is -1 when no row matched.
  appControlInfo.outputInfo.startMode = appControlInfo.outputInfo.currentMode;
  gfx_outputBlankVideoLayer(0);
  gfx_outputBlankVideoLayer(1);
  gfx_utilsGetSurface(gfx_utilsGetMainVideoLayer());
  // Both video layers start fully transparent, so neither shows until something raises its
  // opacity.
  GFX_CHECK(kModule, gfx_utilsGetLayer(gfx_utilsGetMainVideoLayer())->SetOpacity(gfx_utilsGetLayer(gfx_utilsGetMainVideoLayer()), 0));
  gfx_utilsGetSurface(gfx_utilsGetPipVideoLayer());
  GFX_CHECK(kModule, gfx_utilsGetLayer(gfx_utilsGetPipVideoLayer())->SetOpacity(gfx_utilsGetLayer(gfx_utilsGetPipVideoLayer()), 0));
  // Has to follow the mode lookup above, because both helpers read currentMode.
  gfx_outputScreenWidth = currentModeWidth();
  gfx_outputScreenHeight = currentModeHeight();
  gfx_outputUseScaleParams = 0;
  // Comes last because the thread works with the event, layers and modes prepared above.
  gfx_outputStartDimensionsThread();
}

void gfx_outputTerm() {
  gfx_outputBlendLayer(true, 1, 12, 255);
  gfx_osdFlipSurface(pgfx_frameBuffer);
  gfx_osdClearSurface(pgfx_frameBuffer, gfx_osdWidth, gfx_osdHeight);
  gfx_outputBlendLayer(false, 1, 0, 255);
  if (g_dimensionsThreadExists) {
    // The order matters: clear the flag, wake the thread, then join it. Without the event the
    // thread would sleep on and the join would not return.
    g_dimensionsRunning = 0;
    nxp_event_send(gfx_outputDimensionsEvent);
    pthread_join(g_dimensionsThread, nullptr);
    g_dimensionsThreadExists = false;
  }
  menuApp_stopAllVideo(0);
  menuApp_stopAllVideo(1);
  // Reached only after the join, so the dimensions thread can no longer use the screen or wait on
  // the event destroyed below.
  if (gfx_outputScreen) gfx_outputScreen->Release(gfx_outputScreen);
  gfx_outputScreen = nullptr;
  nxp_event_destroy(gfx_outputDimensionsEvent);
  gfx_outputDimensionsEvent = nullptr;
}

DFBResult gfx_outputSetSourceRectangle(int which, int x, int y, int width, int height, int steps) {
  // Any value other than 0 selects the picture-in-picture layer.
  const int row = which == 0 ? 0 : 1;
  const int layerId = row == 0 ? gfx_utilsGetMainVideoLayer() : gfx_utilsGetPipVideoLayer();
  return setRectangle(true, gfx_outputSourceRectangle[row], layerId, x, y, width, height, steps);
}

DFBResult gfx_outputSetDestinationRectangle(int layerId, int x, int y, int width, int height, int steps) {
  // The id indexes the stored rectangles, so it is checked before the array is touched.
  if (layerId < 0 || layerId >= GFX_UTILS_MAX_LAYERS) return DFB_INVARG;
  return setRectangle(false, gfx_outputDestinationRectangle[layerId], layerId, x, y, width, height, steps);
}

void gfx_outputBlendVideoLayer(bool pip, bool fadeOut, int steps, int maximum) {
  blend(fadeOut, pip ? gfx_utilsGetPipVideoLayer() : gfx_utilsGetMainVideoLayer(), steps, maximum);
}

void gfx_outputBlendLayer(bool fadeOut, int which, int steps, int maximum) {
  // Swaps the two numbers: 1 means layer 0 and 0 means layer 1. Other values also end outside 0 to
  // 1, as 2 becomes 3, and are ignored.
  const int layer = which ^ 1;
  if (layer < 0 || layer > 1) return;
  if (gfx_outputBlendOpacity[layer] == maximum) return;
  blend(fadeOut, layer, steps, maximum);
  gfx_outputBlendOpacity[layer] = fadeOut ? 0 : maximum;
}

// Gives frames, not fields, per second: 59.94 Hz interlaced is 29.97. TV standard rows are stored
// with frequency 0, so they give 0, as does an unknown mode.
double gfx_outputGetFrameRate() {
  const int m = appControlInfo.outputInfo.currentMode;
  if (m < 0 || m >= gfx_outputModeCount) return 0;
  double rate;
  switch (gfx_outputMode[m].frequency) {
    case DSEF_25HZ: rate = 25; break;
    case DSEF_29_97HZ: rate = 29.97; break;
    case DSEF_50HZ: rate = 50; break;
    case DSEF_59_94HZ: rate = 59.94; break;
    case DSEF_60HZ: rate = 60; break;
    case DSEF_75HZ: rate = 75; break;
    default: rate = 0;
  }
  if (gfx_outputMode[m].scanMode == DSESM_INTERLACED) rate /= 2;
  return rate;
}

void tvHostApp_set_video_window(int x, int y, int width, int height) {
  // Remembered so that tvHostApp_setSize can later hand the same window to the dimensions thread.
  appControlInfo.videoWindow = VideoWindow{x, y, width, height};
  gfx_outputSetDestinationRectangle(gfx_utilsGetMainVideoLayer(), x, y, width, height, 0);
}

void tvHostApp_set_video_full() {
  gfx_outputSetDestinationRectangle(gfx_utilsGetMainVideoLayer(), 0, 0, gfx_outputScreenWidth,
                                    gfx_outputScreenHeight, 0);
}

void tvHostApp_setSize() {
  const VideoWindow& w = appControlInfo.videoWindow;
  // The window counts only if it is not empty and is smaller than the mode in at least one
  // direction; 720x576 on a 720x576 mode switches the scale values off. No event is sent here, so
  // the thread sees the change at its next wake-up.
  if (w.width != 0 && w.height != 0 && (w.width < currentModeWidth() || w.height < currentModeHeight())) {
    gfx_outputUseScaleParams = 1;
    gfx_outputScale_x = w.x;
    gfx_outputScale_y = w.y;
    gfx_outputScaleWidth = w.width;
    gfx_outputScaleHeight = w.height;
  } else {
    gfx_outputUseScaleParams = 0;
  }
}

void tvHostApp_initAspectRatio(int flag) {
  gfx_outputUseScaleParams = 0;
  // Only the low 16 bits count: 0 gives 1, which the thread treats as 16:9, and other values give
  // 0 for 4:3. The line above also drops a window set by tvHostApp_setSize.
  appControlInfo.outputInfo.aspectRatio = (flag & 0xffff) == 0 ? 1 : 0;
}

void tvHostApp_setAspectRatio(int flag) {
  tvHostApp_initAspectRatio(flag);
  // The thread does the refit later, so the new shape may not be on screen yet when this returns.
  if (gfx_outputDimensionsEvent) nxp_event_send(gfx_outputDimensionsEvent);
}

void gfx_outputDimensionsCleanup(void*) { nxp_sem_release(gfx_semaphore); }

platform::DisplayScreen* gfx_outputGetScreen() { return gfx_outputScreen; }

// Recreates only what is missing after gfx_outputTerm. Layer ids, mode table and thread are left
// alone; gfx_outputRestartDimensionsThread starts the thread and needs the event made here.
platform::DisplayScreen* gfx_outputReopenScreen() {
  if (!gfx_outputDimensionsEvent) nxp_event_create(&gfx_outputDimensionsEvent);
  if (!gfx_outputScreen) GFX_CHECK(kModule, platform::getDisplayScreen(pgfx_dfb, 0, &gfx_outputScreen));
  return gfx_outputScreen;
}

void gfx_outputRestartDimensionsThread() {
  if (!g_dimensionsThreadExists) gfx_outputStartDimensionsThread();
}

int gfx_outputGetOsdBytesPerPixel() {
  const int mode = appControlInfo.outputInfo.osdMode;
  // A mode outside 0 to 4 is read as row 0, which gives 32 / 8 = 4 bytes.
  return gfx_outputOsdMode[(mode >= 0 && mode < 5) ? mode : 0].bitsPerPixel / 8;
}

DFBResult gfx_outputSetMixer(int mixer, uint32_t colour, const int layers[4]) {
  if (!gfx_outputScreen || !layers) return DFB_FAILURE;
  DFBScreenMixerConfig config{};
  config.flags = static_cast<DFBScreenMixerConfigFlags>(DSMCONF_LAYERS | DSMCONF_BACKGROUND);
  // The colour is packed with alpha in the top byte: 0xFF102030 gives alpha 255, red 16, green 32
  // and blue 48.
  config.background = DFBColor{static_cast<uint8_t>(colour >> 24), static_cast<uint8_t>(colour >> 16),
                               static_cast<uint8_t>(colour >> 8), static_cast<uint8_t>(colour)};
  // Layer i becomes bit i of the mask, so {1, 0, 1, 0} gives 5. Only the exact value 1 switches a
  // layer on.
  unsigned set = 0;
  for (int i = 0; i < 4; ++i)
    if (layers[i] == 1) set |= 1u << i;
  config.layers = static_cast<DFBDisplayLayerIDs>(set);
  return gfx_outputScreen->SetMixerConfiguration(gfx_outputScreen, mixer, &config);
}

DFBResult gfx_outputGetMixer(int mixer, uint32_t* colour, int layers[4]) {
  if (!gfx_outputScreen || !colour || !layers) return DFB_FAILURE;
  DFBScreenMixerConfig config{};
  DFBResult result = gfx_outputScreen->GetMixerConfiguration(gfx_outputScreen, mixer, &config);
  // On failure the caller's colour and layers stay untouched. Here DFB_UNIMPLEMENTED counts as a
  // failure too, since no configuration was read.
  if (result != DFB_OK) return result;
  const DFBColor& c = config.background;
  *colour = (uint32_t{c.a} << 24) | (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
  for (int i = 0; i < 4; ++i) layers[i] = (config.layers >> i) & 1 ? 1 : 0;
  return DFB_OK;
}

void gfx_outputSetLayerLevel(int layerId, int level) {
  platform::DisplayLayer* layer = layerOf(layerId);
  // A missing layer and a refused level both only print a message, and the caller is not told.
  if (!layer || layer->SetLevel(layer, level) != DFB_OK) printf("Failed to set layer level\n");
}

void gfx_outputSetFlickerFilter(int layerId, bool on) {
  platform::DisplayLayer* pDispLayer = layerOf(layerId);
  if (!pDispLayer) return;
  DFBDisplayLayerConfig layerConfig{};
  GFX_CHECK(kModule, pDispLayer->GetConfiguration(pDispLayer, &layerConfig));
  // The flags limit the change to the options, so the other settings stay. The options value
  // itself is replaced as a whole, not merged with the one just read.
  layerConfig.flags = DLCONF_OPTIONS;
  layerConfig.options = on ? DLOP_FLICKER_FILTERING : DLOP_NONE;
  GFX_CHECK(kModule, pDispLayer->SetConfiguration(pDispLayer, &layerConfig));
}
