// The TrueType font engine on FreeType 2: 96 dpi pixel sizes, the first
// character map that is (3, 1) or (0, 0), ascender and descender from the
// horizontal header, 1-bit glyph bitmaps.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H
#include FT_BITMAP_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/BoxRoot.h"
#include "toolkit/draw/Font.h"

namespace {

// One FreeType library for every font, alive while any font is: ending one
// font never ends the engine under another.
std::mutex g_libraryMutex;
FT_Library g_library = nullptr;
int g_libraryUsers = 0;

FT_Library acquireLibrary() {
  std::lock_guard<std::mutex> lock(g_libraryMutex);
  if (!g_library && FT_Init_FreeType(&g_library) != 0) {
    g_library = nullptr;
    return nullptr;
  }
  ++g_libraryUsers;
  return g_library;
}

void releaseLibrary() {
  std::lock_guard<std::mutex> lock(g_libraryMutex);
  if (--g_libraryUsers == 0 && g_library) {
    FT_Done_FreeType(g_library);
    g_library = nullptr;
  }
}

// FreeType opens and closes faces through the library's own lists, which
// threads sharing the one library must not change at the same time.
FT_Error newFace(FT_Library library, const char* path, FT_Face* face) {
  std::lock_guard<std::mutex> lock(g_libraryMutex);
  return FT_New_Face(library, path, 0, face);
}

void doneFace(FT_Face face) {
  std::lock_guard<std::mutex> lock(g_libraryMutex);
  FT_Done_Face(face);
}

struct TrueTypeFont {
  int width = 0;
  int height = 0;
  int rotation = 0;  // tenths of a degree
  FT_Face face = nullptr;
  FT_CharMap charmap = nullptr;
  FT_Matrix matrix{};
};

void setSize(TrueTypeFont* f, int w, int h) {
  if (w == f->width && h == f->height) return;
  f->width = w;
  f->height = h;
  FT_Set_Pixel_Sizes(f->face, static_cast<FT_UInt>(static_cast<uint16_t>(w)), static_cast<FT_UInt>(static_cast<uint16_t>(h)));
}

// Next character code by the style's byte rule; false at the end.
bool nextCode(const unsigned char* text, int length, int& i, unsigned long style, FT_ULong& code) {
  if (i >= length) return false;
  if (style & (zelFONT_DBCS_LOW_FIRST | zelFONT_DBCS_HIGH_FIRST)) {
    const unsigned b0 = text[i];
    const unsigned b1 = i + 1 < length ? text[i + 1] : 0;
    code = (style & zelFONT_DBCS_LOW_FIRST) ? (b0 | (b1 << 8)) : ((b0 << 8) | b1);
    i += 2;
  } else {
    code = text[i++];
  }
  return true;
}

bool loadGlyph(TrueTypeFont* f, FT_ULong code) {
  const FT_UInt index = FT_Get_Char_Index(f->face, code);
  return FT_Load_Glyph(f->face, index, FT_LOAD_NO_BITMAP) == 0 && f->face->glyph->format == FT_GLYPH_FORMAT_OUTLINE;
}

int advanceOf(TrueTypeFont* f) {
  FT_Vector v{f->face->glyph->metrics.horiAdvance, 0};
  if (f->rotation) FT_Vector_Transform(&v, &f->matrix);
  return static_cast<int>(v.x / 64);
}

int ttTextWidth(void* priv, const char* text, int length, int w, int h, unsigned long style) {
  auto* f = static_cast<TrueTypeFont*>(priv);
  setSize(f, w, h);
  if (length <= 0 || !text) return 0;
  int width = 0;
  FT_ULong code;
  for (int i = 0; nextCode(reinterpret_cast<const unsigned char*>(text), length, i, style, code);) {
    if (loadGlyph(f, code)) width += advanceOf(f);
  }
  return width;
}

// Font units times the 16.16 y scale give 26.6 pixels shifted by 16.
long scaled(long units, FT_Fixed yScale) { return static_cast<long>(static_cast<int64_t>(units) * yScale); }

int ttHeight(void* priv, int w, int h, unsigned long) {
  auto* f = static_cast<TrueTypeFont*>(priv);
  setSize(f, w, h);
  auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(f->face, FT_SFNT_HHEA));
  if (!hhea || !f->face->size) return 0;
  const FT_Fixed yScale = f->face->size->metrics.y_scale;
  auto toPixels = [](int64_t v) { return static_cast<long>((v < 0 ? v + 65535 : v) >> 22); };
  const int64_t a = static_cast<int64_t>(hhea->Ascender) * yScale;
  const int64_t d = static_cast<int64_t>(hhea->Descender) * yScale;
  return static_cast<int>(toPixels(a) - toPixels(d));
}

