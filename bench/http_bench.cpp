// The HTTP stack beside libcurl in the same process, both against one nginx
// the benchmark starts on loopback:
// - 1,000 different small files (256 B to 8 KB) through the loader's five
//   slots, beside libcurl's multi interface with five transfers at a time;
// - one 50 MB body (kept in one piece) and one 2 MB body (one buffer), beside
//   libcurl's easy interface writing into storage of the announced length.
// Both sides speak HTTP/1.0 (a connection per request, as the box does) and
// keep each body until it has arrived whole, in storage taken the same way:
// libcurl's bodies go into the loader's own storage for a body of that
// length (a pixel-store block below 2 MiB from 128 KiB on, one piece with the
// huge-page hint from 2 MiB on), so neither side's rows time a storage
// policy the other lacks; each row names it. The timed part is the same on
// both sides: handles made, every body fetched and kept, handles and bodies
// freed; the memory high-water mark is reset before it and read after it,
// outside the clock. libcurl's small files run a second time with its
// defaults (HTTP/1.1, connections kept alive): a reference without a goal.
// Each case runs three times on each side, in a random order; the end
// prints, per case, the minimum and median times, their ratios (ours /
// libcurl) and the peak resident memory each side added.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <utility>
#include <string>
#include <vector>

#include "bench/Peers.h"
#include "webbase/net/HTTPClient.h"
#include "webbase/net/HTTPJob.h"
#include "webbase/net/Loader.h"
#include "webbase/net/TCPSocket.h"
#include "webbase/tests/LoaderThread.h"
#include "webbase/tests/LocalServers.h"
#include "webbase/text/Buffer.h"

namespace {

constexpr int kSmallFiles = 1000;
constexpr size_t kSmallMin = 256;
constexpr size_t kSmallMax = 8192;
constexpr int kSlots = 5;
constexpr size_t kLarge = 50u * 1000 * 1000;
constexpr size_t kMedium = 2000000;
constexpr int kRepetitions = 3;

struct Files {
  std::unique_ptr<nettest::Nginx> nginx;
  std::vector<std::string> smallUrls;
  int64_t smallBytes = 0;
};

void writeFile(const std::string& path, size_t size, unsigned seed) {
  std::string block(std::min<size_t>(size, 1 << 16), '\0');
  std::minstd_rand gen(seed + 1);
  for (auto& c : block) c = static_cast<char>('a' + gen() % 26);
  std::ofstream out(path, std::ios::binary);
  for (size_t done = 0; done < size; done += block.size())
    out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), size - done)));
}

Files& files() {
  // nginx is stopped by its destructor when the program ends.
  static Files f = [] {
    Files out;
    out.nginx = std::make_unique<nettest::Nginx>();
    peers::needServer(*out.nginx, "nginx");
    const std::string www = out.nginx->dir() + "/www/";
    std::mt19937 gen(12);
    std::uniform_int_distribution<size_t> size(kSmallMin, kSmallMax);
    for (int i = 0; i < kSmallFiles; ++i) {
      const std::string name = "s" + std::to_string(i);
      const size_t n = size(gen);
      writeFile(www + name, n, static_cast<unsigned>(i));
      out.smallBytes += static_cast<int64_t>(n);
      out.smallUrls.push_back(nettest::url(out.nginx->port(), "/" + name));
    }
    writeFile(www + "large", kLarge, 1);
    writeFile(www + "medium", kMedium, 2);
    return out;
  }();
  return f;
}

std::string address(const char* path) { return nettest::url(files().nginx->port(), path); }

bool serverUp(benchmark::State& state) {
  if (files().nginx->ok()) return true;
  state.SkipWithError("nginx did not start");
  return false;
}

// Peak resident memory over one stretch: writing "5" to clear_refs resets
// the kernel's high-water mark, which is then read back from VmHWM.
long statusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const size_t n = strlen(field);
  while (std::getline(in, line))
    if (line.compare(0, n, field) == 0) return std::stol(line.substr(n));
  return 0;
}

