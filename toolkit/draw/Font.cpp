/*
 * Keeps a list of named fonts, one of them the system font, and passes measuring and drawing on to
 * their engines. The flat functions that take a handle turn it into a registered font with
 * resolve(); the VRQ_FontAPI_ functions take the font itself, check that its engine has the
 * operation, and call it under one process-wide lock. FNT_SysFont must point to a registry before
 * fonts can be added or looked up. The registry owns its font records and ends their engines in
 * DestoryAll().
 */
#include "toolkit/draw/Font.h"

#include <cstring>

#include "toolkit/core/Mutex.h"

Font* FNT_SysFont = nullptr;

namespace {
// The font lock: every engine call runs under it. It lives as long as the
// process, so engines may be used before and after the registry exists.
_Mutex& fontLock() {
  static _Mutex lock;
  return lock;
}

// The handle is only compared with the list's entries, not dereferenced, so one whose font is gone
// can be tested too.
bool registered(ZEL_DRVFONT* font) { return FNT_SysFont && FNT_SysFont->IsFontObj(font); }
// Flat handles: 0 is the system font, others must be registered.
ZEL_DRVFONT* resolve(ZEL_DRVFONT* font) {
  if (!FNT_SysFont) return nullptr;
  if (!font) return FNT_SysFont->GetSysFont();
  return registered(font) ? font : nullptr;
}
}  // namespace

Font::~Font() { DestoryAll(); }

ZEL_DRVFONT* Font::AddFont(_zelcorefont* engine, const char* name) {
  // The braces zero the record, which leaves a terminator in the last byte of the name after the
  // bounded copy below.
  auto* font = new ZEL_DRVFONT{};
  font->engine = engine;
  // Names longer than the record are cut to its 127 characters.
  if (name) std::strncpy(font->name, name, sizeof font->name - 1);
  m_Fonts.AddTail(font);
  // The first font added becomes the system font, as does the next one added after the system font
  // was cleared.
  if (!m_pSysFont) m_pSysFont = font;
  return font;
}

// The match is exact, case included; of several fonts with one name, the first in the list is
// returned.
ZEL_DRVFONT* Font::SelectFont(const char* name) {
  if (!name) return nullptr;
  for (DListIterator<ZEL_DRVFONT*> it(m_Fonts); it.Valid(); ++it) {
    if (std::strcmp((*it)->name, name) == 0) return *it;
  }
  return nullptr;
}

// An unknown name leaves no system font at all, not the previous one.
ZEL_DRVFONT* Font::SetSysFont(const char* name) { return m_pSysFont = SelectFont(name); }

int Font::IsFontObj(ZEL_DRVFONT* font) {
  if (!font) return 0;
  for (DListIterator<ZEL_DRVFONT*> it(m_Fonts); it.Valid(); ++it) {
    if (*it == font) return 1;
  }
  return 0;
}

void Font::GetFontname(ZEL_DRVFONT* font, char* out, int n) {
  if (!font) font = m_pSysFont;
  if (!font || !out || n <= 0) return;
  std::strncpy(out, font->name, static_cast<size_t>(n));
  // strncpy writes no terminator when the name fills the buffer: with n = 4, "arial" comes out as
  // "ari".
  out[n - 1] = 0;
}

void Font::GetDefaultSize(ZEL_DRVFONT* font, int& w, int& h) {
  if (!font) font = m_pSysFont;
  if (!font || !font->engine) return;
  w = font->engine->defaultWidth;
  h = font->engine->defaultHeight;
}

// -1 means no size was set, and the font's default is used; a set width wins whatever font is
// asked about. Without a font or engine the result is -1.
int Font::GetWinSysFontW(ZEL_DRVFONT* font) {
  if (!font) font = m_pSysFont;
  if (m_nWinSysW != -1 || !font || !font->engine) return m_nWinSysW;
  return font->engine->defaultWidth;
}

int Font::GetWinSysFontH(ZEL_DRVFONT* font) {
  if (!font) font = m_pSysFont;
  if (m_nWinSysH != -1 || !font || !font->engine) return m_nWinSysH;
  return font->engine->defaultHeight;
}

void Font::DestoryAll() {
  while (m_Fonts.Count() > 0) {
    DListNode<ZEL_DRVFONT*>* node = m_Fonts.Head()->m_pNext;
    ZEL_DRVFONT* font = node->m_Value;
    // The engine frees itself here, and the TrueType one its private data too, so it must not be
    // touched afterwards.
    if (font->engine && font->engine->ops && font->engine->ops->destroy) font->engine->ops->destroy(font->engine);
    delete font;
    m_Fonts.RemoveNode(m_Fonts.Head());
  }
  m_pSysFont = nullptr;
}

