// Font levels: pages use one scalable system font in twelve sizes, each a
// character width and a line height. An element's font is a level, a colour
// and style flags.
#pragma once

#include <cstdint>

constexpr int kFontLevels = 12;
constexpr int kDefaultFontLevel = 3;

// Style flags of _HTMLFont::m_nFlags.
enum : uint8_t {
  kFontFixedPitch = 0x01,
  kFontSuperscript = 0x02,
  kFontSubscript = 0x04,
  kFontRightToLeft = 0x08,
  kFontUnderline = 0x10,
  kFontLineThrough = 0x20,
  kFontItalic = 0x40,
  kFontBold = 0x80,
};

// Replaces the level table with twelve widths and twelve heights, level 1
// first; 0 and nothing changed when either is null. The browser calls it
// once at start, before any page is read.
int HTMLFontInitFontSize(const long* widths, const long* heights);
// The level for a CSS pixel size.
int getFontLevel(long pixels);

struct _HTMLFont {
  // Level 0 means the caller's level applies.
  int m_nLevel = 0;
  uint32_t m_dwColor = 0xFFFFFE;
  uint8_t m_nFlags = 0;

  // Character width of the level in use: bold adds one pixel, super- and
  // subscript halve it.
  int getWidth(int level) const;
  // Line height of the level in use.
  int getHeight(int level) const;
  // Height of a text line: the system font's line height at this cell size.
  int getTextHeight(int level) const;
};
