// The element-base page with phrase elements, links, FONT and nested lists
// added, as a built tree: our layout alone beside litehtml's render(width)
// alone at 640 and 1280 with the same cell metrics, and the Liberation Sans
// rows; the full repaint of the page into a 1280-wide paint port with
// Liberation Sans beside a memcpy of the port's bytes; and one focus move
// (the old outline erased from the page picture, the new one drawn) on the
// simulated screen. Figures: microseconds per pass and the ratios.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "CounterReporter.h"
#include "bench/LayoutBenchKit.h"
#include "layout/elements/TagA.h"
#include "layout/paint/DrawInfor.h"
#include "layout/tests/support/LayoutTestKit.h"
#include "layout/tree/BrowserConfig.h"
#include "platform/BoxRoot.h"
#include "platform/FbDevice.h"
#include "platform/TempBoxRoot.h"
#include "toolkit/device/HardwareInit.h"
#include "toolkit/draw/PaintPort.h"
#include "toolkit/draw/ViewPort.h"
#include "toolkit/winsys/Desktop.h"
#include "toolkit/winsys/RemoteDepute.h"
#include "toolkit/winsys/Shell.h"
#include "toolkit/winsys/View.h"
#include "toolkit/winsys/WinSys.h"
#include "webbase/markup/TagNames.h"

namespace {

using benchkit::Fonts;
using benchkit::words;

constexpr int kBlocks = 400;

// Text behind an element's end keeps a gap before every line it continues
// on, where litehtml starts the line at the word: such text is a SPAN of
// its own on both sides.
void spanned(TreeBuilder& b, const std::string& text) {
  b.open(TAG_SPAN, "", text.c_str());
  b.close(TAG_SPAN);
}

// The same page as a built tree and as markup.
void buildOurs(TreeBuilder& b) {
  for (int i = 0; i < kBlocks; ++i) {
    switch (i % 5) {
      case 0:
        b.open(TAG_P, "", words(40, i).c_str());
        b.open(TAG_B, "", words(5, i + 1).c_str());
        b.close(TAG_B);
        spanned(b, words(10, i + 2));
        b.open(TAG_I, "", words(5, i + 3).c_str());
        b.close(TAG_I);
        spanned(b, words(10, i + 4));
        b.close(TAG_P);
        break;
      case 1:
        b.open(TAG_P, "", words(20, i).c_str());
        b.open(TAG_A, "href=next.htm", words(4, i + 1).c_str());
        b.close(TAG_A);
        spanned(b, words(20, i + 2));
        b.close(TAG_P);
        break;
      case 2:
        b.open(TAG_FONT, "size=+1 color=#cc0000", words(25, i).c_str());
        b.close(TAG_FONT);
        spanned(b, words(10, i + 1));
        break;
      case 3:
        b.open(TAG_PRE, "", (words(8, i) + "\n" + words(10, i + 1) + "\n").c_str());
        b.close(TAG_PRE);
        break;
      default:
        b.openContainer(TAG_UL, "", "");
        for (int k = 0; k < 3; ++k) {
          b.openContainer(TAG_LI, "", words(12, i + k).c_str());
          if (k == 1) {
            b.openContainer(TAG_OL, "", "");
            b.openContainer(TAG_LI, "", words(8, i + 5).c_str());
            b.close(TAG_LI);
            b.close(TAG_OL);
          }
          b.close(TAG_LI);
        }
        b.close(TAG_UL);
        break;
    }
  }
  b.finish();
}

std::string htmlPage() {
  std::string h = "<html><body>";
  for (int i = 0; i < kBlocks; ++i) {
    switch (i % 5) {
      case 0:
        h += "<p>" + words(40, i) + "<b>" + words(5, i + 1) + "</b><span>" + words(10, i + 2) + "</span><i>" +
             words(5, i + 3) + "</i><span>" + words(10, i + 4) + "</span></p>";
        break;
      case 1:
        h += "<p>" + words(20, i) + "<a href=next.htm>" + words(4, i + 1) + "</a><span>" + words(20, i + 2) +
             "</span></p>";
        break;
      case 2:
        h += "<font size=+1 color=#cc0000>" + words(25, i) + "</font><span>" + words(10, i + 1) + "</span>";
        break;
      case 3: h += "<pre>" + words(8, i) + "\n" + words(10, i + 1) + "\n</pre>"; break;
      default:
        h += "<ul><li>" + words(12, i) + "</li><li>" + words(12, i + 1) + "<ol><li>" + words(8, i + 5) +
             "</li></ol></li><li>" + words(12, i + 2) + "</li></ul>";
        break;
    }
  }
  return h + "</body></html>";
}

void BM_Layout(benchmark::State& state) { benchkit::layoutPasses(state, false, "BM_Layout/", buildOurs); }
void BM_LayoutSans(benchmark::State& state) { benchkit::layoutPasses(state, true, "BM_LayoutSans/", buildOurs); }
BENCHMARK(BM_Layout)->Arg(640)->Arg(1280)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayoutSans)->Arg(640)->Arg(1280)->Unit(benchmark::kMicrosecond);

