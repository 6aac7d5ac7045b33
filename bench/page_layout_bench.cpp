// The page object's layout plus paint of two pages at 1280 pixels, the
// layout request set before each pass: a portal page (nested tables, 100
// links, 30 pictures with their sizes given) and an article of about 100 KB
// of paragraphs; beside litehtml's render plus draw of the same pages as
// markup, its container drawing the same cells (text cells, backgrounds,
// borders) into a pixel buffer of the same size. litehtml measures its texts
// once while its document is made; each of its passes measures them again
// as ours does. Milliseconds per pass, the ratio litehtml / ours (goal: ours
// no slower, a ratio of 1 or more), the text measures of each side in and
// before the timed part and the page heights of both.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CounterReporter.h"
#include "bench/LayoutBenchKit.h"
#include "document/page/HTMLPage.h"
#include "document/tests/support/PageTestKit.h"
#include "toolkit/draw/PaintPort.h"
#include "webbase/markup/TagNames.h"

namespace {

using benchkit::words;

constexpr int kWidth = 1280;
constexpr int kLinks = 100;
constexpr int kPictures = 30;

// The portal: a header table, then a table of three columns (a menu of
// links, the pictures with captions, more links), then a footer table.
void buildPortal(TreeBuilder& b) {
  b.openContainer(TAG_TABLE, "width=100% border=1 cellpadding=4 bgcolor=#203060");
  b.row();
  b.cell(TAG_TD, "", "Portal");
  b.close(TAG_TABLE);
  b.openContainer(TAG_TABLE, "width=100% border=1 cellspacing=2");
  b.row();
  b.cell(TAG_TD, "width=20% valign=top bgcolor=#e0e8ff");
  for (int i = 0; i < kLinks / 2; ++i) {
    b.open(TAG_A, ("href=menu" + std::to_string(i) + ".htm").c_str(), words(2, i).c_str());
    b.close(TAG_A);
    b.single(TAG_BR);
  }
  b.cell(TAG_TD, "width=60% valign=top");
  for (int i = 0; i < kPictures; ++i) {
    b.single(TAG_IMG, ("src=p" + std::to_string(i) + ".png width=120 height=90 hspace=4").c_str());
    b.text(words(6, i).c_str());
  }
  b.cell(TAG_TD, "width=20% valign=top bgcolor=#ffffe0");
  for (int i = 0; i < kLinks / 2; ++i) {
    b.open(TAG_A, ("href=news" + std::to_string(i) + ".htm").c_str(), words(4, i + 3).c_str());
    b.close(TAG_A);
    b.text(words(8, i).c_str());
    b.single(TAG_BR);
  }
  b.close(TAG_TABLE);
  b.openContainer(TAG_TABLE, "width=100% border=1");
  b.row();
  b.cell(TAG_TD, "align=center", words(12, 1).c_str());
  b.close(TAG_TABLE);
  b.finish();
}

std::string portalHtml() {
  std::string h = "<html><body><table width=100% border=1 cellpadding=4 bgcolor=#203060><tr><td>Portal</td></tr></table>"
                  "<table width=100% border=1 cellspacing=2><tr><td width=20% valign=top bgcolor=#e0e8ff>";
  for (int i = 0; i < kLinks / 2; ++i) h += "<a href=menu" + std::to_string(i) + ".htm>" + words(2, i) + "</a><br>";
  h += "</td><td width=60% valign=top>";
  for (int i = 0; i < kPictures; ++i)
    h += "<img src=p" + std::to_string(i) + ".png width=120 height=90 hspace=4>" + words(6, i);
  h += "</td><td width=20% valign=top bgcolor=#ffffe0>";
  for (int i = 0; i < kLinks / 2; ++i)
    h += "<a href=news" + std::to_string(i) + ".htm>" + words(4, i + 3) + "</a>" + words(8, i) + "<br>";
  h += "</td></tr></table><table width=100% border=1><tr><td align=center>" + words(12, 1) +
       "</td></tr></table></body></html>";
  return h;
}

// The article: paragraphs of about 100 words until some 100 KB of text.
constexpr int kParagraphs = 170;
void buildArticle(TreeBuilder& b) {
  b.open(TAG_H1, "", "Article");
  b.close(TAG_H1);
  for (int i = 0; i < kParagraphs; ++i) {
    b.open(TAG_P, "", words(100, i).c_str());
    b.close(TAG_P);
  }
  b.finish();
}

std::string articleHtml() {
  std::string h = "<html><body><h1>Article</h1>";
  for (int i = 0; i < kParagraphs; ++i) h += "<p>" + words(100, i) + "</p>";
  return h + "</body></html>";
}

// One page object built by build, laid out and painted per pass.
template <typename Build>
void pagePasses(benchmark::State& state, const std::string& name, Build build) {
  benchkit::Fonts fonts(false);
  TestView view;
  auto page = std::make_unique<_HTMLPage>(&view, String(""), String("http://box/page.htm"), String("text/html"));
  makeBodyPage(*page);
  {
    TreeBuilder b(page.get(), page->m_pRootTag, 1);
    build(b);
  }
  page->setWidth(kWidth);
  const uint64_t start = benchkit::widthCalls();
  page->layout();
  const int height = static_cast<int>(std::max<long>(page->m_lLayoutHeight, 480) + 1);
  PaintPort* port = zelPaintPort_Create(kWidth, height);
  const uint64_t before = benchkit::widthCalls();
  for (auto _ : state) {
    page->m_fNeedLayout = 1;
    page->layout();
    page->drawPaintport(port, kWidth, height);
  }
  const double perPass =
      static_cast<double>(benchkit::widthCalls() - before) / static_cast<double>(state.iterations());
  state.counters["height"] = static_cast<double>(page->m_lLayoutHeight);
  state.counters["width_calls"] = perPass;
  benchkit::measures()[name] = {perPass, static_cast<double>(before - start),
                                static_cast<double>(page->m_lLayoutHeight)};
  zelPaintPort_Destroy(port);
  page.reset();
}

void BM_Page_Portal(benchmark::State& state) { pagePasses(state, "BM_Page_Portal", buildPortal); }
void BM_Page_Article(benchmark::State& state) { pagePasses(state, "BM_Page_Article", buildArticle); }
BENCHMARK(BM_Page_Portal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Page_Article)->Unit(benchmark::kMillisecond);

#ifdef QJN_HAVE_LITEHTML
void litehtmlPasses(benchmark::State& state, const std::string& name, const std::string& html) {
  benchkit::Fonts fonts(false);
  benchkit::DrawingContainer container(false);
  litehtml::context ctx;
  ctx.load_master_stylesheet(benchkit::kMasterCss);
  container.keepMeasures(true);
  auto doc = litehtml::document::createFromString(html.c_str(), &container, &ctx);
  container.keepMeasures(false);
  doc->render(kWidth);
  const int height = std::max(doc->height(), 480) + 1;
  container.resize(kWidth, height);
  const litehtml::position clip(0, 0, kWidth, height);
  const uint64_t before = container.calls;
  for (auto _ : state) {
    container.measureAgain();
    doc->render(kWidth);
    doc->draw(0, 0, 0, &clip);
  }
  const double perPass = static_cast<double>(container.calls - before) / static_cast<double>(state.iterations());
  state.counters["height"] = doc->height();
  state.counters["width_calls"] = perPass;
  benchkit::measures()[name] = {perPass, static_cast<double>(before), static_cast<double>(doc->height())};
}

void BM_litehtml_Portal(benchmark::State& state) { litehtmlPasses(state, "BM_litehtml_Portal", portalHtml()); }
void BM_litehtml_Article(benchmark::State& state) { litehtmlPasses(state, "BM_litehtml_Article", articleHtml()); }
BENCHMARK(BM_litehtml_Portal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_litehtml_Article)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv) {
  std::printf("portal %zu bytes, article %zu bytes of markup\n", portalHtml().size(), articleHtml().size());
  CounterReporter reporter;
  if (!runRepeated(argc, argv, reporter)) return 1;
  for (const char* page : {"Portal", "Article"}) {
    const std::string a = std::string("BM_Page_") + page, b = std::string("BM_litehtml_") + page;
    const Spread ours = reporter.time(a), theirs = reporter.time(b);
    std::printf("%s at %d: layout + paint %.2f / %.2f ms per pass (min / median)", page, kWidth, ours.min,
                ours.median);
    if (theirs) std::printf(", litehtml render + draw %.2f / %.2f ms, litehtml / ours ", theirs.min, theirs.median);
    benchkit::printSameWork(ours, theirs, benchkit::measures()[a], benchkit::measures()[b]);
  }
  return 0;
}
