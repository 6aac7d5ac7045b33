/*
 * Builds the one hardware record of the process and fills it in order of dependence. The
 * configuration comes first because it decides whether the settings are read from flash or from a
 * file; the settings then supply the network rows and the screen size, which must be settled
 * before the frame buffer is set up. Release undoes this, and drops the record only after the
 * frame buffer is gone.
 */
#include "toolkit/device/HardwareInit.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "toolkit/device/ConfigFile.h"
#include "toolkit/draw/FrameBuffer.h"
#include "toolkit/device/NetworkSetup.h"
#include "toolkit/device/SetupRows.h"
#include "toolkit/UpperServices.h"

namespace {

std::unique_ptr<zelSysData> g_sys;

void readConfig(zelSysData* sys) {
  // Starts from the current values, so a field the reader leaves alone is copied back unchanged.
  zelHardwareConfig config;
  config.width = sys->width;
  config.height = sys->height;
  config.visible = sys->visible;
  config.flash = sys->flash;
  config.dnsPath = zelSetup_DnsPath();
  if (!zelConfig_ReadHardware(kConfigFile, &config)) return;
  sys->width = config.width;
  sys->height = config.height;
  sys->visible = config.visible;
  sys->flash = config.flash;
  if (!config.setupFile.empty()) sys->setupFile = config.setupFile;
  zelSetup_SetDnsPath(config.dnsPath);
}

void loadSettings(zelSysData* sys) {
  if (sys->flash == 1) {
    // A failed flash read leaves usable defaults instead of a partly filled record.
    if (zelFlash_Setup_get(&sys->setup) != 0) zelSetup_LoadDefaults(&sys->setup);
    return;
  }
  // Defaults go in first because reading the file changes just the rows it names with a value.
  zelSetup_LoadDefaults(&sys->setup);
  zelSetup_ReadFile();
}

// The stored resolution ("WIDTHxHEIGHT") decides the screen size when it
// holds an "x"; "1280x" sets the width alone.
void applyResolution(zelSysData* sys) {
  char text[10];
  if (!zelSetup_GetItem(14, text, 9)) return;
  char* x = std::strpbrk(text, "xX");
  if (!x) return;
  sys->width = static_cast<int>(std::strtol(text, nullptr, 10));
  if (x[1] != '\0') sys->height = static_cast<int>(std::strtol(x + 1, nullptr, 10));
}

void applySoundAndAspect() {
  char sound[4];
  if (zelSetup_GetItem(11, sound, 3)) tvHostApp_sound_setVolume(std::atoi(sound));
  char aspect[5];
  if (!zelSetup_GetItem(15, aspect, 4)) return;
  if (std::strncmp(aspect, "16x9", 4) == 0) tvHostApp_initAspectRatio(0);
  else if (std::strncmp(aspect, "4x3", 3) == 0) tvHostApp_initAspectRatio(1);
}

}  // namespace

zelSysData* zeldrv_getSysData() { return g_sys.get(); }

void zelGUI_hardware_init(int /*screen_mode*/) {
  // A repeated call keeps the record and its address, and loads into it again.
  if (!g_sys) {
    g_sys = std::make_unique<zelSysData>();
    setupBindRecord(&g_sys->setup);
    zelSetup_SetDnsPath("");
  }
  readConfig(g_sys.get());
  loadSettings(g_sys.get());
  zeldrv_initNetwork();
  applyResolution(g_sys.get());
  zeldrv_init_framebuffer();
  applySoundAndAspect();
}

void zelGUI_hardware_release() {
  zeldrv_uninit_framebuffer();
  zelSetup_SetDnsPath("");
  // Clears the row pointers before the record they point into is freed.
  setupBindRecord(nullptr);
  g_sys.reset();
  zelFlash_Setup_uninit();
}

int zeldrv_getScreenWidth() { return g_sys ? g_sys->width : 0; }
int zeldrv_getScreenHeight() { return g_sys ? g_sys->height : 0; }
