// One step of a page's MARQUEE (stepmove and stillDraw) on real ports: a box
// 1280 x 32 on a 1280 x 720 simulated screen whose content, 4000 pixels
// wide, covers the whole box; beside a memcpy of the bytes the step copies
// (the saved page and the content into the page picture, the strip it
// uncovered, then both onto the view). Figures: microseconds per step, the
// ratio to the memcpy (goal within 3x) and the CPU share of one marquee
// stepping every 85 ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "CounterReporter.h"
#include "layout/elements/TagMARQUEE.h"
#include "layout/font/HTMLFont.h"
#include "layout/paint/DrawInfor.h"
#include "layout/tests/support/CellFont.h"
#include "layout/tests/support/TestDocument.h"
#include "layout/tests/support/TreeBuilder.h"
#include "layout/tree/BrowserConfig.h"
#include "platform/BoxRoot.h"
#include "platform/FbDevice.h"
#include "platform/TempBoxRoot.h"
#include "toolkit/device/HardwareInit.h"
#include "toolkit/draw/Font.h"
#include "toolkit/draw/PaintPort.h"
#include "toolkit/draw/ViewPort.h"
#include "toolkit/winsys/Desktop.h"
#include "toolkit/winsys/RemoteDepute.h"
#include "toolkit/winsys/Shell.h"
#include "toolkit/winsys/View.h"
#include "toolkit/winsys/WinSys.h"
#include "webbase/markup/TagNames.h"

namespace {

constexpr int kScreenW = 1280;
constexpr int kScreenH = 720;
constexpr long kContentWidth = 4000;
constexpr double kDelayUs = 85000;

// The simulated screen with one full-screen view, a page holding the
// marquee laid out and painted, and the drawing context of a timer tick.
struct MarqueePage {
  platform::TempBoxRoot root;
  std::string oldCwd;
  std::unique_ptr<WinSys> winSys;
  std::unique_ptr<Shell> shell;
  std::unique_ptr<Desktop> desktop;
  RemoteDepute depute;
  View* view = nullptr;
  std::unique_ptr<TestDocument> doc;
  _TagMARQUEE* marquee = nullptr;
  PaintPort* port = nullptr;
  zelRect clip{0, 0, kScreenW - 1, kScreenH - 1};
  _DrawInfor info;
  bool ready = false;

