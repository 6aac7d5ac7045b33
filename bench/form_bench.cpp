// A page of text and 200 form fields of every kind (the ten INPUT types,
// SELECT and TEXTAREA), built once: our layout alone beside litehtml's
// render(width) at 640 and 1280, the fields given to litehtml as inline
// blocks of the sizes ours took, with the same text widths; the full repaint
// of the page into a 1280-wide paint port (Liberation Sans) beside a memcpy
// of the port's bytes; and the multipart body of a form with one 10 MB file
// beside read(2) of the file into one buffer, in time and in peak heap bytes
// (the body is sized first and the file read straight into it: one copy).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "CounterReporter.h"
#include "bench/LayoutBenchKit.h"
#include "layout/forms/TagFORM.h"
#include "layout/forms/TagINPUT.h"
#include "layout/tests/support/LayoutTestKit.h"
#include "layout/tree/BrowserConfig.h"
#include "platform/BoxRoot.h"
#include "platform/FbDevice.h"
#include "platform/TempBoxRoot.h"
#include "toolkit/device/HardwareInit.h"
#include "toolkit/draw/PaintPort.h"
#include "toolkit/widgets/WidgetApi.h"
#include "toolkit/winsys/Desktop.h"
#include "toolkit/winsys/RemoteDepute.h"
#include "toolkit/winsys/Shell.h"
#include "toolkit/winsys/View.h"
#include "toolkit/winsys/WinSys.h"
#include "webbase/markup/TagNames.h"

// Heap bytes in use and their peak, for the multipart figures.
#include "HeapCount.h"

namespace {

using benchkit::Fonts;
using benchkit::words;

constexpr int kFields = 200;
const char* const kInputs[] = {"type=text name=t size=12",  "type=password name=p size=8", "type=checkbox name=c checked",
                               "type=radio name=r value=1", "type=submit name=s",          "type=reset",
                               "type=button value=Press",   "type=hidden name=h value=x",  "type=file name=f size=10",
                               "type=image name=i src=x.png"};

// Paragraphs of text, each with one field inside; every twelfth field a
// SELECT and every twelfth a TEXTAREA, the rest the INPUT types in turn.
// The text behind a field is a SPAN of its own: an INPUT lays its own text
// out on the box's line only (and none when the box and the first words
// fill it), and text behind an end keeps a gap before every line it
// continues on, where litehtml lays out all of it alike.
void buildOurs(TreeBuilder& b) {
  b.open(TAG_FORM, "method=post enctype=multipart/form-data");
  for (int i = 0; i < kFields; ++i) {
    b.open(TAG_P, "", words(30, i).c_str());
    if (i % 12 == 10)
      b.rawField(TAG_SELECT, "<option>Melon<option selected>Figs<option>Plums", "name=sel", "");
    else if (i % 12 == 11)
      b.rawField(TAG_TEXTAREA, "some text\r\non two lines", "name=ta cols=20 rows=3", "");
    else
      b.single(TAG_INPUT, kInputs[i % 12 % 10]);
    b.open(TAG_SPAN, "", words(12, i + 1).c_str());
    b.close(TAG_SPAN);
    b.close(TAG_P);
  }
  b.close(TAG_FORM);
  b.finish();
}

// The same page for litehtml, each field an inline block of the size ours
// took (fields without a box, hidden inputs, take none), its bottom on the
// line's bottom as ours stand.
std::string htmlPage(bool sans) {
  Fonts fonts(sans);
  TestDocument doc;
  {
    TreeBuilder b(&doc, &doc.root);
    buildOurs(b);
  }
  std::vector<std::pair<long, long>> sizes;
  void* pos = doc.m_formFieldList.m_pFirst;
  while (pos) {
    auto* f = static_cast<_TagFORMFIELD*>(doc.m_formFieldList.getNext(pos));
    sizes.emplace_back(f->m_lWidth, f->m_lHeight);
  }
  std::string h = "<html><body><form>";
  for (int i = 0; i < kFields; ++i) {
    h += "<p>" + words(30, i);
    const auto [w, hgt] = sizes[static_cast<size_t>(i)];
    if (w > 0)
      h += "<span style='display:inline-block;vertical-align:bottom;width:" + std::to_string(w) +
           "px;height:" + std::to_string(hgt) + "px'></span>";
    h += "<span>" + words(12, i + 1) + "</span></p>";
  }
  return h + "</form></body></html>";
}

void BM_Layout(benchmark::State& state) { benchkit::layoutPasses(state, false, "BM_Layout/", buildOurs); }
void BM_LayoutSans(benchmark::State& state) { benchkit::layoutPasses(state, true, "BM_LayoutSans/", buildOurs); }
BENCHMARK(BM_Layout)->Arg(640)->Arg(1280)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayoutSans)->Arg(640)->Arg(1280)->Unit(benchmark::kMicrosecond);

