// Page layout of a generated 200 KB page (paragraphs, NOBR runs, PRE blocks,
// absolutely positioned spans): the tree is built once, then each pass lays
// it out alone at 640 and 1280. litehtml (a full CSS2 engine) renders the same
// page, parsed before timing, with the same text widths: with the cell font
// both sides measure bytes x 8, and with Liberation Sans both measure through
// the toolkit's FreeType engine and its glyph cache. litehtml measures its
// text while it parses, before the timed part, and each of its passes
// measures it again as ours does: the text measures of both sides are
// counted in and before the timed part and printed beside the times.
// Figures: microseconds per pass (min and median of the repetitions),
// text-width calls, both page heights, and the ratio litehtml / ours when
// the heights are the same.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CounterReporter.h"
#include "bench/LayoutBenchKit.h"
#include "layout/tests/support/LayoutTestKit.h"
#include "platform/TempBoxRoot.h"
#include "toolkit/draw/Font.h"
#include "toolkit/winsys/WinObj.h"
#include "webbase/markup/TagNames.h"

#ifdef QJN_HAVE_LITEHTML
#include <litehtml.h>
#endif

namespace {

#ifdef QJN_HAVE_LITEHTML
using benchkit::CellContainer;
#endif
using benchkit::words;

// One block of the page in both forms.
struct PageSource {
  std::string html;
  void build(TreeBuilder& b) const;
};

constexpr int kBlocks = 610;  // about 330 bytes each: a 200 KB page

// Text behind an element's end is laid out keeping one gap before every
// line it continues on, where litehtml starts the line at the word: the
// text that follows an element in a paragraph is a SPAN of its own on both
// sides, so that both break its lines alike.
void spanned(TreeBuilder& b, const std::string& text) {
  b.open(TAG_SPAN, "", text.c_str());
  b.close(TAG_SPAN);
}

void buildOurs(TreeBuilder& b) {
  for (int i = 0; i < kBlocks; ++i) {
    switch (i % 4) {
      case 0:
        b.open(TAG_P, "", words(60, i).c_str());
        b.close(TAG_P);
        break;
      case 1:
        b.open(TAG_P, "", words(20, i).c_str());
        b.open(TAG_NOBR, "", words(8, i + 1).c_str())->m_fNoBreak = 1;
        b.close(TAG_NOBR);
        spanned(b, words(30, i + 2));
        b.close(TAG_P);
        break;
      case 2:
        b.open(TAG_PRE, "", (words(8, i) + "\n" + words(10, i + 1) + "\n" + words(6, i + 2) + "\n").c_str())
            ->m_fPreformat = 1;
        b.close(TAG_PRE);
        break;
      default:
        b.open(TAG_P, "", words(25, i).c_str());
        b.open(TAG_SPAN, " style='position:absolute;left:20px;top:40px;width:300px'", words(25, i + 3).c_str());
        b.close(TAG_SPAN);
        spanned(b, words(15, i + 4));
        b.close(TAG_P);
        break;
    }
  }
  b.finish();
}

std::string htmlPage() {
  std::string h = "<html><body>";
  for (int i = 0; i < kBlocks; ++i) {
    switch (i % 4) {
      case 0: h += "<p>" + words(60, i) + "</p>"; break;
      case 1:
        h += "<p>" + words(20, i) + "<nobr>" + words(8, i + 1) + "</nobr><span>" + words(30, i + 2) + "</span></p>";
        break;
      case 2: h += "<pre>" + words(8, i) + "\n" + words(10, i + 1) + "\n" + words(6, i + 2) + "\n</pre>"; break;
      default:
        h += "<p>" + words(25, i) + "<span style='position:absolute;left:20px;top:40px;width:300px'>" +
             words(25, i + 3) + "</span><span>" + words(15, i + 4) + "</span></p>";
        break;
    }
  }
  return h + "</body></html>";
}

void BM_Layout(benchmark::State& state) { benchkit::layoutPasses(state, false, "BM_Layout/", buildOurs); }
void BM_LayoutSans(benchmark::State& state) { benchkit::layoutPasses(state, true, "BM_LayoutSans/", buildOurs); }
BENCHMARK(BM_Layout)->Arg(640)->Arg(1280)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayoutSans)->Arg(640)->Arg(1280)->Unit(benchmark::kMicrosecond);

// Floats nested in floats, each inner one behind a word of its parent's
// text (floating MARQUEEs by their style attribute, DIVs by a rule): every
// level lays its content out once per pass, so the time and the text
// measures grow with the depth (8, 16, 30), not twice per level.
template <int Tag>
void BM_NestedFloats(benchmark::State& state) {
  benchkit::Fonts fonts(false);
  TestDocument doc;
  if (Tag == TAG_DIV) doc.read("div{float:left;width:20px}");
  {
    TreeBuilder b(&doc, &doc.root);
    for (int64_t i = 0; i < state.range(0); ++i)
      b.openContainer(Tag, Tag == TAG_MARQUEE ? " style='float:left' width=20" : "", "a ");
    b.finish();
  }
  const uint64_t before = benchkit::widthCalls();
  for (auto _ : state) doc.layoutPage(640);
  state.counters["us_per_pass"] =
      benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["width_calls"] =
      static_cast<double>(benchkit::widthCalls() - before) / static_cast<double>(state.iterations());
}
BENCHMARK_TEMPLATE(BM_NestedFloats, TAG_MARQUEE)->Arg(8)->Arg(16)->Arg(30)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_NestedFloats, TAG_DIV)->Arg(8)->Arg(16)->Arg(30)->Unit(benchmark::kMicrosecond);

// Floated pictures, each behind a word of text: they wait on the busy line,
// and every line start places the first of them, whose word makes the line
// busy again, so most still wait when the page ends. The time per picture
// stays about the same from 250 to 4000 of them (waiting floats are not
// laid out again at every line start).
void BM_WaitingFloats(benchmark::State& state) {
  benchkit::Fonts fonts(false);
  TestDocument doc;
  {
    TreeBuilder b(&doc, &doc.root);
    b.text("a ");
    for (int64_t i = 0; i < state.range(0); ++i) b.single(TAG_IMG, " align=left width=20 height=10", "t ");
    b.finish();
  }
  for (auto _ : state) doc.layoutPage(640);
  state.counters["us_per_picture"] = benchmark::Counter(
      static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WaitingFloats)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

#ifdef QJN_HAVE_LITEHTML
const char* kMasterCss =
    "html, body, p, pre, div { display: block } p { margin: 8px 0 0 } p:first-child { margin-top: 0 } pre { white-space: pre; margin: 0 }"
    "nobr { white-space: nowrap; display: inline-block } span { display: inline } head, script, style { display: none }";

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
