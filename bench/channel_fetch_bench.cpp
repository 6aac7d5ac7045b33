// The channel-list fetch from the call to the built channel table, over a
// generated list of about 1.5 MB (live channels on dotted addresses, menus,
// playlists) served by nginx on 127.0.0.1, side by side with libcurl fetching
// the same bytes and libxml2 parsing them, walking the tree and resolving the
// same URLs with xmlBuildURI. Both sides run in turn in the same process;
// the min and median of each are printed with their ratios.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/CounterReporter.h"
#include "bench/LibxmlUrlWalk.h"
#include "platform/TempBoxRoot.h"
#include "signage/documents/ChannelState.h"
#include "signage/documents/HostCache.h"
#include "signage/fetch/ChannelFetch.h"
#include "toolkit/device/HardwareInit.h"
#include "toolkit/device/Setup.h"
#include "webbase/tests/LoaderThread.h"
#include "webbase/tests/LocalServers.h"

namespace {

constexpr size_t kListBytes = 1536 * 1024;

int dottedOnly(unsigned char* address, const char* name) {
  in_addr a{};
  if (inet_pton(AF_INET, name, &a) != 1) return -1;
  memcpy(address, &a.s_addr, 4);
  return 1;
}

std::string generatedList() {
  std::string s =
      "<?xml version=\"1.0\"?>\n<ylm>\n<msgfont>32</msgfont>\n"
      "<logo src=\"http://@/pictures/logo.png\" x=\"10\" y=\"10\"></logo>\n"
      "<marquee src=\"runningtext/a.txt\" coord=\"0,650,1279,700\" DIRECTION=\"left\"></marquee>\n";
  char buf[1024];
  for (int i = 0; s.size() < kListBytes; ++i) {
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
                 "http://10.0.0.%d:8000/live/%d.ts</livevideo></iptv></item>\n",
                 i + 1, i, host, i);
        break;
      case 2:
        snprintf(buf, sizeof buf,
                 "<item><channel>%d - Lobby</channel><playlist imgurl=\"http://@/pictures/\">"
                 "<frame coord=\"0,0,959,539\"><video>v%d.mpg</video><img delay=\"10\">p%d.jpg</img></frame>"
                 "</playlist></item>\n",
                 i + 1, i, i);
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

// The box: settings store, loader and nginx, made once for the whole run.
struct Box {
  Box() {
    chdir(root.path().c_str());
    std::ofstream("config.ini") << "[screen]\nwidth=1280\nheight=720\nvisible=0\n";
    zelGUI_hardware_init(100);
    zel_SetHostLookup(dottedOnly);
    loader = std::make_unique<LoaderThread>();
    nginx.put("list.ylm", bytes);
    url = "http://127.0.0.1:" + std::to_string(nginx.port()) + "/list.ylm";
    zelSetup_SetItem_ByString("epgurl", 6, url.c_str(), -1);
  }
  ~Box() {
    zelYLMChannel_Drop();
    loader.reset();
    zelGUI_hardware_release();
  }
  platform::TempBoxRoot root;
  std::unique_ptr<LoaderThread> loader;
  nettest::Nginx nginx;
  std::string bytes = generatedList();
  std::string url;
};

// Made on first use, ended by main (so that nginx is stopped).
std::unique_ptr<Box> g_box;
// Stops nginx before leaving.
[[noreturn]] void fail(const char* why) {
  fprintf(stderr, "%s\n", why);
  g_box.reset();
  exit(1);
}

Box& box() {
  if (!g_box) {
    g_box = std::make_unique<Box>();
    if (!g_box->nginx.ok()) fail(("nginx did not start (" + g_box->nginx.lastLogLine() + ")").c_str());
  }
  return *g_box;
}


void ours() {
  if (zelYLMChannel_Link() != 1 || !zelYLMChannel_GetList()) {
    fail("the list was not built");
  }
}

size_t keep(char* data, size_t size, size_t n, void* user) {
  static_cast<std::string*>(user)->append(data, size * n);
  return size * n;
}

void theirs() {
  const std::string& url = box().url;
  std::string body;
  CURL* e = curl_easy_init();
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
  curl_easy_setopt(e, CURLOPT_PROXY, "");  // loopback only, whatever the environment says
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, keep);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &body);
  const CURLcode rc = curl_easy_perform(e);
  curl_easy_cleanup(e);
  if (rc != CURLE_OK || body.size() != box().bytes.size()) {
    fail("curl did not fetch the list");
  }
  benchxml::readAndResolve(body, url.c_str());
}

void BM_zelYLMChannel_Link(benchmark::State& state) {
  box();
  for (auto _ : state) ours();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * box().bytes.size()));
}
BENCHMARK(BM_zelYLMChannel_Link)->Unit(benchmark::kMillisecond);

void BM_curl_libxml2(benchmark::State& state) {
  box();
  for (auto _ : state) theirs();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * box().bytes.size()));
}
BENCHMARK(BM_curl_libxml2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // In turn, so that a busy machine slows both alike; min and median of
  // each side over the rounds.
  std::vector<double> times[2];
  for (int r = 0; r < 20; ++r) {
    for (int side = 0; side < 2; ++side) {
      const auto start = std::chrono::steady_clock::now();
      side == 0 ? ours() : theirs();
      times[side].push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
  }
  const Spread a = spreadOf(times[0]), b = spreadOf(times[1]);
  std::printf("list %.1f kB: zelYLMChannel_Link %.2f / %.2f ms (min / median) vs curl + libxml2 %.2f / %.2f ms: ",
              box().bytes.size() / 1024.0, a.min, a.median, b.min, b.median);
  printRatio(a, b);
  std::printf(" (goal 1.5 or below: %s)\n", goalVerdict(a && b && a.median <= 1.5 * b.median));
  g_box.reset();
  curl_global_cleanup();
  return 0;
}
