#include "toolkit/draw/GlyphBoxRenderer.h"

#include FT_BBOX_H
#include FT_BITMAP_H
#include FT_MODULE_H
#include FT_OUTLINE_H
#include FT_RENDER_H
#include FT_SYNTHESIS_H

#include <atomic>
#include <cmath>
#include <vector>

namespace {

std::atomic<uint64_t> g_renders{0};

const char kModuleName[] = "qjn-glyph-box";

// FreeType gives every outline renderer a scan converter of its own, which
// FT_Outline_Get_Bitmap tries first when the renderer is the current one.
// This one declines everything, so that call goes on to FreeType's own.
int rasterNew(void*, FT_Raster* raster) {
  static int token;
  *raster = reinterpret_cast<FT_Raster>(&token);
  return 0;
}
void rasterReset(FT_Raster, unsigned char*, unsigned long) {}
int rasterSetMode(FT_Raster, unsigned long, void*) { return 0; }
int rasterRender(FT_Raster, const FT_Raster_Params*) { return FT_Err_Cannot_Render_Glyph; }
void rasterDone(FT_Raster) {}

FT_Raster_Funcs g_declining = {FT_GLYPH_FORMAT_OUTLINE, rasterNew, rasterReset, rasterSetMode, rasterRender,
                               rasterDone};

void setBitmap(FT_GlyphSlot slot, const FT_Bitmap& bitmap, int left, int top) {
  slot->bitmap = bitmap;
  slot->bitmap_left = left;
  slot->bitmap_top = top;
  slot->format = FT_GLYPH_FORMAT_BITMAP;
}

FT_Error renderGlyph(FT_Renderer, FT_GlyphSlot slot, FT_Render_Mode mode, const FT_Vector* origin) {
  if (mode != FT_RENDER_MODE_MONO || slot->format != FT_GLYPH_FORMAT_OUTLINE) return FT_Err_Cannot_Render_Glyph;
  ++g_renders;
  FT_Outline* outline = &slot->outline;
  if (origin) FT_Outline_Translate(outline, origin->x, origin->y);
  FT_BBox box;
  FT_Outline_Get_BBox(outline, &box);
  const int left = static_cast<int>(std::floor(box.xMin / 64.0));
  const int right = static_cast<int>(std::ceil(box.xMax / 64.0));
  const int bottom = static_cast<int>(std::floor(box.yMin / 64.0));
  const int top = static_cast<int>(std::ceil(box.yMax / 64.0));
  const int width = right - left;
  const int rows = top - bottom;
  FT_Bitmap bitmap;
  FT_Bitmap_Init(&bitmap);
  bitmap.pixel_mode = FT_PIXEL_MODE_MONO;
  bitmap.num_grays = 2;
  // A glyph without ink (a blank), or one the scan converter refuses, still
  // loads: it advances the pen and draws nothing.
  std::vector<unsigned char> buffer;
  if (width > 0 && rows > 0) {
    const int pitch = (width + 7) / 8;
    buffer.assign(static_cast<size_t>(rows) * pitch, 0);
    bitmap.rows = static_cast<unsigned>(rows);
    bitmap.width = static_cast<unsigned>(width);
    bitmap.pitch = pitch;
    bitmap.buffer = buffer.data();
    FT_Outline_Translate(outline, -64 * left, -64 * bottom);
    if (FT_Outline_Get_Bitmap(slot->library, outline, &bitmap) != 0) {
      FT_Bitmap_Init(&bitmap);
      bitmap.pixel_mode = FT_PIXEL_MODE_MONO;
      bitmap.num_grays = 2;
    }
  }
  setBitmap(slot, bitmap, bitmap.buffer ? left : 0, bitmap.buffer ? top : 0);
  // The slot takes a copy of its own: `buffer` ends here.
  return FT_GlyphSlot_Own_Bitmap(slot);
}

FT_Error transformGlyph(FT_Renderer, FT_GlyphSlot slot, const FT_Matrix* matrix, const FT_Vector* delta) {
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return FT_Err_Invalid_Argument;
  if (matrix) FT_Outline_Transform(&slot->outline, matrix);
  if (delta) FT_Outline_Translate(&slot->outline, delta->x, delta->y);
  return FT_Err_Ok;
}

void glyphControlBox(FT_Renderer, FT_GlyphSlot slot, FT_BBox* box) {
  *box = FT_BBox{};
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) FT_Outline_Get_CBox(&slot->outline, box);
}

FT_Error setMode(FT_Renderer, FT_ULong, FT_Pointer) { return FT_Err_Ok; }

const FT_Renderer_Class g_class = {
    {
        FT_MODULE_RENDERER,
        // FreeType allocates the renderer record, whose layout is its own,
        // in this many bytes; it needs far fewer.
        512,
        kModuleName,
        0x10000,
        0x20000,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    },
    FT_GLYPH_FORMAT_OUTLINE,
    renderGlyph,
    transformGlyph,
    glyphControlBox,
    setMode,
    &g_declining,
};

}  // namespace

uint64_t zelGlyphBoxRenders() { return g_renders.load(std::memory_order_relaxed); }

FT_Error zelAddGlyphBoxRenderer(FT_Library library) {
  FT_Error error = FT_Add_Module(library, &g_class.root);
  if (error) return error;
  auto* renderer = reinterpret_cast<FT_Renderer>(FT_Get_Module(library, kModuleName));
  return renderer ? FT_Set_Renderer(library, renderer, 0, nullptr) : FT_Err_Invalid_Handle;
}
