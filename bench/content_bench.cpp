// The content players' drawing, side by side with the plain operations on
// the same bytes in the same run:
// - MarqueeStep: one step of a running text (the canvas at font size 40 drawn
//   over a 1280-pixel window, plus the strip it leaves cleared) against memcpy
//   of the same bytes; the window is put on top first, so the step draws
//   whichever benchmarks ran before;
// - MarqueePace: steps with the scroll thread's real sleep (default delay 30,
//   2 pixels): pixels per second against the nominal 667, and the thread's
//   CPU share;
// - PictureToScreen: a 1920x1080 JPEG and PNG fetched from nginx on
//   127.0.0.1 through the box's picture fetch (network loader, HTTP client,
//   decoder) and drawn centred into a full-screen slide-show window, against
//   libcurl fetching the same bytes plus plain libjpeg / libpng decoding.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <png.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <jpeglib.h>

#include "bench/CounterReporter.h"
#include "bench/Peers.h"
#include "bench/PlainDecode.h"
#include "platform/TempBoxRoot.h"
#include "signage/content/MarqueeCanvas.h"
#include "signage/content/SlideRules.h"
#include "signage/fetch/ChannelFetch.h"
#include "toolkit/draw/Font.h"
#include "toolkit/draw/PaintPort.h"
#include "toolkit/draw/ViewPort.h"
#include "toolkit/winsys/Desktop.h"
#include "toolkit/winsys/Shell.h"
#include "toolkit/winsys/View.h"
#include "toolkit/winsys/WinSys.h"
#include "webbase/image/Image.h"
#include "webbase/net/Loader.h"
#include "webbase/tests/LocalServers.h"
#include "webbase/url/URL.h"

namespace {

using Bytes = std::vector<unsigned char>;
constexpr int kNominalPxPerS = 667;  // 2 pixels every 30 x 100 us

// A box with the window system on a screen of the given size, the system
// font Liberation Sans, and one view per call of window().
struct Screen {
  Screen(int w, int h) {
    oldCwd = std::filesystem::current_path();
    std::filesystem::current_path(root.path());
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    std::ofstream("config.ini") << "[screen]\nwidth=" << w << "\nheight=" << h
                                << "\nvisible=1\n[system]\nsetup_file=\"setup.ini\"\n";
    std::ofstream("setup.ini") << "[video]\nresolution=\"" << size << "\"\n";
    winSys = std::make_unique<WinSys>(WinSys::kWithDevices);
    shell = std::make_unique<Shell>();
    desktop = std::make_unique<Desktop>(shell.get());
    if (!FNT_SysFont) FNT_SysFont = new Font;
    std::filesystem::copy_file("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", "sans.ttf",
                               std::filesystem::copy_options::overwrite_existing);
    zelGUI_AddFont(zeldrv_freetype_CreateFont("sans.ttf", 16, 16), "sans");
    zelFont_SetSysFont("sans");
  }
  ~Screen() {
    desktop.reset();
    shell.reset();
    winSys.reset();
    std::filesystem::current_path(oldCwd);
  }
  View* window(const zelRect& r) {
    auto* v = new View(r, &depute);
    WinSysLock lock;
    desktop->Add(v);
    v->setVisible(true);
    return v;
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
};

Screen& screen() {
  static Screen s(1920, 1080);
  return s;
}

// The running text's window (1280 wide, one line high) and its canvas: a
// text wider than the window, placed so that it covers the window but its
// last 2 columns, which are the strip the step clears.
struct MarqueeSetup {
  static constexpr int kWidth = 1280;
  static constexpr int kAmount = 2;
  std::unique_ptr<_MarqueeTextPaintPort> canvas;
  View* view = nullptr;
  zelHVIEWPORT port = 0;
  int x = 0;
  MarqueeSetup() {
    Screen& s = screen();
    std::string text;
    while (text.size() < 200) text += "Running text across the screen 0123456789 ";
    canvas = renderMarqueeCanvas(convertMarqueeText(text.data(), static_cast<int>(text.size())), 1, 40, zelYELLOW);
    view = s.window(zelRect(0, 600, kWidth - 1, 600 + canvas->m_nHeight - 1));
    port = zelViewPort_Create(reinterpret_cast<zelHVIEW>(view));
    x = kWidth - kAmount - canvas->m_nWidth;
  }
  // The scroll thread's own step.
  void step() const { drawMarqueeStep(port, *canvas, false, x, kAmount, kWidth); }
  // Puts the window above every other one (the picture benchmarks' full
  // screen window may have been shown after it), so that its steps draw
  // whatever ran before; false when it is still not wholly visible.
  bool onTop() const {
    WinSysLock lock;
    view->BringToTop();
    zelRegion* visible = view->visibleRegion();
    if (!visible || visible->count() != 1) return false;
    return visible->bound() == view->absRect();
  }
  size_t bytes() const { return size_t{kWidth} * canvas->m_nHeight * 4; }
};

MarqueeSetup& marquee() {
  static MarqueeSetup m;
  return m;
}

void BM_MarqueeStep(benchmark::State& state) {
  MarqueeSetup& m = marquee();
  if (!m.onTop()) {
    state.SkipWithError("the running text's window is covered");
    return;
  }
  for (auto _ : state) m.step();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * m.bytes()));
}
BENCHMARK(BM_MarqueeStep);

