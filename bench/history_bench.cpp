// The history on a full list: recording a load (the oldest entry goes) and
// one step back and forward again, each with the copy it hands out.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "browser/history/History.h"

namespace {

std::vector<std::string> urls(int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back("http://127.0.0.1:8080/pages/page" + std::to_string(i) + ".htm");
  return out;
}

void fill(_HISTORY& h, const std::vector<std::string>& u) {
  for (int i = 0; i < _HISTORY::kMaxEntries; ++i) h.addHistoryNode(u[static_cast<size_t>(i)].c_str(), u[static_cast<size_t>(i)].c_str());
}

void BM_AddHistoryNodeOnAFullList(benchmark::State& state) {
  const auto u = urls(_HISTORY::kMaxEntries * 2);
  _HISTORY h;
  fill(h, u);
  size_t i = 0;
  for (auto _ : state) {
    const std::string& url = u[i++ % u.size()];
    benchmark::DoNotOptimize(h.addHistoryNode(url.c_str(), url.c_str()));
  }
}
BENCHMARK(BM_AddHistoryNodeOnAFullList)->Unit(benchmark::kMicrosecond);

void BM_BackOnAFullList(benchmark::State& state) {
  const auto u = urls(_HISTORY::kMaxEntries);
  _HISTORY h;
  fill(h, u);
  for (auto _ : state) {
    HistoryText back = h.back();
    benchmark::DoNotOptimize(back.get());
    HistoryText forward = h.forward();
    benchmark::DoNotOptimize(forward.get());
  }
}
BENCHMARK(BM_BackOnAFullList)->Unit(benchmark::kMicrosecond);

}  // namespace
