// Mode changes of the screen's encoders, their data services and colour
// adjustment, and the frame-buffer set-up with its directfbrc for a DirectFB
// started on the frame buffers.
#include <fcntl.h>
#include <linux/fb.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/BoxRoot.h"
#include "player/core/PlatformFiles.h"
#include "platform/DisplayScreen.h"
#include "platform/FbDevice.h"
#include "player/display/GfxCheck.h"
#include "player/display/GfxOutput.h"
#include "player/display/GfxUtils.h"
#include "player/state/AppControlInfo.h"

namespace {

constexpr const char* kModule = "src/gfx_output";
constexpr const char* kDirectfbrc = "/tmp/directfbrc";
constexpr const char* kFb0 = "/dev/fb0";
constexpr const char* kFb1 = "/dev/fb1";

// F_OK tests existence alone, so a true result does not promise that the device can be opened. The
// path goes through resolvePath first, like the directfbrc path below.
bool deviceExists(const char* boxPath) { return access(platform::resolvePath(boxPath).c_str(), F_OK) == 0; }

// An osdMode outside the table falls back to row 0, so callers get a valid row without checking.
// The literal 5 is the length of gfx_outputOsdMode and has to change with it.
const GfxOsdMode& osdRow() {
  const int mode = appControlInfo.outputInfo.osdMode;
  return gfx_outputOsdMode[(mode >= 0 && mode < 5) ? mode : 0];
}

struct Size {
  int width, height;
};

// Gives 0 x 0 when the device cannot be opened or queried, the same answer fbSizeForMode gives for
// a mode it does not know.
Size fbDeviceSize() {
  const int fd = platform::fbOpen(kFb0);
  if (fd < 0) return Size{0, 0};
  fb_var_screeninfo var{};
  Size size{0, 0};
  if (platform::fbGetVarInfo(fd, &var) != 0)
    printf("Error reading variable information for '%s' - error code %d\n", kFb0, errno);
  else
    size = Size{static_cast<int>(var.xres), static_cast<int>(var.yres)};
  platform::fbClose(fd);
  return size;
}

// The frame buffers under a second OSD layer are smaller than the HD modes:
// the mixer scales them up.
Size fbSizeForMode(int mode) {
  // The bound is the count of filled rows, not GFX_OUTPUT_MAX_MODES; rows past the count hold no
  // mode.
  if (mode < 0 || mode >= gfx_outputModeCount) return Size{0, 0};
  const GfxOutputMode& row = gfx_outputMode[mode];
  // The same field holds a TV-standard bit or a resolution bit, so the kind of row must be settled
  // before the value is compared with either set of constants.
  if (!row.isResolution) {
    switch (row.value) {
      // These standards have 480 visible lines; the remaining TV standards are taken as 576-line
      // ones.
      case DSETV_NTSC: case DSETV_PAL_60: case DSETV_PAL_M: case DSETV_NTSC_M_JPN: return Size{720, 480};
      default: return Size{720, 576};
    }
  }
  switch (row.value) {
    case DSOR_640_480: return Size{640, 480};
    case DSOR_720_480: return Size{720, 480};
    case DSOR_720_576: return Size{720, 576};
    case DSOR_800_600: return Size{800, 600};
    case DSOR_1024_768: return Size{1024, 768};
    case DSOR_1280_720: return Size{1280, 720};
    // Halved in both directions: 1920 / 2 = 960 and 1080 / 2 = 540.
    case DSOR_1920_1080: return Size{960, 540};
    case 8192: return Size{1360, 768};
    default: return Size{0, 0};
  }
}

// The device's own size wins when fbSizeFromDevice is set. Otherwise the start mode decides: a
// 1920 x 1080 row gives 960 x 540 when /dev/fb1 exists, while without it the size comes from
// gfx_outputGetVideoWidth and gfx_outputGetVideoHeight.
Size directfbrcSize() {
  if (appControlInfo.outputInfo.fbSizeFromDevice) return fbDeviceSize();
  const int mode = appControlInfo.outputInfo.startMode;
  if (deviceExists(kFb1)) return fbSizeForMode(mode);
  return Size{gfx_outputGetVideoWidth(mode), gfx_outputGetVideoHeight(mode)};
}

// Builds the analogue encoder's settings from a table row. The flags name the fields that DirectFB
// is to take over, so a field added here also needs its flag.
platform::ScreenEncoderConfig encoderConfigForRow(const GfxOutputMode& row) {
  platform::ScreenEncoderConfig c{};
  if (row.isResolution) {
    c.flags = static_cast<DFBScreenEncoderConfigFlags>(DSECONF_OUT_SIGNALS | DSECONF_SCANMODE | DSECONF_FREQUENCY |
                                                       DSECONF_CONNECTORS | DSECONF_RESOLUTION);
    c.tv_standard = DSETV_DIGITAL;
    c.out_connectors = DSOC_COMPONENT;
    c.scanmode = static_cast<DFBScreenEncoderScanMode>(row.scanMode);
    c.frequency = static_cast<DFBScreenEncoderFrequency>(row.frequency);
    c.resolution = static_cast<DFBScreenOutputResolution>(row.value);
  } else {
    c.flags = static_cast<DFBScreenEncoderConfigFlags>(DSECONF_TV_STANDARD | DSECONF_OUT_SIGNALS | DSECONF_CONNECTORS);
    c.tv_standard = static_cast<DFBScreenEncoderTVStandards>(row.value);
    c.out_connectors = static_cast<DFBScreenOutputConnectors>(DSOC_SCART | DSOC_CVBS);
  }
  // Both branches set DSECONF_OUT_SIGNALS, so the signals are filled in once for either kind of
  // row.
  c.out_signals = static_cast<DFBScreenOutputSignals>(row.signals);
  return c;
}

}  // namespace

