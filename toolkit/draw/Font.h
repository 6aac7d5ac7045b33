// Fonts: the registry of font engines (FNT_SysFont) with the system font,
// the engine calls made under the process-wide font lock, glyph output to
// the screen, a memory canvas or a callback, and the flat font functions.
#pragma once
#include <cstdint>

#include "toolkit/core/DList.h"
#include "toolkit/winsys/WinObj.h"

struct _zelcorefont;

// Operations of a font engine; a null slot makes its call return 0.
struct zelFontOps {
  void* reserved0;
  void* reserved1;
  void (*destroy)(_zelcorefont* engine);
  int (*textWidth)(void* priv, const char* text, int length, int w, int h, unsigned long style);
  int (*height)(void* priv, int w, int h, unsigned long style);
  int (*draw)(void* priv, struct zelTYPE_DISPLAYINFOR* info, int x, int y, int w, int h, const char* text,
              int length, unsigned long style);
};

struct _zelcorefont {
  const zelFontOps* ops;
  void* priv;
  int defaultWidth;
  int defaultHeight;
};

// A registered font; font handles of the flat interface (0 = system font).
struct ZEL_DRVFONT {
  _zelcorefont* engine;
  char name[128];
};

// Where text goes. Words 0-4 describe a memory canvas (pixel address, row
// length in bytes, bits per pixel, width, height); 5 ink and 6 background
// colour; 9 the kind of target and 10 the target itself.
struct zelTYPE_DISPLAYINFOR {
  enum { kScreen = 0, kMemory = 1, kCallback = 2 };
  intptr_t word[11];
};

// One rendered glyph: colour count 2 (1 bit per pixel, most significant
// first) or 256 (one coverage byte per pixel).
struct zelTYPE_FONTBITMAP {
  int width;
  int height;
  int colors;
  int bytesPerRow;
  unsigned char* data;
  uint32_t* palette;
};

// Style bits.
inline constexpr unsigned long zelFONT_BOLD = 0x01;
inline constexpr unsigned long zelFONT_ITALIC = 0x02;
inline constexpr unsigned long zelFONT_DBCS_LOW_FIRST = 0x20;
inline constexpr unsigned long zelFONT_DBCS_HIGH_FIRST = 0x40;

typedef void (*zelGlyphCallback)(int x, int y, zelTYPE_DISPLAYINFOR* info, zelTYPE_FONTBITMAP* glyph,
                                 unsigned long style);

class Font : public WinObj {
 public:
  Font() = default;
  ~Font() override;
  int ClassId() const override { return 11; }

  ZEL_DRVFONT* AddFont(_zelcorefont* engine, const char* name);
  ZEL_DRVFONT* SelectFont(const char* name);
  ZEL_DRVFONT* SetSysFont(const char* name);
  ZEL_DRVFONT* GetSysFont() const { return m_pSysFont; }
  int IsFontObj(ZEL_DRVFONT* font);
  void GetFontname(ZEL_DRVFONT* font, char* out, int n);
  void GetDefaultSize(ZEL_DRVFONT* font, int& w, int& h);
  void SetWinSysFontSize(int w, int h) {
    m_nWinSysW = w;
    m_nWinSysH = h;
  }
  int GetWinSysFontW(ZEL_DRVFONT* font);
  int GetWinSysFontH(ZEL_DRVFONT* font);
  void DestoryAll();

 private:
  ZEL_DRVFONT* m_pSysFont = nullptr;
  DList<ZEL_DRVFONT*> m_Fonts;
  int m_nWinSysW = -1;
  int m_nWinSysH = -1;
};

extern Font* FNT_SysFont;

ZEL_DRVFONT* zelGUI_AddFont(_zelcorefont* engine, const char* name);
ZEL_DRVFONT* zelGUI_SelectFont(const char* name);

int VRQ_FontAPI_GetTextWidth(ZEL_DRVFONT* font, const char* text, int length, int w, int h, unsigned long style);
int VRQ_FontAPI_GetHeight(ZEL_DRVFONT* font, int w, int h, unsigned long style);
int VRQ_FontAPI_DrawText(ZEL_DRVFONT* font, zelTYPE_DISPLAYINFOR* info, int x, int y, int w, int h,
                         const char* text, int length, unsigned long style);

int zelGUI_DrawFont(zelTYPE_DISPLAYINFOR* info, int x, int y, zelTYPE_FONTBITMAP* glyph, unsigned long style);
void zelDrawFont(int x, int y, zelTYPE_DISPLAYINFOR* info, const zelTYPE_FONTBITMAP* glyph, unsigned long style);
int zelGUI_FillBackRectangle(zelTYPE_DISPLAYINFOR* info, int left, int top, int right, int bottom);

// The TrueType engine (FreeType); null on any failure.
_zelcorefont* zeldrv_freetype_CreateFont(const char* path, int w, int h);
// Reads "[font]" of "config.ini" and registers and selects the system font.
ZEL_DRVFONT* zelGUI_InitialFont();

int zelFont_GetHeight(ZEL_DRVFONT* font, int w, int h, int style);
int zelFont_GetTextWidth(ZEL_DRVFONT* font, const char* text, int length, int w, int h, int style);
void zelWinSys_GetSystemFontSize(int* w, int* h);
void zelWinSys_SetSystemFontSize(int w, int h);
ZEL_DRVFONT* zelFont_GetSysFont();
void zelFont_GetDefaultSize(ZEL_DRVFONT* font, int* w, int* h);
void zelFont_GetFontName(ZEL_DRVFONT* font, char* out, int n);
ZEL_DRVFONT* zelFont_SelectFont(const char* name);
ZEL_DRVFONT* zelFont_SetSysFont(const char* name);