void BM_MarqueeStep_memcpy(benchmark::State& state) {
  const size_t n = marquee().bytes();
  std::vector<unsigned char> from(n, 0x5a), to(n);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), n);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
}
BENCHMARK(BM_MarqueeStep_memcpy);

double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

struct PaceFigures {
  double pxPerS = 0;
  double cpuShare = 0;
};
PaceFigures& paceFigures() {
  static PaceFigures p;
  return p;
}

// The scroll thread's loop: step, then sleep SCROLLDELAY x 100 us.
void BM_MarqueePace(benchmark::State& state) {
  MarqueeSetup& m = marquee();
  if (!m.onTop()) {
    state.SkipWithError("the running text's window is covered");
    return;
  }
  const int steps = 500;
  for (auto _ : state) {
    const double cpu0 = threadCpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < steps; ++i) {
      m.step();
      usleep(30 * 100);
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.counters["px/s"] = steps * MarqueeSetup::kAmount / wall;
    state.counters["x_nominal"] = steps * MarqueeSetup::kAmount / wall / kNominalPxPerS;
    state.counters["cpu_share"] = (threadCpuSeconds() - cpu0) / wall;
    paceFigures() = {steps * MarqueeSetup::kAmount / wall, state.counters["cpu_share"]};
  }
}
BENCHMARK(BM_MarqueePace)->Iterations(1)->Unit(benchmark::kMillisecond);

