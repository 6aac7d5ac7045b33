// The VOD menu's right arrow on a 1280 x 720 screen: the centre row redrawn
// into the canvas and copied to the screen as small rectangles, against a
// memcpy of one full 1280 x 720 screen run in turn with each key (goal: less
// than one full copy), min and median over the repetitions.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/CounterReporter.h"
#include "platform/FbDevice.h"
#include "platform/TempBoxRoot.h"
#include "signage/documents/ChannelState.h"
#include "signage/documents/VODPageReader.h"
#include "signage/vod/VodMenuControl.h"
#include "signage/vod/VodMenuState.h"
#include "signage/vod/XmlUI.h"
#include "toolkit/draw/PaintPort.h"
#include "toolkit/winsys/Desktop.h"
#include "toolkit/winsys/RemoteDepute.h"
#include "toolkit/winsys/Shell.h"
#include "toolkit/winsys/WinSys.h"

namespace {

constexpr int kW = 1280;
constexpr int kH = 720;

// A 1280 x 720 box showing a menu of three rows of twelve pictures.
struct MenuScreen {
  MenuScreen() {
    oldCwd = std::filesystem::current_path();
    std::filesystem::current_path(root.path());
    platform::resetFbDevice();
    std::ofstream("config.ini") << "[screen]\nwidth=1280\nheight=720\nvisible=1\n[system]\n"
                                   "setup_file=\"/qjnbox/setup.ini\"\n";
    std::filesystem::create_directories(root.path() + "/qjnbox");
    std::ofstream(root.path() + "/qjnbox/setup.ini") << "[video]\nresolution=\"1280x720\"\n";
    winSys = std::make_unique<WinSys>(WinSys::kWithDevices);
    shell = std::make_unique<Shell>();
    desktop = std::make_unique<Desktop>(shell.get());
    desktop->RefreshScreen();
    _zel_set_channel_port(&port);
    std::string text = "<ylm><vod>";
    for (int r = 0; r < 3; ++r) {
      text += "<frame title=\"row\">";
      for (int c = 0; c < 12; ++c) text += "<icon href=\"http://127.0.0.1/v.ts\">title</icon>";
      text += "</frame>";
    }
    text += "</vod></ylm>";
    _URL base{String("http://127.0.0.1/")};
    page.reset(parse_XML_VODUI(text.data(), static_cast<int>(text.size()), &base));
    g_pRSSChannelUIControl = new _RSSChannelVODUI_Control();
    uint32_t colour = 0x00102030;
    for (_ListNode* rn = page->m_pVodUI->m_listRows.m_pFirst; rn; rn = rn->m_pNext) {
      auto* row = static_cast<_RSSChannelVODUI_ROW*>(rn->m_pObject);
      for (_ListNode* in = row->m_listIcons.m_pFirst; in; in = in->m_pNext) {
        auto* icon = static_cast<_RSSChannelVODUI_IMG*>(in->m_pObject);
        icon->m_pImagePort = zelPaintPort_Create(g_pRSSChannelUIControl->m_nColWidth,
                                                 g_pRSSChannelUIControl->m_nRowHeight);
        zelPaintPort_FillBackground(icon->m_pImagePort, static_cast<int>(colour += 0x00050301));
      }
    }
    channel_xml_vodui_initial(nullptr, page->m_pVodUI);
  }
  ~MenuScreen() {
    channel_xml_destory();
    zelXMLUI_uninitial();
    _zel_set_channel_port(nullptr);
    page.reset();
    desktop.reset();
    shell.reset();
    winSys.reset();
    std::filesystem::current_path(oldCwd);
  }

  platform::TempBoxRoot root;
  std::filesystem::path oldCwd;
  RemoteDepute port;
  std::unique_ptr<WinSys> winSys;
  std::unique_ptr<Shell> shell;
  std::unique_ptr<Desktop> desktop;
  std::unique_ptr<_RSSChannelVOD_YLM> page;
};

// Each key press is followed by one memcpy of a full screen, in turn, so
// that both see the same state of the machine; only the key counts as the
// iteration's time. The counter is the ratio of the two sums.
void keyAgainstCopy(benchmark::State& state, int key) {
  MenuScreen screen;
  std::vector<uint32_t> from(size_t{kW} * kH, 0x11223344), to(size_t{kW} * kH);
  double keys = 0, copies = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    zelXMLUI_key(key);
    keys += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.PauseTiming();
    t0 = std::chrono::steady_clock::now();
    std::memcpy(to.data(), from.data(), from.size() * 4);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
    copies += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.ResumeTiming();
  }
  state.counters["x_full_memcpy"] = copies > 0 ? keys / copies : 0;
  state.counters["memcpy_us"] = copies / static_cast<double>(state.iterations()) * 1e6;
}

void BM_RightArrow(benchmark::State& state) { keyAgainstCopy(state, 3); }
BENCHMARK(BM_RightArrow)->Unit(benchmark::kMicrosecond);

void BM_DownArrow(benchmark::State& state) { keyAgainstCopy(state, 2); }
BENCHMARK(BM_DownArrow)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  CounterReporter reporter("x_full_memcpy");
  if (!runRepeated(argc, argv, reporter)) return 1;
  std::printf("\n");
  for (const char* name : {"BM_RightArrow", "BM_DownArrow"}) {
    const Spread r = reporter.counter(name);
    if (r) std::printf("%s: full-screen copies per key %.2f (min) / %.2f (median) (goal under 1: %s)\n", name, r.min, r.median,
                       goalVerdict(r.median < 1));
  }
  return 0;
}