// On a null result the engine was not taken over and still belongs to the caller.
ZEL_DRVFONT* zelGUI_AddFont(_zelcorefont* engine, const char* name) {
  if (!engine || !FNT_SysFont) return nullptr;
  return FNT_SysFont->AddFont(engine, name);
}

// Changes the system font, whereas zelFont_SelectFont() merely looks a name up.
ZEL_DRVFONT* zelGUI_SelectFont(const char* name) {
  if (!name || !FNT_SysFont) return nullptr;
  return FNT_SysFont->SetSysFont(name);
}

// A null font gives 0 here; falling back to the system font is left to resolve() in the flat
// functions.
int VRQ_FontAPI_GetTextWidth(ZEL_DRVFONT* font, const char* text, int length, int w, int h, unsigned long style) {
  if (!font || !font->engine || !font->engine->ops || !font->engine->ops->textWidth || !text) return 0;
  if (length == -1) length = static_cast<int>(std::strlen(text));
  _MutexHold hold(fontLock());
  return font->engine->ops->textWidth(font->engine->priv, text, length, w, h, style);
}

int VRQ_FontAPI_GetHeight(ZEL_DRVFONT* font, int w, int h, unsigned long style) {
  if (!font || !font->engine || !font->engine->ops || !font->engine->ops->height) return 0;
  _MutexHold hold(fontLock());
  return font->engine->ops->height(font->engine->priv, w, h, style);
}

// Returns what the engine returns, for the TrueType engine the pen's x after the last glyph. The
// glyph output happens inside this call, so it runs with the font lock held.
int VRQ_FontAPI_DrawText(ZEL_DRVFONT* font, zelTYPE_DISPLAYINFOR* info, int x, int y, int w, int h,
                         const char* text, int length, unsigned long style) {
  if (!font || !font->engine || !font->engine->ops || !font->engine->ops->draw || !text) return 0;
  if (length == -1) length = static_cast<int>(std::strlen(text));
  _MutexHold hold(fontLock());
  return font->engine->ops->draw(font->engine->priv, info, x, y, w, h, text, length, style);
}

int zelFont_GetHeight(ZEL_DRVFONT* font, int w, int h, int style) {
  return VRQ_FontAPI_GetHeight(resolve(font), w, h, static_cast<unsigned long>(style));
}

int zelFont_GetTextWidth(ZEL_DRVFONT* font, const char* text, int length, int w, int h, int style) {
  return VRQ_FontAPI_GetTextWidth(resolve(font), text, length, w, h, static_cast<unsigned long>(style));
}

void zelWinSys_GetSystemFontSize(int* w, int* h) {
  if (!FNT_SysFont) return;
  if (w) *w = FNT_SysFont->GetWinSysFontW(nullptr);
  if (h) *h = FNT_SysFont->GetWinSysFontH(nullptr);
}

// Passing -1 for a dimension brings back the font's own default for it.
void zelWinSys_SetSystemFontSize(int w, int h) {
  if (FNT_SysFont) FNT_SysFont->SetWinSysFontSize(w, h);
}

ZEL_DRVFONT* zelFont_GetSysFont() { return FNT_SysFont ? FNT_SysFont->GetSysFont() : nullptr; }

void zelFont_GetDefaultSize(ZEL_DRVFONT* font, int* w, int* h) {
  ZEL_DRVFONT* f = resolve(font);
  if (!f || !w || !h) return;
  // A font from resolve() implies that the registry exists, so FNT_SysFont needs no test of its
  // own.
  FNT_SysFont->GetDefaultSize(f, *w, *h);
}

void zelFont_GetFontName(ZEL_DRVFONT* font, char* out, int n) {
  ZEL_DRVFONT* f = resolve(font);
  if (f) FNT_SysFont->GetFontname(f, out, n);
}

ZEL_DRVFONT* zelFont_SelectFont(const char* name) { return FNT_SysFont ? FNT_SysFont->SelectFont(name) : nullptr; }

ZEL_DRVFONT* zelFont_SetSysFont(const char* name) {
  // A null name is turned away before it can clear the system font; an unknown name does clear it.
  if (!FNT_SysFont || !name) return nullptr;
  return FNT_SysFont->SetSysFont(name);
}
