// Headless placeholder until the drawing layer's device set-up replaces it.
#include "toolkit/FrameBuffer.h"

void* zeldrv_init_framebuffer() { return nullptr; }
void zeldrv_uninit_framebuffer() {}
int zelGUI_get_bits_per_pixel() { return 32; }
int zelGUI_get_Pitch() { return 0; }
int zelGUI_get_ResolutionX() { return 0; }
int zelGUI_get_ResolutionY() { return 0; }
void* zelGUI_get_FB_Base() { return nullptr; }
