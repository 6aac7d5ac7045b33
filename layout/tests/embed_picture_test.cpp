// One page with a marquee mid-scroll, an APPLET notice and an inline frame's
// place, in Liberation Sans on the simulated screen: compared exactly with
// the reviewed picture (layout/tests/data/embedded-page.png), then the
// marquee's next two steps probed on the screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "layout/elements/BodyElements.h"
#include "layout/elements/MarqueeTimer.h"
#include "layout/elements/TagMARQUEE.h"
#include "layout/frames/TagIFRAME.h"
#include "layout/tests/support/ApprovedPicture.h"
#include "layout/tests/support/FormPage.h"
#include "layout/tree/PageViews.h"
#include "toolkit/draw/PaintPort.h"
#include "toolkit/draw/ViewPort.h"
#include "toolkit/winsys/Timer.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 200;

uint32_t g_clock = 0;
uint32_t testClock() { return g_clock; }

class EmbeddedPicture : public FormPage {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(FormPage::SetUp());
    platform::makeParentDirs(root_.host("/fonts/sans.ttf"));
    std::filesystem::copy_file("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                               root_.host("/fonts/sans.ttf"));
    _zelcorefont* engine = zeldrv_freetype_CreateFont("/fonts/sans.ttf", 16, 16);
    ASSERT_NE(engine, nullptr);
    zelGUI_AddFont(engine, "sans");
    zelFont_SetSysFont("sans");
    g_clock = 10000;
    _Timer::SetClockForTest(testClock);
  }
  void TearDown() override {
    _Timer::SetClockForTest(nullptr);
    if (doc) doc->view.m_pPaintPort = nullptr;
    build.reset();
    doc.reset();
    if (port) zelPaintPort_Destroy(port);
    FormPage::TearDown();
  }

  // The screen rows of the page as RGB, read from the frame buffer at once.
  std::vector<unsigned char> screenRows() {
    std::vector<uint32_t> fb(static_cast<size_t>(800) * kHeight);
    std::ifstream(root_.host("/dev/fb0"), std::ios::binary)
        .read(reinterpret_cast<char*>(fb.data()), static_cast<std::streamsize>(fb.size() * 4));
    std::vector<unsigned char> rgb(static_cast<size_t>(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const uint32_t v = fb[static_cast<size_t>(y) * 800 + x];
        unsigned char* p = &rgb[(static_cast<size_t>(y) * kWidth + x) * 3];
        p[0] = static_cast<unsigned char>(v >> 16);
        p[1] = static_cast<unsigned char>(v >> 8);
        p[2] = static_cast<unsigned char>(v);
      }
    return rgb;
  }
  // One row of the screen between x0 and x1.
  std::vector<uint32_t> screenRow(long y, long x0, long x1) {
    std::vector<uint32_t> row;
    for (long x = x0; x <= x1; ++x) row.push_back(screen(static_cast<int>(x), static_cast<int>(y)));
    return row;
  }
  void tick() {
    drawMarquee(doc.get(), zelRect(0, 0, kWidth - 1, kHeight - 1),
                reinterpret_cast<zelHVIEW>(static_cast<Pane*>(view)));
    g_clock += 100;
  }

  PaintPort* port = nullptr;
};

TEST_F(EmbeddedPicture, MarqueeAppletAndInlineFramePlace) {
  doc->m_pBody->m_nBgColor = 0xE0F0FF;
  TreeBuilder& b = *build;
  b.text("Top line ");
  // A delay of the ticks' own period: a step of 7 at every tick.
  auto* m = static_cast<_TagMARQUEE*>(
      b.openContainer(TAG_MARQUEE, "width=300 scrollamount=7 scrolldelay=100 bgcolor=#FFFFC0", "Marquee text moving"));
  b.close(TAG_MARQUEE);
  b.single(TAG_BR);
  b.embedded(TAG_APPLET, "width=160 height=40", "", " beside the applet ");
  auto* frame = static_cast<_TagIFRAME*>(b.embedded(TAG_IFRAME, "src=inner.htm width=200 height=60 hspace=10", "",
                                                    " after the frame"));
  b.finish();
  linkInlineFrames(doc.get(), doc->view.m_hWindow);
  doc->layoutPage(kWidth);
  port = zelPaintPort_Create(kWidth, kHeight);
  doc->view.m_pPaintPort = port;
  doc->drawPaintport(port, kWidth, kHeight);
  zelViewPort_MoveTo(vp, 0, 0);
  zelViewPort_TailorBitmap(vp, 0, 0, kWidth, kHeight, port);
  moveControls(doc.get(), 0, 0);
  // Mid-scroll: twenty steps of 7 from the right edge.
  for (int i = 0; i < 20; ++i) tick();
  ASSERT_EQ(m->m_lOffsetX, 300 - 20 * 7);
  compareWithApproved("embedded-page", screenRows(), kWidth, kHeight);
  EXPECT_EQ(frame->m_pView->m_lLeft, frame->m_rcBox.left() + 10);

  // The next two steps: the marquee's row moves 7 to the left, its right
  // strip shows the marquee's background again.
  const long y = (m->m_rcBox.top() + m->m_rcBox.bottom()) / 2;
  const long left = m->m_rcBox.left(), right = m->m_rcBox.right();
  for (int step = 0; step < 2; ++step) {
    const std::vector<uint32_t> before = screenRow(y, left, right);
    tick();
    const std::vector<uint32_t> after = screenRow(y, left, right);
    for (size_t i = 0; i + 7 < before.size(); ++i) ASSERT_EQ(after[i], before[i + 7]) << "step " << step << " x " << i;
    for (size_t i = before.size() - 7; i < before.size(); ++i) EXPECT_EQ(after[i], 0xFFFFC0u) << "step " << step;
  }
}

}  // namespace
