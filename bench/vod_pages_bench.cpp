// OK on a VOD menu page of 21 pictures and a logo, from nginx, until the
// last picture is drawn into the menu, against libcurl's multi interface
// fetching the same 22 URLs five at a time with each PNG decoded by plain
// libpng, measured in the same run (goal: within 2x).
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <png.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "bench/Peers.h"
#include "bench/PlainDecode.h"
#include "signage/documents/ChannelRecords.h"
#include "signage/documents/VODPageReader.h"
#include "signage/vod/VodMenuControl.h"
#include "signage/vod/VodMenuState.h"
#include "signage/vod/XmlUI.h"
#include "webbase/tests/LoaderThread.h"
#include "webbase/tests/LocalServers.h"

namespace {

constexpr int kPictures = 21;

// The picture is made by a shell command and read from its standard output until end of file. If
// popen fails, the loop's test on p stops it before any read and the result is an empty string.
std::string noisePng(int w, int h) {
  std::string out;
  const std::string cmd = "/usr/bin/convert-im6.q16 -size " + std::to_string(w) + "x" + std::to_string(h) +
                          " plasma:red-blue png:-";
  FILE* p = popen(cmd.c_str(), "r");
  char buf[4096];
  for (size_t n; p && (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  if (p) pclose(p);
  return out;
}

// Fills a private nginx with everything one run fetches. Each benchmark builds its own, so neither
// finds the server already used by the other.
struct Served {
  Served() {
    peers::needServer(nginx, "nginx");
    for (int i = 0; i < kPictures; ++i) nginx.put("p" + std::to_string(i) + ".png", noisePng(141, 180));
    nginx.put("logo.png", noisePng(120, 60));
    std::string page = "<ylm><logo src=\"logo.png\" x=\"20\" y=\"10\"></logo><vod>";
    for (int r = 0; r < 3; ++r) {
      page += "<frame title=\"row\">";
      // Three rows of seven number the icons from p0 to p20 (r = 2, c = 6 gives 2 * 7 + 6 = 20).
      // These loop bounds must change together with kPictures, or the page names files that were
      // never put, or leaves some out.
      for (int c = 0; c < 7; ++c) page += "<icon src=\"p" + std::to_string(r * 7 + c) + ".png\" href=\"v.ts\">t</icon>";
      page += "</frame>";
    }
    nginx.put("page.xml", page + "</vod></ylm>");
    base = "http://127.0.0.1:" + std::to_string(nginx.port()) + "/";
  }
  nettest::Nginx nginx;
  std::string base;
};

// Tells whether the logo and every icon have an image. The menu's lock is held for the whole walk,
// and the first missing image ends it.
bool allDrawn(_RSSChannelVOD_YLM* page) {
  std::lock_guard<std::mutex> lock(vodMenuLock());
  if (!page->m_pLogo || !page->m_pLogo->m_pImage) return false;
  for (_ListNode* rn = page->m_pVodUI->m_listRows.m_pFirst; rn; rn = rn->m_pNext) {
    auto* row = static_cast<_RSSChannelVODUI_ROW*>(rn->m_pObject);
    for (_ListNode* in = row->m_listIcons.m_pFirst; in; in = in->m_pNext)
      if (!static_cast<_RSSChannelVODUI_IMG*>(in->m_pObject)->m_pImagePort) return false;
  }
  return true;
}

void BM_MenuPageOf21Pictures(benchmark::State& state) {
  Served served;
  LoaderThread app;
  auto home = std::unique_ptr<_RSSChannelVOD_YLM>(
      parse_XML_VODUI("<ylm><vod><frame><icon>h</icon></frame></vod></ylm>", 48, nullptr));
  // The menu first opens on a small home page without pictures, so that the timed load starts from
  // a menu already showing something.
  g_pRSSChannelUIControl = new _RSSChannelVODUI_Control(1280, 720);
  channel_xml_vodui_initial(nullptr, home->m_pVodUI);
  _URL url{String((served.base + "page.xml").c_str())};
  // Timing includes the wait for the pictures: the load call's return does not end the iteration,
  // allDrawn does. It is polled every 200 microseconds, so the end can be noticed about that much
  // late.
  for (auto _ : state) {
    if (zelXMLUI_Load(&url, false) != 1) {
      state.SkipWithError("page not loaded");
      break;
    }
    while (!allDrawn(g_pRSSChannelUIControl->m_pCurPage)) usleep(200);
  }
  channel_xml_destory();
  zelXMLUI_uninitial();
  app.quitWhenHeard();
}
// Wall time is needed here, since the main thread mostly sleeps in usleep and its CPU time would
// leave the waiting out.
BENCHMARK(BM_MenuPageOf21Pictures)->Unit(benchmark::kMillisecond)->UseRealTime();

// Returning less than size * n would make libcurl abort the transfer.
size_t sink(char* data, size_t size, size_t n, void* user) {
  static_cast<std::string*>(user)->append(data, size * n);
  return size * n;
}

void decodePng(const std::string& data) {
  std::vector<unsigned char> pixels;
  benchdecode::plainPng(reinterpret_cast<const unsigned char*>(data.data()), data.size(), pixels);
  benchmark::DoNotOptimize(pixels.data());
}

void BM_CurlFiveAtATimeWithLibpng(benchmark::State& state) {
  Served served;
  std::vector<std::string> urls{served.base + "page.xml", served.base + "logo.png"};
  for (int i = 0; i < kPictures; ++i) urls.push_back(served.base + "p" + std::to_string(i) + ".png");
  for (auto _ : state) {
    // Sized once before any transfer, because each handle keeps a pointer to its own element;
    // growing the vector later would move them.
    std::vector<std::string> bodies(urls.size());
    CURLM* multi = curl_multi_init();
    size_t next = 0, ended = 0;
    int running = 0;
    auto add = [&] {
      CURL* easy = curl_easy_init();
      curl_easy_setopt(easy, CURLOPT_URL, urls[next].c_str());
      curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, sink);
      curl_easy_setopt(easy, CURLOPT_WRITEDATA, &bodies[next]);
      // The URL's index travels in the private pointer, so a finished transfer can find its body
      // whatever order they end in.
      curl_easy_setopt(easy, CURLOPT_PRIVATE, reinterpret_cast<char*>(next));
      curl_multi_add_handle(multi, easy);
      ++next;
    };
    add();  // the page first, then its pictures five at a time
    while (ended < urls.size()) {
      curl_multi_perform(multi, &running);
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        char* index = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &index);
        const size_t i = reinterpret_cast<size_t>(index);
        // Index 0 is the page itself, which is not a PNG; the logo and the pictures are decoded as
        // each arrives.
        if (i > 0) decodePng(bodies[i]);
        curl_multi_remove_handle(multi, msg->easy_handle);
        curl_easy_cleanup(msg->easy_handle);
        ++ended;
      }
      // Nothing more starts until the page has ended, as its links would not be known sooner. Then
      // next = 1 and ended = 1, so five are added until next = 6; after that each finished
      // transfer makes room for one more.
      if (ended >= 1)
        while (next < urls.size() && static_cast<int>(next - ended) < 5) add();
      if (ended < urls.size()) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    curl_multi_cleanup(multi);
  }
}
BENCHMARK(BM_CurlFiveAtATimeWithLibpng)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
