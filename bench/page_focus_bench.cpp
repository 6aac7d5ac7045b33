// One remote key on a page of 20, 200 and 1,000 links: the arrow move over
// the focus list and the outline of the old focus erased and the new one
// drawn on the simulated screen. Goal: under 10 ms at 1,000 links.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "bench/LayoutBenchKit.h"
#include "document/tests/support/FocusPage.h"
#include "toolkit/draw/PaintPort.h"

namespace {

// Links with a word between them, wrapping over as many lines as needed.
void buildLinks(FocusBuilder& b, int count) {
  for (int i = 0; i < count; ++i) {
    const std::string text = "link" + std::to_string(i);
    b.link(text.c_str());
    b.build.text(benchkit::words(1, i).c_str());
  }
  b.build.finish();
}

// The moves print their diagnostic lines; the timed loop sends them away.
class QuietStdout {
 public:
  QuietStdout() {
    std::fflush(stdout);
    m_saved = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      close(null);
    }
  }
  ~QuietStdout() {
    std::fflush(stdout);
    if (m_saved >= 0) {
      dup2(m_saved, 1);
      close(m_saved);
    }
  }
  QuietStdout(const QuietStdout&) = delete;
  QuietStdout& operator=(const QuietStdout&) = delete;

 private:
  int m_saved = -1;
};

void BM_FocusKey(benchmark::State& state) {
  benchkit::Screen screen;
  if (!screen.ok()) {
    state.SkipWithError("no box root");
    return;
  }
  FocusDoc doc;
  {
    FocusBuilder b(doc);
    buildLinks(b, static_cast<int>(state.range(0)));
  }
  doc.layoutPage(800);
  const int height = static_cast<int>(doc.pageHeight + 1);
  PaintPort* port = zelPaintPort_Create(800, height);
  doc.drawPaintport(port, 800, height);
  zelRect visible(0, 0, 799, 599);
  int64_t outlined = 0;
  {
    QuietStdout quiet;
    for (auto _ : state) {
      // Right along a line, down at its end, back to the first link at the
      // page's end.
      _TagBeh* got = doc.FocusNextRegionByDrtn(kFocusRight);
      if (!got) got = doc.FocusNextRegionByDrtn(kFocusDown);
      if (!got) {
        doc.resetFocus();
        got = doc.FocusNextRegionByDrtn(kFocusRight);
      }
      doc.ChangeRcViewRegion(visible);
      if (doc.FocusCurClickRegion(visible, screen.vp, port, kFocusRight)) ++outlined;
    }
  }
  state.counters["per_key"] =
      benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  // Keys that ended with an outline (all of them on these pages).
  state.counters["outlined"] = static_cast<double>(outlined) / static_cast<double>(state.iterations());
  zelPaintPort_Destroy(port);
}
BENCHMARK(BM_FocusKey)->Arg(20)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
