// 100,000 messages to a browser view object through the browser loop's
// dispatch (window lookup, routing, msgProc) against a bare zelMsgPort_Get
// loop on the same port, in the same run. The producer waits for a free
// queue place, so nothing is dropped and every message posted is taken.
#include <benchmark/benchmark.h>
#include <semaphore.h>

#include <memory>
#include <thread>

#include "browser/window/Dlg.h"
#include "toolkit/winsys/Desktop.h"
#include "toolkit/winsys/RemoteDepute.h"
#include "toolkit/winsys/Shell.h"
#include "toolkit/winsys/VeltroConfig.h"
#include "toolkit/winsys/ViewApi.h"
#include "toolkit/winsys/WinSys.h"

namespace {

constexpr int kMessages = 100000;
constexpr int kMsgWork = 30000;
constexpr int kMsgLast = 30001;

sem_t g_free;

// The browser loop's dialog: the last message ends its loop.
class LoopDlg : public _Dlg {
 public:
  int msgProc(tagMessage* msg) override {
    if (msg->id != kMsgLast) return 0;
    sem_post(&g_free);
    m_fRunning = 0;
    return 1;
  }
};

// A page view in the dialog's panel, on its port.
class CountingView : public _xPanel {
 public:
  int msgProc(tagMessage* msg) override {
    if (msg->id != kMsgWork) return 0;
    ++m_lCount;
    sem_post(&g_free);
    return 1;
  }
  long m_lCount = 0;
};

struct Screen {
  Screen() {
    _VeltroConfig::nScreenWidth = 1280;
    _VeltroConfig::nScreenHeight = 720;
    winSys = std::make_unique<WinSys>(WinSys::kCoreOnly);
    shell = std::make_unique<Shell>();
    desktop = std::make_unique<Desktop>(shell.get());
    dlg.create(0, 0, 0, 1279, 719, dlg.m_hPort);
    view.create(dlg.m_hView, 0, 0, 1279, 699, dlg.m_hPort);
  }
  std::unique_ptr<WinSys> winSys;
  std::unique_ptr<Shell> shell;
  std::unique_ptr<Desktop> desktop;
  LoopDlg dlg;
  CountingView view;
};

Screen& screen() {
  static Screen* made = new Screen;
  return *made;
}

// Posts the messages to the view, each when a queue place is free, then the
// end to the dialog.
std::thread produce(zelHVIEW view, zelHVIEW dlg) {
  return std::thread([view, dlg] {
    for (int i = 0; i < kMessages; ++i) {
      sem_wait(&g_free);
      const tagMessage msg{view, kMsgWork, i, 0, 0, 0, 0};
      zelMsgPort_Send(&msg);
    }
    sem_wait(&g_free);
    const tagMessage last{dlg, kMsgLast, 0, 0, 0, 0, 0};
    zelMsgPort_Send(&last);
  });
}

void BM_BrowserDispatch(benchmark::State& state) {
  Screen& s = screen();
  for (auto _ : state) {
    sem_init(&g_free, 0, RemoteDepute::kPostPlaces);
    std::thread producer = produce(s.view.m_hView, s.dlg.m_hView);
    s.dlg.browserOpen();
    producer.join();
    sem_destroy(&g_free);
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_BrowserDispatch)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BarePortLoop(benchmark::State& state) {
  Screen& s = screen();
  for (auto _ : state) {
    sem_init(&g_free, 0, RemoteDepute::kPostPlaces);
    std::thread producer = produce(s.view.m_hView, s.dlg.m_hView);
    tagMessage msg{};
    long count = 0;
    for (;;) {
      zelMsgPort_Get(s.dlg.m_hPort, &msg);
      sem_post(&g_free);
      if (msg.id == kMsgLast) break;
      if (msg.id == kMsgWork) ++count;
    }
    benchmark::DoNotOptimize(count);
    producer.join();
    sem_destroy(&g_free);
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_BarePortLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
