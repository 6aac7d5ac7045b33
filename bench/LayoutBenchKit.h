// Shared by the page benchmarks: the generated words, the toolkit's fonts
// (the cell engine or Liberation Sans as system font, width calls counted),
// litehtml's container with the same text widths, the timed passes of both
// sides and their ratio lines.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CounterReporter.h"

#include "layout/font/HTMLFont.h"
#include "layout/tests/support/CellFont.h"
#include "layout/tests/support/TestDocument.h"
#include "layout/tests/support/TreeBuilder.h"
#include "platform/TempBoxRoot.h"
#include "toolkit/draw/Font.h"
#include "toolkit/draw/PaintPort.h"
#include "toolkit/winsys/WinObj.h"
#include "layout/tree/BrowserConfig.h"
#include "platform/BoxRoot.h"
#include "platform/FbDevice.h"
#include "toolkit/device/HardwareInit.h"
#include "toolkit/draw/ViewPort.h"
#include "toolkit/winsys/Desktop.h"
#include "toolkit/winsys/RemoteDepute.h"
#include "toolkit/winsys/Shell.h"
#include "toolkit/winsys/View.h"
#include "toolkit/winsys/WinSys.h"

#ifdef QJN_HAVE_LITEHTML
#include <litehtml.h>
#endif

