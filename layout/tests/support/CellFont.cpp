/*
 * Supplies a font engine whose text metrics are plain arithmetic, so layout results can be worked
 * out by hand. The engine's functions sit in one constant table shared by the fonts makeCellFont
 * creates, and the counter and drawn texts are global to them. CellFontScope registers such a
 * font, makes it the system font and loads the size table.
 */
#include "layout/tests/support/CellFont.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "layout/font/HTMLFont.h"
#include "layout/tree/BrowserConfig.h"
#include "toolkit/draw/Font.h"
#include "toolkit/winsys/WinObj.h"

namespace {

// Runs on without being reset, so a test compares the counts before and after.
std::atomic<uint64_t> g_widthCalls{0};
std::atomic<bool> g_recordDrawn{false};
std::mutex g_drawnLock;
std::vector<std::string> g_drawn;

void destroyCell(_zelcorefont* engine) { delete engine; }

int cellWidth(void*, const char*, int length, int w, int, unsigned long) {
  ++g_widthCalls;
  return length * w;
}

int cellHeight(void*, int, int h, unsigned long) { return h; }

// Texts are kept before the size check, so one drawn with an empty cell is still recorded. Returns
// the x after the last cell: 3 bytes of width 8 from x 10 end at 34.
int cellDraw(void*, zelTYPE_DISPLAYINFOR* info, int x, int y, int w, int h, const char* text, int length,
             unsigned long style) {
  if (g_recordDrawn && text && length > 0) {
    std::lock_guard<std::mutex> lock(g_drawnLock);
    g_drawn.emplace_back(text, static_cast<size_t>(length));
  }
  if (w <= 0 || h <= 0) return x;
  std::vector<unsigned char> solid(static_cast<size_t>(w) * h, 0xFF);
  zelTYPE_FONTBITMAP cell{w, h, 256, w, solid.data(), nullptr};
  for (int i = 0; i < length; ++i, x += w) zelGUI_DrawFont(info, x, y, &cell, style);
  return x;
}

const zelFontOps kCellOps{nullptr, nullptr, destroyCell, cellWidth, cellHeight, cellDraw};

}  // namespace

_zelcorefont* makeCellFont() { return new _zelcorefont{&kCellOps, nullptr, 8, 16}; }

uint64_t cellFontWidthCalls() { return g_widthCalls.load(); }

void recordCellFontTexts(bool on) {
  g_recordDrawn = on;
  takeCellFontDrawnTexts();
}

std::vector<std::string> takeCellFontDrawnTexts() {
  std::lock_guard<std::mutex> lock(g_drawnLock);
  std::vector<std::string> out;
  out.swap(g_drawn);
  return out;
}

// The font is added before it is chosen by name. The tables are local copies, so fiveTable leaves
// the configuration untouched.
CellFontScope::CellFontScope(bool fiveTable) {
  WinObj::InitialObjMan();
  FNT_SysFont = new Font;
  zelGUI_AddFont(makeCellFont(), "cell");
  zelFont_SetSysFont("cell");
  long widths[12], heights[12];
  for (int i = 0; i < 12; ++i) {
    widths[i] = _BrowserConfig::m_lFontWidth[i];
    heights[i] = _BrowserConfig::m_lFontHeight[i];
  }
  if (fiveTable) {
    widths[0] = 1;
    widths[2] = 5;
    heights[0] = 12;
    heights[2] = 16;
  }
  HTMLFontInitFontSize(widths, heights);
}

// Clears the global pointer so that it does not dangle after the scope ends.
CellFontScope::~CellFontScope() {
  delete FNT_SysFont;
  FNT_SysFont = nullptr;
  WinObj::ReleaseObjMan();
}
