// The VOD menu control on a 1280 x 720 canvas: the slot grid, the window
// of visible rows and icons, what a row of 1 to 7 icons leaves on the
// canvas, the selection frame, placeholders, pictures and the arrow keys.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "signage/tests/support/VodMenuKit.h"
#include "signage/vod/VodMenuControl.h"
#include "signage/vod/VodMenuState.h"
#include "toolkit/draw/Colors.h"
#include "toolkit/draw/PaintPort.h"
#include "toolkit/tests/support/CoreWinSys.h"
#include "toolkit/winsys/WinObj.h"

namespace {

using vodtest::iconColour;

// Paint ports are live handles only while the object registry exists.
class VodSlots : public ::testing::Test {
 protected:
  void SetUp() override { WinObj::InitialObjMan(); }
  void TearDown() override { WinObj::ReleaseObjMan(); }
};

TEST_F(VodSlots, GridOfA1280x720Screen) {
  // Column slots 0 and 6 are the cut-off edge columns.
  const int columns[7][2] = {{60, 107}, {167, 308}, {368, 509}, {569, 710}, {770, 911}, {971, 1112}, {1172, 1219}};
  const int rows[3][2] = {{60, 150}, {270, 450}, {570, 660}};
  _RSSChannelVODUI_Control control(1280, 720);
  EXPECT_EQ(control.m_nSideWidth, 47);
  EXPECT_EQ(control.m_nColWidth, 141);
  EXPECT_EQ(control.m_nSideHeight, 90);
  EXPECT_EQ(control.m_nRowHeight, 180);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 7; ++c) {
      int l = -1, t = -1, rt = -1, b = -1;
      control.getPosition(r, c, l, t, rt, b);
      EXPECT_EQ(l, columns[c][0]) << r << "," << c;
      EXPECT_EQ(rt, columns[c][1]) << r << "," << c;
      EXPECT_EQ(t, rows[r][0]) << r << "," << c;
      EXPECT_EQ(b, rows[r][1]) << r << "," << c;
    }
  }
  const int outside[][2] = {{3, 0}, {0, 7}, {-1, 0}, {0, -1}};
  for (const auto& slot : outside) {
    int l = -5, t = -5, r = -5, b = -5;
    control.getPosition(slot[0], slot[1], l, t, r, b);
    EXPECT_EQ(l + t + r + b, -20) << slot[0] << "," << slot[1];
  }
}

TEST_F(VodSlots, MapToVisibleSlot) {
  struct Case {
    int index, current, count, size;
    bool visible;
    int mapped;
  } cases[] = {
      // Start of a list of 12: the last icons come before the first.
      {11, 0, 7, 12, true, -1},
      {9, 0, 7, 12, true, -3},
      {8, 0, 7, 12, false, 8},
      {3, 0, 7, 12, true, 3},
      {4, 0, 7, 12, false, 4},
      // End of the list: the first icons come after the last.
      {0, 11, 7, 12, true, 12},
      {2, 11, 7, 12, true, 14},
      {3, 11, 7, 12, false, 3},
      {8, 11, 7, 12, true, 8},
      // Middle: nothing wraps.
      {2, 5, 7, 12, true, 2},
      {1, 5, 7, 12, false, 1},
      {9, 5, 7, 12, false, 9},
      // Two rows: the other one is shown above.
      {1, 0, 2, 2, true, -1},
      {0, 1, 2, 2, true, 0},
      {0, 0, 1, 1, true, 0},
  };
  for (const Case& c : cases) {
    int index = c.index;
    EXPECT_EQ(mapToVisibleSlot(index, c.current, c.count, c.size), c.visible)
        << c.index << " " << c.current << " " << c.count << " " << c.size;
    EXPECT_EQ(index, c.mapped) << c.index << " " << c.current << " " << c.count << " " << c.size;
  }
}

class VodCanvas : public CoreWinSys {
 protected:
  void SetUp() override {
    CoreWinSys::SetUp();
    _VeltroConfig::nScreenWidth = 1280;
    _VeltroConfig::nScreenHeight = 720;
    Start();
    control_ = std::make_unique<_RSSChannelVODUI_Control>(1280, 720);
    g_pRSSChannelUIControl = control_.get();
    control_->clearPaintPort();
  }
  void TearDown() override {
    control_->m_pCurPage = nullptr;
    g_pRSSChannelUIControl = nullptr;
    page_.reset();
    control_.reset();
    CoreWinSys::TearDown();
  }

  void show(const std::vector<int>& rows, bool paint = true) {
    control_->m_pCurPage = nullptr;
    page_ = vodtest::page(vodtest::pageText(rows));
    ASSERT_TRUE(page_ && page_->m_pVodUI);
    if (paint) vodtest::paintIcons(page_.get(), control_->m_nColWidth, control_->m_nRowHeight);
    control_->m_pCurPage = page_.get();
  }