namespace benchkit {

inline std::string words(int n, int seed) {
  static const char* const kWords[] = {"set", "top", "box", "channel", "signage", "remote", "picture",
                                       "a", "layout", "stream"};
  std::string t;
  for (int i = 0; i < n; ++i) {
    if (i) t += ' ';
    t += kWords[(i * 7 + seed) % 10];
  }
  return t;
}

// Text-width calls through the toolkit's system font, whichever engine.
inline std::atomic<uint64_t>& widthCalls() {
  static std::atomic<uint64_t> calls{0};
  return calls;
}

// An engine that counts the width calls and hands every call to the engine
// it wraps (its private word).
inline _zelcorefont* counted(_zelcorefont* inner) {
  static const zelFontOps kOps = {
      nullptr, nullptr,
      [](_zelcorefont* engine) {
        auto* in = static_cast<_zelcorefont*>(engine->priv);
        in->ops->destroy(in);
        delete engine;
      },
      [](void* priv, const char* text, int length, int w, int h, unsigned long style) {
        ++widthCalls();
        auto* in = static_cast<_zelcorefont*>(priv);
        return in->ops->textWidth(in->priv, text, length, w, h, style);
      },
      [](void* priv, int w, int h, unsigned long style) {
        auto* in = static_cast<_zelcorefont*>(priv);
        return in->ops->height(in->priv, w, h, style);
      },
      [](void* priv, zelTYPE_DISPLAYINFOR* info, int x, int y, int w, int h, const char* text, int length,
         unsigned long style) {
        auto* in = static_cast<_zelcorefont*>(priv);
        return in->ops->draw(in->priv, info, x, y, w, h, text, length, style);
      }};
  return inner ? new _zelcorefont{&kOps, inner, inner->defaultWidth, inner->defaultHeight} : nullptr;
}

// The toolkit's fonts: the cell engine or Liberation Sans as system font,
// with its width calls counted.
class Fonts {
 public:
  explicit Fonts(bool sans) {
    WinObj::InitialObjMan();
    FNT_SysFont = new Font;
    if (sans) {
      const std::string path = root.host("/fonts/sans.ttf");
      std::filesystem::create_directories(std::filesystem::path(path).parent_path());
      std::filesystem::copy_file("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", path);
      zelGUI_AddFont(counted(zeldrv_freetype_CreateFont("/fonts/sans.ttf", 8, 16)), "sans");
    } else {
      zelGUI_AddFont(counted(makeCellFont()), "cell");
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

#ifdef QJN_HAVE_LITEHTML
class CellContainer : public litehtml::document_container {
 public:
  explicit CellContainer(bool sans) : m_sans(sans) {}
  uint64_t calls = 0;
  // A font is its size and weight: cells half as wide as they are high, as
  // every level of the toolkit's table is (8 x 16 at the default size), one
  // pixel wider when bold, as our layout widens bold text.
  litehtml::uint_ptr create_font(const litehtml::tchar_t*, int size, int weight, litehtml::font_style, unsigned int,
                                 litehtml::font_metrics* fm) override {
    const litehtml::uint_ptr font = static_cast<litehtml::uint_ptr>(size) | (weight >= 700 ? kBold : 0);
    if (fm) {
      // The line height our layout takes from the same font; our lines
      // stand every piece on their bottom, as a font without descent does.
      fm->height = m_sans ? zelFont_GetHeight(nullptr, cellWidth(font), size, 0) : size;
      fm->ascent = fm->height;
      fm->descent = 0;
      fm->x_height = size / 2;
    }
    return font;
  }
  void delete_font(litehtml::uint_ptr) override {}
  int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr font) override {
    ++calls;
    if (m_keep) m_measured.emplace_back(text, font);
    const int n = static_cast<int>(std::strlen(text));
    return m_sans ? zelFont_GetTextWidth(nullptr, text, n, cellWidth(font), sizeOf(font), 0) : n * cellWidth(font);
  }
  // litehtml measures each text once, while its document is made, and
  // keeps the width; our layout measures its texts in every pass. While
  // keeping, the container keeps every text it measured; measureAgain()
  // then makes the same measures again, as a litehtml pass set beside ours
  // does.
  void keepMeasures(bool on) { m_keep = on; }
  void measureAgain() {
    for (const auto& [text, font] : m_measured) benchmark::DoNotOptimize(text_width(text.c_str(), font));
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
  static constexpr litehtml::uint_ptr kBold = 0x10000;
  static int sizeOf(litehtml::uint_ptr font) {
    const int size = static_cast<int>(font & (kBold - 1));
    return size ? size : 16;
  }
  static int cellWidth(litehtml::uint_ptr font) { return sizeOf(font) / 2 + (font & kBold ? 1 : 0); }

  bool m_sans;
  bool m_keep = false;
  std::vector<std::pair<std::string, litehtml::uint_ptr>> m_measured;
};

// The page benchmarks' sheet for litehtml: the display kinds of the tags
// the pages use, and the spacing our layout gives them (paragraphs 8 pixels
// apart, a level-6 heading 28 high, tables 2 apart and their BORDER and
// CELLPADDING, which litehtml does not read), so that both lay the same
// page out to the same height.
inline const char* kMasterCss =
    "html, body, p, div, h1, table { display: block } p { margin: 0 0 8px } h1 { font-size: 28px; margin: 0 }"
    "table { display: table; border-spacing: 2px } tr { display: table-row } td { display: table-cell; padding: 0 }"
    "table[border] { border: 1px solid } table[border] td { border: 1px solid }"
    "table[cellpadding=\"4\"] td { padding: 4px }"
    "a { display: inline } img { display: inline-block } br { display: block }"
    "head, script, style { display: none }";

// The cell container with drawing: every text cell, background and border
// is filled into a pixel buffer as our paint port is.
class DrawingContainer : public CellContainer {
 public:
  explicit DrawingContainer(bool sans) : CellContainer(sans) {}
  void resize(int width, int height) {
    m_width = width;
    m_height = height;
    m_pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0xFFFFFF);
  }
  uint32_t* pixels() { return m_pixels.data(); }
  int width() const { return m_width; }
  int height() const { return m_height; }
  void draw_text(litehtml::uint_ptr, const litehtml::tchar_t* text, litehtml::uint_ptr, litehtml::web_color color,
                 const litehtml::position& pos) override {
    // One 8 x 16 cell per character, as the cell font draws.
    const int n = static_cast<int>(std::strlen(text));
    for (int c = 0; c < n; ++c) fill(pos.x + c * 8, pos.y, 7, 15, colour(color));
  }
  void draw_background(litehtml::uint_ptr, const litehtml::background_paint& bg) override {
    if (bg.color.alpha) fill(bg.clip_box.x, bg.clip_box.y, bg.clip_box.width, bg.clip_box.height, colour(bg.color));
  }
  void draw_borders(litehtml::uint_ptr, const litehtml::borders& b, const litehtml::position& p, bool) override {
    if (b.top.width) fill(p.x, p.y, p.width, b.top.width, colour(b.top.color));
    if (b.bottom.width) fill(p.x, p.y + p.height - b.bottom.width, p.width, b.bottom.width, colour(b.bottom.color));
    if (b.left.width) fill(p.x, p.y, b.left.width, p.height, colour(b.left.color));
    if (b.right.width) fill(p.x + p.width - b.right.width, p.y, b.right.width, p.height, colour(b.right.color));
  }
  void get_image_size(const litehtml::tchar_t*, const litehtml::tchar_t*, litehtml::size& sz) override {
    sz.width = 120;
    sz.height = 90;
  }
  void get_client_rect(litehtml::position& client) const override {
    client.x = client.y = 0;
    client.width = m_width;
    client.height = m_height;
  }

 private:
  static uint32_t colour(const litehtml::web_color& c) {
    return (uint32_t{c.red} << 16) | (uint32_t{c.green} << 8) | c.blue;
  }
  void fill(int x, int y, int w, int h, uint32_t c) {
    const int left = std::max(x, 0), top = std::max(y, 0);
    const int right = std::min(x + w, m_width), bottom = std::min(y + h, m_height);
    if (right <= left) return;
    for (int row = top; row < bottom; ++row)
      std::fill(m_pixels.begin() + static_cast<long>(row) * m_width + left,
                m_pixels.begin() + static_cast<long>(row) * m_width + right, c);
  }
  int m_width = 0, m_height = 0;
  std::vector<uint32_t> m_pixels;
};

#endif

// Text measures of one benchmark: per timed pass, and made before the timed
// part (while the page was built or parsed), which the pass times leave out;
// and the height of the page laid out.
struct Measures {
  double perPass = 0;
  double untimed = 0;
  double height = 0;
};
inline std::map<std::string, Measures>& measures() {
  static std::map<std::string, Measures> m;
  return m;
}

// With QJN_BENCH_DUMP naming a folder, each side writes there the text
// boxes of its layout of a page (one line per box: left, top, width,
// height, text; file <benchmark><width>.txt), so that a diff of the two
// shows where two layouts of one page part.
inline FILE* dumpFile(const std::string& name) {
  const char* folder = std::getenv("QJN_BENCH_DUMP");
  if (!folder || !*folder) return nullptr;
  std::string file = std::string(folder) + "/" + name + ".txt";
  std::replace(file.begin() + static_cast<long>(std::strlen(folder)) + 1, file.end(), '/', '_');
  return std::fopen(file.c_str(), "w");
}

inline void dumpOurs(const std::string& name, TestDocument& doc) {
  FILE* f = dumpFile(name);
  if (!f) return;
  forEachTagFrom(doc.root.m_pChild, [f](_Tag* n) {
    _TagBeh* beh = n->getBeh();
    if (!beh) return;
    for (_ListNode* at = beh->m_dataList.m_pFirst; at; at = at->m_pNext) {
      const auto* box = static_cast<const _TextObj*>(at->m_pObject);
      std::fprintf(f, "%d %d %d %d %.*s\n", box->left(), box->top(), box->right() - box->left(), box->bottom() - box->top(),
                   static_cast<int>(box->m_strText.length()), box->m_strText.data() ? box->m_strText.data() : "");
    }
  });
  std::fclose(f);
}

// Our layout of a page built by `build`, alone, at the state's width.
template <typename Build>
void layoutPasses(benchmark::State& state, bool sans, const std::string& name, Build build) {
  Fonts fonts(sans);
  TestDocument doc;
  const uint64_t start = widthCalls();
  {
    TreeBuilder b(&doc, &doc.root);
    build(b);
  }
  const uint64_t before = widthCalls();
  for (auto _ : state) doc.layoutPage(state.range(0));
  dumpOurs(name + std::to_string(state.range(0)), doc);
  const double perPass = static_cast<double>(widthCalls() - before) / static_cast<double>(state.iterations());
  state.counters["us_per_pass"] =
      benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["width_calls"] = perPass;
  state.counters["width_calls_untimed"] = static_cast<double>(before - start);
  state.counters["height"] = static_cast<double>(doc.pageHeight);
  measures()[name + std::to_string(state.range(0))] = {perPass, static_cast<double>(before - start),
                                                       static_cast<double>(doc.pageHeight)};
}

#ifdef QJN_HAVE_LITEHTML
inline void dumpTexts(FILE* f, const litehtml::element::ptr& el) {
  const size_t n = el->get_children_count();
  if (n == 0) {
    litehtml::tstring text;
    el->get_text(text);
    if (text.empty() || el->is_white_space()) return;
    const litehtml::position p = el->get_placement();
    std::fprintf(f, "%d %d %d %d %s\n", p.x, p.y, p.width, p.height, text.c_str());
  }
  for (size_t i = 0; i < n; ++i) dumpTexts(f, el->get_child(static_cast<int>(i)));
}

inline void dumpLitehtml(const std::string& name, litehtml::document& doc) {
  FILE* f = dumpFile(name);
  if (!f) return;
  dumpTexts(f, doc.root());
  std::fclose(f);
}

// litehtml's render of the page, parsed before timing, its texts measured
// again in each pass as ours are (measureAgain). A page with pictures passes
// a container that also answers their sizes.
template <typename Container = CellContainer>
void litehtmlRenders(benchmark::State& state, bool sans, const std::string& name, const std::string& page,
                     const char* masterCss) {
  Fonts fonts(sans);
  Container container(sans);
  litehtml::context ctx;
  ctx.load_master_stylesheet(masterCss);
  container.keepMeasures(true);
  auto doc = litehtml::document::createFromString(page.c_str(), &container, &ctx);
  container.keepMeasures(false);
  const uint64_t before = container.calls;
  for (auto _ : state) {
    container.measureAgain();
    benchmark::DoNotOptimize(doc->render(static_cast<int>(state.range(0))));
  }
  dumpLitehtml(name + std::to_string(state.range(0)), *doc);
  const double perPass = static_cast<double>(container.calls - before) / static_cast<double>(state.iterations());
  state.counters["us_per_pass"] =
      benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["width_calls"] = perPass;
  state.counters["width_calls_untimed"] = static_cast<double>(before);
  state.counters["height"] = doc->height();
  measures()[name + std::to_string(state.range(0))] = {perPass, static_cast<double>(before),
                                                       static_cast<double>(doc->height())};
}
#endif

// The end of a line setting one of our passes beside litehtml's (`theirs`
// empty without litehtml): the ratio litehtml / ours, the text measures of
// each side in and before the timed part, and both page heights. Pages laid
// out to different heights are not the same work: they get no ratio.
inline void printSameWork(Spread ours, Spread theirs, const Measures& m, const Measures& t) {
  if (theirs) {
    if (m.height == t.height) {
      printRatio(theirs, ours);
      std::printf(" (goal: ours no slower: %s)", goalVerdict(ours && theirs.median >= ours.median));
    } else
      std::printf("no ratio (the heights differ)");
  }
  std::printf("; text measures per pass %.0f (before timing %.0f)", m.perPass, m.untimed);
  if (theirs) std::printf(", litehtml %.0f (before timing %.0f)", t.perPass, t.untimed);
  std::printf("; height %.0f", m.height);
  if (theirs) std::printf(", litehtml %.0f", t.height);
  std::printf("\n");
}

// The layout lines: microseconds per pass (min / median over the
// repetitions), litehtml's, then printSameWork, for each pair of benchmark
// names (ours, litehtml's) at 640 and 1280.
inline void printLayoutRatios(const CounterReporter& reporter,
                              const std::vector<std::pair<std::string, std::string>>& pairs = {
                                  {"BM_Layout/", "BM_litehtml_Render/"},
                                  {"BM_LayoutSans/", "BM_litehtml_RenderSans/"}}) {
  for (const char* width : {"640", "1280"}) {
    for (const auto& [ours, theirs] : pairs) {
      const std::string a = ours + width, b = theirs + width;
      const Spread us = reporter.counter(a), them = reporter.counter(b);
      if (!us) continue;
      std::printf("%s: %.1f / %.1f us per pass (min / median)", a.c_str(), us.min, us.median);
      if (them) std::printf(", litehtml %.1f / %.1f us, ", them.min, them.median);
      printSameWork(us, them, measures()[a], measures()[b]);
    }
  }
}

// A page built by `build` and laid out 1280 wide in Liberation Sans, with
// the fonts it is drawn in: what a repaint and its copy floor are set on.
template <typename Build>
struct WidePage {
  explicit WidePage(Build build) : fonts(true) {
    {
      TreeBuilder b(&doc, &doc.root);
      build(b);
    }
    doc.layoutPage(1280);
  }
  Fonts fonts;
  TestDocument doc;
};

// A full repaint of a page built by `build`, laid out 1280 wide, into a
// 1280-wide port (Liberation Sans).
template <typename Build>
void repaintPasses(benchmark::State& state, Build build) {
  WidePage page(build);
  TestDocument& doc = page.doc;
  const int height = static_cast<int>(doc.pageHeight + 1);
  PaintPort* port = zelPaintPort_Create(1280, height);
  for (auto _ : state) doc.drawPaintport(port, 1280, height);
  state.counters["us_per_pass"] =
      benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["height"] = height;
  zelPaintPort_Destroy(port);
}

// Copying bytes once per pass: the floor a drawing is set beside.
inline void copyLoop(benchmark::State& state, size_t bytes) {
  std::vector<unsigned char> from(bytes, 1), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
  }
  state.counters["us_per_pass"] =
      benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The floor of a repaint: copying the bytes of the same page's port once.
template <typename Build>
void portMemcpyPasses(benchmark::State& state, Build build) {
  WidePage page(build);
  copyLoop(state, static_cast<size_t>(1280) * static_cast<size_t>(page.doc.pageHeight + 1) * 4);
}

// The repaint line: the repaint beside the memcpy and their ratio.
inline void printRepaintRatio(const CounterReporter& reporter) {
  const Spread repaint = reporter.counter("BM_Repaint"), copy = reporter.counter("BM_PortMemcpy");
  std::printf("repaint 1280 wide: %.2f / %.2f ms (min / median), memcpy of the port %.3f / %.3f ms, ",
              repaint.min / 1000, repaint.median / 1000, copy.min / 1000, copy.median / 1000);
  printRatio(repaint, copy);
  std::printf("\n");
}

// The simulated 800 x 600 screen of the focus benchmarks: a box root as
// working directory, the frame buffer, the window system with one
// full-screen view and its view port, the cell font as system font. ok()
// is false when the box root could not be entered.
class Screen {
 public:
  Screen() {
    if (!getcwd(m_cwd, sizeof m_cwd) || chdir(m_root.path().c_str()) != 0) return;
    m_entered = true;
    platform::resetFbDevice();
    write("/qjnbox/setup.ini", "[video]\nresolution=\"800x600\"\n");
    write("/config.ini",
          "[screen]\nwidth=800\nheight=600\nvisible=1\n[system]\nsetup_file=\"/qjnbox/setup.ini\"\n");
    m_winSys = std::make_unique<WinSys>(WinSys::kWithDevices);
    m_shell = std::make_unique<Shell>();
    m_desktop = std::make_unique<Desktop>(m_shell.get());
    m_desktop->RefreshScreen();
    auto* view = new View(zelRect(0, 0, 799, 599), &m_depute);
    {
      WinSysLock lock;
      m_desktop->Add(view);
      view->setVisible(true);
    }
    vp = zelViewPort_Create(reinterpret_cast<zelHVIEW>(static_cast<Pane*>(view)));
    zelGUI_AddFont(makeCellFont(), "cell");
    zelFont_SetSysFont("cell");
    HTMLFontInitFontSize(_BrowserConfig::m_lFontWidth, _BrowserConfig::m_lFontHeight);
  }
  ~Screen() {
    if (!m_entered) return;
    zelViewPort_Destroy(vp);
    m_desktop.reset();
    m_shell.reset();
    m_winSys.reset();
    zelGUI_hardware_release();
    platform::resetFbDevice();
    if (chdir(m_cwd) != 0) std::perror("working directory lost");
  }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;
  bool ok() const { return m_entered; }

  zelHVIEWPORT vp = 0;

 private:
  void write(const std::string& path, const std::string& text) {
    platform::makeParentDirs(m_root.host(path));
    std::ofstream(m_root.host(path), std::ios::binary) << text;
  }
  platform::TempBoxRoot m_root;
  char m_cwd[4096] = {};
  bool m_entered = false;
  RemoteDepute m_depute;
  std::unique_ptr<WinSys> m_winSys;
  std::unique_ptr<Shell> m_shell;
  std::unique_ptr<Desktop> m_desktop;
};

}  // namespace benchkit