int gfx_outputDigitalEncoder() { return appControlInfo.outputInfo.numberOfEncoders >= 2 ? 0 : -1; }

int gfx_outputAnalogEncoder() { return appControlInfo.outputInfo.numberOfEncoders >= 2 ? 1 : 0; }

// The checks come before gfx_outputTerm, so a refused mode leaves the running output alone. After
// that the order matters: end the output, configure the encoders, resize the layers, record the
// mode, then start the monitor.
bool gfx_outputSetMode(int mode) {
  if (mode < 0 || mode >= gfx_outputModeCount || !gfx_outputGetScreen()) return false;
  gfx_outputTerm();
  // Fetched after gfx_outputTerm because that call may have released the screen; a pointer taken
  // earlier could be stale.
  platform::DisplayScreen* gfx_outputScreen = gfx_outputReopenScreen();
  platform::ScreenEncoderConfig newEncConfig = encoderConfigForRow(gfx_outputMode[mode]);
  GFX_CHECK(kModule, gfx_outputScreen->SetEncoderConfiguration(gfx_outputScreen, GFX_OUTPUT_ANALOG_ENCODER, &newEncConfig));
  // The configuration is reused with just its signals and connectors replaced, so HDMI gets the
  // same standard, or the same resolution, scan mode and frequency, as the analogue encoder.
  newEncConfig.out_signals = DSOS_HDMI;
  newEncConfig.out_connectors = DSOC_HDMI;
  // A screen of one encoder has no digital output to follow.
  if (GFX_OUTPUT_DIGITAL_ENCODER >= 0)
    GFX_CHECK(kModule,
              gfx_outputScreen->SetEncoderConfiguration(gfx_outputScreen, GFX_OUTPUT_DIGITAL_ENCODER, &newEncConfig));
  gfx_outputUpdateDataServices();
  // The rectangles below are built from these two globals, so they must hold the new mode's size
  // first.
  gfx_outputScreenWidth = gfx_outputGetVideoWidth(mode);
  gfx_outputScreenHeight = gfx_outputGetVideoHeight(mode);
  gfx_outputSetDestinationRectangle(gfx_utilsGetMainVideoLayer(), 0, 0, gfx_outputScreenWidth, gfx_outputScreenHeight,
                                    0);
  // Null when the picture-in-picture id is outside the layer table; the main layer is then the
  // only one resized.
  platform::DisplayLayer* pDispLayer = gfx_utilsGetLayer(gfx_utilsGetPipVideoLayer());
  if (pDispLayer)
    GFX_CHECK(kModule,
              pDispLayer->SetScreenRectangle(pDispLayer, 0, 0, gfx_outputScreenWidth, gfx_outputScreenHeight));
  // Stored before the monitor starts, so the new thread cannot find the previous mode's index
  // here.
  appControlInfo.outputInfo.currentMode = mode;
  gfx_outputRestartDimensionsThread();
  return true;
}

void gfx_outputUpdateDataServices() {
  platform::DisplayScreen* gfx_outputScreen = gfx_outputGetScreen();
  if (!gfx_outputScreen) return;
  // The standard flags stay 0 from the zero initialisation. Only platformFlags marks something as
  // set, so the request carries no new mode, signals or connectors.
  platform::ScreenEncoderConfig encConfig{};
  encConfig.platformFlags = platform::kEncoderDataServiceFlags;
  encConfig.dataServices = appControlInfo.outputInfo.dataServices;
  if (GFX_OUTPUT_DIGITAL_ENCODER >= 0)
    GFX_CHECK(kModule,
              gfx_outputScreen->SetEncoderConfiguration(gfx_outputScreen, GFX_OUTPUT_DIGITAL_ENCODER, &encConfig));
  GFX_CHECK(kModule, gfx_outputScreen->SetEncoderConfiguration(gfx_outputScreen, GFX_OUTPUT_ANALOG_ENCODER, &encConfig));
}

