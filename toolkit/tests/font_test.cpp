// Fonts: the registry, the TrueType engine on Liberation Sans, text on the
// screen and in paint ports.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <filesystem>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BBOX_H
#include FT_BITMAP_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <memory>
#include <ostream>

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
  // system font lives on and is measured beside them; the shared engine and
  // its glyph cache must survive all of it and measure what one thread does.
  const char* texts[] = {"Hello", "Wide WWW and thin iii", "0123456789"};
  auto sizeOf = [](int i) { return 12 + i % 8; };
  // Reference widths, one thread: texts at each size, own font and system font.
  std::vector<int> expected;
  for (int i = 0; i < 8; ++i) {
    _zelcorefont* f = zeldrv_freetype_CreateFont(kSans, sizeOf(i), sizeOf(i));
    ASSERT_NE(f, nullptr);
    for (const char* t : texts) {
      const int n = static_cast<int>(std::strlen(t));
      expected.push_back(f->ops->textWidth(f->priv, t, n, sizeOf(i), sizeOf(i), 0));
      expected.push_back(engine->ops->textWidth(engine->priv, t, n, sizeOf(i) + 3, sizeOf(i) + 3, 0));
    }
    f->ops->destroy(f);
  }
  const size_t perSize = 2 * std::size(texts);
  ASSERT_GT(expected[0], 0);

  struct Measured {
    int size;
    std::vector<int> widths;
  };
  std::vector<std::vector<Measured>> measured(4);
  std::vector<std::thread> threads;
  std::atomic<int> made{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) {
        const int size = i + t;  // the threads meet at different sizes
        _zelcorefont* f = zeldrv_freetype_CreateFont(kSans, sizeOf(size), sizeOf(size));
        if (!f) continue;
        ++made;
        Measured m{size % 8, {}};
        for (const char* t : texts) {
          const int n = static_cast<int>(std::strlen(t));
          m.widths.push_back(f->ops->textWidth(f->priv, t, n, sizeOf(size), sizeOf(size), 0));
          m.widths.push_back(engine->ops->textWidth(engine->priv, t, n, sizeOf(size) + 3, sizeOf(size) + 3, 0));
        }
        measured[t].push_back(m);
        f->ops->destroy(f);
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(made.load(), 100);
  for (size_t t = 0; t < measured.size(); ++t) {
    for (const Measured& m : measured[t]) {
      const std::vector<int> want(expected.begin() + m.size * perSize, expected.begin() + (m.size + 1) * perSize);
      EXPECT_EQ(m.widths, want) << "thread " << t << ", size " << sizeOf(m.size);
    }
  }
  // The system font, the same file, still measures as the first reference.
  EXPECT_EQ(engine->ops->textWidth(engine->priv, "Hello", 5, 12, 12, 0), expected[0]);
}

// The glyphs a draw hands out, with their pixels.
struct DrawnGlyph {
  int x, y, width, height;
  std::vector<unsigned char> rows;  // (width + 7) / 8 bytes a row, top row first
  bool operator==(const DrawnGlyph& o) const {
    return x == o.x && y == o.y && width == o.width && height == o.height && rows == o.rows;
  }
};
std::vector<DrawnGlyph> g_drawn;
void recordPixels(int x, int y, zelTYPE_DISPLAYINFOR*, zelTYPE_FONTBITMAP* g, unsigned long) {
  DrawnGlyph d{x, y, g->width, g->height, {}};
  const int pitch = (g->width + 7) / 8;
  for (int r = 0; r < g->height; ++r)
    d.rows.insert(d.rows.end(), g->data + r * g->bytesPerRow, g->data + r * g->bytesPerRow + pitch);
  g_drawn.push_back(std::move(d));
}
std::ostream& operator<<(std::ostream& out, const DrawnGlyph& d) {
  return out << d.width << "x" << d.height << " at " << d.x << "," << d.y;
}

