// Frame-buffer driver: device set-up and tear-down and its accessors. The
// device is the platform layer's "/dev/fb0"; with the screen configured
// invisible no device is opened and the accessors describe a screen of the
// configured size without memory.
#pragma once

// Sets up and maps the device; returns the base (null when headless). Ends
// the process when the device fails after the media layer's start: status 1
// (no device, or no mapping), 2 (fixed information), 3 (variable information).
void* zeldrv_init_framebuffer();
void zeldrv_uninit_framebuffer();
int zelGUI_get_bits_per_pixel();
int zelGUI_get_Pitch();
int zelGUI_get_ResolutionX();
int zelGUI_get_ResolutionY();
void* zelGUI_get_FB_Base();

// 1 while drawing reaches the screen; cleared when headless or unmapped.
extern unsigned char g_fZelDrvDisplayActive;
