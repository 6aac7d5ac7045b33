// Remote-control input and text entry:
//  - key latency: from a line written to the remote's FIFO to the key
//    message reaching the window system's key-event handler, while the GUI
//    thread idles in its one-second key wait (200 keys; median and 99th
//    percentile in the counters, goal: median under 20 ms);
//  - the cost of one key press (a character, then backspace, each redrawn)
//    in a 1,000-byte one-line field and a 2 KB multi-line field.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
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

// One character typed and removed again, each with its redraw.
template <int Type>
void BM_FieldKeyPress(benchmark::State& state) {
  Box& b = box();
  const int size = static_cast<int>(state.range(0));
  zelHVIEW field = zelWidget_Create(Type, reinterpret_cast<zelHVIEW>(b.view), 20, 20, Type == 2 ? 619 : 419,
                                    Type == 2 ? 43 : 319, 0, 0, 1, -1, -1, "bench");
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
  WinSysLock lock;
  b.winSys->ReleaseFocus(widget);
  b.view->DestroyChild(widget);
}
BENCHMARK_TEMPLATE(BM_FieldKeyPress, 2)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_FieldKeyPress, 3)->Arg(2048)->Unit(benchmark::kMicrosecond);

}  // namespace