// What the engine drew before it kept glyphs, from FreeType directly: each
// glyph loaded with hinting, its outline scan-converted into its bounding box
// rounded outwards, placed at pen + box left, baseline - box top.
class DirectFreeType {
 public:
  explicit DirectFreeType(const std::string& path) {
    EXPECT_EQ(FT_Init_FreeType(&library_), 0);
    EXPECT_EQ(FT_New_Face(library_, path.c_str(), 0, &face_), 0);
    EXPECT_EQ(FT_Select_Charmap(face_, FT_ENCODING_UNICODE), 0);
  }
  ~DirectFreeType() {
    FT_Done_Face(face_);
    FT_Done_FreeType(library_);
  }
  // The glyphs of `codes` drawn at (x, y) with glyph size w x h; `pen` the
  // pen after them.
  std::vector<DrawnGlyph> draw(const std::vector<FT_ULong>& codes, int x, int y, int w, int h, int& pen) {
    std::vector<DrawnGlyph> out;
    FT_Set_Pixel_Sizes(face_, w, h);
    auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face_, FT_SFNT_HHEA));
    const int baseline =
        y + static_cast<int>(static_cast<int64_t>(hhea->Ascender) * face_->size->metrics.y_scale / 65536 / 64);
    pen = x;
    for (FT_ULong code : codes) {
      if (FT_Load_Glyph(face_, FT_Get_Char_Index(face_, code), FT_LOAD_NO_BITMAP) != 0) continue;
      FT_GlyphSlot slot = face_->glyph;
      FT_BBox box;
      FT_Outline_Get_BBox(&slot->outline, &box);
      const int left = static_cast<int>(std::floor(box.xMin / 64.0));
      const int bottom = static_cast<int>(std::floor(box.yMin / 64.0));
      const int width = static_cast<int>(std::ceil(box.xMax / 64.0)) - left;
      const int rows = static_cast<int>(std::ceil(box.yMax / 64.0)) - bottom;
      if (width > 0 && rows > 0) {
        DrawnGlyph d{pen + left, baseline - rows - bottom, width, rows, {}};
        d.rows.assign(static_cast<size_t>(rows) * ((width + 7) / 8), 0);
        FT_Bitmap bitmap;
        FT_Bitmap_Init(&bitmap);
        bitmap.rows = rows;
        bitmap.width = width;
        bitmap.pitch = (width + 7) / 8;
        bitmap.buffer = d.rows.data();
        bitmap.pixel_mode = FT_PIXEL_MODE_MONO;
        bitmap.num_grays = 2;
        FT_Outline_Translate(&slot->outline, -64 * left, -64 * bottom);
        EXPECT_EQ(FT_Outline_Get_Bitmap(library_, &slot->outline, &bitmap), 0);
        out.push_back(std::move(d));
      }
      pen += static_cast<int>(slot->metrics.horiAdvance / 64);
    }
    return out;
  }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

