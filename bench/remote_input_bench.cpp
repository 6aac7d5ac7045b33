// Remote-control input and text entry:
//  - key latency: from a line written to the remote's FIFO to the key
//    message reaching the window system's key-event handler, while the GUI
//    thread idles in its one-second key wait (200 keys; median and 99th
//    percentile in the counters, goal: median under 20 ms);
//  - the cost of one key press (a character, then backspace, each redrawn)
//    in a 1,000-byte one-line field and a 2 KB multi-line field (goal: at
//    most 1 ms at 1,000 bytes), with the toolkit's font, whose glyphs FreeType's
//    cache keeps, and, as the peer in the same run, the same font drawn the
//    way the toolkit did before: every glyph loaded and rendered by FreeType
//    on every measurement and drawing.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BBOX_H
#include FT_BITMAP_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/DirectFbSystem.h"
#include "platform/RemoteFifo.h"
#include "platform/TempBoxRoot.h"
#include "toolkit/winsys/Desktop.h"
#include "toolkit/draw/Font.h"
#include "toolkit/core/Message.h"
#include "toolkit/widgets/MultiTextField.h"
#include "toolkit/input/RemoteControl.h"
#include "toolkit/winsys/Shell.h"
#include "toolkit/widgets/TextField.h"
#include "toolkit/UpperServices.h"
#include "toolkit/winsys/View.h"
#include "toolkit/widgets/WidgetApi.h"
#include "toolkit/winsys/WinSys.h"

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<int64_t> g_deliveredAt{0};

void recordKey(const Event&) { g_deliveredAt = Clock::now().time_since_epoch().count(); }

// The peer font: Liberation Sans without a glyph cache. Each call loads and
// renders its glyphs with FreeType, into the boxes the toolkit uses.
struct UncachedFont {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  int width_ = 0, height_ = 0;
  ~UncachedFont() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }

  static UncachedFont* of(void* priv) { return static_cast<UncachedFont*>(priv); }
  // The size is set only when it changes, as the toolkit did.
  void setSize(int w, int h) {
    if (w == width_ && h == height_) return;
    width_ = w;
    height_ = h;
    FT_Set_Pixel_Sizes(face, w, h);
  }
  bool load(FT_ULong code, int w, int h) {
    setSize(w, h);
    return FT_Load_Glyph(face, FT_Get_Char_Index(face, code), FT_LOAD_NO_BITMAP) == 0;
  }
  static int width(void* priv, const char* text, int length, int w, int h, unsigned long) {
    int sum = 0;
    for (int i = 0; i < length; ++i)
      if (of(priv)->load(static_cast<unsigned char>(text[i]), w, h))
        sum += static_cast<int>(of(priv)->face->glyph->metrics.horiAdvance / 64);
    return sum;
  }
  static int height(void* priv, int w, int h, unsigned long) {
    of(priv)->setSize(w, h);
    FT_Face face = of(priv)->face;
    auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    return static_cast<int>((static_cast<int64_t>(hhea->Ascender - hhea->Descender) * face->size->metrics.y_scale) >> 22);
  }
  static int draw(void* priv, zelTYPE_DISPLAYINFOR* info, int x, int y, int w, int h, const char* text, int length,
                  unsigned long style) {
    UncachedFont* f = of(priv);
    f->setSize(w, h);
    auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(f->face, FT_SFNT_HHEA));
    const int baseline = y + static_cast<int>(static_cast<int64_t>(hhea->Ascender) * f->face->size->metrics.y_scale / 65536 / 64);
    int pen = x;
    std::vector<unsigned char> buffer;
    for (int i = 0; i < length; ++i) {
      if (!f->load(static_cast<unsigned char>(text[i]), w, h)) continue;
      FT_GlyphSlot slot = f->face->glyph;
      const int newPen = pen + static_cast<int>(slot->metrics.horiAdvance / 64);
      zelGUI_FillBackRectangle(info, pen, y, newPen, y + h);
      FT_BBox box;
      FT_Outline_Get_BBox(&slot->outline, &box);
      const int left = static_cast<int>(std::floor(box.xMin / 64.0));
      const int bottom = static_cast<int>(std::floor(box.yMin / 64.0));
      const int width = static_cast<int>(std::ceil(box.xMax / 64.0)) - left;
      const int rows = static_cast<int>(std::ceil(box.yMax / 64.0)) - bottom;
      if (width > 0 && rows > 0) {
        const int pitch = (width + 7) / 8;
        buffer.assign(static_cast<size_t>(rows) * pitch, 0);
        FT_Bitmap bitmap;
        FT_Bitmap_Init(&bitmap);
        bitmap.rows = rows;
        bitmap.width = width;
        bitmap.pitch = pitch;
        bitmap.buffer = buffer.data();
        bitmap.pixel_mode = FT_PIXEL_MODE_MONO;
        bitmap.num_grays = 2;
        FT_Outline_Translate(&slot->outline, -64 * left, -64 * bottom);
        if (FT_Outline_Get_Bitmap(f->library, &slot->outline, &bitmap) == 0) {
          zelTYPE_FONTBITMAP glyph{width, rows, 2, pitch, buffer.data(), nullptr};
          zelGUI_DrawFont(info, pen + left, baseline - rows - bottom, &glyph, style);
        }
      }
      pen = newPen;
    }
    return pen;
  }
};
const zelFontOps kUncachedOps = {nullptr, nullptr, nullptr, UncachedFont::width, UncachedFont::height,
                                 UncachedFont::draw};

