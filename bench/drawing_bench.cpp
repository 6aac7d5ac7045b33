// Drawing speed at 1920 x 1080: fills through a view port with 1 and 50
// visible rectangles, a true-colour blit, a 1280 x 720 -> 1920 x 1080
// stretch, and glyphs per second. Fills and blits also report their time as
// a ratio to memset / memcpy of the same bytes, run in turn with each
// drawing, and the min and median of that ratio over the repetitions.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/CounterReporter.h"
#include "platform/TempBoxRoot.h"
#include "toolkit/draw/Bitmap.h"
#include "toolkit/winsys/Desktop.h"
#include "toolkit/draw/Display.h"
#include "toolkit/draw/Font.h"
#include "toolkit/draw/Graphic.h"
#include "toolkit/draw/PaintPort.h"
#include "toolkit/core/Region.h"
#include "toolkit/winsys/Shell.h"
#include "toolkit/winsys/View.h"
#include "toolkit/draw/ViewPort.h"
#include "toolkit/winsys/WinSys.h"

namespace {

constexpr int kW = 1920;
constexpr int kH = 1080;

// A 1920 x 1080 box with the window system and one full-screen view.
struct Screen1080 {
  Screen1080() {
    oldCwd = std::filesystem::current_path();
    std::filesystem::current_path(root.path());
    std::ofstream("config.ini") << "[screen]\nwidth=1920\nheight=1080\nvisible=1\n[system]\nsetup_file=\"setup.ini\"\n";
    std::ofstream("setup.ini") << "[video]\nresolution=\"1920x1080\"\n";
    winSys = std::make_unique<WinSys>(WinSys::kWithDevices);
    shell = std::make_unique<Shell>();
    desktop = std::make_unique<Desktop>(shell.get());
    view = new View(zelRect(0, 0, kW - 1, kH - 1), &depute);
    WinSysLock lock;
    desktop->Add(view);
    view->setVisible(true);
  }
  ~Screen1080() {
    desktop.reset();
    shell.reset();
    winSys.reset();
    std::filesystem::current_path(oldCwd);
  }
  // The view's region as `n` horizontal bands covering the screen.
  void bands(int n) {
    zelRegion* r = view->visibleRegion();
    r->flush();
    for (int i = 0; i < n; ++i) r->append(zelRect(0, kH * i / n, kW - 1, kH * (i + 1) / n - 1));
  }

  class NullDepute : public Depute {
   public:
    void Deliver(const Event&) override {}
  } depute;
  platform::TempBoxRoot root;
  std::filesystem::path oldCwd;
  std::unique_ptr<WinSys> winSys;
  std::unique_ptr<Shell> shell;
  std::unique_ptr<Desktop> desktop;
  View* view = nullptr;
};

Screen1080& screen() {
  static Screen1080 s;
  return s;
}

double secondsOf(const std::chrono::steady_clock::time_point& t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Each iteration draws once and runs the plain memory operation on the same
// bytes once, in turn, so that both sides see the same state of the machine;
// only the drawing counts as the iteration's time, and the counter is the
// ratio of the two sums.
template <class Draw, class Reference>
void timed(benchmark::State& state, const char* name, Draw draw, Reference reference) {
  double drawing = 0, plain = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    draw();
    drawing += secondsOf(t0);
    state.PauseTiming();
    t0 = std::chrono::steady_clock::now();
    reference();
    benchmark::ClobberMemory();
    plain += secondsOf(t0);
    state.ResumeTiming();
  }
  state.counters[name] = plain > 0 ? drawing / plain : 0;
  state.SetBytesProcessed(state.iterations() * int64_t{kW} * kH * 4);
}

void BM_FillViewPort(benchmark::State& state) {
  Screen1080& s = screen();
  s.bands(static_cast<int>(state.range(0)));
  ViewPort vp(*s.view);
  int colour = 0;
  // The same bytes: the frame buffer itself.
  timed(
      state, "x_plain_op", [&] { vp.FillBackground(colour++ & 0xffffff); },
      [&] { std::memset(CP::base, 0x5a, size_t{kW} * kH * 4); });
}
BENCHMARK(BM_FillViewPort)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);

void BM_BlitTrueColour(benchmark::State& state) {
  Screen1080& s = screen();
  s.bands(1);
  std::vector<uint32_t> pixels(static_cast<size_t>(kW) * kH, 0x00336699);
  Bitmap bmp(kW, kH, 0x1000000, reinterpret_cast<unsigned char*>(pixels.data()), nullptr);
  ViewPort vp(*s.view);
  timed(
      state, "x_plain_op",
      [&] {
        vp.MoveTo(0, 0);
        vp.Draw(bmp);
      },
      [&] { std::memcpy(CP::base, pixels.data(), pixels.size() * 4); });
}
BENCHMARK(BM_BlitTrueColour)->Unit(benchmark::kMillisecond);

void BM_Stretch720To1080(benchmark::State& state) {
  Screen1080& s = screen();
  s.bands(1);
  std::vector<uint32_t> pixels(1280u * 720u, 0x00336699);
  Bitmap bmp(1280, 720, 0x1000000, reinterpret_cast<unsigned char*>(pixels.data()), nullptr);
  ViewPort vp(*s.view);
  for (auto _ : state) {
    vp.MoveTo(0, 0);
    vp.StretchBitmap(kW, kH, bmp);
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kW} * kH);
}
BENCHMARK(BM_Stretch720To1080)->Unit(benchmark::kMillisecond);

void BM_Glyphs(benchmark::State& state) {
  Screen1080& s = screen();
  const int size = static_cast<int>(state.range(0));
  static ZEL_DRVFONT* font = [] {
    if (!FNT_SysFont) FNT_SysFont = new Font;
    std::filesystem::copy_file("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                               std::filesystem::current_path() / "sans.ttf",
                               std::filesystem::copy_options::overwrite_existing);
    return zelGUI_AddFont(zeldrv_freetype_CreateFont("sans.ttf", 16, 16), "bench");
  }();
  (void)s;
  const char* text = "The quick brown fox jumps over the lazy dog 0123456789";
  const int n = static_cast<int>(std::strlen(text));
  PaintPort port(kW, 64);
  port.ForeColor(static_cast<int>(zelWHITE));
  for (auto _ : state) {
    port.MoveTo(0, 0);
    port.SizeDrawString(text, n, size, size, font);
  }
  state.counters["glyphs/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * n, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Glyphs)->Arg(16)->Arg(32);

}  // namespace

int main(int argc, char** argv) {
  CounterReporter reporter("x_plain_op");
  if (!runRepeated(argc, argv, reporter)) return 1;
  std::printf("\n");
  for (const char* name : {"BM_FillViewPort/1", "BM_FillViewPort/50", "BM_BlitTrueColour"}) {
    const Spread r = reporter.counter(name);
    if (r) std::printf("%s: time / plain memory operation (memset for fills, memcpy for the blit) %.2f (min) / %.2f (median)\n", name, r.min, r.median);
  }
  return 0;
}
