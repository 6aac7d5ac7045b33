// The TrueType font engine on FreeType 2: 96 dpi pixel sizes, the first
// character map that is (3, 1) or (0, 0), ascender and descender from the
// horizontal header, 1-bit glyph bitmaps.
//
// Rendered glyphs are kept in FreeType's glyph cache (an FTC_Manager with an
// image cache, keyed by font, pixel size and glyph): a text field redraws and
// measures the same few glyphs on every key, and rendering them again was
// nearly all of a key press's time.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CACHE_H
#include FT_GLYPH_H
#include FT_MODULE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/BoxRoot.h"
#include "toolkit/draw/Font.h"
#include "toolkit/draw/GlyphBoxRenderer.h"

namespace {

// One FreeType library and one glyph cache for every font, alive while any
// font is: ending one font never ends the engine under another. Every
// FreeType call runs under g_engineMutex: the library's lists, the cache and
// the faces it holds are shared by all fonts, and fonts are used, made and
// ended on several threads.
std::mutex g_engineMutex;
FT_Library g_library = nullptr;
FTC_Manager g_cache = nullptr;
FTC_ImageCache g_glyphs = nullptr;
int g_libraryUsers = 0;

// Fonts in use at once, pixel sizes kept set up, and the bytes of rendered
// glyphs kept (1-bit glyphs of text sizes take a few dozen bytes each).
constexpr FT_UInt kCachedFaces = 16;
constexpr FT_UInt kCachedSizes = 32;
constexpr FT_ULong kCachedBytes = 1024 * 1024;

// 1-bit glyphs from the outlines, rendered by the glyph-box renderer.
constexpr FT_Int32 kLoadFlags = FT_LOAD_NO_BITMAP | FT_LOAD_RENDER | FT_LOAD_MONOCHROME;

// A glyph taken out of the cache: drawing calls out (to the screen, a paint
// port or the caller's function), which must not happen under the engine's
// lock.
struct GlyphCopy {
  bool loaded = false;
  int advance = 0;
  int left = 0;
  int top = 0;
  zelTYPE_FONTBITMAP bitmap{};
  std::vector<unsigned char> bits;
};

struct TrueTypeFont {
  FT_Face face = nullptr;
  FT_CharMap charmap = nullptr;
  // Glyphs already copied out, by pixel size and character code: a page
  // draws the same few dozen letters thousands of times, and the character
  // look-up, the cache look-up and the copy were most of each letter's time.
  // Shared, so a drawing thread keeps its glyph while another clears these.
  std::unordered_map<uint64_t, std::shared_ptr<const GlyphCopy>> copies;
  // The copies of single-byte codes at the few sizes drawn last, by code:
  // most letters are found here without hashing.
  struct ByteCopies {
    uint64_t size = ~uint64_t{0};
    std::array<std::shared_ptr<const GlyphCopy>, 256> copies;
  };
  std::array<ByteCopies, 4> byteCopies;
  size_t nextByteSlot = 0;
};

// Copies kept per font before they are all dropped (double-byte fonts have
// thousands of characters; a page uses far fewer).
constexpr size_t kKeptCopies = 4096;

// The cache's face IDs are the fonts; it gets their open face, counted, so
// that dropping it from the cache's own list leaves the font's face alone.
FT_Error requestFace(FTC_FaceID id, FT_Library, FT_Pointer, FT_Face* face) {
  FT_Face own = static_cast<TrueTypeFont*>(id)->face;
  FT_Error error = FT_Reference_Face(own);
  if (error == 0) *face = own;
  return error;
}

// FreeType's memory, handed out cleared. The cache manager takes its record
// without clearing it and never sets the weight of the glyphs it holds: on
// reused heap memory that weight started out as leftover bytes, far above
// the cache's limit, so every new glyph evicted all the others and the same
// few glyphs were rendered again on every look-up.
void* clearedAlloc(FT_Memory, long size) { return std::calloc(1, static_cast<size_t>(size)); }
void releaseBlock(FT_Memory, void* block) { std::free(block); }
void* resizeBlock(FT_Memory, long, long newSize, void* block) {
  return std::realloc(block, static_cast<size_t>(newSize));
}
FT_MemoryRec_ g_memory = {nullptr, clearedAlloc, releaseBlock, resizeBlock};

void endEngine() {
  if (g_cache) FTC_Manager_Done(g_cache);
  if (g_library) FT_Done_Library(g_library);
  g_cache = nullptr;
  g_glyphs = nullptr;
  g_library = nullptr;
}

// Under g_engineMutex. FreeType with the default modules, as FT_Init_FreeType
// sets it up, on the cleared memory.
bool newLibrary() {
  if (FT_New_Library(&g_memory, &g_library) != 0) {
    g_library = nullptr;
    return false;
  }
  FT_Add_Default_Modules(g_library);
  FT_Set_Default_Properties(g_library);
  return true;
}

// Under g_engineMutex.
bool acquireEngine() {
  if (!g_library) {
    if (!newLibrary()) return false;
    if (zelAddGlyphBoxRenderer(g_library) != 0 ||
        FTC_Manager_New(g_library, kCachedFaces, kCachedSizes, kCachedBytes, requestFace, nullptr, &g_cache) != 0 ||
        FTC_ImageCache_New(g_cache, &g_glyphs) != 0) {
      endEngine();
      return false;
    }
  }
  ++g_libraryUsers;
  return true;
}

// Under g_engineMutex.
void releaseEngine() {
  if (--g_libraryUsers == 0) endEngine();
}

// Sizes are taken as 16-bit values.
FT_UInt pixels(int v) { return static_cast<FT_UInt>(static_cast<uint16_t>(v)); }

FTC_ImageTypeRec imageType(TrueTypeFont* f, int w, int h) {
  FTC_ImageTypeRec type{};
  type.face_id = f;
  type.width = pixels(w);
  type.height = pixels(h);
  type.flags = kLoadFlags;
  return type;
}

// The cached glyph of a character code, or null when it does not load.
// Under g_engineMutex; valid until the next cache call.
FT_BitmapGlyph cachedGlyph(TrueTypeFont* f, FTC_ImageTypeRec& type, FT_ULong code) {
  FT_Glyph glyph = nullptr;
  const FT_UInt index = FT_Get_Char_Index(f->face, code);
  if (FTC_ImageCache_Lookup(g_glyphs, &type, index, &glyph, nullptr) != 0 || !glyph ||
      glyph->format != FT_GLYPH_FORMAT_BITMAP)
    return nullptr;
  return reinterpret_cast<FT_BitmapGlyph>(glyph);
}

// Whole pixels of a cached glyph's 16.16 advance, truncated toward zero as
// the 26.6 advance of the loaded glyph was.
int advanceOf(FT_BitmapGlyph glyph) { return static_cast<int>(glyph->root.advance.x / 65536); }

// The y scale of the font at this size; 0 when the size cannot be set.
FT_Fixed yScale(TrueTypeFont* f, int w, int h) {
  FTC_ScalerRec scaler{};
  scaler.face_id = f;
  scaler.width = pixels(w);
  scaler.height = pixels(h);
  scaler.pixel = 1;
  FT_Size size = nullptr;
  if (FTC_Manager_LookupSize(g_cache, &scaler, &size) != 0 || !size) return 0;
  return size->metrics.y_scale;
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

const std::shared_ptr<const GlyphCopy>& keptGlyph(TrueTypeFont* f, FTC_ImageTypeRec& type, FT_ULong code,
                                                  TrueTypeFont::ByteCopies*& slot);

int ttTextWidth(void* priv, const char* text, int length, int w, int h, unsigned long style) {
  auto* f = static_cast<TrueTypeFont*>(priv);
  if (length <= 0 || !text) return 0;
  FTC_ImageTypeRec type = imageType(f, w, h);
  std::lock_guard<std::mutex> lock(g_engineMutex);
  int width = 0;
  FT_ULong code;
  // Layout measures word by word, a lock each: within it the letters are
  // read where they are kept (the size's byte slot found once), without
  // taking a share of each.
  TrueTypeFont::ByteCopies* slot = nullptr;
  for (int i = 0; nextCode(reinterpret_cast<const unsigned char*>(text), length, i, style, code);) {
    const GlyphCopy& glyph = *keptGlyph(f, type, code, slot);
    if (glyph.loaded) width += glyph.advance;
  }
  return width;
}

// Font units times the 16.16 y scale give 26.6 pixels shifted by 16.
int64_t scaled(long units, FT_Fixed scale) { return static_cast<int64_t>(units) * scale; }

int ttHeight(void* priv, int w, int h, unsigned long) {
  auto* f = static_cast<TrueTypeFont*>(priv);
  std::lock_guard<std::mutex> lock(g_engineMutex);
  auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(f->face, FT_SFNT_HHEA));
  const FT_Fixed scale = yScale(f, w, h);
  if (!hhea || !scale) return 0;
  auto toPixels = [](int64_t v) { return static_cast<long>((v < 0 ? v + 65535 : v) >> 22); };
  return static_cast<int>(toPixels(scaled(hhea->Ascender, scale)) - toPixels(scaled(hhea->Descender, scale)));
}

void copyGlyph(TrueTypeFont* f, FTC_ImageTypeRec& type, FT_ULong code, GlyphCopy& out) {
  FT_BitmapGlyph glyph = cachedGlyph(f, type, code);
  out.loaded = glyph != nullptr;
  if (!glyph) return;
  const FT_Bitmap& b = glyph->bitmap;
  out.advance = advanceOf(glyph);
  out.left = glyph->left;
  out.top = glyph->top;
  const int pitch = b.pitch < 0 ? -b.pitch : b.pitch;
  out.bits.assign(b.buffer, b.buffer ? b.buffer + static_cast<size_t>(b.rows) * pitch : b.buffer);
  out.bitmap = {static_cast<int>(b.width), static_cast<int>(b.rows), 2, pitch, out.bits.data(), nullptr};
}

// The single-byte copies of a size, taking the oldest slot when the size
// has none. Under g_engineMutex.
TrueTypeFont::ByteCopies& byteSlot(TrueTypeFont* f, uint64_t size) {
  auto slot = std::find_if(f->byteCopies.begin(), f->byteCopies.end(),
                           [&](const TrueTypeFont::ByteCopies& b) { return b.size == size; });
  if (slot == f->byteCopies.end()) {
    slot = f->byteCopies.begin() + static_cast<std::ptrdiff_t>(f->nextByteSlot++ % f->byteCopies.size());
    slot->size = size;
    slot->copies.fill(nullptr);
  }
  return *slot;
}

// The glyph of a code at the type's size, copied out once and kept; `slot`
// is the size's byte slot once a single-byte code has found it (null
// before), for the codes that follow at the same size. Under
// g_engineMutex; the reference holds until the next call.
const std::shared_ptr<const GlyphCopy>& keptGlyph(TrueTypeFont* f, FTC_ImageTypeRec& type, FT_ULong code,
                                                  TrueTypeFont::ByteCopies*& slot) {
  const uint64_t size = (static_cast<uint64_t>(type.width) << 16) | type.height;
  std::shared_ptr<const GlyphCopy>* byte = nullptr;
  if (code < 256) {
    if (!slot) slot = &byteSlot(f, size);
    byte = &slot->copies[code];
    if (*byte) return *byte;
  }
  const uint64_t key = (size << 32) | code;
  auto found = f->copies.find(key);
  if (found == f->copies.end()) {
    auto made = std::make_shared<GlyphCopy>();
    copyGlyph(f, type, code, *made);
    if (f->copies.size() >= kKeptCopies) f->copies.clear();
    found = f->copies.emplace(key, std::move(made)).first;
  }
  if (!byte) return found->second;
  *byte = found->second;
  return *byte;
}

// A bold glyph from the regular one: every set pixel doubled to its right,
// so each stroke is a pixel wider and the glyph one column wider; the
// advance stays the regular glyph's (bold text is set at the next glyph
// width, which gives it its room).
const zelTYPE_FONTBITMAP& emboldened(const zelTYPE_FONTBITMAP& in, std::vector<unsigned char>& bits,
                                     zelTYPE_FONTBITMAP& out) {
  out = in;
  out.width = in.width + 1;
  out.bytesPerRow = (out.width + 7) / 8;
  bits.assign(static_cast<size_t>(out.bytesPerRow) * static_cast<size_t>(in.height), 0);
  for (int row = 0; row < in.height; ++row) {
    const unsigned char* from = in.data + static_cast<size_t>(row) * in.bytesPerRow;
    unsigned char* to = bits.data() + static_cast<size_t>(row) * out.bytesPerRow;
    unsigned carry = 0;
    for (int b = 0; b < out.bytesPerRow; ++b) {
      const unsigned cur = b < in.bytesPerRow ? from[b] : 0u;
      to[b] = static_cast<unsigned char>(cur | (cur >> 1) | carry);
      carry = (cur & 1u) << 7;
    }
  }
  out.data = bits.data();
  return out;
}

int ttDraw(void* priv, zelTYPE_DISPLAYINFOR* info, int x, int y, int w, int h, const char* text, int length,
           unsigned long style) {
  auto* f = static_cast<TrueTypeFont*>(priv);
  FT_Fixed scale;
  long ascender = 0;
  {
    std::lock_guard<std::mutex> lock(g_engineMutex);
    auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(f->face, FT_SFNT_HHEA));
    scale = yScale(f, w, h);
    if (!hhea || !scale) return x;
    ascender = static_cast<long>(scaled(hhea->Ascender, scale) / 65536);
  }
  const int baseline = y + static_cast<int>(ascender / 64);
  if (length <= 0 || !text) return x;
  FTC_ImageTypeRec type = imageType(f, w, h);
  int pen = x;
  int fillStart = x;
  // The glyphs of the whole text under one lock; drawn without it.
  std::vector<std::shared_ptr<const GlyphCopy>> glyphs;
  glyphs.reserve(static_cast<size_t>(length));
  {
    std::lock_guard<std::mutex> lock(g_engineMutex);
    FT_ULong code;
    TrueTypeFont::ByteCopies* slot = nullptr;
    for (int i = 0; nextCode(reinterpret_cast<const unsigned char*>(text), length, i, style, code);)
      glyphs.push_back(keptGlyph(f, type, code, slot));
  }
  const bool bold = (style & zelFONT_BOLD) != 0;
  std::vector<unsigned char> boldBits;
  zelTYPE_FONTBITMAP boldGlyph{};
  for (const auto& kept : glyphs) {
    const GlyphCopy& glyph = *kept;
    if (!glyph.loaded) continue;
    const int newPen = pen + glyph.advance;
    zelGUI_FillBackRectangle(info, fillStart, y, newPen, y + h);
    if (glyph.bitmap.width > 0 && glyph.bitmap.height > 0) {
      const zelTYPE_FONTBITMAP& shape = bold ? emboldened(glyph.bitmap, boldBits, boldGlyph) : glyph.bitmap;
      zelGUI_DrawFont(info, pen + glyph.left, baseline - glyph.top, const_cast<zelTYPE_FONTBITMAP*>(&shape), style);
    }
    fillStart = newPen;
    pen = newPen;
  }
  return pen;
}

