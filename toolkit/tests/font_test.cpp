// Fonts: the registry, the TrueType engine on Liberation Sans, text on the
// screen and in paint ports.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/TempBoxRoot.h"
#include "toolkit/draw/Font.h"
#include "toolkit/draw/Graphic.h"
#include "toolkit/draw/PaintPort.h"
#include "toolkit/winsys/WinObj.h"
#include "toolkit/tests/support/SetupBox.h"

namespace {

// Font paths are box paths: the test box holds a copy of Liberation Sans.
const char* kSans = "/fonts/sans.ttf";

class Fonts : public testing::Test {
 protected:
  void SetUp() override {
    platform::makeParentDirs(root.host(kSans));
    std::filesystem::copy_file("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", root.host(kSans));
    WinObj::InitialObjMan();
    FNT_SysFont = new Font;
    engine = zeldrv_freetype_CreateFont(kSans, 16, 16);
    ASSERT_NE(engine, nullptr);
    font = zelGUI_AddFont(engine, "outline");
  }
  void TearDown() override {
    delete FNT_SysFont;
    FNT_SysFont = nullptr;
    WinObj::ReleaseObjMan();
  }

  platform::TempBoxRoot root;
  _zelcorefont* engine = nullptr;
  ZEL_DRVFONT* font = nullptr;
};

// Records the glyphs a draw hands out.
struct Glyph {
  int x, y, w, h;
};
std::vector<Glyph> g_glyphs;
void recordGlyph(int x, int y, zelTYPE_DISPLAYINFOR*, zelTYPE_FONTBITMAP* g, unsigned long) {
  g_glyphs.push_back({x, y, g->width, g->height});
}

TEST_F(Fonts, MeasuredWidthIsThePenAdvanceAndInkStaysInTheBox) {
  const int width = zelFont_GetTextWidth(0, "Hello", -1, 16, 16, 0);
  const int height = zelFont_GetHeight(0, 16, 16, 0);
  ASSERT_GT(width, 0);
  EXPECT_EQ(height, 18);  // Liberation Sans: ascender 14, descender -4 at 16 px

  PaintPort port(100, 40);
  port.FillBackground(static_cast<int>(zelBLACK));
  port.ForeColor(static_cast<int>(zelWHITE));
  port.MoveTo(10, 5);
  port.SizeDrawString("Hello", -1, 16, 16, nullptr);
  EXPECT_EQ(port.CurrentPoint().x, 10 + width);
  EXPECT_EQ(port.CurrentPoint().y, 5);
  int inked = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 100; ++x) {
      if (port.GetInfo(x, y) != static_cast<long>(zelWHITE)) continue;
      ++inked;
      EXPECT_TRUE(x >= 10 && x < 10 + width && y >= 5 && y < 5 + height) << x << "," << y;
    }
  }
  EXPECT_GT(inked, 50);

  // The screen path hands out the same glyphs at the same places.
  g_glyphs.clear();
  zelTYPE_DISPLAYINFOR info{};
  info.word[6] = zelTRANSPARENT;
  info.word[9] = zelTYPE_DISPLAYINFOR::kCallback;
  info.word[10] = reinterpret_cast<intptr_t>(&recordGlyph);
  EXPECT_EQ(VRQ_FontAPI_DrawText(font, &info, 10, 5, 16, 16, "Hello", 5, 0), 10 + width);
  ASSERT_EQ(g_glyphs.size(), 5u);
  EXPECT_EQ(g_glyphs[0].x, 10 + 1);  // "H" starts one pixel right of the pen
}

TEST_F(Fonts, TextHalfOutsideAPaintPortIsCutAtItsEdge) {
  PaintPort whole(60, 30), cut(60, 30);
  for (PaintPort* p : {&whole, &cut}) {
    p->FillBackground(static_cast<int>(zelBLACK));
    p->ForeColor(static_cast<int>(zelWHITE));
  }
  whole.MoveTo(20, 5);
  whole.SizeDrawString("Hello", -1, 16, 16, nullptr);
  cut.MoveTo(-10, -8);  // 30 columns left and 13 rows up of the first
  cut.SizeDrawString("Hello", -1, 16, 16, nullptr);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 60; ++x) {
      const int sx = x + 30, sy = y + 13;
      const long expected = (sx < 60 && sy < 30) ? whole.GetInfo(sx, sy) : static_cast<long>(zelBLACK);
      ASSERT_EQ(cut.GetInfo(x, y), expected) << x << "," << y;
    }
  }
}