TEST_F(Fonts, CachedGlyphsHaveThePixelsFreeTypeRenders) {
  struct Face {
    const char* system;
    const char* box;
  } faces[] = {
      {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", kSans},
      {"/usr/share/fonts/truetype/liberation2/LiberationSerif-BoldItalic.ttf", "/fonts/serif-bold-italic.ttf"},
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "/fonts/dejavu-bold.ttf"},
  };
  // Every printable ASCII and Latin-1 byte.
  std::string text;
  for (int c = 0x20; c < 0x100; ++c)
    if (c < 0x7f || c >= 0xa0) text += static_cast<char>(c);
  // Two-byte codes, high byte first: the euro sign, a dash, a glyph none of
  // the fonts has (drawn as the missing glyph) and "A".
  const std::string pairs = {'\x20', '\xac', '\x20', '\x14', '\x4e', '\x00', '\x00', 'A'};
  struct Size {
    int w, h;
  } sizes[] = {{7, 7}, {9, 9}, {11, 11}, {12, 12}, {16, 16}, {19, 19}, {24, 24}, {33, 33}, {48, 48}, {10, 16}, {20, 12}};

  std::vector<std::unique_ptr<DirectFreeType>> direct;
  std::vector<_zelcorefont*> engines;
  struct Ended {
    std::vector<_zelcorefont*> fonts;
    ~Ended() {
      for (_zelcorefont* f : fonts) f->ops->destroy(f);
    }
  } ended;
  for (const Face& f : faces) {
    direct.push_back(std::make_unique<DirectFreeType>(f.system));
    if (f.box == kSans) {
      engines.push_back(engine);
      continue;
    }
    std::filesystem::copy_file(f.system, root.host(f.box));
    engines.push_back(zeldrv_freetype_CreateFont(f.box, 16, 16));
    ASSERT_NE(engines.back(), nullptr);
    ended.fonts.push_back(engines.back());
  }
  zelTYPE_DISPLAYINFOR info{};
  info.word[6] = zelTRANSPARENT;
  info.word[9] = zelTYPE_DISPLAYINFOR::kCallback;
  info.word[10] = reinterpret_cast<intptr_t>(&recordPixels);
  // Twice round: the first draws fill the cache, the second come from it,
  // with fonts and sizes taking turns.
  for (int round = 0; round < 2; ++round) {
    for (const Size& size : sizes) {
      for (size_t f = 0; f < engines.size(); ++f) {
        SCOPED_TRACE(std::string(faces[f].system) + " at " + std::to_string(size.w) + "x" +
                     std::to_string(size.h) + ", round " + std::to_string(round));
        for (unsigned long style : {0ul, zelFONT_ITALIC, zelFONT_DBCS_HIGH_FIRST}) {
          const std::string& s = style == zelFONT_DBCS_HIGH_FIRST ? pairs : text;
          std::vector<FT_ULong> codes;
          for (size_t i = 0; i < s.size(); i += style == zelFONT_DBCS_HIGH_FIRST ? 2 : 1)
            codes.push_back(style == zelFONT_DBCS_HIGH_FIRST
                                ? (static_cast<unsigned char>(s[i]) << 8 | static_cast<unsigned char>(s[i + 1]))
                                : static_cast<unsigned char>(s[i]));
          int pen = 0;
          const std::vector<DrawnGlyph> want = direct[f]->draw(codes, 5, 3, size.w, size.h, pen);
          g_drawn.clear();
          ASSERT_EQ(engines[f]->ops->draw(engines[f]->priv, &info, 5, 3, size.w, size.h, s.data(),
                                          static_cast<int>(s.size()), style),
                    pen);
          ASSERT_EQ(g_drawn.size(), want.size());
          for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(g_drawn[i], want[i]) << "glyph " << i;
          EXPECT_EQ(engines[f]->ops->textWidth(engines[f]->priv, s.data(), static_cast<int>(s.size()), size.w,
                                               size.h, style),
                    pen - 5);
        }
      }
    }
  }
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

// What a glyph blit draws into: a 32-bit canvas of width x height pixels
// with the ink and back colours.
zelTYPE_DISPLAYINFOR canvasInfo(std::vector<uint32_t>& pixels, int width, int height, uint32_t ink, uint32_t back) {
  zelTYPE_DISPLAYINFOR info{};
  info.word[0] = reinterpret_cast<intptr_t>(pixels.data());
  info.word[1] = 4 * width;
  info.word[2] = 32;
  info.word[3] = width;
  info.word[4] = height;
  info.word[5] = static_cast<intptr_t>(ink);
  info.word[6] = static_cast<intptr_t>(back);
  return info;
}

}  // namespace

// The rule a 1-bit glyph lands by, pixel by pixel: set bits in ink, clear
// ones in the back colour, neither where it is no colour; an italic row is
// moved right by half its height above the bottom row and still ends at the
// canvas edge. The blit steps over clear bytes and writes whole rows; every
// cut, slant and colour case must give exactly these pixels.
TEST(GlyphBlit, OneBitGlyphLandsPixelForPixel) {
  constexpr int kW = 13, kH = 7, kPitch = 2, kCanvasW = 20, kCanvasH = 9;
  unsigned char bits[kH * kPitch];
  for (int i = 0; i < kH * kPitch; ++i) bits[i] = static_cast<unsigned char>(i % 3 == 0 ? 0 : (i * 0x5b) ^ 0xa5);
  bits[2] = 0xff;
  zelTYPE_FONTBITMAP glyph{kW, kH, 2, kPitch, bits, nullptr};
  const uint32_t ink = 0x00112233, back = 0x00445566, canvasColour = 0x00778899;
  struct Case {
    int x, y;
    unsigned long style;
    uint32_t ink, back;
  };
  const Case cases[] = {{2, 1, 0, ink, zelTRANSPARENT},   {2, 1, 0, ink, back},
                        {-5, -2, 0, ink, zelTRANSPARENT}, {12, 4, 0, ink, back},
                        {3, 0, zelFONT_ITALIC, ink, zelTRANSPARENT}, {-3, 5, zelFONT_ITALIC, ink, back},
                        {10, -1, zelFONT_ITALIC, ink, back},         {1, 1, 0, zelTRANSPARENT, back},
                        {1, 1, 0, zelTRANSPARENT, zelTRANSPARENT},   {4, 1, 0, ink, zelTRANSPARENT},
                        {5, 2, 0, ink, zelTRANSPARENT},              {9, 0, 0, ink, zelTRANSPARENT},
                        {2, 4, 0, ink, zelTRANSPARENT},              {2, -3, 0, ink, zelTRANSPARENT}};
  for (const Case& c : cases) {
    SCOPED_TRACE("at " + std::to_string(c.x) + "," + std::to_string(c.y) + " style " + std::to_string(c.style) +
                 " back " + std::to_string(c.back));
    std::vector<uint32_t> want(kCanvasW * kCanvasH, canvasColour), got = want;
    for (int gy = 0; gy < kH; ++gy) {
      const int y = c.y + gy;
      if (y < 0 || y >= kCanvasH) continue;
      const int shift = (c.style & zelFONT_ITALIC) ? (kH - 1 - gy) / 2 : 0;
      // A row, italic ones shifted right whole, is cut only at the canvas's edges.
      for (int gx = 0; gx < kW; ++gx) {
        const int x = c.x + shift + gx;
        if (x < 0) continue;
        if (x >= kCanvasW) break;
        const uint32_t colour = (bits[gy * kPitch + gx / 8] >> (7 - gx % 8)) & 1 ? c.ink : c.back;
        if (!zelIsNoColor(colour)) want[static_cast<size_t>(y) * kCanvasW + x] = colour;
      }
    }
    zelTYPE_DISPLAYINFOR info = canvasInfo(got, kCanvasW, kCanvasH, c.ink, c.back);
    zelDrawFont(c.x, c.y, &info, &glyph, c.style);
    EXPECT_EQ(got, want);
  }
}