#ifdef QJN_HAVE_LITEHTML
const char* kMasterCss =
    "html, body, p, pre, div, ul, ol, li { display: block } p { margin: 8px 0 0 } p:first-child { margin-top: 0 } pre { white-space: pre }"
    "ul, ol { margin: 4px 0 0; padding-left: 48px } li { display: list-item }"
    "b { font-weight: bold } i { font-style: italic } a, b, i, font, span { display: inline } font[size] { font-size: 20px !important }"
    "head, script, style { display: none }";

void BM_litehtml_Render(benchmark::State& state) {
  benchkit::litehtmlRenders(state, false, "BM_litehtml_Render/", htmlPage(), kMasterCss);
}
void BM_litehtml_RenderSans(benchmark::State& state) {
  benchkit::litehtmlRenders(state, true, "BM_litehtml_RenderSans/", htmlPage(), kMasterCss);
}
BENCHMARK(BM_litehtml_Render)->Arg(640)->Arg(1280)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_litehtml_RenderSans)->Arg(640)->Arg(1280)->Unit(benchmark::kMicrosecond);
#endif

// A full repaint of the laid-out page into a 1280-wide port (Liberation Sans).
void BM_Repaint(benchmark::State& state) { benchkit::repaintPasses(state, buildOurs); }
BENCHMARK(BM_Repaint)->Unit(benchmark::kMillisecond);

// The floor of a repaint: copying the port's bytes once.
void BM_PortMemcpy(benchmark::State& state) { benchkit::portMemcpyPasses(state, buildOurs); }
BENCHMARK(BM_PortMemcpy)->Unit(benchmark::kMillisecond);

// One focus move on the simulated 800 x 600 screen: the outline of one link
// erased from the page picture and the next link's outline drawn.
void BM_FocusMove(benchmark::State& state) {
  benchkit::Screen screen;
  if (!screen.ok()) {
    state.SkipWithError("no box root");
    return;
  }
  zelHVIEWPORT vp = screen.vp;
  {
    TestDocument doc;
    {
      TreeBuilder b(&doc, &doc.root);
      buildOurs(b);
    }
    doc.layoutPage(800);
    PaintPort* port = zelPaintPort_Create(800, 600);
    doc.drawPaintport(port, 800, 600);
    std::vector<_TagBeh*> links;
    void* pos = doc.m_focusList.m_pFirst;
    while (pos && links.size() < 8) links.push_back(static_cast<_TagBeh*>(doc.m_focusList.getNext(pos)));
    const zelRect visible(0, 0, 799, 599);
    size_t at = 0;
    for (auto _ : state) {
      doc.drawFocus(links[at], visible, vp, port, false);
      at = (at + 1) % links.size();
      doc.drawFocus(links[at], visible, vp, port, true);
    }
    state.counters["us_per_move"] =
        benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    zelPaintPort_Destroy(port);
  }
}
BENCHMARK(BM_FocusMove)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  std::printf("page: %zu bytes of markup\n", htmlPage().size());
  CounterReporter reporter("us_per_pass", 1e6);
  if (!runRepeated(argc, argv, reporter)) return 1;
  benchkit::printLayoutRatios(reporter);
  benchkit::printRepaintRatio(reporter);
  return 0;
}
