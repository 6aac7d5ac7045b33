// Hardware initialisation: "config.ini", the settings store, the network,
// the screen size, the frame buffer and the media layer's initial volume and
// aspect ratio, in that order, once on the GUI thread before anything is drawn.
#pragma once
#include <string>

#include "toolkit/device/Setup.h"

// The hardware record, from the first zelGUI_hardware_init until
// zelGUI_hardware_release.
struct zelSysData {
  int visible = 1;      // "[screen]" visible; 0 = headless
  int width = 1024;     // screen size, settled by the settings' "resolution"
  int height = 768;
  int flash = 0;        // 1 = settings in the flash block
  zelQJ_FLASH_SETUP setup{};
  std::string setupFile;  // "[system]" setup_file, as config.ini gives it
};

// Null before zelGUI_hardware_init and after zelGUI_hardware_release.
zelSysData* zeldrv_getSysData();

void zelGUI_hardware_init(int screen_mode);
void zelGUI_hardware_release();

int zeldrv_getScreenWidth();
int zeldrv_getScreenHeight();
