// The peers' side of the page road benchmark (bench/page_road.py): the steps
// the box takes from a URL to the last pixel of a page, done in one process
// by libcurl (the page and each picture, from the same nginx), libxml2's HTML
// parser, litehtml (render at 1280 and draw into a pixel buffer, its text
// measured by the toolkit's font engine as the box measures, each character
// drawn as one cell), libjpeg and libpng (each picture decoded and copied
// into the page's pixels), and a copy of the visible 1280x720 part as the
// blit. Pages with pictures are drawn and blitted again once the pictures are
// in, as the box repaints.
//
// The pages come from the script as "name=url" words in QJN_ROAD_PAGES; for
// each it prints one line the script reads:
//   peers <name> fetch <us> parse <us> layout <us> paint <us> blit <us>
//         pictures <us> decode <us> tree <us> sum <us> bytes <n> count <n>
// (medians over the iterations; "tree" is litehtml's own parse and style,
// shown apart and left out of the sum: the box's parse step stands beside
// libxml2's).
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>
#include <libxml/uri.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "CounterReporter.h"
#include "bench/LayoutBenchKit.h"
#include "bench/PlainDecode.h"

#ifdef QJN_HAVE_LITEHTML
namespace {

constexpr int kWidth = 1280;
constexpr int kScreenHeight = 720;

using Clock = std::chrono::steady_clock;

double microsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

size_t sink(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

// One GET on `easy` (a kept connection when the handle has one); the body,
// empty when the answer is not a 200.
std::string fetch(CURL* easy, const std::string& url) {
  std::string body;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, sink);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
  long status = 0;
  if (curl_easy_perform(easy) != CURLE_OK) return {};
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  return status == 200 ? body : std::string();
}

void collectPictures(xmlNode* node, const xmlChar* base, std::vector<std::string>& out) {
  for (; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    if (xmlStrcasecmp(node->name, reinterpret_cast<const xmlChar*>("img")) == 0) {
      if (xmlChar* src = xmlGetProp(node, reinterpret_cast<const xmlChar*>("src"))) {
        if (xmlChar* uri = xmlBuildURI(src, base)) {
          out.emplace_back(reinterpret_cast<const char*>(uri));
          xmlFree(uri);
        }
        xmlFree(src);
      }
    }
    collectPictures(node->children, base, out);
  }
}

// The steps' times of every iteration, by page and step.
std::map<std::string, std::map<std::string, std::vector<double>>>& steps() {
  static std::map<std::string, std::map<std::string, std::vector<double>>> s;
  return s;
}
std::map<std::string, size_t>& pageBytes() {
  static std::map<std::string, size_t> b;
  return b;
}
std::map<std::string, size_t>& pictureCount() {
  static std::map<std::string, size_t> c;
  return c;
}

// Decodes one picture and copies its rows into the page's pixels at the top
// left, as the box draws a picture into its page.
bool decodeInto(const std::string& bytes, benchkit::DrawingContainer& page, std::vector<unsigned char>& buffer) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  if (bytes.size() < 4) return false;
  int width = 0, height = 0, channels = 3;
  if (data[0] == 0xFF && data[1] == 0xD8) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    width = static_cast<int>(cinfo.image_width);
    height = static_cast<int>(cinfo.image_height);
    jpeg_destroy_decompress(&cinfo);
    buffer.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    benchdecode::plainJpeg(data, bytes.size(), buffer.data());
  } else if (data[0] == 0x89 && data[1] == 'P') {
    if (!benchdecode::plainPng(data, bytes.size(), buffer)) return false;
    width = static_cast<int>((static_cast<unsigned>(data[16]) << 24) | (data[17] << 16) | (data[18] << 8) | data[19]);
    height = static_cast<int>((static_cast<unsigned>(data[20]) << 24) | (data[21] << 16) | (data[22] << 8) | data[23]);
    if (width <= 0 || height <= 0) return false;
    channels = static_cast<int>(buffer.size() / (static_cast<size_t>(width) * static_cast<size_t>(height)));
  } else {
    return false;
  }
  const int rows = std::min(height, page.height()), cols = std::min(width, page.width());
  for (int y = 0; y < rows; ++y) {
    const unsigned char* in = &buffer[static_cast<size_t>(y) * static_cast<size_t>(width) * channels];
    uint32_t* out = page.pixels() + static_cast<size_t>(y) * static_cast<size_t>(page.width());
    for (int x = 0; x < cols; ++x, in += channels) out[x] = (uint32_t{in[0]} << 16) | (uint32_t{in[1]} << 8) | in[2];
  }
  return true;
}