  uint32_t pixel(int x, int y) const {
    return static_cast<uint32_t>(zelPaintPort_GetPixel(control_->m_pPaintPort, x, y));
  }
  // Centre of slot (r, c).
  uint32_t slotPixel(int r, int c) const {
    int l = 0, t = 0, rt = 0, b = 0;
    control_->getPosition(r, c, l, t, rt, b);
    return pixel((l + rt) / 2, (t + b) / 2);
  }

  std::unique_ptr<_RSSChannelVODUI_Control> control_;
  std::unique_ptr<_RSSChannelVOD_YLM> page_;
};

TEST_F(VodCanvas, SelectionFrameAndSelectedPicture) {
  show({12, 12, 2});
  control_->DrawAll(false);
  struct Case {
    int x, y;
    uint32_t colour;
  } cases[] = {
      {561, 268, zelYELLOW}, {718, 452, zelYELLOW}, {568, 300, zelYELLOW}, {600, 272, zelYELLOW},
      {560, 300, zelBLACK},  {719, 300, zelBLACK},  {600, 267, zelBLACK},  {600, 453, zelBLACK},
      // Row 1's icon 6 of 12 is selected (the middle of its first 7).
      {574, 275, iconColour(1, 3)}, {704, 444, iconColour(1, 3)},
      {573, 300, zelBLACK},  {705, 300, zelBLACK},  {600, 274, zelBLACK},  {600, 445, zelBLACK},
  };
  for (const Case& c : cases) EXPECT_EQ(pixel(c.x, c.y), c.colour) << c.x << "," << c.y;
}

TEST_F(VodCanvas, RowsOfOneToSevenIconsOverAFullRow) {
  for (int n = 1; n <= 7; ++n) {
    control_->clearPaintPort();
    show({7, n});
    // The full row is drawn first in the centre, then the short one.
    control_->DrawRow(1, vodtest::row(page_.get(), 0), false);
    auto* row = vodtest::row(page_.get(), 1);
    control_->DrawRow(1, row, false);
    const int first = 3 - n / 2;
    const int last = 3 + (n - 1) / 2;
    for (int c = 0; c < 7; ++c) {
      const bool filled = c >= first && c <= last;
      const uint32_t got = slotPixel(1, c);
      if (filled) {
        EXPECT_EQ(got & 0xFFFFF00F, 0x00200007u) << n << " icons, slot " << c;  // a row-1 icon
      } else {
        EXPECT_EQ(got, zelBLACK) << n << " icons, slot " << c;
      }
    }
    // The selection frame stays whole on both sides.
    EXPECT_EQ(pixel(564, 300), zelYELLOW) << n;
    EXPECT_EQ(pixel(715, 300), zelYELLOW) << n;
    EXPECT_EQ(pixel(600, 450), zelYELLOW) << n;
  }
}

TEST_F(VodCanvas, PlaceholdersHaveNoSidesOnCutOffEdges) {
  show({7, 7, 7}, false);
  control_->DrawAll(false);
  struct Case {
    int x, y;
    uint32_t colour;
  } cases[] = {
      // Full slot (1, 2): white 3-pixel sides around black.
      {368, 300, zelWHITE}, {370, 300, zelWHITE}, {371, 300, zelBLACK}, {400, 270, zelWHITE},
      {400, 272, zelWHITE}, {400, 273, zelBLACK}, {508, 300, zelWHITE}, {505, 300, zelBLACK},
      // Column slot 0: no left side.
      {60, 300, zelBLACK}, {107, 300, zelWHITE}, {104, 300, zelBLACK},
      // Row slot 0: no top side; row slot 2: no bottom side.
      {600, 60, zelBLACK}, {600, 150, zelWHITE}, {600, 570, zelWHITE}, {600, 660, zelBLACK},
      // Column slot 6: no right side.
      {1172, 300, zelWHITE}, {1219, 300, zelBLACK},
  };
  for (const Case& c : cases) EXPECT_EQ(pixel(c.x, c.y), c.colour) << c.x << "," << c.y;
}

