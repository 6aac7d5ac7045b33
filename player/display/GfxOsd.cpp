/*
 * Loads the on-screen display's fonts and draws filled boxes, lines and text through DirectFB.
 * gfx_osdInit needs pgfx_dfb and pgfx_frameBuffer in place; the fonts and the measured frame
 * buffer size then stay in globals, and gfx_osdTerm releases the fonts. The drawing calls keep no
 * state here but change the colour, font or drawing flags of the surface they are given. They hand
 * errors back to the caller, while a failed font load in gfx_osdInit ends the process.
 */
#include "player/display/GfxOsd.h"

#include <string>

#include "platform/BoxRoot.h"
#include "platform/DebugPrint.h"
#include "player/display/GfxCheck.h"
#include "player/display/GfxOutput.h"
#include "player/display/GfxUtils.h"

IDirectFBFont* gfx_osdFont = nullptr;
IDirectFBFont* gfx_osdLargeFont = nullptr;
IDirectFBFont* gfx_osdSmallFont = nullptr;
int gfx_osdWidth = 0;
int gfx_osdHeight = 0;

namespace {

constexpr const char* kModule = "src/gfx_osd";

// DFB_UNIMPLEMENTED counts as success, so a driver that lacks some feature does not stop the
// drawing.
bool failed(DFBResult r) { return r != DFB_OK && r != DFB_UNIMPLEMENTED; }

DFBFontDescription fontDesc(int height, int width) {
  DFBFontDescription d{};
  // DirectFB reads only the fields named in the flags, so a new field here needs its flag as well.
  d.flags = static_cast<DFBFontDescriptionFlags>(DFDESC_ATTRIBUTES | DFDESC_HEIGHT | DFDESC_WIDTH);
  d.attributes = DFFA_NONE;
  d.height = height;
  d.width = width;
  return d;
}

// Takes the pointer by reference to null it, so a second gfx_osdTerm finds nothing to release.
void releaseFont(IDirectFBFont*& font) {
  if (!font) return;
  tmDbg_Print(0, 0x100, "Releasing font ...\n");
  font->Release(font);
  font = nullptr;
}

}  // namespace

void gfx_osdInit() {
  pgfx_frameBuffer->GetSize(pgfx_frameBuffer, &gfx_osdWidth, &gfx_osdHeight);
  const std::string font = platform::resolvePath(FONT_DIR "decker.ttf");
  DFBFontDescription desc = fontDesc(24, 20);
  gfx_fatalOnError(pgfx_dfb->CreateFont(pgfx_dfb, font.c_str(), &desc, &gfx_osdFont), kModule, __LINE__,
                   "pgfx_dfb->CreateFont(pgfx_dfb, FONT_DIR \"decker.ttf\", &fontDesc, &gfx_osdFont)");
  desc = fontDesc(32, 20);
  gfx_fatalOnError(pgfx_dfb->CreateFont(pgfx_dfb, font.c_str(), &desc, &gfx_osdLargeFont), kModule, __LINE__,
                   "pgfx_dfb->CreateFont(pgfx_dfb, FONT_DIR \"decker.ttf\", &fontDesc, &gfx_osdLargeFont)");
  desc = fontDesc(16, 12);
  gfx_fatalOnError(pgfx_dfb->CreateFont(pgfx_dfb, font.c_str(), &desc, &gfx_osdSmallFont), kModule, __LINE__,
                   "pgfx_dfb->CreateFont(pgfx_dfb, FONT_DIR \"decker.ttf\", &fontDesc, &gfx_osdSmallFont)");
  gfx_outputBlendLayer(true, 1, 12, 255);
  gfx_osdFlipSurface(pgfx_frameBuffer);
  gfx_osdClearSurface(pgfx_frameBuffer, gfx_osdWidth, gfx_osdHeight);
  gfx_outputBlendLayer(false, 1, 0, 255);
}

void gfx_osdTerm() {
  releaseFont(gfx_osdFont);
  releaseFont(gfx_osdSmallFont);
  releaseFont(gfx_osdLargeFont);
}

