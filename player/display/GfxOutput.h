// Video output: the screen's encoders and the table of output modes, the
// video layers (main and picture in picture) with their black start frame,
// opacity fades, source and screen rectangles, the player's video window,
// and the fitting of the main video to the screen's aspect ratio by the
// DimensionsMonitor thread.
#pragma once
#include <cstdint>

#include "platform/DirectFb.h"
#include "player/display/NxpSemaphore.h"

namespace platform {
struct DisplayScreen;
}

inline constexpr int GFX_OUTPUT_MAX_MODES = 50;
inline constexpr int GFX_OUTPUT_MAX_NUM_ENCODERS = 2;

struct GfxOutputMode {
  uint8_t isResolution;  // 1 resolution row, 0 TV-standard row
  int32_t frequency;     // DFBScreenEncoderFrequency; 0 in TV-standard rows
  int32_t signals;       // DFBScreenOutputSignals
  int32_t scanMode;      // DFBScreenEncoderScanMode
  char name[32];
  int32_t value;  // DFBScreenEncoderTVStandards or DFBScreenOutputResolution bit
};

struct GfxOsdMode {
  int bitsPerPixel;
  int redLength, redOffset, greenLength, greenOffset, blueLength, blueOffset, alphaLength, alphaOffset;
  const char* name;
  const char* description;
};

extern GfxOutputMode gfx_outputMode[GFX_OUTPUT_MAX_MODES];
extern int gfx_outputModeCount;
extern const GfxOsdMode gfx_outputOsdMode[5];
extern int gfx_outputScreenWidth;
extern int gfx_outputScreenHeight;
extern int gfx_outputVideoLayer;
extern int gfx_outputPipLayer;
extern int gfx_outputUseScaleParams;
extern int gfx_outputScaleWidth;
extern int gfx_outputScaleHeight;
extern nxp_semaphore* gfx_outputDimensionsEvent;

void gfx_outputInit();
void gfx_outputTerm();
int gfx_outputGetVideoWidth(int mode);
int gfx_outputGetVideoHeight(int mode);
DFBResult gfx_outputSetSourceRectangle(int which, int x, int y, int width, int height, int steps);
DFBResult gfx_outputSetDestinationRectangle(int layerId, int x, int y, int width, int height, int steps);
void gfx_outputBlendVideoLayer(bool pip, bool fadeOut, int steps, int maximum);
void gfx_outputBlendLayer(bool fadeOut, int which, int steps, int maximum);
// The output frame rate of the current mode (0 when unknown), halved for an
// interlaced mode.
double gfx_outputGetFrameRate();

void tvHostApp_set_video_window(int x, int y, int width, int height);
void tvHostApp_set_video_full();
void tvHostApp_setSize();
void tvHostApp_setAspectRatio(int flag);
// tvHostApp_initAspectRatio is declared for the toolkit in UpperServices.h.

int gfx_outputGetOsdBytesPerPixel();
// Mixer background (0xAARRGGBB) and layers: bit i of the layer set for each
// of the four flags that equals 1.
DFBResult gfx_outputSetMixer(int mixer, uint32_t colour, const int layers[4]);
DFBResult gfx_outputGetMixer(int mixer, uint32_t* colour, int layers[4]);
void gfx_outputSetLayerLevel(int layerId, int level);
void gfx_outputSetFlickerFilter(int layerId, bool on);

// Mode changes and the settings of encoders, frame buffers and layers that
// nothing in the box uses yet.
//
// The encoders by role: on a screen of two, 0 feeds HDMI and 1 the analogue
// and component outputs; a screen of one has only the analogue encoder (0),
// and the digital one is -1 (none).
int gfx_outputDigitalEncoder();
int gfx_outputAnalogEncoder();
#define GFX_OUTPUT_DIGITAL_ENCODER gfx_outputDigitalEncoder()
#define GFX_OUTPUT_ANALOG_ENCODER gfx_outputAnalogEncoder()
// Sets row `mode` of gfx_outputMode on both encoders: the output is ended
// (gfx_outputTerm), reconfigured and the dimensions monitor started again.
// False, with nothing changed, for a mode outside the table.
bool gfx_outputSetMode(int mode);
// Sends outputInfo.dataServices to the digital, then the analogue encoder.
void gfx_outputUpdateDataServices();
// The platform's own colour adjustment of one encoder.
DFBResult gfx_outputSetEncoderAdjustment(int encoder, int a, int b);
// Sets the geometry and the OSD row's pixel layout on a frame-buffer device
// ("/dev/fb0"); a missing device is left alone. 0, or -1 on failure.
int gfx_outputSetFbVarInfo(const char* device, int width, int height);
// Sets the frame buffers to the OSD size and writes "/tmp/directfbrc" for a
// DirectFB started on them. False when the file cannot be written.
bool gfx_outputWriteDirectfbrc();
// The monitor's leaving: releases gfx_semaphore once more.
void gfx_outputDimensionsCleanup(void* unused);
// The screen while the output runs; null before gfx_outputInit and after
// gfx_outputTerm.
platform::DisplayScreen* gfx_outputGetScreen();
// For the mode change: the screen after gfx_outputTerm (opened again when it
// was released, with the monitor's event), and the monitor's start.
platform::DisplayScreen* gfx_outputReopenScreen();
void gfx_outputRestartDimensionsThread();

// The mode table built from one encoder's description and configuration
// (for gfx_outputInit and its tests): rows appended to gfx_outputMode, and
// the index of the row matching the configuration, or -1.
void gfx_outputBuildModes(const DFBScreenEncoderDescription& desc);
int gfx_outputFindMode(const DFBScreenEncoderConfig& config);
