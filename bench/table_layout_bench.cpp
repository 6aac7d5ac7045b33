// Table layout: a 100 x 8 grid and a page of tables nested five deep, built
// once and laid out alone at 640 and 1280, beside litehtml's render of the
// same pages (parsed before timing, with the same text widths: bytes x 8
// with the cell font, the toolkit's FreeType engine with Liberation Sans;
// its texts measured again in each pass, as ours are). The pages set their
// widths and spacing so that both lay them out alike: each line prints both
// heights, and a ratio only when they are the same.
// Each of our passes also reports its cell measurements (every cell's
// content measured by the width pass; a nested table is measured again at
// each level it is laid out in). Then a full repaint of a portal page of
// nested tables into a 1280-wide port beside a memcpy of the port's bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "CounterReporter.h"
#include "bench/LayoutBenchKit.h"
#include "layout/table/TableElements.h"
#include "layout/tests/support/LayoutTestKit.h"
#include "webbase/markup/TagNames.h"

namespace {

using benchkit::words;

constexpr int kGridRows = 100, kGridCols = 8;
constexpr int kNestDepth = 5, kNestedBlocks = 20;

// Both pages as markup, and as the builder makes them.
constexpr const char* kGridTable = "width=100% cellspacing=0";
// The first row's cells share out the width (13 + 13 + 12 x 4 + 13 + 13 = 100
// per cent), so no table algorithm's share of spare width decides it.
std::string gridCellAttributes(int r, int c) {
  if (r) return "";
  return std::string("width=") + (c < 2 || c >= kGridCols - 2 ? "13%" : "12%");
}

std::string gridHtml() {
  std::string h = std::string("<html><body><table ") + kGridTable + ">";
  for (int r = 0; r < kGridRows; ++r) {
    h += "<tr>";
    for (int c = 0; c < kGridCols; ++c)
      h += "<td " + gridCellAttributes(r, c) + ">" + words(2 + (r + c) % 5, r * kGridCols + c) + "</td>";
    h += "</tr>";
  }
  return h + "</table></body></html>";
}

void buildGrid(TreeBuilder& b) {
  b.openContainer(TAG_TABLE, kGridTable);
  for (int r = 0; r < kGridRows; ++r) {
    b.row();
    for (int c = 0; c < kGridCols; ++c)
      b.cell(TAG_TD, gridCellAttributes(r, c).c_str(), words(2 + (r + c) % 5, r * kGridCols + c).c_str());
  }
  b.close(TAG_TABLE);
}

constexpr const char* kNestedTable = "width=100% cellspacing=0";

// One level: a row of a text cell and a cell holding the next level, then a
// row of two text cells. Both cells of the first row give their share of the
// width, so no table algorithm's share of an auto column (which parts where
// a nested table's words are narrow) decides it; quarters, whose shares of
// the widths fall on whole pixels further down than thirds do, so that the
// two engines' roundings of the inner shares do not part either.
std::string nestedHtml(int level, int seed) {
  if (level == kNestDepth) return words(6, seed);
  return std::string("<table ") + kNestedTable + "><tr><td width=25%>" + words(4, seed) + "</td><td width=75%>" +
         nestedHtml(level + 1, seed + 1) + "</td></tr><tr><td>" + words(3, seed + 2) + "</td><td>" +
         words(5, seed + 3) + "</td></tr></table>";
}

std::string nestedPage() {
  std::string h = "<html><body>";
  for (int i = 0; i < kNestedBlocks; ++i) h += nestedHtml(0, i);
  return h + "</body></html>";
}

void buildNestedLevel(TreeBuilder& b, int level, int seed) {
  if (level == kNestDepth) {
    b.text(words(6, seed).c_str());
    return;
  }
  b.openContainer(TAG_TABLE, kNestedTable);
  b.row();
  b.cell(TAG_TD, "width=25%", words(4, seed).c_str());
  b.cell(TAG_TD, "width=75%");
  buildNestedLevel(b, level + 1, seed + 1);
  b.row();
  b.cell(TAG_TD, "", words(3, seed + 2).c_str());
  b.cell(TAG_TD, "", words(5, seed + 3).c_str());
  b.close(TAG_TABLE);
}

void buildNested(TreeBuilder& b) {
  for (int i = 0; i < kNestedBlocks; ++i) buildNestedLevel(b, 0, i);
}

// A portal: a header row, a menu of links, and a body of nested tables
// with colours, borders and text, repeated down the page.
void buildPortal(TreeBuilder& b) {
  for (int block = 0; block < 12; ++block) {
    b.openContainer(TAG_TABLE, "width=1200 border=2 cellpadding=4 bgcolor=#f0f0e0");
    b.row();
    b.cell(TAG_TH, "colspan=2 bgcolor=#203060", words(3, block).c_str());
    b.row();
    b.cell(TAG_TD, "width=25% valign=top bgcolor=#e0e8ff");
    for (int i = 0; i < 4; ++i) {
      b.open(TAG_A, "href=x.htm", words(2, block + i).c_str());
      b.close(TAG_A);
      b.single(TAG_BR);
    }
    b.cell(TAG_TD);
    buildNestedLevel(b, 2, block);
    b.close(TAG_TABLE);
  }
}

const char* kMasterCss =
    "html, body, div { display: block } table { display: table; border-spacing: 2px }"
    "tr { display: table-row } td, th { display: table-cell; vertical-align: middle } th { font-weight: bold }"
    "a { display: inline } head, script, style { display: none }";

// Cell measurements per layout pass, by benchmark name and width.
std::map<std::string, double>& cellMeasures() {
  static std::map<std::string, double> m;
  return m;
}

// Our pass with the cell measurements per layout.
template <typename Build>
void tablePasses(benchmark::State& state, bool sans, const std::string& name, Build build) {
  const uint64_t before = tableCellMeasureCount();
  benchkit::layoutPasses(state, sans, name, build);
  const double perPass =
      static_cast<double>(tableCellMeasureCount() - before) / static_cast<double>(state.iterations());
  state.counters["cell_measures"] = perPass;
  cellMeasures()[name + std::to_string(state.range(0))] = perPass;
}

void BM_Grid(benchmark::State& state) { tablePasses(state, false, "BM_Grid/", buildGrid); }
void BM_GridSans(benchmark::State& state) { tablePasses(state, true, "BM_GridSans/", buildGrid); }
void BM_Nested(benchmark::State& state) { tablePasses(state, false, "BM_Nested/", buildNested); }
void BM_NestedSans(benchmark::State& state) { tablePasses(state, true, "BM_NestedSans/", buildNested); }
BENCHMARK(BM_Grid)->Arg(640)->Arg(1280)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridSans)->Arg(640)->Arg(1280)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Nested)->Arg(640)->Arg(1280)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NestedSans)->Arg(640)->Arg(1280)->Unit(benchmark::kMicrosecond);

