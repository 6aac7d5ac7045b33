/*
 * Brings up the Linux frame buffer and keeps its mapping and geometry in one file-wide record that
 * the accessors read. Initialisation first asks for the configured size through a short-lived
 * descriptor, starts the media layer, then opens the device again, reads back what it really has
 * and maps it. The accessors therefore report the device's own geometry, even where the requested
 * mode was refused. Tear-down works from the same record.
 */
#include "toolkit/draw/FrameBuffer.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/FbDevice.h"
#include "toolkit/device/HardwareInit.h"
#include "toolkit/UpperServices.h"

unsigned char g_fZelDrvDisplayActive = 1;

namespace {

// Until initialisation runs, visible is false, so a tear-down before it does nothing; fd starts at
// -1 because 0 is a valid descriptor.
struct FrameBufferState {
  int fd = -1;
  void* base = nullptr;
  size_t length = 0;
  bool visible = false;
  fb_var_screeninfo var{};
  fb_fix_screeninfo fix{};
};

FrameBufferState g_fb;

int openDevice() {
  int fd = platform::fbOpen("/dev/fb0");
  if (fd < 0) fd = platform::fbOpen("/dev/fb/0");
  return fd;
}

// Sets the configured size when the device has another one. A device whose
// information cannot be read is left as it is: its record holds nothing to
// write back.
void setMode(int width, int height) {
  int fd = openDevice();
  if (fd < 0) {
    printf(" _hardware_init open /dev/fb0 or /dev/fb/0 failed ");
    return;
  }
  fb_var_screeninfo var{};
  // Only the size is compared: a device already at 1024x768 with 16 bits per pixel keeps that
  // depth.
  if (platform::fbGetVarInfo(fd, &var) != 0) {
    printf("Error reading variable information ");
  } else if (var.xres != static_cast<unsigned>(width) || var.yres != static_cast<unsigned>(height)) {
    var.xres = static_cast<unsigned>(width);
    var.yres = static_cast<unsigned>(height);
    var.bits_per_pixel = 32;
    // Each triple is bit offset, length and msb_right, giving 0xAARRGGBB pixels: opaque red is
    // 0xFFFF0000.
    var.red = {16, 8, 0};
    var.green = {8, 8, 0};
    var.blue = {0, 8, 0};
    var.transp = {24, 8, 0};
    // Makes the driver apply the mode even if it sees no change.
    var.activate = FB_ACTIVATE_FORCE;
    if (platform::fbPutVarInfo(fd, &var) != 0) printf("Error setting variable information");
  }
  platform::fbClose(fd);
}

}  // namespace

void* zeldrv_init_framebuffer() {
  zelSysData* sys = zeldrv_getSysData();
  const int width = sys ? sys->width : 1024;
  const int height = sys ? sys->height : 768;
  g_fb.visible = sys ? sys->visible != 0 : true;
  if (!g_fb.visible) {
    g_fb.var = fb_var_screeninfo{};
    g_fb.var.bits_per_pixel = 32;
    g_fb.var.xres = static_cast<unsigned>(width);
    g_fb.var.yres = static_cast<unsigned>(height);
    g_fb.fix = fb_fix_screeninfo{};
    // Four bytes per pixel, matching the 32 bits above: a width of 1024 gives a pitch of 4096.
    g_fb.fix.line_length = static_cast<unsigned>(width) * 4;
    g_fb.base = nullptr;
    g_fZelDrvDisplayActive = 0;
    return nullptr;
  }

  g_fZelDrvDisplayActive = 1;
  setMode(width, height);
  nxp_fb_init();

  g_fb.fd = openDevice();
  if (g_fb.fd < 0) {
    printf(" _hardware_init open /dev/fb0 or /dev/fb/0 failed ");
    fflush(stdout);
    exit(1);
  }
  if (platform::fbGetFixInfo(g_fb.fd, &g_fb.fix) != 0) {
    printf("Error reading fixed information.");
    fflush(stdout);
    exit(2);
  }
  if (platform::fbGetVarInfo(g_fb.fd, &g_fb.var) != 0) {
    printf("Error: reading variable information.");
    fflush(stdout);
    exit(3);
  }
  printf(" EM86XX_MODEID_STANDALONE fb_base_addr is 0x%lx\n", static_cast<unsigned long>(g_fb.fix.smem_start));
  printf("%dx%d, %dbpp, pitch is %d\n", g_fb.var.xres, g_fb.var.yres, g_fb.var.bits_per_pixel, g_fb.fix.line_length);

  // Unsigned 32-bit arithmetic, as the device's own fields are.
  const uint32_t length = (g_fb.var.xres * g_fb.var.yres_virtual * g_fb.var.bits_per_pixel) / 8;
  void* base = platform::fbMap(g_fb.fd, length);
  if (base == MAP_FAILED) {
    printf("error mapping fb");
    fflush(stdout);
    exit(1);
  }
  g_fb.base = base;
  g_fb.length = length;
  return base;
}

void zeldrv_uninit_framebuffer() {
  // Covers the headless case and a repeated call, since visible is cleared below.
  if (!g_fb.visible) return;
  nxp_fb_uninit();
  // Needs the length stored at mapping time, so the record is reset only afterwards; var and fix
  // keep their last values.
  if (g_fb.base) platform::fbUnmap(g_fb.base, g_fb.length);
  if (g_fb.fd >= 0) platform::fbClose(g_fb.fd);
  g_fb.base = nullptr;
  g_fb.length = 0;
  g_fb.fd = -1;
  g_fb.visible = false;
}

int zelGUI_get_bits_per_pixel() { return static_cast<int>(g_fb.var.bits_per_pixel); }
int zelGUI_get_Pitch() { return static_cast<int>(g_fb.fix.line_length); }
int zelGUI_get_ResolutionX() { return static_cast<int>(g_fb.var.xres); }
int zelGUI_get_ResolutionY() { return static_cast<int>(g_fb.var.yres); }
void* zelGUI_get_FB_Base() { return g_fb.base; }