  MarqueePage() {
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd) || chdir(root.path().c_str()) != 0) return;
    oldCwd = cwd;
    const std::string size = std::to_string(kScreenW) + "x" + std::to_string(kScreenH);
    platform::resetFbDevice();
    std::ofstream("config.ini") << "[screen]\nwidth=" << kScreenW << "\nheight=" << kScreenH
                                << "\nvisible=1\n[system]\nsetup_file=\"setup.ini\"\n";
    std::ofstream("setup.ini") << "[video]\nresolution=\"" << size << "\"\n";
    winSys = std::make_unique<WinSys>(WinSys::kWithDevices);
    shell = std::make_unique<Shell>();
    desktop = std::make_unique<Desktop>(shell.get());
    desktop->RefreshScreen();
    view = new View(zelRect(0, 0, kScreenW - 1, kScreenH - 1), &depute);
    {
      WinSysLock lock;
      desktop->Add(view);
      view->setVisible(true);
    }
    zelGUI_AddFont(makeCellFont(), "cell");
    zelFont_SetSysFont("cell");
    HTMLFontInitFontSize(_BrowserConfig::m_lFontWidth, _BrowserConfig::m_lFontHeight);
    const long cell = contentWidthOf("x");
    if (cell <= 0) return;
    build(std::string(static_cast<size_t>(kContentWidth / cell), 'x'));
    ready = marquee && marquee->m_pContentPort && marquee->m_lContentWidth >= kScreenW && info.m_hViewPort;
  }
  ~MarqueePage() {
    if (info.m_hViewPort) zelViewPort_Destroy(info.m_hViewPort);
    doc.reset();
    zelPaintPort_Destroy(port);
    desktop.reset();
    shell.reset();
    winSys.reset();
    zelGUI_hardware_release();
    platform::resetFbDevice();
    if (!oldCwd.empty() && chdir(oldCwd.c_str()) != 0) std::perror("chdir");
  }

  long contentWidthOf(const std::string& text) {
    TestDocument probe;
    TreeBuilder b(&probe, &probe.root);
    auto* m = static_cast<_TagMARQUEE*>(b.openContainer(TAG_MARQUEE, "", text.c_str()));
    b.close(TAG_MARQUEE);
    b.finish();
    probe.layoutPage(kScreenW);
    return static_cast<long>(m->m_lContentWidth);
  }

  void build(const std::string& text) {
    doc = std::make_unique<TestDocument>();
    doc->view.m_rcView = doc->view.m_rcPage = clip;
    {
      TreeBuilder b(doc.get(), &doc->root);
      marquee = static_cast<_TagMARQUEE*>(b.openContainer(TAG_MARQUEE, "width=1280 height=32", text.c_str()));
      b.close(TAG_MARQUEE);
      b.finish();
    }
    doc->layoutPage(kScreenW);
    port = zelPaintPort_Create(kScreenW, kScreenH);
    doc->view.m_pPaintPort = port;
    doc->drawPaintport(port, kScreenW, kScreenH);
    info.m_pClip = &clip;
    info.m_nTarget = kDrawToPaintPort;
    info.m_hPaintPort = port;
    info.m_hViewPort = zelViewPort_Create(reinterpret_cast<zelHVIEW>(static_cast<Pane*>(view)));
    // The content covers the box from here on.
    marquee->m_lOffsetX = 0;
  }

  // Steps left while the content covers the whole box.
  void step() {
    if (marquee->m_lOffsetX + marquee->m_lContentWidth - marquee->m_lScrollAmount < marquee->boxWidth())
      marquee->m_lOffsetX = 0;
    marquee->stepmove();
    marquee->stillDraw(&info);
  }

  // What one step copies, in bytes: the saved page and the content into the
  // box's pixels of the page picture, the uncovered strip (the amount's
  // columns) into it, and both onto the view.
  size_t bytesPerStep() const {
    const size_t box = static_cast<size_t>(marquee->boxWidth()) * static_cast<size_t>(marquee->boxHeight());
    const size_t strip = static_cast<size_t>(marquee->m_lScrollAmount) * static_cast<size_t>(marquee->boxHeight());
    return 4 * (3 * box + 2 * strip);
  }
};

MarqueePage& page() {
  static MarqueePage p;
  return p;
}

void BM_MarqueeStep(benchmark::State& state) {
  MarqueePage& p = page();
  if (!p.ready) {
    state.SkipWithError("no marquee page");
    return;
  }
  for (auto _ : state) p.step();
  state.counters["us_per_step"] =
      benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MarqueeStep)->Unit(benchmark::kMicrosecond);

void BM_MarqueeStep_memcpy(benchmark::State& state) {
  MarqueePage& p = page();
  if (!p.ready) {
    state.SkipWithError("no marquee page");
    return;
  }
  const size_t n = p.bytesPerStep();
  std::vector<unsigned char> from(n, 0x5a), to(n);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), n);
    benchmark::ClobberMemory();
  }
  state.counters["us_per_step"] =
      benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MarqueeStep_memcpy)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  CounterReporter reporter("us_per_step", 1e6);
  if (!runRepeated(argc, argv, reporter)) return 1;
  const Spread step = reporter.counter("BM_MarqueeStep");
  const Spread copy = reporter.counter("BM_MarqueeStep_memcpy");
  if (step && copy && copy.median > 0) {
    std::printf("marquee step: %.1f us (min %.1f), memcpy of its bytes %.1f us: %.2fx (goal within 3x: %s)\n",
                step.median, step.min, copy.median, step.median / copy.median,
                goalVerdict(step.median <= 3 * copy.median));
    std::printf("one marquee at %.0f ms: %.3f %% of one core\n", kDelayUs / 1000, 100 * step.median / kDelayUs);
  }
  return 0;
}
