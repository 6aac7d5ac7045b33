// The set-top platform's screen and display layers on this machine, as
// objects of DirectFB's C shape (`p->Call(p, ...)`). Layer 0 is DirectFB's
// real primary layer, forwarded; layers 1 to 3 are stand-ins: 1 a second
// graphics layer, 2 "tmdlVss2" (picture in picture) and 3 "tmdlVss1" (main
// video), each with a real system-memory surface to play into. The screen
// has two encoders (0 digital, 1 analogue/component) that list PAL, NTSC,
// 720_576, 1280_720 and 1920_1080. Every call on a layer or the screen is
// logged in layers.log, e.g. "layer 3 SetScreenRectangle 0 86 720 406" or
// "screen SetEncoderConfiguration 0 flags 265 tv_standard 1 out_signals 32
// out_connectors 64" (the fields the flags name).
#pragma once
#include "platform/DirectFb.h"

namespace platform {

inline constexpr const char* kLayersLog = "/var/log/layers.log";
// The digital output's resolution at start, as the box's boot sets it
// ("720_576", "1280_720" or "1920_1080"; 720_576 without the file).
inline constexpr const char* kOutputModeFile = "/etc/video_output";
inline constexpr int kDisplayLayerCount = 4;

struct DisplayLayer;
struct DisplayLayer {
  DFBResult (*Release)(DisplayLayer* thiz);
  DFBResult (*GetDescription)(DisplayLayer* thiz, DFBDisplayLayerDescription* desc);
  DFBResult (*SetCooperativeLevel)(DisplayLayer* thiz, DFBDisplayLayerCooperativeLevel level);
  DFBResult (*GetSurface)(DisplayLayer* thiz, IDirectFBSurface** surface);
  DFBResult (*SetOpacity)(DisplayLayer* thiz, uint8_t opacity);
  DFBResult (*SetSourceRectangle)(DisplayLayer* thiz, int x, int y, int width, int height);
  DFBResult (*SetScreenRectangle)(DisplayLayer* thiz, int x, int y, int width, int height);
  DFBResult (*GetConfiguration)(DisplayLayer* thiz, DFBDisplayLayerConfig* config);
  DFBResult (*SetConfiguration)(DisplayLayer* thiz, const DFBDisplayLayerConfig* config);
  DFBResult (*SetLevel)(DisplayLayer* thiz, int level);
};

// The platform's encoder configuration: DirectFB's record followed by what
// only the platform's encoder driver knows. With DSECONF_ADJUSTMENT its
// colour adjustment is a selector (kEncoderAdjustmentPlatform) with two
// values; its data services (teletext, wide-screen signalling, closed
// captions) are named by kEncoderDataServiceFlags in platformFlags. Both lie
// past DirectFB's own flag sets (the data-service bits would overlap its
// later framing and aspect bits), so they have words of their own.
inline constexpr unsigned kEncoderAdjustmentPlatform = 16;
inline constexpr uint32_t kEncoderDataServiceFlags = 0x3800;
struct EncoderDataServices {
  uint32_t teletext;
  uint32_t wideScreenSignalling;
  uint32_t closedCaptions;
};
struct ScreenEncoderConfig : DFBScreenEncoderConfig {
  uint32_t platformFlags;
  uint32_t adjustmentSelector;
  int32_t adjustmentValues[2];
  EncoderDataServices dataServices;
};

typedef DFBEnumerationResult (*DisplayLayerCallback)(DFBDisplayLayerID id, DFBDisplayLayerDescription desc,
                                                     void* context);

struct DisplayScreen;
struct DisplayScreen {
  DFBResult (*Release)(DisplayScreen* thiz);
  DFBResult (*EnumDisplayLayers)(DisplayScreen* thiz, DisplayLayerCallback callback, void* context);
  DFBResult (*GetDescription)(DisplayScreen* thiz, DFBScreenDescription* desc);
  // Fills one description per encoder (GetDescription gives the count).
  DFBResult (*GetEncoderDescriptions)(DisplayScreen* thiz, DFBScreenEncoderDescription* descs);
  DFBResult (*GetEncoderConfiguration)(DisplayScreen* thiz, int encoder, DFBScreenEncoderConfig* config);
  // Applies the fields the flags name; logged with them.
  DFBResult (*SetEncoderConfiguration)(DisplayScreen* thiz, int encoder, const ScreenEncoderConfig* config);
  DFBResult (*SetMixerConfiguration)(DisplayScreen* thiz, int mixer, const DFBScreenMixerConfig* config);
  DFBResult (*GetMixerConfiguration)(DisplayScreen* thiz, int mixer, DFBScreenMixerConfig* config);
};

// Screen 0 of the platform, on DirectFB's main interface `dfb`.
DFBResult getDisplayScreen(IDirectFB* dfb, int id, DisplayScreen** screen);
// Display layer `id` (0..3); DFB_IDNOTFOUND for others.
DFBResult getDisplayLayer(IDirectFB* dfb, int id, DisplayLayer** layer);

// The whole configuration of `encoder` (zero for an encoder the screen lacks).
ScreenEncoderConfig encoderConfiguration(int encoder);

// For tests: the configuration the screen reports for `encoder` from now on
// (until the process ends or resetDisplayScreenForTest), and a way to make the
// next calls fail. The default is 720_576 (or what kOutputModeFile names)
// at 50 Hz, YCbCr, progressive, on encoder 1 and PAL on encoder 0.
void setEncoderConfigurationForTest(int encoder, const DFBScreenEncoderConfig& config);
// 1 to 4 encoders (the box has 2).
void setScreenEncoderCountForTest(int count);
void resetDisplayScreenForTest();
// The last screen rectangle set on a layer ({0,0,0,0} when none), and its opacity.
DFBRectangle lastScreenRectangle(int layer);
int lastOpacity(int layer);
int lastLevel(int layer);
// The size of the output the mixer composes for (the grid of the video
// layers' screen rectangles): the mode of encoder 1 on a screen of two
// encoders, else of encoder 0.
DFBDimension outputSize();
// The display layer whose GetSurface gave `surface`; -1 for another surface.
int displayLayerOfSurface(const IDirectFBSurface* surface);

}  // namespace platform
