// The buffering notice made from a list's record: its picture or its text
// canvas, placed where the record says or centred on the screen, with the
// text's size and width held to the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/TempBoxRoot.h"
#include "signage/documents/ChannelRecords.h"
#include "signage/playerapp/BufferingNotice.h"
#include "signage/state/SignageState.h"
#include "toolkit/draw/Bitmap.h"
#include "toolkit/draw/Font.h"
#include "toolkit/draw/PaintPort.h"
#include "toolkit/winsys/WinObj.h"

namespace {

const char* kSans = "/fonts/sans.ttf";

class BufferingNotice : public testing::Test {
 protected:
  void SetUp() override {
    platform::makeParentDirs(root.host(kSans));
    std::filesystem::copy_file("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", root.host(kSans));
    WinObj::InitialObjMan();
    FNT_SysFont = new Font;
    _zelcorefont* engine = zeldrv_freetype_CreateFont(kSans, 16, 16);
    ASSERT_NE(engine, nullptr);
    zelGUI_AddFont(engine, "outline");
  }
  void TearDown() override {
    delete FNT_SysFont;
    FNT_SysFont = nullptr;
    WinObj::ReleaseObjMan();
  }

  static std::unique_ptr<_RSSChanne_BUFFERING_OSD> record(const char* alt, int fontSize, int x, int y) {
    auto r = std::make_unique<_RSSChanne_BUFFERING_OSD>();
    r->m_strAlt = String(alt);
    r->m_nFontSize = fontSize;
    r->m_nX = x;
    r->m_nY = y;
    return r;
  }

  static Bitmap* picture(int w, int h) {
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4, 0x7f);
    return zelBitmap_Create(w, h, 0x1000000, pixels.data(), nullptr);
  }

  platform::TempBoxRoot root;
};

TEST_F(BufferingNotice, PictureIsPlacedOrCentred) {
  const struct {
    int x, y;
    int wantX, wantY;
  } cases[] = {{-1, -1, (1280 - 64) / 2, (720 - 32) / 2}, {100, -1, 100, (720 - 32) / 2}, {5, 7, 5, 7}};
  for (const auto& c : cases) {
    const auto r = record("Loading...", 48, c.x, c.y);
    Bitmap* bitmap = picture(64, 32);
    std::unique_ptr<_BUFFERING_OSD> notice(makeBufferingNotice(*r, bitmap, 64, 32, 1280, 720));
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->m_pPicture, bitmap);  // the notice owns it now
    EXPECT_EQ(notice->m_pCanvas, nullptr);
    EXPECT_EQ(notice->m_nWidth, 64);
    EXPECT_EQ(notice->m_nHeight, 32);
    EXPECT_EQ(notice->m_nX, c.wantX);
    EXPECT_EQ(notice->m_nY, c.wantY);
  }
}

TEST_F(BufferingNotice, WithoutAPictureTheTextIsRenderedCentred) {
  const auto r = record("Loading...", 48, -1, -1);
  std::unique_ptr<_BUFFERING_OSD> notice(makeBufferingNotice(*r, nullptr, 0, 0, 1280, 720));
  ASSERT_NE(notice, nullptr);
  ASSERT_NE(notice->m_pCanvas, nullptr);
  const int width = zelFont_GetTextWidth(nullptr, "Loading...", -1, 48, 48, 0);
  EXPECT_EQ(notice->m_nWidth, width);
  EXPECT_EQ(notice->m_nHeight, zelFont_GetHeight(nullptr, 48, 48, 0));
  EXPECT_EQ(notice->m_nX, (1280 - width) / 2);
  EXPECT_EQ(notice->m_nY, (720 - notice->m_nHeight) / 2);
}

TEST_F(BufferingNotice, NothingToShowGivesNoNotice) {
  const auto r = record("", 48, -1, -1);
  EXPECT_EQ(makeBufferingNotice(*r, nullptr, 0, 0, 1280, 720), nullptr);
}

TEST_F(BufferingNotice, HugeFontAndLongTextStayWithinTheScreen) {
  const std::string longText(400, 'W');
  const struct {
    const char* alt;
    int fontSize;
  } cases[] = {{"Wait", 100000}, {longText.c_str(), 48}};
  for (const auto& c : cases) {
    const auto r = record(c.alt, c.fontSize, 0, 0);
    std::unique_ptr<_BUFFERING_OSD> notice(makeBufferingNotice(*r, nullptr, 0, 0, 720, 576));
    ASSERT_NE(notice, nullptr) << c.alt;
    EXPECT_LE(notice->m_nWidth, 720);
    EXPECT_LE(notice->m_nHeight, 576);
    // Cut at a whole character: the width is that of a prefix of the text.
    const int size = std::min(c.fontSize, 576);
    bool prefix = false;
    for (int n = 1; n <= static_cast<int>(strlen(c.alt)) && !prefix; ++n)
      prefix = zelFont_GetTextWidth(nullptr, c.alt, n, size, size, 0) == notice->m_nWidth;
    EXPECT_TRUE(prefix) << c.alt;
  }
}

}  // namespace
