// The layout half of the marquee benchmark: a generated page of text with
// MARQUEEs, inline frames and OBJECTs (each a box of its own size in the
// line), built once, laid out by ours alone beside litehtml's render(width)
// alone at 640 and 1280, where those elements are inline blocks of the same
// sizes and the text has the same cell widths (or Liberation Sans). Included
// first, so these passes run before the marquee's screen exists.
#pragma once

#include <string>

#include "bench/LayoutBenchKit.h"
#include "webbase/markup/TagNames.h"

namespace embedbench {

using benchkit::words;

constexpr int kBlocks = 300;

struct Box {
  int width, height;
};
constexpr Box kMarquee{400, 32};
constexpr Box kFrame{300, 150};
constexpr Box kObject{320, 240};

inline std::string sized(Box b) { return "width=" + std::to_string(b.width) + " height=" + std::to_string(b.height); }

inline void buildOurs(TreeBuilder& b) {
  for (int i = 0; i < kBlocks; ++i) {
    b.open(TAG_P, "", words(30, i).c_str());
    switch (i % 3) {
      case 0:
        b.openContainer(TAG_MARQUEE, sized(kMarquee).c_str(), words(12, i + 1).c_str());
        b.close(TAG_MARQUEE, words(10, i + 2).c_str());
        break;
      case 1: b.embedded(TAG_IFRAME, ("src=f.htm " + sized(kFrame)).c_str(), "", words(10, i + 2).c_str()); break;
      default:
        b.embedded(TAG_OBJECT, ("classid=clsid:6BF52A52-394A-11d3-B153-00C04F79FAA6 " + sized(kObject)).c_str(),
                   "<param name=url value=a.wmv><param name=autostart value=true>", "");
        b.text(words(10, i + 2).c_str());
        break;
    }
    b.close(TAG_P);
  }
  b.finish();
}

inline std::string htmlBox(Box b, const std::string& inside = "") {
  return "<span style='display:inline-block;overflow:hidden;width:" + std::to_string(b.width) +
         "px;height:" + std::to_string(b.height) + "px'>" + inside + "</span>";
}

inline std::string htmlPage() {
  std::string h = "<html><body>";
  for (int i = 0; i < kBlocks; ++i) {
    h += "<p>" + words(30, i);
    switch (i % 3) {
      case 0: h += htmlBox(kMarquee, words(12, i + 1)); break;
      case 1: h += htmlBox(kFrame); break;
      default: h += htmlBox(kObject); break;
    }
    h += words(10, i + 2) + "</p>";
  }
  return h + "</body></html>";
}

// The program's reporter keeps the counter us_per_step: here the time of
// one layout pass.
inline void keepPassTime(benchmark::State& state) { state.counters["us_per_step"] = state.counters["us_per_pass"]; }

inline void BM_Layout(benchmark::State& state) {
  benchkit::layoutPasses(state, false, "BM_Layout/", buildOurs);
  keepPassTime(state);
}
inline void BM_LayoutSans(benchmark::State& state) {
  benchkit::layoutPasses(state, true, "BM_LayoutSans/", buildOurs);
  keepPassTime(state);
}
BENCHMARK(BM_Layout)->Arg(640)->Arg(1280)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayoutSans)->Arg(640)->Arg(1280)->Unit(benchmark::kMicrosecond);

#ifdef QJN_HAVE_LITEHTML
constexpr const char* kMasterCss =
    "html, body, p, div { display: block } p { margin: 8px 0 } span { display: inline }"
    "head, script, style { display: none }";

inline void BM_litehtml_Render(benchmark::State& state) {
  benchkit::litehtmlRenders(state, false, "BM_litehtml_Render/", htmlPage(), kMasterCss);
  keepPassTime(state);
}
inline void BM_litehtml_RenderSans(benchmark::State& state) {
  benchkit::litehtmlRenders(state, true, "BM_litehtml_RenderSans/", htmlPage(), kMasterCss);
  keepPassTime(state);
}
BENCHMARK(BM_litehtml_Render)->Arg(640)->Arg(1280)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_litehtml_RenderSans)->Arg(640)->Arg(1280)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace embedbench
