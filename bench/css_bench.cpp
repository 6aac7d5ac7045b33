// CSS: microseconds per declaration parsed, per sheet read and per element
// resolved against rule chains of 200 and 2,000 rules. litehtml (a full CSS3
// parser) reads the same declarations and sheets in the same run as a rough
// reference; it has no counterpart of our element resolution without a whole
// document, so that figure stands alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CounterReporter.h"
#include "layout/css/StyleResolver.h"
#include "layout/css/StyleSheetReader.h"
#include "layout/font/HTMLFont.h"
#include "webbase/markup/TagNames.h"

#ifdef QJN_HAVE_LITEHTML
#include <litehtml.h>
#endif

namespace {

const std::vector<std::string>& declarations() {
  static const std::vector<std::string> all = {
      "color: red",
      "background: #fff url(bg.gif) no-repeat fixed",
      "font: italic bold 12px serif",
      "margin: 1px 2px 3px 4px",
      "border: 1px solid #00f",
      "width: 50%",
      "padding: 4px",
      "text-align: center",
      "display: none",
      "z-index: 3",
      "list-style: square inside",
      "font-family: monospace",
  };
  return all;
}

// All declarations as one style attribute.
const std::string& styleText() {
  static const std::string text = [] {
    std::string t;
    for (const std::string& d : declarations()) t += d + "; ";
    return t;
  }();
  return text;
}

const char* const kTags[] = {"P", "DIV", "SPAN", "TD", "LI", "A", "H1", "TABLE"};

// rules selectors of every kind, each with four declarations.
std::string sheet(int rules) {
  std::string s;
  const auto& d = declarations();
  for (int i = 0; i < rules; ++i) {
    const std::string n = std::to_string(i);
    switch (i % 5) {
      case 0:
        s += kTags[i % 8];
        break;
      case 1:
        s += ".c" + n;
        break;
      case 2:
        s += std::string(kTags[i % 8]) + ".c" + n;
        break;
      case 3:
        s += "#id" + n;
        break;
      default:
        s += "A:hover, .g" + n;
        break;
    }
    s += " { ";
    for (int k = 0; k < 4; ++k) s += d[(i + k) % d.size()] + "; ";
    s += "}\n";
  }
  return s;
}

struct Element {
  int tag;
  String id;
  String cls;
};

// Elements whose classes and ids are spread over the whole sheet, half of
// them with an inline style.
std::vector<Element> elements(int rules) {
  std::vector<Element> out;
  for (int i = 0; i < 64; ++i) {
    const int at = (i * rules) / 64;
    Element e;
    e.tag = tagName2ID(kTags[i % 8], static_cast<long>(std::string(kTags[i % 8]).size()));
    e.id = String(("id" + std::to_string(at - at % 5 + 3)).c_str());
    e.cls = String(("c" + std::to_string(at - at % 5 + 1)).c_str());
    out.push_back(e);
  }
  return out;
}

void BM_Declarations(benchmark::State& state) {
  const String text(styleText().c_str());
  for (auto _ : state) {
    _StyleInfo info;
    benchmark::DoNotOptimize(info.parseProperty(text));
    benchmark::DoNotOptimize(info);
  }
  state.counters["us_per_declaration"] =
      benchmark::Counter(static_cast<double>(declarations().size()),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Declarations);

void BM_Sheet(benchmark::State& state) {
  const int rules = static_cast<int>(state.range(0));
  const std::string source = sheet(rules);
  const String text(source.c_str());
  for (auto _ : state) {
    _StyleChain chain;
    parseStyleSheet(text, chain, String(), nullptr, MediaView{1280, 720});
    benchmark::DoNotOptimize(chain.count());
  }
  state.counters["us_per_rule"] =
      benchmark::Counter(rules, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Sheet)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

// What the element base does for each new element: the tag, id, class and
// inline-style rules into its own record, then the font.
void BM_Resolve(benchmark::State& state) {
  const int rules = static_cast<int>(state.range(0));
  _StyleChain chain;
  parseStyleSheet(String(sheet(rules).c_str()), chain, String(), nullptr, MediaView{1280, 720});
  const std::vector<Element> all = elements(rules);
  _Style inlineStyle;
  inlineStyle.m_info.m_nPriority = kSelectorInline;
  inlineStyle.m_info.parseProperty(String("color: blue; width: 10px"));
  _Style* head = chain.getHead();
  for (auto _ : state) {
    for (size_t i = 0; i < all.size(); ++i) {
      const Element& e = all[i];
      std::unique_ptr<_Style> own;
      _StyleResolver::setCSSstyle(own, _StyleResolver::getCSSstyle(head, e.tag, e.id, e.cls, 1, 0));
      _StyleResolver::setCSSstyle(own, _StyleResolver::getCSSstyle(head, e.tag, e.id, e.cls, 8, 0));
      _StyleResolver::setCSSstyle(own, _StyleResolver::getCSSstyle(head, e.tag, e.id, e.cls, 4, 0));
      if (i % 2) _StyleResolver::setCSSstyle(own, &inlineStyle);
      _HTMLFont font;
      _StyleResolver::applyToFont(own.get(), font);
      benchmark::DoNotOptimize(font);
    }
  }
  state.counters["us_per_element"] =
      benchmark::Counter(static_cast<double>(all.size()),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Resolve)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

#ifdef QJN_HAVE_LITEHTML
void BM_litehtml_Declarations(benchmark::State& state) {
  for (auto _ : state) {
    litehtml::style style;
    style.add(styleText().c_str(), "", nullptr);
    benchmark::DoNotOptimize(style);
  }
  state.counters["us_per_declaration"] =
      benchmark::Counter(static_cast<double>(declarations().size()),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_litehtml_Declarations);

void BM_litehtml_Sheet(benchmark::State& state) {
  const int rules = static_cast<int>(state.range(0));
  const std::string source = sheet(rules);
  for (auto _ : state) {
    litehtml::css css;
    css.parse_stylesheet(source.c_str(), "", nullptr, nullptr);
    benchmark::DoNotOptimize(css.selectors().size());
  }
  state.counters["us_per_rule"] =
      benchmark::Counter(rules, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_litehtml_Sheet)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

int main(int argc, char** argv) {
  const long widths[12] = {6, 7, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26};
  const long heights[12] = {12, 14, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52};
  HTMLFontInitFontSize(widths, heights);
  // The counters hold seconds per item; the figures are microseconds, min /
  // median of the repetitions, and the ratios litehtml / ours (above 1: we
  // are faster).
  CounterReporter reporter({}, 1e6);
  if (!runRepeated(argc, argv, reporter)) return 1;
  auto line = [&](const char* what, const std::string& ours, const std::string& theirs) {
    const Spread a = reporter.counter(ours), b = reporter.counter(theirs);
    if (!a) return;
    std::printf("%s: %.3f / %.3f us", what, a.min, a.median);
    if (b) {
      std::printf(", litehtml %.3f / %.3f us, ", b.min, b.median);
      printRatio(b, a);
    }
    std::printf("\n");
  };
  line("declaration", "BM_Declarations", "BM_litehtml_Declarations");
  for (const char* n : {"200", "2000"}) {
    line((std::string("sheet of ") + n + " rules, per rule").c_str(), std::string("BM_Sheet/") + n,
         std::string("BM_litehtml_Sheet/") + n);
    line((std::string("element resolved, ") + n + " rules").c_str(), std::string("BM_Resolve/") + n, "");
  }
  return 0;
}
