// The channel-list reader over a generated list of 10,000 channels of mixed
// kinds (a few hosts, dotted addresses), and the VOD-page reader over a page
// of 1,000 icons, side by side with libxml2 parsing the same bytes, walking
// the tree and resolving the same URLs with xmlBuildURI. Each side builds
// and frees its whole tree per iteration. Five repetitions of every
// benchmark, interleaved at random, so a busy spell falls on both sides
// alike; prints time and peak heap per reading and one time ratio per
// reader (min and median of the repetitions) at the end, after lists of
// 20,000 to 80,000 distinct hosts set against lists of one host.
#include <benchmark/benchmark.h>
#include <arpa/inet.h>
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <utility>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/CounterReporter.h"
#include "signage/documents/HostCache.h"
#include "signage/documents/VODPageReader.h"
#include "signage/documents/YLMReader.h"
#include "toolkit/winsys/VeltroConfig.h"
#include "toolkit/winsys/WinSys.h"

#ifdef QJN_HAVE_LIBXML2
#include "bench/LibxmlUrlWalk.h"
#endif

// ---- peak heap: every malloc of the process is counted while a reading is
// measured (libxml2 and operator new both allocate through it).
#ifndef __SANITIZE_ADDRESS__
namespace {
std::atomic<bool> g_track{false};
std::atomic<long> g_current{0};
std::atomic<long> g_peak{0};
void count(long delta) {
  const long now = g_current.fetch_add(delta) + delta;
  long peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
}
}  // namespace
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* malloc(size_t n) {
  void* p = __libc_malloc(n);
  if (p && g_track.load(std::memory_order_relaxed)) count(static_cast<long>(malloc_usable_size(p)));
  return p;
}
void* calloc(size_t n, size_t size) {
  void* p = __libc_calloc(n, size);
  if (p && g_track.load(std::memory_order_relaxed)) count(static_cast<long>(malloc_usable_size(p)));
  return p;
}
void* realloc(void* old, size_t n) {
  const long before = old && g_track.load(std::memory_order_relaxed) ? static_cast<long>(malloc_usable_size(old)) : 0;
  void* p = __libc_realloc(old, n);
  if (p && g_track.load(std::memory_order_relaxed)) count(static_cast<long>(malloc_usable_size(p)) - before);
  return p;
}
void free(void* p) {
  if (p && g_track.load(std::memory_order_relaxed)) count(-static_cast<long>(malloc_usable_size(p)));
  __libc_free(p);
}
}
#endif