class PeakMemory {
 public:
  PeakMemory() {
    // Storage freed by earlier cases would otherwise be reused unseen.
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    m_baseKb = statusKb("VmRSS:");
  }
  double addedMb() const { return static_cast<double>(statusKb("VmHWM:") - m_baseKb) / 1024.0; }

 private:
  long m_baseKb = 0;
};

// The wall-clock time of the steps both sides share, given to the
// benchmark as the iteration's time.
class Stopwatch {
 public:
  Stopwatch() : m_start(std::chrono::steady_clock::now()) {}
  void stopInto(benchmark::State& state) const {
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count());
  }

 private:
  std::chrono::steady_clock::time_point m_start;
};

// ---- ours ----

struct Arrivals {
  std::mutex mutex;
  std::condition_variable changed;
  int ended = 0;
  int failed = 0;
  int64_t bytes = 0;

  void waitFor(int n) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return ended >= n; });
  }
};

void arrived(void* user, _HTTPPackage* p) {
  if (p->m_nEvent != HTTP_EVT_DONE && p->m_nEvent != HTTP_EVT_FAILED) return;
  auto* a = static_cast<Arrivals*>(user);
  std::lock_guard<std::mutex> lock(a->mutex);
  if (p->m_nEvent == HTTP_EVT_DONE) a->bytes += p->m_lTotal;
  if (p->m_nEvent == HTTP_EVT_FAILED) ++a->failed;
  ++a->ended;
  a->changed.notify_all();
}

void BM_Qjn_Loader1000Small(benchmark::State& state) {
  if (!serverUp(state)) return;
  const Files& f = files();
  _XBXTCPSocket::mfxInitn2ipTbl();
  LoaderThread app;
  _Loader* loader = app.loader();
  for (auto _ : state) {
    PeakMemory peak;
    Arrivals a;
    const Stopwatch clock;
    for (int i = 0; i < kSmallFiles; ++i)
      loader->load(new _HTTPJob(i, 0, _URL(String(f.smallUrls[i].c_str())), nullptr, nullptr, arrived, &a));
    a.waitFor(kSmallFiles);
    clock.stopInto(state);
    state.counters["peak_MB"] = peak.addedMb();
    if (a.failed || a.bytes != f.smallBytes) state.SkipWithError("a small file did not arrive whole");
  }
  app.quitWhenHeard();
}