int ttDraw(void* priv, zelTYPE_DISPLAYINFOR* info, int x, int y, int w, int h, const char* text, int length,
           unsigned long style) {
  auto* f = static_cast<TrueTypeFont*>(priv);
  setSize(f, w, h);
  auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(f->face, FT_SFNT_HHEA));
  if (!hhea || !f->face->size) return x;
  FT_Vector ascender{0, static_cast<FT_Pos>(scaled(hhea->Ascender, f->face->size->metrics.y_scale) / 65536)};
  if (f->rotation) FT_Vector_Transform(&ascender, &f->matrix);
  int baseline = y + static_cast<int>(ascender.y / 64);
  int pen = x;
  if (length <= 0 || !text) return x;
  int fillStart = x;
  std::vector<unsigned char> buffer;
  FT_ULong code;
  for (int i = 0; nextCode(reinterpret_cast<const unsigned char*>(text), length, i, style, code);) {
    if (!loadGlyph(f, code)) continue;
    FT_GlyphSlot slot = f->face->glyph;
    FT_Vector advance{slot->metrics.horiAdvance, 0};
    if (f->rotation) FT_Vector_Transform(&advance, &f->matrix);
    const int newPen = pen + static_cast<int>(advance.x / 64);
    zelGUI_FillBackRectangle(info, fillStart, y, newPen, y + h);

    if (f->rotation) FT_Outline_Transform(&slot->outline, &f->matrix);
    FT_BBox box;
    FT_Outline_Get_BBox(&slot->outline, &box);
    const int left = static_cast<int>(std::floor(box.xMin / 64.0));
    const int right = static_cast<int>(std::ceil(box.xMax / 64.0));
    const int bottom = static_cast<int>(std::floor(box.yMin / 64.0));
    const int top = static_cast<int>(std::ceil(box.yMax / 64.0));
    const int width = right - left;
    const int rows = top - bottom;
    if (width > 0 && rows > 0) {
      const int pitch = (width + 7) / 8;
      buffer.assign(static_cast<size_t>(rows) * pitch, 0);
      FT_Bitmap bitmap;
      FT_Bitmap_Init(&bitmap);
      bitmap.rows = static_cast<unsigned>(rows);
      bitmap.width = static_cast<unsigned>(width);
      bitmap.pitch = pitch;
      bitmap.buffer = buffer.data();
      bitmap.pixel_mode = FT_PIXEL_MODE_MONO;
      bitmap.num_grays = 2;
      FT_Outline_Translate(&slot->outline, -64 * left, -64 * bottom);
      if (FT_Outline_Get_Bitmap(g_library, &slot->outline, &bitmap) == 0) {
        zelTYPE_FONTBITMAP glyph{width, rows, 2, pitch, buffer.data(), nullptr};
        zelGUI_DrawFont(info, pen + left, baseline - rows - bottom, &glyph, style);
      }
    }
    if (f->rotation) baseline -= static_cast<int>(advance.y / 64);
    fillStart = newPen;
    pen = newPen;
  }
  return pen;
}

void ttDestroy(_zelcorefont* engine) {
  if (!engine) return;
  auto* f = static_cast<TrueTypeFont*>(engine->priv);
  if (f) {
    if (f->face) doneFace(f->face);
    delete f;
  }
  delete engine;
  releaseLibrary();
}

const zelFontOps kTrueTypeOps = {nullptr, nullptr, ttDestroy, ttTextWidth, ttHeight, ttDraw};

}  // namespace

_zelcorefont* zeldrv_freetype_CreateFont(const char* path, int w, int h) {
  if (!path) return nullptr;
  FT_Library library = acquireLibrary();
  if (!library) return nullptr;
  auto* f = new TrueTypeFont;
  const std::string host = platform::resolvePath(path);
  FT_Face face = nullptr;
  if (newFace(library, host.c_str(), &face) != 0) {
    delete f;
    releaseLibrary();
    return nullptr;
  }
  f->face = face;
  for (int i = 0; i < face->num_charmaps; ++i) {
    FT_CharMap map = face->charmaps[i];
    if ((map->platform_id == 3 && map->encoding_id == 1) || (map->platform_id == 0 && map->encoding_id == 0)) {
      f->charmap = map;
      break;
    }
  }
  if (!f->charmap || FT_Set_Charmap(face, f->charmap) != 0) {
    doneFace(face);
    delete f;
    releaseLibrary();
    return nullptr;
  }
  setSize(f, w, h);
  f->rotation = 0;
  const float angle = static_cast<float>(f->rotation * M_PI / 1800.0);
  f->matrix.xx = f->matrix.yy = static_cast<FT_Fixed>(std::cos(angle) * 65536);
  f->matrix.xy = static_cast<FT_Fixed>(-std::sin(angle) * 65536);
  f->matrix.yx = static_cast<FT_Fixed>(std::sin(angle) * 65536);
  auto* engine = new _zelcorefont{&kTrueTypeOps, f, w, h};
  return engine;
}
