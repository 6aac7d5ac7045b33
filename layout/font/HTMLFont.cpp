/*
 * Turns font levels into pixel sizes through one table that all fonts share. Width and height
 * lookups settle on a level in the same way, and the text height passes both results to the system
 * font. Sizes are read from the table on each call, so replacing it changes later measurements but
 * not layouts already computed from the old values.
 */
#include "layout/font/HTMLFont.h"

#include <array>

#include "toolkit/draw/Font.h"

namespace {

struct LevelTable {
  std::array<long, kFontLevels> width{8, 8, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26};
  std::array<long, kFontLevels> height{16, 16, 16, 20, 24, 28, 32, 0, 0, 0, 0, 0};
};

LevelTable& table() {
  static LevelTable levels;
  return levels;
}

// The font's own level wins over the caller's, and the result is a valid table index plus one. Own
// 0 and passed 0 give 3, own 15 gives 12, own -2 gives 1.
int levelInUse(int own, int passed) {
  int level = own != 0 ? own : passed;
  if (level == 0) level = kDefaultFontLevel;
  if (level < 1) level = 1;
  if (level > kFontLevels) level = kFontLevels;
  return level;
}

}  // namespace

int HTMLFontInitFontSize(const long* widths, const long* heights) {
  if (!widths || !heights) return 0;
  for (int i = 0; i < kFontLevels; ++i) {
    table().width[i] = widths[i];
    table().height[i] = heights[i];
  }
  return 1;
}

int getFontLevel(long pixels) {
  const auto& h = table().height;
  if (pixels <= 0) return kDefaultFontLevel;
  if (pixels <= h[0]) return 1;
  // Finds the level whose height is reached but the next one's is not. With the built-in heights,
  // 18 gives 3 (16 up to 20) and 30 gives 6 (28 up to 32).
  for (int k = 1; k < kFontLevels; ++k)
    if (h[k - 1] <= pixels && pixels < h[k]) return k;
  return kFontLevels;
}

int _HTMLFont::getWidth(int level) const {
  long width = table().width[levelInUse(m_nLevel, level) - 1];
  if (m_nFlags & kFontBold) ++width;
  // Halving comes after the bold pixel and rounds down: a bold superscript at built-in level 3 is
  // (8 + 1) / 2 = 4 wide.
  if (m_nFlags & (kFontSuperscript | kFontSubscript)) width /= 2;
  return static_cast<int>(width);
}

int _HTMLFont::getHeight(int level) const {
  return static_cast<int>(table().height[levelInUse(m_nLevel, level) - 1]);
}

int _HTMLFont::getTextHeight(int level) const {
  return zelFont_GetHeight(nullptr, getWidth(level), getHeight(level), 0);
}