// A 1280 x 720 box with the window system, a system font and one view.
struct Box {
  Box() {
    oldCwd = std::filesystem::current_path();
    std::filesystem::current_path(root.path());
    std::ofstream("config.ini") << "[screen]\nwidth=1280\nheight=720\nvisible=1\n[system]\nsetup_file=\"setup.ini\"\n";
    std::ofstream("setup.ini") << "[video]\nresolution=\"1280x720\"\n";
    winSys = std::make_unique<WinSys>(WinSys::kWithDevices);
    if (!FNT_SysFont) FNT_SysFont = new Font;
    std::filesystem::copy_file("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", "sans.ttf",
                               std::filesystem::copy_options::overwrite_existing);
    zelGUI_AddFont(zeldrv_freetype_CreateFont("sans.ttf", 16, 16), "bench");
    FT_Init_FreeType(&uncached.library);
    FT_New_Face(uncached.library, "sans.ttf", 0, &uncached.face);
    FT_Select_Charmap(uncached.face, FT_ENCODING_UNICODE);
    uncachedEngine = {&kUncachedOps, &uncached, 16, 16};
    zelGUI_AddFont(&uncachedEngine, "uncached");
    shell = std::make_unique<Shell>();
    desktop = std::make_unique<Desktop>(shell.get());
    view = new View(zelRect(0, 0, 1279, 719), &depute);
    WinSysLock lock;
    desktop->Add(view);
    view->setVisible(true);
  }
  ~Box() {
    desktop.reset();
    shell.reset();
    winSys.reset();
    std::filesystem::current_path(oldCwd);
  }
  platform::TempBoxRoot root;
  std::filesystem::path oldCwd;
  Depute depute;
  std::unique_ptr<WinSys> winSys;
  std::unique_ptr<Shell> shell;
  std::unique_ptr<Desktop> desktop;
  View* view = nullptr;
  UncachedFont uncached;
  _zelcorefont uncachedEngine{};
};

Box& box() {
  static Box b;
  return b;
}

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