TEST_F(VodCanvas, DecodedPictureBecomesAFramedCanvas) {
  show({3}, false);
  _RSSChannelVODUI_IMG* icon = vodtest::icon(page_.get(), 0, 1);
  const std::string png = vodtest::solidPng(40, 30, "#ff0000");
  ASSERT_FALSE(png.empty());
  EXPECT_EQ(setIconPicture(icon, png.data(), static_cast<int>(png.size())), 1);
  ASSERT_NE(icon->m_pImagePort, nullptr);
  EXPECT_EQ(icon->m_pImage, nullptr);
  struct Case {
    int x, y;
    uint32_t colour;
  } cases[] = {{0, 0, zelWHITE}, {2, 90, zelWHITE}, {3, 90, zelBLACK}, {4, 90, zelBLACK},
               {5, 90, zelRED},  {70, 5, zelRED},   {135, 90, zelRED}, {138, 90, zelWHITE}};
  for (const Case& c : cases)
    EXPECT_EQ(static_cast<uint32_t>(zelPaintPort_GetPixel(icon->m_pImagePort, c.x, c.y)), c.colour) << c.x << "," << c.y;
  // The selected icon is drawn into its slot at once.
  EXPECT_EQ(pixel(600, 300), zelRED);

  // Data that does not decode keeps the image and refuses what follows.
  _RSSChannelVODUI_IMG* other = vodtest::icon(page_.get(), 0, 0);
  EXPECT_EQ(setIconPicture(other, "not a picture", 13), 1);
  EXPECT_NE(other->m_pImage, nullptr);
  EXPECT_EQ(setIconPicture(other, png.data(), static_cast<int>(png.size())), 0);
  EXPECT_EQ(other->m_pImagePort, nullptr);
}

TEST_F(VodCanvas, KeysWrapAround) {
  show({12, 12, 2});
  _RSSChannelVODUI* menu = page_->m_pVodUI;
  struct Step {
    int key;
    int row, icon;  // selection after the key
  } steps[] = {
      {4, 1, 2}, {4, 1, 1}, {4, 1, 0}, {4, 1, 11},  // left from the first icon selects the last
      {3, 1, 0},                                    // and right comes back
      {2, 2, 1}, {2, 0, 3},                         // down from the last row selects the first
      {1, 2, 1}, {5, 2, 1},                         // other keys change nothing
  };
  for (const Step& s : steps) {
    control_->onKey(s.key);
    EXPECT_EQ(menu->m_nCurRow, s.row) << "key " << s.key;
    auto* row = vodtest::row(page_.get(), s.row);
    EXPECT_EQ(menu->m_posCurRow, menu->m_listRows.getIDPosition(s.row));
    EXPECT_EQ(row->m_nCurIcon, s.icon) << "key " << s.key;
    EXPECT_EQ(row->m_posCurIcon, row->m_listIcons.getIDPosition(s.icon));
    EXPECT_EQ(control_->getCurLink(), &vodtest::icon(page_.get(), s.row, s.icon)->m_urlHref);
  }
  // Left of icon 0 of 12: icon 11 is drawn in the centre, icon 10 left of it
  // and icon 0 right of it.
  control_->onKey(2);
  control_->onKey(3);  // row 0 icon 4
  for (int i = 0; i < 4; ++i) control_->onKey(4);
  control_->onKey(4);  // icon 11
  EXPECT_EQ(pixel(600, 300), iconColour(0, 11));
  EXPECT_EQ(slotPixel(1, 2), iconColour(0, 10));
  EXPECT_EQ(slotPixel(1, 4), iconColour(0, 0));
}

TEST_F(VodCanvas, OneRowMenuIgnoresUpAndDown) {
  show({5});
  control_->DrawAll(false);
  EXPECT_EQ(slotPixel(0, 3), zelBLACK);
  EXPECT_EQ(slotPixel(2, 3), zelBLACK);
  control_->onKey(1);
  control_->onKey(2);
  EXPECT_EQ(page_->m_pVodUI->m_nCurRow, 0);
  EXPECT_EQ(slotPixel(1, 3), iconColour(0, 2));
}

TEST_F(VodCanvas, TwoRowMenuShowsTheOtherRowAbove) {
  show({3, 3});
  for (int row : {1, 0}) {
    control_->DrawAll(false);
    const int other = 1 - row;
    EXPECT_EQ(page_->m_pVodUI->m_nCurRow, row);
    EXPECT_EQ(slotPixel(0, 3) & 0xFFF00000u, iconColour(other, 0) & 0xFFF00000u);
    EXPECT_EQ(slotPixel(2, 3), zelBLACK);
    control_->onKey(1);
  }
}

TEST_F(VodSlots, LinkWithoutSelection) {
  _RSSChannelVODUI_Control control(1280, 720);
  EXPECT_EQ(control.getCurLink(), nullptr);
  auto empty = vodtest::page("<ylm><vod></vod></ylm>");
  control.m_pCurPage = empty.get();
  EXPECT_EQ(control.getCurLink(), nullptr);
  control.onKey(1);
  control.m_pCurPage = nullptr;
}

}  // namespace