#ifdef QJN_HAVE_LITEHTML
const char* kMasterCss =
    "html, body, p, form, div { display: block } p { margin: 8px 0 0 } p:first-child { margin-top: 0 } form { padding-top: 8px } span { display: inline }"
    "head, script, style { display: none }";

void BM_litehtml_Render(benchmark::State& state) {
  benchkit::litehtmlRenders(state, false, "BM_litehtml_Render/", htmlPage(false), kMasterCss);
}
void BM_litehtml_RenderSans(benchmark::State& state) {
  benchkit::litehtmlRenders(state, true, "BM_litehtml_RenderSans/", htmlPage(true), kMasterCss);
}
BENCHMARK(BM_litehtml_Render)->Arg(640)->Arg(1280)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_litehtml_RenderSans)->Arg(640)->Arg(1280)->Unit(benchmark::kMicrosecond);
#endif

// A full repaint of the laid-out page into a 1280-wide port (Liberation
// Sans), and the floor: copying the port's bytes once.
void BM_Repaint(benchmark::State& state) { benchkit::repaintPasses(state, buildOurs); }
BENCHMARK(BM_Repaint)->Unit(benchmark::kMillisecond);
void BM_PortMemcpy(benchmark::State& state) { benchkit::portMemcpyPasses(state, buildOurs); }
BENCHMARK(BM_PortMemcpy)->Unit(benchmark::kMillisecond);

constexpr size_t kFileBytes = size_t{10} << 20;

// A box root with the 10 MB file in the user folder and a window system, so
// the file input has its text field; the page is a trusted one.
class UploadBox {
 public:
  UploadBox() {
    ok = getcwd(m_cwd, sizeof m_cwd) && chdir(m_root.path().c_str()) == 0;
    write("/qjnbox/setup.ini", "[video]\nresolution=\"800x600\"\n");
    write("/config.ini", "[screen]\nwidth=800\nheight=600\nvisible=1\n[system]\nsetup_file=\"/qjnbox/setup.ini\"\n");
    write("/user/movie.ts", std::string(kFileBytes, '\x47'));
    std::strcpy(_BrowserConfig::m_szUserFolder, "/user");
    platform::resetFbDevice();
    m_winSys = new WinSys(WinSys::kWithDevices);
    m_shell = new Shell;
    m_desktop = new Desktop(m_shell);
    m_view = new View(zelRect(0, 0, 799, 599), &m_depute);
    WinSysLock lock;
    m_desktop->Add(m_view);
  }
  ~UploadBox() {
    delete m_desktop;
    delete m_shell;
    delete m_winSys;
    zelGUI_hardware_release();
    platform::resetFbDevice();
    std::strcpy(_BrowserConfig::m_szUserFolder, "/");
    if (chdir(m_cwd) != 0) ok = false;
  }
  std::string host(const std::string& path) const { return m_root.host(path); }
  void* window() const { return static_cast<Pane*>(m_view); }
  bool ok = false;

