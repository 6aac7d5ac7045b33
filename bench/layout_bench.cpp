// Page layout of a generated 200 KB page (paragraphs, NOBR runs, PRE blocks,
// absolutely positioned spans): the tree is built once, then each pass lays
// it out alone at 640 and 1280. litehtml (a full CSS2 engine) renders the same
// page, parsed before timing, with the same text widths: with the cell font
// both sides measure bytes x 8, and with Liberation Sans both measure through
// the toolkit's FreeType engine and its glyph cache. Figures: microseconds
// per pass, text-width calls per pass, and the ratio litehtml / ours.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "CounterReporter.h"
#include "layout/tests/support/LayoutTestKit.h"
#include "platform/TempBoxRoot.h"
#include "toolkit/draw/Font.h"
#include "toolkit/winsys/WinObj.h"
#include "webbase/markup/TagNames.h"

#ifdef QJN_HAVE_LITEHTML
#include <litehtml.h>
#endif

namespace {

std::string words(int n, int seed) {
  static const char* const kWords[] = {"set", "top", "box", "channel", "signage", "remote", "picture",
                                       "a", "layout", "stream"};
  std::string t;
  for (int i = 0; i < n; ++i) {
    if (i) t += ' ';
    t += kWords[(i * 7 + seed) % 10];
  }
  return t;
}

// One block of the page in both forms.
struct PageSource {
  std::string html;
  void build(TreeBuilder& b) const;
};

constexpr int kBlocks = 610;  // about 330 bytes each: a 200 KB page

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
        b.close(TAG_NOBR, words(30, i + 2).c_str());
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
        b.close(TAG_SPAN, words(15, i + 4).c_str());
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
      case 1: h += "<p>" + words(20, i) + "<nobr>" + words(8, i + 1) + "</nobr>" + words(30, i + 2) + "</p>"; break;
      case 2: h += "<pre>" + words(8, i) + "\n" + words(10, i + 1) + "\n" + words(6, i + 2) + "\n</pre>"; break;
      default:
        h += "<p>" + words(25, i) + "<span style='position:absolute;left:20px;top:40px;width:300px'>" +
             words(25, i + 3) + "</span>" + words(15, i + 4) + "</p>";
        break;
    }
  }
  return h + "</body></html>";
}

// The toolkit's fonts: the cell engine or Liberation Sans as system font.
class Fonts {
 public:
  explicit Fonts(bool sans) {
    WinObj::InitialObjMan();
    FNT_SysFont = new Font;
    if (sans) {
      const std::string path = root.host("/fonts/sans.ttf");
      std::filesystem::create_directories(std::filesystem::path(path).parent_path());
      std::filesystem::copy_file("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", path);
      zelGUI_AddFont(zeldrv_freetype_CreateFont("/fonts/sans.ttf", 8, 16), "sans");
    } else {
      zelGUI_AddFont(makeCellFont(), "cell");
    }
    const long widths[12] = {6, 7, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26};
    const long heights[12] = {12, 14, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52};
    HTMLFontInitFontSize(widths, heights);
  }
  ~Fonts() {
    delete FNT_SysFont;
    FNT_SysFont = nullptr;
    WinObj::ReleaseObjMan();
  }

 private:
  platform::TempBoxRoot root;
};

// Counts every text-width call through the toolkit's system font.
uint64_t g_widthCalls = 0;

void runOurs(benchmark::State& state, bool sans) {
  Fonts fonts(sans);
  TestDocument doc;
  {
    TreeBuilder b(&doc, &doc.root);
    buildOurs(b);
  }
  const uint64_t before = cellFontWidthCalls();
  for (auto _ : state) doc.layoutPage(state.range(0));
  state.counters["us_per_pass"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  if (!sans)
    state.counters["width_calls"] =
        static_cast<double>(cellFontWidthCalls() - before) / static_cast<double>(state.iterations());
  state.counters["height"] = static_cast<double>(doc.pageHeight);
}

void BM_Layout(benchmark::State& state) { runOurs(state, false); }
void BM_LayoutSans(benchmark::State& state) { runOurs(state, true); }
BENCHMARK(BM_Layout)->Arg(640)->Arg(1280)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayoutSans)->Arg(640)->Arg(1280)->Unit(benchmark::kMicrosecond);