// Hands the DirectFB result back instead of passing it to GFX_CHECK, so the caller decides what a
// refusal means. The encoder index is passed on as given.
DFBResult gfx_outputSetEncoderAdjustment(int encoder, int a, int b) {
  platform::DisplayScreen* screen = gfx_outputGetScreen();
  if (!screen) return DFB_FAILURE;
  platform::ScreenEncoderConfig config{};
  config.flags = DSECONF_ADJUSTMENT;
  config.adjustmentSelector = platform::kEncoderAdjustmentPlatform;
  config.adjustmentValues[0] = a;
  config.adjustmentValues[1] = b;
  return screen->SetEncoderConfiguration(screen, encoder, &config);
}

int gfx_outputSetFbVarInfo(const char* device, int width, int height) {
  if (!device) return -1;
  const int fd = platform::fbOpen(device);
  if (fd < 0) return -1;
  // The current settings are read first and then changed in part, so fields not assigned below,
  // such as the timings, go back to the driver as they were.
  fb_var_screeninfo var{};
  // Starts as failure, so both error paths can fall through to the one fbClose and still return
  // -1.
  int result = -1;
  if (platform::fbGetVarInfo(fd, &var) != 0) {
    printf("Error reading variable information for '%s' - error code %d\n", device, errno);
  } else {
    const GfxOsdMode& osd = osdRow();
    var.xres = static_cast<uint32_t>(width);
    var.yres = static_cast<uint32_t>(height);
    var.bits_per_pixel = static_cast<uint32_t>(osd.bitsPerPixel);
    // The kernel's fb_bitfield takes offset, then length, the reverse of the order in GfxOsdMode.
    // The last 0 says that the most significant bit is not on the right.
    var.red = fb_bitfield{static_cast<uint32_t>(osd.redOffset), static_cast<uint32_t>(osd.redLength), 0};
    var.green = fb_bitfield{static_cast<uint32_t>(osd.greenOffset), static_cast<uint32_t>(osd.greenLength), 0};
    var.blue = fb_bitfield{static_cast<uint32_t>(osd.blueOffset), static_cast<uint32_t>(osd.blueLength), 0};
    var.transp = fb_bitfield{static_cast<uint32_t>(osd.alphaOffset), static_cast<uint32_t>(osd.alphaLength), 0};
    // Makes the driver apply the settings even when they equal the current ones.
    var.activate = FB_ACTIVATE_FORCE;
    if (platform::fbPutVarInfo(fd, &var) != 0)
      printf("Error setting variable information for '%s' - error code %d\n", device, errno);
    else
      result = 0;
  }
  platform::fbClose(fd);
  return result;
}

bool gfx_outputWriteDirectfbrc() {
  const Size size = directfbrcSize();
  // The results are ignored on purpose of flow: a box without the second device gets -1 for it and
  // the file is still written.
  gfx_outputSetFbVarInfo(kFb0, size.width, size.height);
  gfx_outputSetFbVarInfo(kFb1, size.width, size.height);
  const std::string path = platform::resolvePath(kDirectfbrc);
  // Removing the old file first means that a process still reading it keeps its complete old text,
  // and that open creates a new file with fresh permissions.
  unlink(path.c_str());
  if (!platform::makeParentDirs(path)) return false;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  FILE* out = fdopen(fd, "w");
  // Until fdopen succeeds the descriptor belongs to this function and must be closed here;
  // afterwards fclose closes it along with the stream.
  if (!out) {
    close(fd);
    return false;
  }
  // Copied at once: the reader gives one shared buffer.
  const std::string phys = tvHostApp_readFBParam("gfx_memory_start");
  const std::string length = tvHostApp_readFBParam("gfx_memory_available");
  fprintf(out, "mode=%dx%d\n", size.width, size.height);
  fprintf(out, "pixelformat=%s\n", osdRow().name);
  fprintf(out, "no-vt-switch\n");
  fprintf(out, "no-cursor\n");
  fprintf(out, "system=devmem\n");
  fprintf(out, "video-phys=%s\n", phys.c_str());
  fprintf(out, "video-length=%s\n", length.c_str());
  fprintf(out, "init-layer=0\n");
  fprintf(out, "layer-bg-none\n");
  // DirectFB applies layer options to the layer named by the latest init-layer, so layer-bg-none
  // is repeated for layer 1.
  if (deviceExists(kFb1)) {
    fprintf(out, "init-layer=1\n");
    fprintf(out, "layer-bg-none\n");
  }
  fprintf(out, "\n");
  // The text is buffered, so a write error such as a full file system can first show when fclose
  // flushes it.
  return fclose(out) == 0;
}