// The visible part of the page onto the screen.
void blit(benchkit::DrawingContainer& page, std::vector<uint32_t>& screen) {
  const int rows = std::min(kScreenHeight, page.height());
  std::memcpy(screen.data(), page.pixels(), static_cast<size_t>(rows) * kWidth * sizeof(uint32_t));
  benchmark::ClobberMemory();
}

void peerRoad(benchmark::State& state, const std::string& name, const std::string& url) {
  benchkit::Fonts fonts(true);
  litehtml::context ctx;
  ctx.load_master_stylesheet(benchkit::kMasterCss);
  std::vector<uint32_t> screen(static_cast<size_t>(kWidth) * kScreenHeight);
  std::vector<unsigned char> pixels;
  auto& times = steps()[name];
  for (auto _ : state) {
    std::map<std::string, double> t;
    // The page on a connection of its own, as the box opens one per page.
    CURL* easy = curl_easy_init();
    auto start = Clock::now();
    const std::string html = fetch(easy, url);
    t["fetch"] = microsSince(start);
    if (html.empty()) {
      curl_easy_cleanup(easy);
      state.SkipWithError(("no page at " + url).c_str());
      return;
    }
    start = Clock::now();
    htmlDocPtr doc = htmlReadMemory(html.data(), static_cast<int>(html.size()), url.c_str(), nullptr,
                                    HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING);
    t["parse"] = microsSince(start);
    std::vector<std::string> pictures;
    if (doc) collectPictures(xmlDocGetRootElement(doc), reinterpret_cast<const xmlChar*>(url.c_str()), pictures);
    xmlFreeDoc(doc);

    benchkit::DrawingContainer container(true);
    start = Clock::now();
    auto page = litehtml::document::createFromString(html.c_str(), &container, &ctx);
    t["tree"] = microsSince(start);
    start = Clock::now();
    page->render(kWidth);
    t["layout"] = microsSince(start);
    start = Clock::now();
    container.resize(kWidth, std::max(page->height(), kScreenHeight));
    const litehtml::position clip(0, 0, kWidth, container.height());
    page->draw(0, 0, 0, &clip);
    t["paint"] = microsSince(start);
    start = Clock::now();
    blit(container, screen);
    t["blit"] = microsSince(start);

    double fetched = 0, decoded = 0;
    for (const std::string& picture : pictures) {
      start = Clock::now();
      const std::string bytes = fetch(easy, picture);
      fetched += microsSince(start);
      start = Clock::now();
      decodeInto(bytes, container, pixels);
      decoded += microsSince(start);
    }
    if (!pictures.empty()) {
      // The repaint once the pictures are in.
      start = Clock::now();
      page->draw(0, 0, 0, &clip);
      t["paint"] += microsSince(start);
      start = Clock::now();
      blit(container, screen);
      t["blit"] += microsSince(start);
    }
    curl_easy_cleanup(easy);
    t["pictures"] = fetched;
    t["decode"] = decoded;
    for (const auto& [step, micros] : t) times[step].push_back(micros);
    pageBytes()[name] = html.size();
    pictureCount()[name] = pictures.size();
  }
}

constexpr const char* kSummed[] = {"fetch", "parse", "layout", "paint", "blit", "pictures", "decode"};

void printPeers() {
  for (const auto& [name, times] : steps()) {
    if (times.empty() || times.begin()->second.empty()) continue;
    std::printf("peers %s", name.c_str());
    double sum = 0;
    for (const char* step : kSummed) {
      const auto it = times.find(step);
      const double median = it == times.end() ? 0 : spreadOf(it->second).median;
      sum += median;
      std::printf(" %s %.0f", step, median);
    }
    std::printf(" tree %.0f sum %.0f bytes %zu count %zu\n", spreadOf(times.at("tree")).median, sum,
                pageBytes()[name], pictureCount()[name]);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* pages = std::getenv("QJN_ROAD_PAGES");
  if (!pages || !*pages) {
    std::printf("QJN_ROAD_PAGES names no page: run bench/page_road.py, which serves the pages\n");
    return 0;
  }
  curl_global_init(CURL_GLOBAL_DEFAULT);
  xmlInitParser();
  std::istringstream words(pages);
  for (std::string word; words >> word;) {
    const size_t eq = word.find('=');
    if (eq == std::string::npos) continue;
    const std::string name = word.substr(0, eq), url = word.substr(eq + 1);
    benchmark::RegisterBenchmark(("BM_PeerRoad/" + name).c_str(),
                                 [name, url](benchmark::State& state) { peerRoad(state, name, url); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  printPeers();
  xmlCleanupParser();
  curl_global_cleanup();
  return 0;
}
#else
int main() {
  std::printf("litehtml not installed: no peers' figures\n");
  return 0;
}
#endif