namespace {

// Peak heap in bytes above the level at the start of f.
template <typename F>
long peakBytes(F f) {
#ifndef __SANITIZE_ADDRESS__
  g_current = 0;
  g_peak = 0;
  g_track = true;
  f();
  g_track = false;
  return g_peak.load();
#else
  f();
  return 0;
#endif
}

const char kListURL[] = "http://127.0.0.1:8080/list.ylm";
const char kPageURL[] = "http://127.0.0.1:8080/vod/page.xml";

// Dotted addresses only: converted, never looked up.
int dottedOnly(unsigned char* address, const char* name) {
  in_addr a{};
  if (inet_pton(AF_INET, name, &a) != 1) return -1;
  memcpy(address, &a.s_addr, 4);
  return 1;
}

void setUp() {
  static const bool done = [] {
    _VeltroConfig::nScreenWidth = 1280;
    _VeltroConfig::nScreenHeight = 720;
    new WinSys(WinSys::kCoreOnly);  // the screen size, for the whole run
    zel_SetHostLookup(dottedOnly);
    return true;
  }();
  (void)done;
}

std::string generatedList() {
  std::string s =
      "<?xml version=\"1.0\"?>\n<ylm>\n<msgfont>32</msgfont>\n"
      "<logo src=\"http://@/pictures/logo.png\" x=\"10\" y=\"10\"></logo>\n"
      "<videosetting aspectratio=\"16x9\"><buffering_logo src=\"pictures/wait.gif\" alt=\"wait\">"
      "</buffering_logo></videosetting>\n"
      "<marquee src=\"runningtext/a.txt\" coord=\"0,650,1279,700\" DIRECTION=\"left\"></marquee>\n";
  char buf[1024];
  for (int i = 0; i < 10000; ++i) {
    const int host = i % 4 + 1;
    switch (i % 4) {
      case 0:
        snprintf(buf, sizeof buf,
                 "<item><channel>%d - Menu %d</channel><vod baseurl=\"http://@/vod/pics/\">"
                 "<frame title=\"Row\"><icon src=\"a%d.jpg\" href=\"a%d.xml\">A</icon>"
                 "<icon src=\"b%d.jpg\" href=\"b%d.mpg\">B</icon></frame></vod></item>\n",
                 i + 1, i, i, i, i, i);
        break;
      case 1:
        snprintf(buf, sizeof buf,
                 "<item><channel>%d - Live %d</channel><iptv><livevideo aspectratio=\"4x3\">"
                 "http://10.0.0.%d:8000/live/%d.ts</livevideo><msg src=\"msg/%d.txt\" interval=\"60\"></msg>"
                 "</iptv></item>\n",
                 i + 1, i, host, i, i);
        break;
      case 2:
        snprintf(buf, sizeof buf,
                 "<item><channel>%d - Lobby</channel><playlist imgurl=\"http://@/pictures/\">"
                 "<frame coord=\"0,0,959,539\"><video>v%d.mpg</video>"
                 "<video time=\"08:00:00~09:00:00\">m%d.mpg</video><img delay=\"10\">p%d.jpg</img></frame>"
                 "<imgframe coord=\"960,0,1279,359\" time=\"8\"><img>s%d.jpg</img><img>t%d.jpg</img></imgframe>"
                 "</playlist></item>\n",
                 i + 1, i, i, i, i, i);
        break;
      default:
        snprintf(buf, sizeof buf,
                 "<item><channel>%d - Multicast</channel><iptv><livevideo>udp://239.1.%d.%d:5000</livevideo>"
                 "</iptv></item>\n",
                 i + 1, host, host);
        break;
    }
    s += buf;
  }
  return s + "</ylm>\n";
}

std::string generatedPage() {
  std::string s =
      "<?xml version=\"1.0\"?>\n<ylm><logo src=\"logo.png\" x=\"5\" y=\"5\"></logo>\n"
      "<vod baseurl=\"http://@/vod/pics/\" hrefbase=\"http://@/vod/\">\n";
  char buf[256];
  for (int f = 0; f < 100; ++f) {
    snprintf(buf, sizeof buf, "<frame title=\"Row %d\">\n", f);
    s += buf;
    for (int i = 0; i < 10; ++i) {
      snprintf(buf, sizeof buf, "<icon src=\"i%d_%d.jpg\" href=\"page%d_%d.xml\">Title %d</icon>\n", f, i, f, i, i);
      s += buf;
    }
    s += "</frame>\n";
  }
  return s + "</vod></ylm>\n";
}

const std::string& listBytes() {
  static const std::string s = generatedList();
  return s;
}
const std::string& pageBytes() {
  static const std::string s = generatedPage();
  return s;
}

void readList() {
  _URL url{String(kListURL)};
  _RSSChannelXML* list = parse_Main_YLM(listBytes().data(), static_cast<int>(listBytes().size()), &url);
  benchmark::DoNotOptimize(list);
  delete list;
}

void readPage() {
  _URL url{String(kPageURL)};
  _RSSChannelVOD_YLM* page = parse_XML_VODUI(pageBytes().data(), static_cast<int>(pageBytes().size()), &url);
  benchmark::DoNotOptimize(page);
  delete page;
}

std::map<std::string, long>& peaks() {
  static std::map<std::string, long> p;
  return p;
}

template <typename F>
void measure(benchmark::State& state, const char* name, const std::string& bytes, F read) {
  setUp();
  const long peak = peakBytes(read);
  peaks()[name] = peak;
  for (auto _ : state) read();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
  state.counters["peak_kB"] = static_cast<double>(peak) / 1024.0;
}

void BM_parse_Main_YLM(benchmark::State& state) { measure(state, "BM_parse_Main_YLM", listBytes(), readList); }
BENCHMARK(BM_parse_Main_YLM)->Unit(benchmark::kMillisecond);

void BM_parse_XML_VODUI(benchmark::State& state) { measure(state, "BM_parse_XML_VODUI", pageBytes(), readPage); }
BENCHMARK(BM_parse_XML_VODUI)->Unit(benchmark::kMillisecond);

#ifdef QJN_HAVE_LIBXML2
using benchxml::readAndResolve;

void BM_libxml2_list(benchmark::State& state) {
  measure(state, "BM_libxml2_list", listBytes(), [] { readAndResolve(listBytes(), kListURL); });
}
BENCHMARK(BM_libxml2_list)->Unit(benchmark::kMillisecond);

void BM_libxml2_page(benchmark::State& state) {
  measure(state, "BM_libxml2_page", pageBytes(), [] { readAndResolve(pageBytes(), kPageURL); });
}
BENCHMARK(BM_libxml2_page)->Unit(benchmark::kMillisecond);
#endif

// Times of ours and theirs read in turn, so that a busy machine slows both
// alike: min and median of each side over the rounds.
template <typename A, typename B>
std::pair<Spread, Spread> paired(A ours, B theirs, int rounds) {
  std::vector<double> ourTimes, theirTimes;
  auto timed = [](auto& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  };
  for (int r = 0; r < rounds; ++r) {
    ourTimes.push_back(timed(ours));
    theirTimes.push_back(timed(theirs));
  }
  return {spreadOf(std::move(ourTimes)), spreadOf(std::move(theirTimes))};
}

// `channels` live channels spread over `hosts` distinct dotted addresses.
std::string hostList(int channels, int hosts) {
  std::string s = "<?xml version=\"1.0\"?>\n<ylm>\n";
  char buf[256];
  for (int i = 0; i < channels; ++i) {
    const int h = i % hosts;
    snprintf(buf, sizeof buf,
             "<item><channel>%d - Live</channel><iptv><livevideo>http://10.%d.%d.%d:8000/live/%d.ts"
             "</livevideo></iptv></item>\n",
             i + 1, h >> 16 & 255, h >> 8 & 255, h & 255, i);
    s += buf;
  }
  return s + "</ylm>\n";
}

// Reading a list of distinct hosts against one of a single host, the same
// number of channels: the host cache must keep the first as linear as the
// second.
void hostRows() {
  setUp();
  for (const int channels : {20000, 40000, 80000}) {
    const std::string many = hostList(channels, channels);
    const std::string one = hostList(channels, 1);
    auto reader = [](const std::string& bytes) {
      return [&bytes] {
        _URL url{String(kListURL)};
        delete parse_Main_YLM(bytes.data(), static_cast<int>(bytes.size()), &url);
      };
    };
    const auto times = paired(reader(many), reader(one), 3);
    const Spread& hosts = times.first;
    const Spread& single = times.second;
    std::printf("list of %d live channels, min / median: %d hosts %.1f / %.1f ms (%.2f us per host) vs one "
                "host %.1f / %.1f ms: ratio %.2f / %.2f (goal: at most 2: %s)\n",
                channels, channels, hosts.min, hosts.median, hosts.min * 1000.0 / channels, single.min,
                single.median, hosts.min / single.min, hosts.median / single.median,
                goalVerdict(hosts.median <= 2 * single.median));
  }
}

}  // namespace

int main(int argc, char** argv) {
  CounterReporter reporter;
  if (!runRepeated(argc, argv, reporter)) return 1;
  hostRows();
  std::printf("list: %.1f kB, page: %.1f kB\n", listBytes().size() / 1024.0, pageBytes().size() / 1024.0);
  const struct {
    const char *ours, *theirs;
  } pairs[] = {{"BM_parse_Main_YLM", "BM_libxml2_list"}, {"BM_parse_XML_VODUI", "BM_libxml2_page"}};
  for (const auto& p : pairs) {
    const Spread a = reporter.time(p.ours), b = reporter.time(p.theirs);
    const long pa = peaks()[p.ours], pb = peaks()[p.theirs];
    if (!a || !b) continue;
    std::printf("%s %.2f / %.2f ms (min / median), peak %.0f kB vs %s %.2f / %.2f ms, peak %.0f kB: time ", p.ours,
                a.min, a.median, pa / 1024.0, p.theirs, b.min, b.median, pb / 1024.0);
    printRatio(a, b);
    std::printf(" (below 1: faster), peak ratio %.2f\n", pb > 0 ? double(pa) / pb : 0.0);
  }
  return 0;
}