DFBResult gfx_osdDrawRectangle(IDirectFBSurface* surface, uint8_t r, uint8_t g, uint8_t b, uint8_t a, int x, int y,
                               int width, int height) {
  DFBResult result = surface->SetColor(surface, r, g, b, a);
  if (failed(result)) return result;
  return surface->FillRectangle(surface, x, y, width, height);
}

DFBResult gfx_osdClearSurface(IDirectFBSurface* surface, int width, int height) {
  // Black with alpha 0 makes the area transparent only while blending is off; with DirectFB's
  // default blend functions such a fill would change nothing.
  return gfx_osdDrawRectangle(surface, 0, 0, 0, 0, 0, 0, width, height);
}

DFBResult gfx_osdFlipSurface(IDirectFBSurface* surface) { return surface->Flip(surface, nullptr, DSFLIP_NONE); }

DFBResult gfx_osdDrawLine(IDirectFBSurface* surface, uint8_t r, uint8_t g, uint8_t b, uint8_t a, int x1, int y1,
                          int x2, int y2) {
  DFBResult result = surface->SetColor(surface, r, g, b, a);
  if (failed(result)) return result;
  return surface->DrawLine(surface, x1, y1, x2, y2);
}

int gfx_osdGetStringWidth(IDirectFBFont* font, const char* text) {
  int width = 0;
  // The -1 tells DirectFB that the text ends at its NUL; a failed measurement counts as width 0.
  if (font->GetStringWidth(font, text, -1, &width) != DFB_OK) return 0;
  return width;
}

// After SetFont a failure comes back as DFB_UNIMPLEMENTED, which gfx_fatalOnError lets pass.
DFBResult gfx_osdDrawText(IDirectFBSurface* surface, IDirectFBFont* font, uint8_t r, uint8_t g, uint8_t b, uint8_t a,
                          int x, int y, const char* text, bool box, bool shadow) {
  DFBResult result = surface->SetFont(surface, font);
  if (failed(result)) return result;
  auto step = [](DFBResult rr) { return failed(rr); };
  if (box) {
    // The extents are relative to the text's origin on the baseline, so x and y are added to place
    // the box behind the letters.
    DFBRectangle rect{0, 0, 0, 0};
    if (step(font->GetStringExtents(font, text, -1, &rect, nullptr))) return DFB_UNIMPLEMENTED;
    if (step(surface->SetDrawingFlags(surface, DSDRAW_BLEND))) return DFB_UNIMPLEMENTED;
    if (step(gfx_osdDrawRectangle(surface, 255, 255, 255, 180, x + rect.x, y + rect.y, rect.w, rect.h)))
      return DFB_UNIMPLEMENTED;
    if (step(surface->SetDrawingFlags(surface, DSDRAW_NOFX))) return DFB_UNIMPLEMENTED;
  }
  if (shadow) {
    if (step(surface->SetDrawingFlags(surface, DSDRAW_NOFX))) return DFB_UNIMPLEMENTED;
    // The shadow takes a quarter of each colour part, so 200 becomes 50, and is drawn twice, 1 and
    // 2 pixels down and right, before the text goes on top.
    if (step(surface->SetColor(surface, (r >> 2) & 0x3f, (g >> 2) & 0x3f, (b >> 2) & 0x3f, a)))
      return DFB_UNIMPLEMENTED;
    if (step(surface->DrawString(surface, text, -1, x + 1, y + 1, DSTF_NONE))) return DFB_UNIMPLEMENTED;
    if (step(surface->DrawString(surface, text, -1, x + 2, y + 2, DSTF_NONE))) return DFB_UNIMPLEMENTED;
  }
  if (step(surface->SetDrawingFlags(surface, DSDRAW_BLEND))) return DFB_UNIMPLEMENTED;
  if (step(surface->SetColor(surface, r, g, b, a))) return DFB_UNIMPLEMENTED;
  if (step(surface->DrawString(surface, text, -1, x, y, DSTF_NONE))) return DFB_UNIMPLEMENTED;
  if (step(surface->SetDrawingFlags(surface, DSDRAW_NOFX))) return DFB_UNIMPLEMENTED;
  return DFB_OK;
}
