// The load progress bar on the simulated screen: steps up to the bar's end,
// filling, emptying and repainting.
#include <gtest/gtest.h>

#include <vector>

#include "browser/toolbar/ProgressBar.h"
#include "layout/tests/support/SimScreen.h"
#include "toolkit/winsys/ViewApi.h"

namespace {

constexpr int kLeft = 40;
constexpr int kTop = 100;
constexpr int kWidth = 100;
constexpr int kHeight = 16;
constexpr uint32_t kBack = 0xC0C0C0;

class ProgressBar : public SimScreen {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SimScreen::SetUp());
    _BrowserConfig::m_nBrowserProgressBarHeight = kHeight;
    bar = std::make_unique<_ProgressBar>(reinterpret_cast<void*>(static_cast<Pane*>(view)), kLeft, kTop,
                                         kLeft + kWidth - 1, kTop + kHeight - 1, nullptr);
    ASSERT_NE(bar->m_hView, 0);
    zelView_SetVisible(bar->m_hView, 1);
    bar->draw();
    fill = pixel(kWidth / 2, kHeight / 2);
    ASSERT_EQ(fill, kBack);
    bar->go();
    fill = pixel(2, 2);
    bar->clean();
    ASSERT_NE(fill, kBack);
  }
  void TearDown() override {
    bar.reset();
    SimScreen::TearDown();
  }
  // A pixel of the bar, in the bar's window.
  uint32_t pixel(int x, int y) { return screen(kLeft + x, kTop + y); }
  // The bar's middle row.
  std::vector<uint32_t> row() {
    std::vector<uint32_t> r;
    for (int x = 0; x < kWidth; ++x) r.push_back(pixel(x, kHeight / 2));
    return r;
  }
  // The row as it should be with the filled part from x 2 to `to`.
  std::vector<uint32_t> filledTo(int to) {
    std::vector<uint32_t> r;
    for (int x = 0; x < kWidth; ++x) r.push_back(x >= 2 && x <= to ? fill : kBack);
    return r;
  }

  std::unique_ptr<_ProgressBar> bar;
  uint32_t fill = 0;
};

TEST_F(ProgressBar, TwentyThreeStepsFillAHundredPixelBar) {
  for (int step = 1; step <= 22; ++step) bar->go();
  EXPECT_EQ(bar->progress(), 88);
  EXPECT_EQ(row(), filledTo(89));
  bar->go();  // the last step: x 90 to 93
  EXPECT_EQ(bar->progress(), 92);
  EXPECT_EQ(row(), filledTo(93));
  for (int y : {2, kHeight - 1}) EXPECT_EQ(pixel(93, y), fill) << y;
  EXPECT_EQ(pixel(93, 1), kBack);
  for (int more = 0; more < 3; ++more) bar->go();  // 92 + 4 is not below 95
  EXPECT_EQ(bar->progress(), 92);
  EXPECT_EQ(row(), filledTo(93));
}

TEST_F(ProgressBar, FullThenStepDrawsNothing) {
  bar->go();
  bar->full();
  EXPECT_EQ(bar->progress(), kWidth);
  const auto full = row();
  EXPECT_EQ(full, filledTo(kWidth - 1));
  bar->go();
  EXPECT_EQ(bar->progress(), kWidth);
  EXPECT_EQ(row(), full);
}

TEST_F(ProgressBar, CleanEmptiesTheFilledPart) {
  bar->clean();  // already empty: only the width goes to 0
  EXPECT_EQ(bar->progress(), 0);
  EXPECT_EQ(row(), filledTo(-1));
  for (int i = 0; i < 5; ++i) bar->go();
  bar->clean();
  EXPECT_EQ(bar->progress(), 0);
  EXPECT_EQ(row(), filledTo(-1));
}

TEST_F(ProgressBar, PaintRedrawsTheFillFromTheLeft) {
  for (int i = 0; i < 7; ++i) bar->go();
  // Something else drew over the bar.
  zelHVIEWPORT other = zelViewPort_Create(bar->m_hView);
  zelViewPort_FillBackground(other, 0x00FF00);
  zelViewPort_Destroy(other);
  ASSERT_NE(row(), filledTo(30));
  tagMessage paint{bar->m_hView, 1008, 0, 0, 0, 0, 0};
  EXPECT_EQ(bar->msgProc(&paint), 1);
  EXPECT_EQ(row(), filledTo(30));
  tagMessage key{bar->m_hView, 1005, 27, 0, 0, 0, 0};
  EXPECT_EQ(bar->msgProc(&key), 0);
}

TEST_F(ProgressBar, ErrorColourIsRed) {
  bar->setErrorColor(true);
  bar->go();
  const uint32_t red = pixel(2, 2);
  EXPECT_NE(red, fill);
  bar->setErrorColor(false);
  bar->go();
  EXPECT_EQ(pixel(6, 2), fill);
}

}  // namespace
