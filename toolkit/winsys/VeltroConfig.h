// The process configuration: screen size, visibility and colour key from
// section "[screen]" of "config.ini" in the working directory, and the screen
// mode from the command line.
#pragma once
#include <cstdint>

struct _VeltroConfig {
  static int32_t nScreenWidth;   // "width=", 800
  static int32_t nScreenHeight;  // "height=", 600
  static int32_t nScreenMode;    // first command-line argument, 100
  static int32_t nVisible;       // "visible=", 1; 0 = no display, no remote
  static int32_t nRasterLeft;
  static int32_t nRasterTop;
  // The built-in size less one (799 and 599), whatever "[screen]" says.
  static int32_t nRasterRight;
  static int32_t nRasterBottom;
};

// Colour key: stored only; 1 once a "color_key=" line was read.
extern int32_t g_nZelEnableColorKey;
// 0x00BBGGRR, or 0xFFFFFFFF for no key.
extern uint32_t g_nZelColorKey;

// Reads "[screen]" of "config.ini"; keeps the defaults when there is none.
void VeltroWztCfgInit();
void VeltroWztCfgNop();
