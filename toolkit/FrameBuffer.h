// Frame-buffer driver: device set-up and tear-down and its accessors.
#pragma once

void* zeldrv_init_framebuffer();
void zeldrv_uninit_framebuffer();
int zelGUI_get_bits_per_pixel();
int zelGUI_get_Pitch();
int zelGUI_get_ResolutionX();
int zelGUI_get_ResolutionY();
void* zelGUI_get_FB_Base();
