// The buffering notice made from a list's record: its picture placed where
// the record says or centred on the screen; without picture or text, none.
// (The text canvas is the OSD's, tested with the OSD windows.)
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "signage/documents/ChannelRecords.h"
#include "signage/playerapp/BufferingNotice.h"
#include "signage/state/SignageState.h"
#include "toolkit/draw/Bitmap.h"
#include "toolkit/winsys/WinObj.h"

namespace {

class BufferingNotice : public testing::Test {
 protected:
  void SetUp() override { WinObj::InitialObjMan(); }
  void TearDown() override { WinObj::ReleaseObjMan(); }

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

TEST_F(BufferingNotice, NothingToShowGivesNoNotice) {
  const auto r = record("", 48, -1, -1);
  EXPECT_EQ(makeBufferingNotice(*r, nullptr, 0, 0, 1280, 720), nullptr);
}

}  // namespace