void BM_KeyLatency(benchmark::State& state) {
  Box& b = box();
  if (!pgfx_dfb) {
    int argc = 1;
    char name[] = "remote_input_bench";
    char* args[] = {name, nullptr};
    char** argv = args;
    if (DirectFBInit(&argc, &argv) != DFB_OK || platform::setDirectFbSystemOptions() != DFB_OK ||
        DirectFBCreate(&pgfx_dfb) != DFB_OK) {
      state.SkipWithError("no DirectFB");
      return;
    }
  }
  nxp_ir_open();
  b.winSys->SetKeyEvtHandler(recordKey);
  constexpr int kKeys = 200;
  for (auto _ : state) {
    std::vector<double> ms;
    std::atomic<bool> done{false};
    std::thread presser([&] {
      int fd = open(b.root.host(platform::kRemoteFifo).c_str(), O_WRONLY);
      for (int i = 0; i < kKeys; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        int64_t sent = Clock::now().time_since_epoch().count();
        g_deliveredAt = 0;
        (void)!write(fd, "sym 0xF002\n", 11);
        while (g_deliveredAt.load() == 0) std::this_thread::yield();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::duration(g_deliveredAt.load() - sent)).count());
      }
      close(fd);
      done = true;
    });
    // The GUI thread's part of the main loop.
    while (!done.load()) {
      int code = nxp_ir_read();
      if (code) ir_handler(code);
    }
    presser.join();
    state.counters["median_ms"] = percentile(ms, 0.5);
    state.counters["p99_ms"] = percentile(ms, 0.99);
  }
  b.winSys->SetKeyEvtHandler(WinSys::DefaultKeyEvtHandler);
  remote::resetForTest();
}
BENCHMARK(BM_KeyLatency)->Iterations(1)->Unit(benchmark::kMillisecond);

// One character typed and removed again, each with its redraw; the counter
// `per_key` is the time of one key press.
// Type 2 is the one-line field, 3 the multi-line one.
void BM_FieldKeyPress(benchmark::State& state, int Type, const char* fontName) {
  Box& b = box();
  const int size = static_cast<int>(state.range(0));
  zelHVIEW field = zelWidget_Create(Type, reinterpret_cast<zelHVIEW>(b.view), 20, 20, Type == 2 ? 619 : 419,
                                    Type == 2 ? 43 : 319, 0, 0, 1, -1, -1, fontName);
  std::string text;
  for (int i = 0; i < size; ++i) text += (i % 60 == 59 && Type == 3) ? '\n' : static_cast<char>('a' + i % 26);
  zelWidget_SetText(field, text.c_str());
  auto* widget = reinterpret_cast<TextField*>(field);
  {
    WinSysLock lock;
    b.winSys->GetFocus(widget);
    widget->Deliver(Event(zelMSG_KEY, 6, 79, 0, 0));  // caret to the end
  }
  for (auto _ : state) {
    WinSysLock lock;
    widget->Deliver(Event(zelMSG_KEY, 'x', 0, 0, 0));
    widget->Deliver(Event(zelMSG_KEY, 8, 8, 0, 0));
  }
  state.SetItemsProcessed(state.iterations() * 2);
  state.counters["per_key"] =
      benchmark::Counter(static_cast<double>(state.iterations() * 2), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  WinSysLock lock;
  b.winSys->ReleaseFocus(widget);
  b.view->DestroyChild(widget);
}
// Three runs each, with their minimum and median.
double minimumOf(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
void threeRuns(benchmark::internal::Benchmark* b) {
  b->Repetitions(3)->ComputeStatistics("min", minimumOf)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
}
BENCHMARK_CAPTURE(BM_FieldKeyPress, one_line, 2, "bench")->Arg(1000)->Apply(threeRuns);
BENCHMARK_CAPTURE(BM_FieldKeyPress, one_line_uncached_peer, 2, "uncached")->Arg(1000)->Apply(threeRuns);
BENCHMARK_CAPTURE(BM_FieldKeyPress, multi_line, 3, "bench")->Arg(2048)->Apply(threeRuns);
BENCHMARK_CAPTURE(BM_FieldKeyPress, multi_line_uncached_peer, 3, "uncached")->Arg(2048)->Apply(threeRuns);

}  // namespace