 private:
  void write(const std::string& path, const std::string& bytes) {
    platform::makeParentDirs(m_root.host(path));
    std::ofstream(m_root.host(path), std::ios::binary) << bytes;
  }
  char m_cwd[4096] = "";
  platform::TempBoxRoot m_root;
  RemoteDepute m_depute;
  WinSys* m_winSys = nullptr;
  Shell* m_shell = nullptr;
  Desktop* m_desktop = nullptr;
  View* m_view = nullptr;
};

// The most heap bytes one pass held at once, by benchmark.
long long g_peakBody = 0;
long long g_peakRead = 0;

void BM_MultipartFile(benchmark::State& state) {
  UploadBox box;
  if (!box.ok) {
    state.SkipWithError("no box root");
    return;
  }
  TestDocument doc;
  doc.trusted = true;
  doc.view.m_hWindow = box.window();
  _TagFORM* form = nullptr;
  {
    TreeBuilder b(&doc, &doc.root);
    form = static_cast<_TagFORM*>(b.open(TAG_FORM, "method=post enctype=multipart/form-data"));
    auto* in = static_cast<_TagINPUT*>(b.single(TAG_INPUT, "type=file name=movie"));
    b.single(TAG_INPUT, "type=hidden name=title value=Clip");
    b.close(TAG_FORM);
    b.finish();
    zelWidget_SetText(in->m_pCtrl->handle(), "movie.ts");
  }
  long long most = 0;
  for (auto _ : state) {
    const long long base = heap::inUse.load();
    heap::peak = base;
    form->submit(nullptr);
    benchmark::DoNotOptimize(form->m_pBuffer->m_pData);
    most = std::max(most, heap::peak.load() - base);
    form->releaseBuffer();
  }
  state.counters["us_per_pass"] =
      benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  g_peakBody = std::max(g_peakBody, most);
}
BENCHMARK(BM_MultipartFile)->Unit(benchmark::kMillisecond);

// The floor: the file read with read(2) into one buffer of its size.
void BM_ReadFile(benchmark::State& state) {
  UploadBox box;
  if (!box.ok) {
    state.SkipWithError("no box root");
    return;
  }
  const std::string path = box.host("/user/movie.ts");
  long long most = 0;
  for (auto _ : state) {
    const long long base = heap::inUse.load();
    heap::peak = base;
    const int fd = open(path.c_str(), O_RDONLY);
    char* buffer = new char[kFileBytes];
    size_t got = 0;
    while (got < kFileBytes) {
      const ssize_t r = read(fd, buffer + got, kFileBytes - got);
      if (r <= 0) break;
      got += static_cast<size_t>(r);
    }
    close(fd);
    benchmark::DoNotOptimize(buffer);
    most = std::max(most, heap::peak.load() - base);
    delete[] buffer;
  }
  state.counters["us_per_pass"] =
      benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  g_peakRead = std::max(g_peakRead, most);
}
BENCHMARK(BM_ReadFile)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  CounterReporter reporter("us_per_pass", 1e6);
  if (!runRepeated(argc, argv, reporter)) return 1;
  benchkit::printLayoutRatios(reporter);
  benchkit::printRepaintRatio(reporter);
  const Spread body = reporter.counter("BM_MultipartFile"), read = reporter.counter("BM_ReadFile");
  std::printf("multipart body of a 10 MB file: %.2f / %.2f ms (min / median), read(2) %.2f / %.2f ms, ",
              body.min / 1000, body.median / 1000, read.min / 1000, read.median / 1000);
  printRatio(body, read);
  std::printf("; peak heap %lld bytes, read(2) %lld bytes, ratio %.3f\n", g_peakBody, g_peakRead,
              g_peakRead ? static_cast<double>(g_peakBody) / static_cast<double>(g_peakRead) : 0.0);
  return 0;
}
