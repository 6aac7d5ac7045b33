// The OSD: its three fonts ("decker.ttf" from the player's font folder) and
// rectangle, line and text drawing on a DirectFB surface.
#pragma once
#include "platform/DirectFb.h"

#define FONT_DIR "/opt/nxp/share/tvHostApp/font/"

extern IDirectFBFont* gfx_osdFont;
extern IDirectFBFont* gfx_osdLargeFont;
extern IDirectFBFont* gfx_osdSmallFont;
extern int gfx_osdWidth;
extern int gfx_osdHeight;

void gfx_osdInit();
void gfx_osdTerm();
DFBResult gfx_osdDrawRectangle(IDirectFBSurface* surface, uint8_t r, uint8_t g, uint8_t b, uint8_t a, int x, int y,
                               int width, int height);
DFBResult gfx_osdClearSurface(IDirectFBSurface* surface, int width, int height);
DFBResult gfx_osdFlipSurface(IDirectFBSurface* surface);
DFBResult gfx_osdDrawLine(IDirectFBSurface* surface, uint8_t r, uint8_t g, uint8_t b, uint8_t a, int x1, int y1,
                          int x2, int y2);
int gfx_osdGetStringWidth(IDirectFBFont* font, const char* text);
DFBResult gfx_osdDrawText(IDirectFBSurface* surface, IDirectFBFont* font, uint8_t r, uint8_t g, uint8_t b, uint8_t a,
                          int x, int y, const char* text, bool box, bool shadow);
