// A generated page of floats, sized pictures and framed DIVs (left-floating
// DIVs and pictures with text beside them, DIVs with borders and paddings,
// lines with inline pictures), built once: our layout alone beside
// litehtml's render(width) alone at 640 and 1280, its container giving the
// same text widths and picture sizes, with the cell font and with
// Liberation Sans; the full repaint of the page into a 1280-wide paint port
// beside a memcpy of the port's bytes; and one drawImage frame of a
// 320 x 240 animation (the frame due on the timer clock, drawn into the
// page picture) beside a memcpy of its pixels. Figures: microseconds per
// pass and the ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CounterReporter.h"
#include "bench/LayoutBenchKit.h"
#include "layout/image/TagIMG.h"
#include "layout/paint/DrawInfor.h"
#include "layout/tests/support/LayoutTestKit.h"
#include "toolkit/draw/PaintPort.h"
#include "toolkit/winsys/Timer.h"
#include "webbase/markup/TagNames.h"

#ifdef QJN_HAVE_LITEHTML
#include <litehtml.h>
#endif

namespace {

using benchkit::Fonts;
using benchkit::words;

constexpr int kBlocks = 400;

// Picture sizes are in their names ("p80x60.png"), for both sides.
std::string picture(int w, int h) { return "p" + std::to_string(w) + "x" + std::to_string(h) + ".png"; }

std::string imgAttr(int w, int h, const char* more = "") {
  return "src=" + picture(w, h) + " width=" + std::to_string(w) + " height=" + std::to_string(h) + more;
}

// A DIV's text follows its start as the text behind an end does, keeping a
// gap before every line it continues on, where litehtml starts the line at
// the word: the DIVs' texts are SPANs on both sides, so both break alike.
void spanned(TreeBuilder& b, const std::string& text) {
  b.open(TAG_SPAN, "", text.c_str());
  b.close(TAG_SPAN);
}

void buildOurs(TreeBuilder& b) {
  for (int i = 0; i < kBlocks; ++i) {
    switch (i % 4) {
      case 0:
        b.openContainer(TAG_DIV, "style='float:left;width:120px;height:60px'", "");
        spanned(b, words(6, i));
        b.close(TAG_DIV, "");
        // Long enough to pass the float's bottom at every width: a paragraph
        // that starts beside a float our layout has not yet left places its
        // own float and its first line apart, where litehtml does not.
        b.open(TAG_P, "", words(120, i + 1).c_str());
        b.close(TAG_P);
        break;
      case 1:
        b.open(TAG_P, "", "");
        b.single(TAG_IMG, imgAttr(80, 60, " align=left").c_str(), words(45, i).c_str());
        b.close(TAG_P);
        break;
      case 2:
        b.openContainer(TAG_DIV, "style='border:2px solid;padding:4px;margin:3px'", "");
        spanned(b, words(40, i));
        b.close(TAG_DIV, "");
        break;
      default:
        b.open(TAG_P, "", words(10, i).c_str());
        b.single(TAG_IMG, imgAttr(40, 30).c_str(), words(10, i + 1).c_str());
        b.single(TAG_IMG, imgAttr(24, 24).c_str(), words(10, i + 2).c_str());
        b.close(TAG_P);
        break;
    }
  }
  b.finish();
}

std::string htmlImg(int w, int h, const char* more = "") {
  return "<img src=" + picture(w, h) + " width=" + std::to_string(w) + " height=" + std::to_string(h) + more + ">";
}

std::string htmlPage() {
  std::string h = "<html><body>";
  for (int i = 0; i < kBlocks; ++i) {
    switch (i % 4) {
      case 0:
        h += "<div style='float:left;width:120px;height:60px'><span>" + words(6, i) + "</span></div><p>" +
             words(120, i + 1) + "</p>";
        break;
      case 1: h += "<p>" + htmlImg(80, 60, " style='float:left'") + words(45, i) + "</p>"; break;
      case 2:
        // Our framed DIV lays its text out as wide as the line, its frame
        // outside that width, and the paragraph's 8 pixels follow its
        // bottom margin: the same sizes for litehtml, whose margins would
        // collapse.
        h += "<div style='border:2px solid;padding:4px 4px 7px;margin:3px -15px 0 3px'><span>" + words(40, i) +
             "</span></div>";
        break;
      default:
        h += "<p>" + words(10, i) + htmlImg(40, 30) + words(10, i + 1) + htmlImg(24, 24) + words(10, i + 2) + "</p>";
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
// The kit's container, answering picture sizes from the picture names.
class BoxContainer : public benchkit::CellContainer {
 public:
  using CellContainer::CellContainer;
  void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t*, litehtml::size& sz) override {
    int w = 0, h = 0;
    if (src && std::sscanf(src, "p%dx%d", &w, &h) == 2) {
      sz.width = w;
      sz.height = h;
    } else {
      sz.width = sz.height = 0;
    }
  }
};

// Paragraphs 8 pixels below what stands before them, the page's first float
// at its top (the body's padding keeps the first paragraph's margin from
// moving it down), pictures in the line standing on its bottom as ours do.
const char* kMasterCss =
    "html, body, p, div { display: block } body { padding-top: 1px; margin-top: -1px } p { margin: 8px 0 0 }"
    "span { display: inline } img { display: inline-block; vertical-align: bottom }"
    "head, script, style { display: none }";

void BM_litehtml_Render(benchmark::State& state) {
  benchkit::litehtmlRenders<BoxContainer>(state, false, "BM_litehtml_Render/", htmlPage(), kMasterCss);
}
void BM_litehtml_RenderSans(benchmark::State& state) {
  benchkit::litehtmlRenders<BoxContainer>(state, true, "BM_litehtml_RenderSans/", htmlPage(), kMasterCss);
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

// A 320 x 240 animation of two 100 ms frames made by ImageMagick.
std::string animation() {
  std::string out;
  FILE* p = popen("/usr/bin/convert-im6.q16 -delay 10 -size 320x240 gradient:red-blue gradient:green-yellow "
                  "-loop 0 gif:- 2>/dev/null",
                  "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

uint32_t g_clock = 1000;
uint32_t benchClock() { return g_clock; }

// One frame: the timer clock moves on by the frame's delay and the picture
// draws its next frame into the page picture.
void BM_AnimationFrame(benchmark::State& state) {
  Fonts fonts(false);
  const std::string gif = animation();
  if (gif.empty()) {
    state.SkipWithError("no ImageMagick");
    return;
  }
  _Timer::SetClockForTest(benchClock);
  {
    TestDocument doc;
    _TagIMG* img = nullptr;
    {
      TreeBuilder b(&doc, &doc.root);
      img = dynamic_cast<_TagIMG*>(b.single(TAG_IMG, "src=anim.gif"));
      b.finish();
    }
    if (!img || !doc.deliverImage("anim.gif", gif)) {
      state.SkipWithError("animation not taken");
    } else {
      doc.layoutPage(640);
      PaintPort* port = zelPaintPort_Create(640, 480);
      zelRect clip(0, 0, 639, 479);
      _DrawInfor info;
      info.m_hPaintPort = port;
      info.m_pClip = &clip;
      info.m_nTarget = kDrawToPaintPort;
      doc.drawPaintport(port, 640, 480);
      int drawn = 0;
      for (auto _ : state) {
        g_clock += 100;
        drawn += img->drawImage(&info);
      }
      state.counters["us_per_pass"] =
          benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
      state.counters["frames_drawn"] = static_cast<double>(drawn) / static_cast<double>(state.iterations());
      zelPaintPort_Destroy(port);
    }
  }
  _Timer::SetClockForTest(nullptr);
}
BENCHMARK(BM_AnimationFrame)->Unit(benchmark::kMicrosecond);

void BM_FrameMemcpy(benchmark::State& state) { benchkit::copyLoop(state, static_cast<size_t>(320) * 240 * 4); }
BENCHMARK(BM_FrameMemcpy)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  std::printf("page: %zu bytes of markup\n", htmlPage().size());
  CounterReporter reporter("us_per_pass", 1e6);
  if (!runRepeated(argc, argv, reporter)) return 1;
  benchkit::printLayoutRatios(reporter);
  benchkit::printRepaintRatio(reporter);
  const Spread frame = reporter.counter("BM_AnimationFrame"), pixels = reporter.counter("BM_FrameMemcpy");
  std::printf("drawImage frame 320 x 240: %.1f / %.1f us (min / median), memcpy of its pixels %.1f / %.1f us, ",
              frame.min, frame.median, pixels.min, pixels.median);
  printRatio(frame, pixels);
  std::printf("\n");
  return 0;
}