// The rule a grey glyph lands by on a transparent back, pixel by pixel:
// full coverage in ink, none leaves the canvas, the rest blends the ink into
// what was there. The blit takes whole groups of eight fully inked or empty
// pixels at once; rows mixing such groups with partial ones and a short
// tail, cut at either edge of the canvas, must give exactly these pixels.
TEST(GlyphBlit, GreyGlyphOnATransparentBackLandsPixelForPixel) {
  constexpr int kW = 19, kH = 6, kCanvasW = 24, kCanvasH = 8;
  unsigned char grey[kH * kW];
  for (int gy = 0; gy < kH; ++gy)
    for (int gx = 0; gx < kW; ++gx) {
      unsigned char& v = grey[gy * kW + gx];
      switch (gy) {
        case 0: v = 255; break;                                                    // wholly inked
        case 1: v = 0; break;                                                      // empty
        case 2: v = gx < 8 ? 255 : gx < 16 ? 0 : 255; break;                       // whole groups, inked tail
        case 3: v = static_cast<unsigned char>(gx * 13 + 7); break;               // partial coverage
        case 4: v = gx == 3 || gx == 12 ? 128 : 255; break;                        // one partial pixel a group
        default: v = static_cast<unsigned char>(gx % 3 == 0 ? 0 : gx % 3 == 1 ? 255 : 64);
      }
    }
  zelTYPE_FONTBITMAP glyph{kW, kH, 256, kW, grey, nullptr};
  const uint32_t ink = 0x00112233;
  auto blended = [&](int v, uint32_t base) {
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
      const int i = static_cast<int>((ink >> shift) & 0xff), b = static_cast<int>((base >> shift) & 0xff);
      out |= static_cast<uint32_t>((i + (((b - i) * (256 - v)) >> 8)) & 0xff) << shift;
    }
    return out;
  };
  struct At {
    int x, y;
  };
  for (const At at : {At{1, 1}, At{0, 0}, At{-5, -2}, At{9, 3}, At{-9, 4}}) {
    SCOPED_TRACE("at " + std::to_string(at.x) + "," + std::to_string(at.y));
    std::vector<uint32_t> want(kCanvasW * kCanvasH);
    for (size_t i = 0; i < want.size(); ++i) want[i] = 0x00405060u + static_cast<uint32_t>(i) * 0x010203u;
    std::vector<uint32_t> got = want;
    for (int gy = 0; gy < kH; ++gy)
      for (int gx = 0; gx < kW; ++gx) {
        const int x = at.x + gx, y = at.y + gy;
        if (x < 0 || y < 0 || x >= kCanvasW || y >= kCanvasH) continue;
        uint32_t& pixel = want[static_cast<size_t>(y) * kCanvasW + x];
        const int v = grey[gy * kW + gx];
        if (v == 255) pixel = ink;
        else if (v != 0) pixel = blended(v, pixel);
      }
    zelTYPE_DISPLAYINFOR info = canvasInfo(got, kCanvasW, kCanvasH, ink, zelTRANSPARENT);
    zelDrawFont(at.x, at.y, &info, &glyph, 0);
    EXPECT_EQ(got, want);
  }
}
