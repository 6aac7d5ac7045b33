// Message-port throughput (1 and 4 producer threads to one consumer), the
// cost of adding a paint while 64 paints wait and of a script loop's notice
// while the port is full of other posts.
#include <benchmark/benchmark.h>
#include <semaphore.h>

#include <atomic>
#include <thread>
#include <vector>

#include "toolkit/core/Message.h"
#include "toolkit/winsys/RemoteDepute.h"

namespace {

Pane* const kPane = reinterpret_cast<Pane*>(0x1000);

// Producers wait for a free place, so nothing is dropped and every message
// posted is taken.
class Pipeline {
 public:
  Pipeline(int producers, int perBatch) : m_nPerBatch(perBatch) {
    sem_init(&m_Free, 0, RemoteDepute::kPostPlaces);
    sem_init(&m_Go, 0, 0);
    for (int p = 0; p < producers; ++p) m_Threads.emplace_back([this, p] { Produce(p); });
  }
  ~Pipeline() {
    m_fStop = true;
    for (size_t i = 0; i < m_Threads.size(); ++i) sem_post(&m_Go);
    for (auto& t : m_Threads) t.join();
    sem_destroy(&m_Free);
    sem_destroy(&m_Go);
  }

  // One batch: every producer posts its share, this thread takes them all.
  void Batch() {
    for (size_t i = 0; i < m_Threads.size(); ++i) sem_post(&m_Go);
    Event e;
    for (size_t i = 0; i < m_Threads.size() * m_nPerBatch; ++i) {
      m_Port.GetMessage(e);
      sem_post(&m_Free);
    }
  }

 private:
  void Produce(int p) {
    for (;;) {
      sem_wait(&m_Go);
      if (m_fStop) return;
      for (int i = 0; i < m_nPerBatch; ++i) {
        sem_wait(&m_Free);
        Event e(30000, p, i, 0, 0);
        e.pane() = kPane;
        m_Port.AddMessage(e);
      }
    }
  }

  RemoteDepute m_Port;
  int m_nPerBatch;
  sem_t m_Free;
  sem_t m_Go;
  std::atomic<bool> m_fStop{false};
  std::vector<std::thread> m_Threads;
};

void BM_PortThroughput(benchmark::State& state) {
  const int producers = static_cast<int>(state.range(0));
  const int perBatch = 4000 / producers;
  Pipeline pipeline(producers, perBatch);
  for (auto _ : state) pipeline.Batch();
  state.SetItemsProcessed(state.iterations() * producers * perBatch);
}
BENCHMARK(BM_PortThroughput)->Arg(1)->Arg(4)->UseRealTime();

void BM_PaintAddWith64Queued(benchmark::State& state) {
  RemoteDepute port;
  // 64 thin rectangles, none inside another: the queue is full.
  for (int i = 0; i < RemoteDepute::kPaintPlaces; ++i) {
    Event e(zelMSG_PAINT, i * 10, 0, i * 10 + 5, 5);
    e.pane() = kPane;
    port.AddMessage(e);
  }
  // Overlaps the last one without containing it: the whole queue is walked.
  Event add(zelMSG_PAINT, 633, 0, 700, 5);
  add.pane() = kPane;
  for (auto _ : state) port.AddMessage(add);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PaintAddWith64Queued);

// A page script's loop posts the same notice on every turn while the
// view's port holds other posts: the notice merges into the one waiting.
void BM_LoopNoticeWithPostsWaiting(benchmark::State& state) {
  RemoteDepute port;
  for (int i = 0; i < RemoteDepute::kPostPlaces; ++i) {
    Event e(30000, i, 0, 0, 0);
    e.pane() = kPane;
    port.AddMessage(e);
  }
  Event notice(30001, 0, 0, 0, 0);
  notice.pane() = kPane;
  Event replaced;
  for (auto _ : state) {
    notice[0] += 1;
    benchmark::DoNotOptimize(port.AddMerged(notice, 1, &replaced));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LoopNoticeWithPostsWaiting);

}  // namespace