TEST_F(Fonts, ThreadsOpenAndEndFontsBesideEachOther) {
  // Fonts of the applications come and go on their own threads while the
  // system font lives on; the shared engine must survive all of it.
  std::vector<std::thread> threads;
  std::atomic<int> made{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&made] {
      for (int i = 0; i < 25; ++i) {
        _zelcorefont* f = zeldrv_freetype_CreateFont(kSans, 12 + i % 8, 12 + i % 8);
        if (!f) continue;
        ++made;
        f->ops->textWidth(f->priv, "Hello", 5, 0, 0, 0);
        f->ops->destroy(f);
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(made.load(), 100);
  EXPECT_GT(engine->ops->textWidth(engine->priv, "Hello", 5, 0, 0, 0), 0);
}

TEST_F(Fonts, StyleBitsPairBytesIntoCodes) {
  const char pairLow[2] = {0x41, 0x00};   // 0x0041 "A"
  const char pairHigh[2] = {0x00, 0x41};  // 0x0041 "A"
  const int a = zelFont_GetTextWidth(0, "A", 1, 16, 16, 0);
  EXPECT_EQ(zelFont_GetTextWidth(0, pairLow, 2, 16, 16, 0x20), a);
  EXPECT_EQ(zelFont_GetTextWidth(0, pairHigh, 2, 16, 16, 0x40), a);
  // An odd length ends with a code whose missing byte is 0.
  EXPECT_EQ(zelFont_GetTextWidth(0, "AA" "A", 3, 16, 16, 0x20),
            zelFont_GetTextWidth(0, "\x41\x41", 2, 16, 16, 0x20) + a);
  EXPECT_EQ(zelFont_GetTextWidth(0, "", -1, 16, 16, 0), 0);
  EXPECT_GT(zelFont_GetTextWidth(0, "Hello", -1, 32, 32, 0), zelFont_GetTextWidth(0, "Hello", -1, 16, 16, 0));
}

TEST_F(Fonts, RegistryKeepsTheFirstFontAsSystemFont) {
  _zelcorefont* second = zeldrv_freetype_CreateFont(kSans, 24, 20);
  ASSERT_NE(second, nullptr);
  ZEL_DRVFONT* big = zelGUI_AddFont(second, "big");
  EXPECT_EQ(FNT_SysFont->GetSysFont(), font);
  int w = 0, h = 0;
  zelWinSys_GetSystemFontSize(&w, &h);
  EXPECT_EQ(w, 16);
  EXPECT_EQ(h, 16);
  zelWinSys_SetSystemFontSize(12, 14);
  zelWinSys_GetSystemFontSize(&w, &h);
  EXPECT_EQ(w, 12);
  EXPECT_EQ(h, 14);

  // Unregistered handles measure nothing.
  ZEL_DRVFONT stranger{engine, "stranger"};
  EXPECT_EQ(zelFont_GetHeight(&stranger, 16, 16, 0), 0);
  EXPECT_GT(zelFont_GetHeight(big, 16, 16, 0), 0);

  // Two fonts share one FreeType library: ending one leaves the other working.
  ZEL_DRVFONT* selected = zelGUI_SelectFont("big");
  EXPECT_EQ(selected, big);
  EXPECT_EQ(zelGUI_SelectFont("nothing"), nullptr);
  EXPECT_EQ(zelFont_GetHeight(0, 16, 16, 0), 0);  // no system font now

  _zelcorefont* third = zeldrv_freetype_CreateFont(kSans, 16, 16);
  ASSERT_NE(third, nullptr);
  third->ops->destroy(third);
  EXPECT_EQ(zelFont_GetHeight(big, 16, 16, 0), 18);

  EXPECT_EQ(zeldrv_freetype_CreateFont("/nonexistent.ttf", 16, 16), nullptr);
  EXPECT_EQ(zeldrv_freetype_CreateFont(nullptr, 16, 16), nullptr);
}

}  // namespace

namespace {

class SystemFont : public SetupBox {
 protected:
  void SetUp() override {
    SetupBox::SetUp();
    FNT_SysFont = new Font;
  }
  void TearDown() override {
    delete FNT_SysFont;
    FNT_SysFont = nullptr;
    SetupBox::TearDown();
  }
};

TEST_F(SystemFont, ConfigNamesTheFontAndItsGlyphSize) {
  platform::makeParentDirs(root_.host("/fonts/sans.ttf"));
  std::filesystem::copy_file("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                             root_.host("/fonts/sans.ttf"));
  write("config.ini", "[font]\noutline=\"/fonts/sans.ttf\"\nw_size=20\nh_size=22\n");
  ZEL_DRVFONT* font = zelGUI_InitialFont();
  ASSERT_NE(font, nullptr);
  EXPECT_STREQ(font->name, "outline");
  EXPECT_EQ(FNT_SysFont->GetSysFont(), font);
  int w = 0, h = 0;
  zelWinSys_GetSystemFontSize(&w, &h);
  EXPECT_EQ(w, 20);
  EXPECT_EQ(h, 22);
}

TEST_F(SystemFont, MissingFontLeavesNoSystemFont) {
  write("config.ini", "[font]\nw_size=20\n");  // "arial.ttf", which this box lacks
  testing::internal::CaptureStdout();
  EXPECT_EQ(zelGUI_InitialFont(), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), ".ttf file not found");
  EXPECT_EQ(zelFont_GetTextWidth(0, "Hello", -1, 16, 16, 0), 0);
}

}  // namespace