#ifdef QJN_HAVE_LITEHTML
class CellContainer : public litehtml::document_container {
 public:
  explicit CellContainer(bool sans) : m_sans(sans) {}
  uint64_t calls = 0;
  litehtml::uint_ptr create_font(const litehtml::tchar_t*, int, int, litehtml::font_style, unsigned int,
                                 litehtml::font_metrics* fm) override {
    if (fm) {
      fm->height = 16;
      fm->ascent = 12;
      fm->descent = 4;
      fm->x_height = 8;
    }
    return 1;
  }
  void delete_font(litehtml::uint_ptr) override {}
  int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr) override {
    ++calls;
    const int n = static_cast<int>(std::strlen(text));
    return m_sans ? zelFont_GetTextWidth(nullptr, text, n, 8, 16, 0) : n * 8;
  }
  void draw_text(litehtml::uint_ptr, const litehtml::tchar_t*, litehtml::uint_ptr, litehtml::web_color,
                 const litehtml::position&) override {}
  int pt_to_px(int pt) const override { return pt; }
  int get_default_font_size() const override { return 16; }
  const litehtml::tchar_t* get_default_font_name() const override { return "cell"; }
  void draw_list_marker(litehtml::uint_ptr, const litehtml::list_marker&) override {}
  void load_image(const litehtml::tchar_t*, const litehtml::tchar_t*, bool) override {}
  void get_image_size(const litehtml::tchar_t*, const litehtml::tchar_t*, litehtml::size& sz) override {
    sz.width = sz.height = 0;
  }
  void draw_background(litehtml::uint_ptr, const litehtml::background_paint&) override {}
  void draw_borders(litehtml::uint_ptr, const litehtml::borders&, const litehtml::position&, bool) override {}
  void set_caption(const litehtml::tchar_t*) override {}
  void set_base_url(const litehtml::tchar_t*) override {}
  void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
  void on_anchor_click(const litehtml::tchar_t*, const litehtml::element::ptr&) override {}
  void set_cursor(const litehtml::tchar_t*) override {}
  void transform_text(litehtml::tstring&, litehtml::text_transform) override {}
  void import_css(litehtml::tstring&, const litehtml::tstring&, litehtml::tstring&) override {}
  void set_clip(const litehtml::position&, const litehtml::border_radiuses&, bool, bool) override {}
  void del_clip() override {}
  void get_client_rect(litehtml::position& client) const override {
    client.x = client.y = 0;
    client.width = 640;
    client.height = 480;
  }
  std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t*, const litehtml::string_map&,
                                                    const std::shared_ptr<litehtml::document>&) override {
    return nullptr;
  }
  void get_media_features(litehtml::media_features& media) const override {
    media.type = litehtml::media_type_screen;
    media.width = media.device_width = 640;
    media.height = media.device_height = 480;
    media.color = 8;
    media.monochrome = 0;
    media.color_index = 256;
    media.resolution = 96;
  }
  void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override {
    language = "en";
    culture.clear();
  }

 private:
  bool m_sans;
};

const char* kMasterCss =
    "html, body, p, pre, div { display: block } p { margin: 8px 0 } pre { white-space: pre }"
    "nobr { white-space: nowrap } span, nobr { display: inline } head, script, style { display: none }";

void runLitehtml(benchmark::State& state, bool sans) {
  Fonts fonts(sans);
  CellContainer container(sans);
  litehtml::context ctx;
  ctx.load_master_stylesheet(kMasterCss);
  const std::string page = htmlPage();
  auto doc = litehtml::document::createFromString(page.c_str(), &container, &ctx);
  const uint64_t before = container.calls;
  for (auto _ : state) benchmark::DoNotOptimize(doc->render(static_cast<int>(state.range(0))));
  state.counters["us_per_pass"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["width_calls"] = static_cast<double>(container.calls - before) / static_cast<double>(state.iterations());
  state.counters["height"] = doc->height();
}

void BM_litehtml_Render(benchmark::State& state) { runLitehtml(state, false); }
void BM_litehtml_RenderSans(benchmark::State& state) { runLitehtml(state, true); }
BENCHMARK(BM_litehtml_Render)->Arg(640)->Arg(1280)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_litehtml_RenderSans)->Arg(640)->Arg(1280)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::printf("page: %zu bytes of markup\n", htmlPage().size());
  CounterReporter reporter("us_per_pass", 1e6);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  auto& f = reporter.figure;
  for (const char* width : {"640", "1280"}) {
    for (const auto& [ours, theirs] : {std::make_pair("BM_Layout/", "BM_litehtml_Render/"),
                                       std::make_pair("BM_LayoutSans/", "BM_litehtml_RenderSans/")}) {
      const double a = f[std::string(ours) + width], b = f[std::string(theirs) + width];
      std::printf("%s%s: %.1f us per pass", ours, width, a);
      if (b > 0) std::printf(", litehtml %.1f us, ratio %.2f", b, b / a);
      std::printf("\n");
    }
  }
  return 0;
}