void ttDestroy(_zelcorefont* engine) {
  if (!engine) return;
  auto* f = static_cast<TrueTypeFont*>(engine->priv);
  {
    std::lock_guard<std::mutex> lock(g_engineMutex);
    if (f) {
      // Its glyphs and sizes leave the cache before the face closes, so a
      // later font at the same address never meets them.
      FTC_Manager_RemoveFaceID(g_cache, f);
      if (f->face) FT_Done_Face(f->face);
    }
    releaseEngine();
  }
  delete f;
  delete engine;
}

const zelFontOps kTrueTypeOps = {nullptr, nullptr, ttDestroy, ttTextWidth, ttHeight, ttDraw};

// Under g_engineMutex. The face with its character map set, or null.
FT_Face openFace(const std::string& host, FT_CharMap& charmap) {
  FT_Face face = nullptr;
  if (FT_New_Face(g_library, host.c_str(), 0, &face) != 0) return nullptr;
  for (int i = 0; i < face->num_charmaps; ++i) {
    FT_CharMap map = face->charmaps[i];
    if ((map->platform_id == 3 && map->encoding_id == 1) || (map->platform_id == 0 && map->encoding_id == 0)) {
      charmap = map;
      break;
    }
  }
  if (!charmap || FT_Set_Charmap(face, charmap) != 0) {
    FT_Done_Face(face);
    return nullptr;
  }
  return face;
}

}  // namespace

_zelcorefont* zeldrv_freetype_CreateFont(const char* path, int w, int h) {
  if (!path) return nullptr;
  const std::string host = platform::resolvePath(path);
  auto* f = new TrueTypeFont;
  {
    std::lock_guard<std::mutex> lock(g_engineMutex);
    if (!acquireEngine()) {
      delete f;
      return nullptr;
    }
    f->face = openFace(host, f->charmap);
    if (!f->face) {
      releaseEngine();
      delete f;
      return nullptr;
    }
  }
  return new _zelcorefont{&kTrueTypeOps, f, w, h};
}
