// The glyph cache in a process of its own: a page laid out with Liberation
// Sans as system font renders each glyph it meets once, however often the
// layout measures it. A program of its own, so that no earlier test warms
// the font engine, and the heap is left dirty first, as a running box's is.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "layout/font/HTMLFont.h"
#include "layout/tests/support/LayoutTestKit.h"
#include "layout/tree/BrowserConfig.h"
#include "platform/BoxRoot.h"
#include "platform/TempBoxRoot.h"
#include "toolkit/draw/Font.h"
#include "toolkit/draw/GlyphBoxRenderer.h"
#include "toolkit/winsys/WinObj.h"
#include "webbase/markup/TagNames.h"

namespace {

const char* kSans = "/fonts/sans.ttf";

// Freed blocks of every small size, full of non-zero bytes: what the next
// allocations of those sizes get back.
void dirtyTheHeap() {
  std::vector<void*> blocks;
  for (size_t size = 16; size <= 4096; size += 16) {
    for (int i = 0; i < 8; ++i) {
      void* block = std::malloc(size);
      std::memset(block, 0xA5, size);
      blocks.push_back(block);
    }
  }
  for (void* block : blocks) std::free(block);
}

class FreshGlyphCache : public testing::Test {
 protected:
  void SetUp() override {
    platform::makeParentDirs(root.host(kSans));
    std::filesystem::copy_file("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", root.host(kSans));
    WinObj::InitialObjMan();
    FNT_SysFont = new Font;
    dirtyTheHeap();
    ASSERT_NE(zelGUI_AddFont(zeldrv_freetype_CreateFont(kSans, 8, 16), "sans"), nullptr);
    long widths[12], heights[12];
    for (int i = 0; i < 12; ++i) {
      widths[i] = _BrowserConfig::m_lFontWidth[i];
      heights[i] = _BrowserConfig::m_lFontHeight[i];
    }
    HTMLFontInitFontSize(widths, heights);
  }
  void TearDown() override {
    delete FNT_SysFont;
    FNT_SysFont = nullptr;
    WinObj::ReleaseObjMan();
  }

  platform::TempBoxRoot root;
};

TEST_F(FreshGlyphCache, LayoutRendersEachGlyphOnce) {
  static const char* const kWords[] = {"set", "top", "box", "channel", "signage", "remote", "picture", "layout"};
  std::string text;
  for (int i = 0; i < 400; ++i) {
    if (i) text += ' ';
    text += kWords[(i * 7) % 8];
  }
  const std::set<char> glyphs(text.begin(), text.end());

  TestDocument doc;
  {
    TreeBuilder build(&doc, &doc.root);
    for (int i = 0; i < 20; ++i) {
      build.open(TAG_P, "", text.c_str());
      build.close(TAG_P);
    }
    build.finish();
  }
  const uint64_t before = zelGlyphBoxRenders();
  doc.layoutPage(640);
  const uint64_t first = zelGlyphBoxRenders() - before;
  EXPECT_GT(doc.pageHeight, 0);
  EXPECT_GT(first, 0u);
  EXPECT_LE(first, glyphs.size()) << "glyphs rendered again on later measures";
  doc.layoutPage(1280);
  EXPECT_EQ(zelGlyphBoxRenders() - before, first) << "a second pass renders nothing new";
}

}  // namespace