// 1920x1080 pictures made at start, served by nginx; the network loader
// runs on the screen's window system as the box runs it.
struct Pictures {
  Bytes jpeg, png;
  nettest::Nginx nginx;
  std::thread loader;
  Pictures() {
    const std::string dir = nginx.dir();
    const std::string c = "/usr/bin/convert-im6.q16 rose: -resize 1920x1080! -attenuate 0.4 +noise Gaussian ";
    jpeg = make(c + "-quality 85 " + dir + "/www/p.jpg", dir + "/www/p.jpg");
    png = make(c + "-define png:color-type=2 " + dir + "/www/p.png", dir + "/www/p.png");
    screen();
    g_fNetWorkLoaderRunning = 1;
    loader = std::thread(zelAppNetworkLoader);
    if (!zelGetNetWorkLoader()) std::fprintf(stderr, "no network loader\n");
  }
  ~Pictures() {
    while (g_fNetWorkLoaderRunning.load()) {
      tagMessage exit{g_hNetWorkLoaderView.load(), zelMSG_EXIT, 0, 0, 0, 0, 0};
      zelMsgPort_Send(&exit);
      usleep(100 * 1000);
    }
    loader.join();
  }
  std::string url(bool isJpeg) const {
    return "http://127.0.0.1:" + std::to_string(nginx.port()) + (isJpeg ? "/p.jpg" : "/p.png");
  }
  static Bytes make(const std::string& cmd, const std::string& file) {
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", cmd.c_str());
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

std::unique_ptr<Pictures> g_pictures;
Pictures& pictures() {
  if (!g_pictures) {
    g_pictures = std::make_unique<Pictures>();
    peers::needServer(g_pictures->nginx, "nginx");
  }
  return *g_pictures;
}

struct Drawn {
  zelHVIEWPORT port;
  bool ok;
};

// What the slide-show's picture callback does with a fetched picture.
void drawCentred(Bitmap* bitmap, int width, int height, void* user) {
  auto* drawn = static_cast<Drawn*>(user);
  drawn->ok = bitmap != nullptr;
  if (!bitmap) return;
  SlidePoint at = slidePictureOrigin(0, 0, 1919, 1079, width, height);
  zelViewPort_MoveTo(drawn->port, at.x, at.y);
  zelViewPort_Bitmap(drawn->port, bitmap);
  zelBitmap_Release(bitmap);
}

void BM_PictureToScreen(benchmark::State& state, bool jpeg) {
  Pictures& p = pictures();
  static View* view = screen().window(zelRect(0, 0, 1919, 1079));
  static zelHVIEWPORT port = zelViewPort_Create(reinterpret_cast<zelHVIEW>(view));
  _URL url{String(p.url(jpeg).c_str())};
  for (auto _ : state) {
    Drawn drawn{port, false};
    _XML_IMG_CALLBACK_ARG arg{drawCentred, &drawn};
    zelXMLGetIMAGE(&url, &arg);
    if (!drawn.ok) {
      state.SkipWithError("fetch or decode failed");
      break;
    }
  }
}
BENCHMARK_CAPTURE(BM_PictureToScreen, jpeg, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PictureToScreen, png, false)->Unit(benchmark::kMillisecond);

size_t collect(char* data, size_t size, size_t n, void* user) {
  auto* out = static_cast<Bytes*>(user);
  out->insert(out->end(), data, data + size * n);
  return size * n;
}

// The same bytes with libcurl (a fresh handle each time, as each fetch of the
// box opens its own connection).
Bytes curlGet(const std::string& url) {
  Bytes body;
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  if (curl_easy_perform(curl) != CURLE_OK) body.clear();
  curl_easy_cleanup(curl);
  return body;
}

void BM_CurlAndLibjpeg(benchmark::State& state) {
  const std::string url = pictures().url(true);
  std::vector<unsigned char> out(size_t{1920} * 1080 * 3);
  for (auto _ : state) {
    const Bytes data = curlGet(url);
    benchdecode::plainJpeg(data.data(), data.size(), out.data());
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_CurlAndLibjpeg)->Unit(benchmark::kMillisecond);

void BM_CurlAndLibpng(benchmark::State& state) {
  const std::string url = pictures().url(false);
  std::vector<unsigned char> out(size_t{1920} * 1080 * 4);
  for (auto _ : state) {
    const Bytes data = curlGet(url);
    if (!benchdecode::plainPng(data.data(), data.size(), out)) {
      state.SkipWithError("libpng refused the picture");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_CurlAndLibpng)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  CounterReporter reporter;
  if (!runRepeated(argc, argv, reporter)) return 1;
  auto ratio = [&](const char* ours, const char* theirs, double within) {
    const Spread a = reporter.time(ours), b = reporter.time(theirs);
    if (!a || !b) return;
    std::printf("%s: %.4f / %.4f ms (min / median) vs %.4f / %.4f ms, ", ours, a.min, a.median, b.min, b.median);
    printRatio(a, b);
    std::printf(" (goal within %gx: %s)\n", within, goalVerdict(a.median <= within * b.median));
  };
  std::printf("\n");
  ratio("BM_MarqueeStep", "BM_MarqueeStep_memcpy", 2);
  if (reporter.time("BM_MarqueePace/iterations:1"))
    std::printf("BM_MarqueePace (last repetition): %.0f px/s, %.2f of the nominal %d px/s, scroll thread CPU share "
                "%.3f\n",
                paceFigures().pxPerS, paceFigures().pxPerS / kNominalPxPerS, kNominalPxPerS, paceFigures().cpuShare);
  ratio("BM_PictureToScreen/jpeg", "BM_CurlAndLibjpeg", 1.5);
  ratio("BM_PictureToScreen/png", "BM_CurlAndLibpng", 1.5);
  g_pictures.reset();
  return 0;
}