void fetchOurs(benchmark::State& state, const char* path, size_t size) {
  if (!serverUp(state)) return;
  const std::string url = address(path);
  _XBXTCPSocket::mfxInitn2ipTbl();
  for (auto _ : state) {
    PeakMemory peak;
    Arrivals a;
    const Stopwatch clock;
    {
      // final() frees the client and with it the body it kept.
      _HTTPJob job(1, 0, _URL(String(url.c_str())), nullptr, nullptr, arrived, &a);
      job.init();
      job.job();
      job.final();
    }
    clock.stopInto(state);
    state.counters["peak_MB"] = peak.addedMb();
    if (a.failed || a.bytes != static_cast<int64_t>(size)) state.SkipWithError("short body");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void BM_Qjn_50MB(benchmark::State& s) { fetchOurs(s, "/large", kLarge); }
void BM_Qjn_2MB(benchmark::State& s) { fetchOurs(s, "/medium", kMedium); }

// ---- libcurl ----

// libcurl's bodies are kept in storage taken exactly as the loader takes it
// for a body of announced length, with the loader's own storage code: below
// _HTTPClient::kBodyBufferLimit one buffer of the length and one byte more
// (_Buffer::initStored: the ordinary allocator for small ones, the pixel
// store's shelf from kPixelShelfFrom on); from it on one piece of the length
// (_Buffers, with its huge-page hint). So both sides pay the same page
// faults and reuse the same kept blocks, and the rows time HTTP.
struct Sink {
  CURL* easy = nullptr;
  bool started = false;
  _Buffer whole;
  _Buffers pieces{1536};
  long length = 0;
  long kept = 0;
};

void takeStorage(Sink* sink) {
  sink->started = true;
  curl_off_t length = -1;
  if (curl_easy_getinfo(sink->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length <= 0) return;
  sink->length = static_cast<long>(length);
  if (sink->length < _HTTPClient::kBodyBufferLimit) sink->whole.initStored(sink->length + 1);
}

size_t keep(char* bytes, size_t size, size_t n, void* user) {
  auto* sink = static_cast<Sink*>(user);
  if (!sink->started) takeStorage(sink);
  const long count = static_cast<long>(size * n);
  if (sink->whole.m_pData) {
    if (count > sink->whole.m_lCapacity - sink->kept) return 0;
    memcpy(sink->whole.m_pData + sink->kept, bytes, static_cast<size_t>(count));
  } else if (!sink->pieces.add(bytes, count, sink->length - sink->kept)) {
    return 0;
  }
  sink->kept += count;
  return size * n;
}

// The bytes a sink kept, its storage then freed.
size_t drop(Sink* sink) {
  const size_t n = static_cast<size_t>(sink->kept);
  sink->whole.init(0);
  sink->pieces.empty();
  sink->kept = 0;
  sink->started = false;
  return n;
}

// How libcurl talks to nginx: as the box does (HTTP/1.0, a connection per
// file), or with its own defaults (HTTP/1.1, connections kept alive).
enum class Speech { Box, Defaults };

CURL* easyFor(const std::string& url, Sink* sink, Speech speech = Speech::Box) {
  CURL* e = curl_easy_init();
  sink->easy = e;
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  if (speech == Speech::Box) curl_easy_setopt(e, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
  curl_easy_setopt(e, CURLOPT_PROXY, "");  // loopback only, whatever the environment says
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, keep);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, sink);
  curl_easy_setopt(e, CURLOPT_PRIVATE, sink);
  return e;
}

void curlMulti1000Small(benchmark::State& state, Speech speech) {
  if (!serverUp(state)) return;
  const Files& f = files();
  for (auto _ : state) {
    PeakMemory peak;
    const Stopwatch clock;
    std::vector<Sink> sinks(kSmallFiles);
    CURLM* multi = curl_multi_init();
    int next = 0, ended = 0, failed = 0;
    int64_t bytes = 0;
    auto start = [&] {
      curl_multi_add_handle(multi, easyFor(f.smallUrls[next], &sinks[next], speech));
      ++next;
    };
    while (next < kSlots && next < kSmallFiles) start();
    while (ended < kSmallFiles) {
      int running = 0;
      curl_multi_perform(multi, &running);
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Sink* sink = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &sink);
        if (msg->data.result != CURLE_OK) ++failed;
        // The loader frees a package once its owner has heard it has ended.
        bytes += static_cast<int64_t>(drop(sink));
        curl_multi_remove_handle(multi, msg->easy_handle);
        curl_easy_cleanup(msg->easy_handle);
        ++ended;
        if (next < kSmallFiles) start();
      }
      if (ended < kSmallFiles) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    curl_multi_cleanup(multi);
    clock.stopInto(state);
    state.counters["peak_MB"] = peak.addedMb();
    if (failed || bytes != f.smallBytes) state.SkipWithError("a small file did not arrive whole");
  }
}

void BM_Curl_Multi1000Small(benchmark::State& s) { curlMulti1000Small(s, Speech::Box); }
void BM_CurlKeepAlive_Multi1000Small(benchmark::State& s) { curlMulti1000Small(s, Speech::Defaults); }

void fetchCurl(benchmark::State& state, const char* path, size_t size) {
  if (!serverUp(state)) return;
  const std::string url = address(path);
  for (auto _ : state) {
    PeakMemory peak;
    const Stopwatch clock;
    Sink sink;
    CURL* e = easyFor(url, &sink);
    const CURLcode r = curl_easy_perform(e);
    curl_easy_cleanup(e);
    const size_t got = drop(&sink);
    clock.stopInto(state);
    state.counters["peak_MB"] = peak.addedMb();
    if (r != CURLE_OK || got != size) state.SkipWithError("short body");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void BM_Curl_50MB(benchmark::State& s) { fetchCurl(s, "/large", kLarge); }
void BM_Curl_2MB(benchmark::State& s) { fetchCurl(s, "/medium", kMedium); }

#define TIMED(name) \
  BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(kRepetitions)
#define PAIR(ours, theirs) \
  TIMED(ours);             \
  TIMED(theirs)

PAIR(BM_Qjn_Loader1000Small, BM_Curl_Multi1000Small);
TIMED(BM_CurlKeepAlive_Multi1000Small);
PAIR(BM_Qjn_50MB, BM_Curl_50MB);
PAIR(BM_Qjn_2MB, BM_Curl_2MB);

// Keeps the console output and each repetition's time and peak memory.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  struct Runs {
    std::vector<double> ms;
    double peakMb = 0;
    bool failed = false;
  };

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      Runs& r = runs_[run.run_name.function_name];
      if (run.error_occurred) {
        r.failed = true;
        continue;
      }
      r.ms.push_back(run.GetAdjustedRealTime());
      auto peak = run.counters.find("peak_MB");
      if (peak != run.counters.end()) r.peakMb = std::max(r.peakMb, peak->second.value);
    }
  }

  // A goal line holds libcurl speaking as the box does; a reference line
  // (goal false) is printed for comparison only.
  void printRatio(const char* label, const char* ours, const char* theirs, const char* storage, bool goal = true) {
    Runs& a = runs_[ours];
    Runs& b = runs_[theirs];
    if (a.failed || b.failed || a.ms.empty() || b.ms.empty()) {
      std::printf("%-22s not measured (a run failed)\n", label);
      return;
    }
    const double aMin = minOf(a.ms), aMed = medianOf(a.ms), bMin = minOf(b.ms), bMed = medianOf(b.ms);
    std::printf("%-22s ours %8.1f / %8.1f ms  libcurl %8.1f / %8.1f ms  ratio %.2fx / %.2fx  "
                "peak ours %6.1f MB  libcurl %6.1f MB  %s\n",
                label, aMin, aMed, bMin, bMed, aMin / bMin, aMed / bMed, a.peakMb, b.peakMb,
                !goal ? "(reference, no goal)" : aMed <= bMed ? "(goal: no slower; met)" : "(goal: no slower; NOT met, slower)");
    std::printf("%-22s   storage, the same on both sides: %s\n", "", storage);
  }

 private:
  static double minOf(std::vector<double> v) { return *std::min_element(v.begin(), v.end()); }
  static double medianOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  }
  std::map<std::string, Runs> runs_;
};

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  // Repetitions of both sides in a random order, so that a busy spell of the
  // machine does not fall on one side only.
  std::vector<char*> args(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  argc = static_cast<int>(args.size());
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  files();  // nginx up before any benchmark runs
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("\ncase                   (min / median of %d; libcurl HTTP/1.0, a connection per file, as the box)\n",
              kRepetitions);
  const char* small = "one buffer of each body's length + 1 (the ordinary allocator)";
  reporter.printRatio("loader 1000 small x5", "BM_Qjn_Loader1000Small", "BM_Curl_Multi1000Small", small);
  reporter.printRatio("  libcurl keep-alive", "BM_Qjn_Loader1000Small", "BM_CurlKeepAlive_Multi1000Small", small,
                      false);
  reporter.printRatio("50 MB body", "BM_Qjn_50MB", "BM_Curl_50MB",
                      "one piece of the length, with the huge-page hint (fresh each time)");
  reporter.printRatio("2 MB body", "BM_Qjn_2MB", "BM_Curl_2MB",
                      "one block of the length + 1 from the pixel store's shelf (reused from the first time on)");
  curl_global_cleanup();
  return 0;
}