#ifdef QJN_HAVE_LITEHTML
void BM_litehtml_Grid(benchmark::State& state) {
  benchkit::litehtmlRenders(state, false, "BM_litehtml_Grid/", gridHtml(), kMasterCss);
}
void BM_litehtml_GridSans(benchmark::State& state) {
  benchkit::litehtmlRenders(state, true, "BM_litehtml_GridSans/", gridHtml(), kMasterCss);
}
void BM_litehtml_Nested(benchmark::State& state) {
  benchkit::litehtmlRenders(state, false, "BM_litehtml_Nested/", nestedPage(), kMasterCss);
}
void BM_litehtml_NestedSans(benchmark::State& state) {
  benchkit::litehtmlRenders(state, true, "BM_litehtml_NestedSans/", nestedPage(), kMasterCss);
}
BENCHMARK(BM_litehtml_Grid)->Arg(640)->Arg(1280)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_litehtml_GridSans)->Arg(640)->Arg(1280)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_litehtml_Nested)->Arg(640)->Arg(1280)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_litehtml_NestedSans)->Arg(640)->Arg(1280)->Unit(benchmark::kMicrosecond);
#endif

void BM_Repaint(benchmark::State& state) { benchkit::repaintPasses(state, buildPortal); }
void BM_PortMemcpy(benchmark::State& state) { benchkit::portMemcpyPasses(state, buildPortal); }
BENCHMARK(BM_Repaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PortMemcpy)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::printf("pages: grid %zu bytes, nested %zu bytes of markup\n", gridHtml().size(), nestedPage().size());
  CounterReporter reporter("us_per_pass", 1e6);
  if (!runRepeated(argc, argv, reporter)) return 1;
  benchkit::printLayoutRatios(reporter, {{"BM_Grid/", "BM_litehtml_Grid/"},
                                         {"BM_GridSans/", "BM_litehtml_GridSans/"},
                                         {"BM_Nested/", "BM_litehtml_Nested/"},
                                         {"BM_NestedSans/", "BM_litehtml_NestedSans/"}});
  for (const auto& [name, perPass] : cellMeasures())
    std::printf("%s: %.0f cell measurements per layout\n", name.c_str(), perPass);
  benchkit::printRepaintRatio(reporter);
  return 0;
}
