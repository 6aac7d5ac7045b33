// The layout half beside the marquee step (a program of its own: the step
// benchmark's simulated screen and these passes' font set-ups must not
// share a process): a generated page of text with MARQUEEs, frames
// and OBJECTs (each a box of its own size in the line), built once, laid out
// by ours alone beside litehtml's render(width) alone at 640 and 1280, where
// those elements are blocks of the same sizes and the text has the
// same cell widths (or Liberation Sans). Figures: microseconds per pass and
// the ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "CounterReporter.h"

#include "bench/LayoutBenchKit.h"
#include "webbase/markup/TagNames.h"

namespace {

using benchkit::words;

constexpr int kBlocks = 300;

struct Box {
  int width, height;
};
constexpr Box kMarquee{400, 32};
constexpr Box kFrame{300, 150};
constexpr Box kObject{320, 240};

std::string sized(Box b) { return "width=" + std::to_string(b.width) + " height=" + std::to_string(b.height); }

// The text behind each box is a SPAN of its own: text behind an element's
// end keeps a gap before every line it continues on, where litehtml starts
// the line at the word.
void buildOurs(TreeBuilder& b) {
  for (int i = 0; i < kBlocks; ++i) {
    b.open(TAG_P, "", words(30, i).c_str());
    switch (i % 3) {
      case 0:
        b.openContainer(TAG_MARQUEE, sized(kMarquee).c_str(), words(12, i + 1).c_str());
        b.close(TAG_MARQUEE);
        break;
      case 1: b.embedded(TAG_IFRAME, ("src=f.htm " + sized(kFrame)).c_str(), "", ""); break;
      default:
        b.embedded(TAG_OBJECT, ("classid=clsid:6BF52A52-394A-11d3-B153-00C04F79FAA6 " + sized(kObject)).c_str(),
                   "<param name=url value=a.wmv><param name=autostart value=true>", "");
        break;
    }
    b.open(TAG_SPAN, "", words(10, i + 2).c_str());
    b.close(TAG_SPAN);
    b.close(TAG_P);
  }
  b.finish();
}

std::string htmlBox(Box b, const std::string& inside = "") {
  return "<span style='display:inline-block;vertical-align:bottom;overflow:hidden;width:" + std::to_string(b.width) +
         "px;height:" + std::to_string(b.height) + "px'>" + inside + "</span>";
}

std::string htmlPage() {
  std::string h = "<html><body>";
  for (int i = 0; i < kBlocks; ++i) {
    h += "<p>" + words(30, i);
    switch (i % 3) {
      case 0: h += htmlBox(kMarquee, words(12, i + 1)); break;
      case 1: h += htmlBox(kFrame); break;
      default: h += htmlBox(kObject); break;
    }
    h += "<span>" + words(10, i + 2) + "</span></p>";
  }
  return h + "</body></html>";
}

void BM_Layout(benchmark::State& state) {
  benchkit::layoutPasses(state, false, "BM_Layout/", buildOurs);
}
void BM_LayoutSans(benchmark::State& state) {
  benchkit::layoutPasses(state, true, "BM_LayoutSans/", buildOurs);
}
BENCHMARK(BM_Layout)->Arg(640)->Arg(1280)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayoutSans)->Arg(640)->Arg(1280)->Unit(benchmark::kMicrosecond);

#ifdef QJN_HAVE_LITEHTML
constexpr const char* kMasterCss =
    "html, body, p, div { display: block } p { margin: 8px 0 0 } p:first-child { margin-top: 0 }"
    "span { display: inline }"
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

}  // namespace

int main(int argc, char** argv) {
  std::printf("page: %zu bytes of markup\n", htmlPage().size());
  CounterReporter reporter("us_per_pass", 1e6);
  if (!runRepeated(argc, argv, reporter)) return 1;
  benchkit::printLayoutRatios(reporter);
  return 0;
}
