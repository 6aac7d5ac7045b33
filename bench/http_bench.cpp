// The HTTP stack against curl, side by side on the same nginx on loopback:
// one 200 MB body (piece mode), one 2,000,000-byte body (one buffer), and
// 1,000 fetches of 1 KB through the loader's five slots (curl: --parallel
// --parallel-max 5 --http1.0).
#include <benchmark/benchmark.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "webbase/net/HTTPJob.h"
#include "webbase/net/Loader.h"
#include "webbase/net/TCPSocket.h"
#include "webbase/tests/LoaderThread.h"
#include "webbase/tests/LocalServers.h"

namespace {

constexpr size_t kBig = 200u * 1000 * 1000;
constexpr size_t kMedium = 2000000;
constexpr int kSmallFetches = 1000;

nettest::Nginx& server() {
  // Stopped by its destructor when the program ends.
  static std::unique_ptr<nettest::Nginx> nginx = [] {
    auto n = std::make_unique<nettest::Nginx>();
    std::string block(1 << 20, 'x');
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>('a' + i % 26);
    {
      std::ofstream big(n->dir() + "/www/big", std::ios::binary);
      for (size_t done = 0; done < kBig; done += block.size())
        big.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), kBig - done)));
    }
    n->put("medium", block.substr(0, kMedium / 2) + block.substr(0, kMedium / 2));
    n->put("small", block.substr(0, 1024));
    return n;
  }();
  return *nginx;
}

std::string address(const char* path) { return nettest::url(server().port(), path); }

struct Count {
  std::atomic<int> done{0};
  std::atomic<int64_t> bytes{0};
};

void counter(void* user, _HTTPPackage* p) {
  auto* c = static_cast<Count*>(user);
  if (p->m_nEvent == HTTP_EVT_DONE) {
    c->bytes += p->m_lTotal;
    ++c->done;
  }
  if (p->m_nEvent == HTTP_EVT_FAILED) ++c->done;
}

void fetchOne(benchmark::State& state, const char* path, size_t size) {
  const std::string url = address(path);
  _XBXTCPSocket::mfxInitn2ipTbl();
  for (auto _ : state) {
    Count c;
    _HTTPJob job(1, 0, _URL(String(url.c_str())), nullptr, nullptr, counter, &c);
    job.init();
    job.job();
    job.final();
    if (c.bytes != static_cast<int64_t>(size)) state.SkipWithError("short body");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void runCurl(benchmark::State& state, const std::vector<std::string>& args, size_t bytes) {
  for (auto _ : state) {
    std::string cmd = "/usr/bin/curl -s --http1.0";
    for (const auto& a : args) cmd += " " + a;
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("curl failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_Qjn_200MB_Pieces(benchmark::State& s) { fetchOne(s, "/big", kBig); }
void BM_Curl_200MB(benchmark::State& s) { runCurl(s, {"-o /dev/null", address("/big")}, kBig); }
void BM_Qjn_2MB_Buffer(benchmark::State& s) { fetchOne(s, "/medium", kMedium); }
void BM_Curl_2MB(benchmark::State& s) { runCurl(s, {"-o /dev/null", address("/medium")}, kMedium); }

void BM_Qjn_1000x1KB_5Slots(benchmark::State& state) {
  const std::string url = address("/small");
  LoaderThread app;
  _Loader* loader = app.loader();
  for (auto _ : state) {
    Count c;
    for (int i = 0; i < kSmallFetches; ++i)
      loader->load(new _HTTPJob(i, 0, _URL(String(url.c_str())), nullptr, nullptr, counter, &c));
    while (c.done.load() < kSmallFetches) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  state.counters["jobs/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kSmallFetches), benchmark::Counter::kIsRate);
  app.quitWhenHeard();
}

void BM_Curl_1000x1KB_Parallel5(benchmark::State& state) {
  const std::string config = server().dir() + "/curl-small.cfg";
  {
    std::ofstream cfg(config);
    for (int i = 0; i < kSmallFetches; ++i) cfg << "url = \"" << address("/small") << "\"\noutput = \"/dev/null\"\n";
  }
  for (auto _ : state) {
    const std::string cmd = "/usr/bin/curl -s --http1.0 --parallel --parallel-max 5 -K " + config;
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("curl failed");
  }
  state.counters["jobs/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kSmallFetches), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Qjn_200MB_Pieces)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Curl_200MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Qjn_2MB_Buffer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Curl_2MB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Qjn_1000x1KB_5Slots)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Curl_1000x1KB_Parallel5)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
