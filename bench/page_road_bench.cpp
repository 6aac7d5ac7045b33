// The peers' side of the page road benchmark (bench/page_road.py): the steps
// the box takes from a URL to the last pixel of a page, done in one process
// by libcurl (the page and each picture, from the same nginx), litehtml (its
// own parse and styling of the page, the pictures found in its tree, render
// at 1280 and draw into a pixel buffer, its text measured by the toolkit's
// font engine as the box measures, each character drawn as one cell),
// libjpeg and libpng (each picture decoded and copied into the page's
// pixels, a canvas kept from road to road as the box keeps its own), and a copy of the visible 1280x720 part as the blit. Pages with
// pictures are drawn and blitted again once the pictures are in, as the box
// repaints.
//
// The pages come from the script as "name=url" words in QJN_ROAD_PAGES. The
// program reads its standard input: for each line it reads it makes one
// road of every page, in the order given, and prints one line per page,
//   peers <name> fetch <us> parse <us> layout <us> paint <us> blit <us>
//         pictures <us> decode <us> whole <us> bytes <n> count <n>
// ("whole" is the wall time of the road, from the first byte asked for to
// the last blit), then "round done". So the script runs the box's rounds and
// the peers' in turn, a busy spell of the machine falling on both alike.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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
std::string fetchBody(CURL* easy, const std::string& url) {
  std::string body;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, sink);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
  long status = 0;
  if (curl_easy_perform(easy) != CURLE_OK) return {};
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  return status == 200 ? body : std::string();
}

// The pictures of a page as absolute URLs: the SRC of each IMG in litehtml's
// tree, resolved against the page's URL.
std::vector<std::string> collectPictures(litehtml::document& page, const std::string& url) {
  std::vector<std::string> out;
  CURLU* base = curl_url();
  curl_url_set(base, CURLUPART_URL, url.c_str(), 0);
  for (const litehtml::element::ptr& img : page.root()->select_all(litehtml::tstring(_t("img")))) {
    const litehtml::tchar_t* src = img->get_attr(_t("src"));
    if (!src) continue;
    CURLU* resolved = curl_url_dup(base);
    char* full = nullptr;
    if (curl_url_set(resolved, CURLUPART_URL, src, 0) == CURLUE_OK &&
        curl_url_get(resolved, CURLUPART_URL, &full, 0) == CURLUE_OK)
      out.emplace_back(full);
    curl_free(full);
    curl_url_cleanup(resolved);
  }
  curl_url_cleanup(base);
  return out;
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

// The peers' state kept from road to road: the fonts, litehtml's context
// with its sheet, the screen and the page's canvas (its storage kept, as the
// box keeps its own; each road still fills it white).
class Peers {
 public:
  Peers() : m_fonts(true), m_screen(static_cast<size_t>(kWidth) * kScreenHeight), m_container(true) {
    m_ctx.load_master_stylesheet(benchkit::kMasterCss);
  }

  // One road of the page at `url`: microseconds by step, then "whole", and
  // the page's bytes and picture count; false when there was no page.
  bool road(const std::string& url, std::vector<std::pair<std::string, double>>& steps, size_t& bytes,
            size_t& count) {
    double paint = 0, blitted = 0, fetched = 0, decoded = 0;
    const auto begin = Clock::now();
    // The page on a connection of its own, as the box opens one per page.
    CURL* easy = curl_easy_init();
    auto start = Clock::now();
    const std::string html = fetchBody(easy, url);
    const double fetch = microsSince(start);
    if (html.empty()) {
      curl_easy_cleanup(easy);
      return false;
    }
    benchkit::DrawingContainer& container = m_container;
    start = Clock::now();
    auto page = litehtml::document::createFromString(html.c_str(), &container, &m_ctx);
    const std::vector<std::string> pictures = collectPictures(*page, url);
    const double parse = microsSince(start);
    start = Clock::now();
    page->render(kWidth);
    const double layout = microsSince(start);
    start = Clock::now();
    container.resize(kWidth, std::max(page->height(), kScreenHeight));
    const litehtml::position clip(0, 0, kWidth, container.height());
    page->draw(0, 0, 0, &clip);
    paint = microsSince(start);
    start = Clock::now();
    blit(container, m_screen);
    blitted = microsSince(start);
    for (const std::string& picture : pictures) {
      start = Clock::now();
      const std::string body = fetchBody(easy, picture);
      fetched += microsSince(start);
      start = Clock::now();
      decodeInto(body, container, m_pixels);
      decoded += microsSince(start);
    }
    if (!pictures.empty()) {
      // The repaint once the pictures are in.
      start = Clock::now();
      page->draw(0, 0, 0, &clip);
      paint += microsSince(start);
      start = Clock::now();
      blit(container, m_screen);
      blitted += microsSince(start);
    }
    const double whole = microsSince(begin);
    curl_easy_cleanup(easy);
    steps = {{"fetch", fetch},    {"parse", parse},       {"layout", layout},  {"paint", paint},
             {"blit", blitted},   {"pictures", fetched},  {"decode", decoded}, {"whole", whole}};
    bytes = html.size();
    count = pictures.size();
    return true;
  }

 private:
  benchkit::Fonts m_fonts;
  litehtml::context m_ctx;
  std::vector<uint32_t> m_screen;
  benchkit::DrawingContainer m_container;
  std::vector<unsigned char> m_pixels;
};

// The "name=url" words of QJN_ROAD_PAGES.
std::vector<std::pair<std::string, std::string>> roadsNamed(const char* pages) {
  std::vector<std::pair<std::string, std::string>> roads;
  std::istringstream words(pages);
  for (std::string word; words >> word;) {
    const size_t eq = word.find('=');
    if (eq != std::string::npos) roads.emplace_back(word.substr(0, eq), word.substr(eq + 1));
  }
  return roads;
}

// One road of every page per line read; 1 when a page could not be had.
int serveRounds(const std::vector<std::pair<std::string, std::string>>& roads) {
  Peers peers;
  for (std::string line; std::getline(std::cin, line);) {
    for (const auto& [name, url] : roads) {
      std::vector<std::pair<std::string, double>> steps;
      size_t bytes = 0, count = 0;
      if (!peers.road(url, steps, bytes, count)) {
        std::printf("no page at %s\n", url.c_str());
        return 1;
      }
      std::printf("peers %s", name.c_str());
      for (const auto& [step, micros] : steps) std::printf(" %s %.0f", step.c_str(), micros);
      std::printf(" bytes %zu count %zu\n", bytes, count);
    }
    std::printf("round done\n");
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace

int main() {
  const char* pages = std::getenv("QJN_ROAD_PAGES");
  if (!pages || !*pages) {
    std::printf("QJN_ROAD_PAGES names no page: run bench/page_road.py, which serves the pages\n");
    return 0;
  }
  curl_global_init(CURL_GLOBAL_DEFAULT);
  const int status = serveRounds(roadsNamed(pages));
  curl_global_cleanup();
  return status;
}
#else
int main() {
  std::printf("litehtml not installed: no peers' figures\n");
  return 0;
}
#endif
