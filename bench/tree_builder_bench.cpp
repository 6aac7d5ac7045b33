// The page's tree builder over every HTML page of Debian's Python
// documentation (python3.11-doc), page by page: each text built into the
// tree of a page without view and with a stale transaction id (nothing is
// fetched, no script runs) and the page deleted, beside libxml2's HTML
// reader building and freeing its tree from the same bytes. Prints the time
// ratio (min and median of the repetitions), the peak heap of the largest
// page on both sides and the page where ours takes most above libxml2's
// (the peak heap of each page, measured outside the timed runs). Each side
// also runs with 20,000 and 100,000 free chunks left in the heap before it
// starts, as a box that has run for long has them (ratios per heap), and
// the memory the page's bound counted for each page is set beside the heap
// its tree holds.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "CounterReporter.h"
#include "document/page/HTMLPage.h"
#include "layout/tree/BrowserServices.h"
#include "webbase/markup/TagNames.h"
#include "webbase/tests/PythonDocPages.h"

#ifdef QJN_HAVE_LIBXML2
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>
#include <libxml/xmlmemory.h>
#endif

// Heap bytes: our operator new and libxml2's allocator both count here.
#include "HeapCount.h"

namespace {

struct Page {
  std::string path;
  String text;
  std::string bytes;
};

const std::vector<Page>& pages() {
  static const std::vector<Page> all = [] {
    std::vector<Page> out;
    for (const std::string& path : pythondoc::pagePaths()) {
      Page p;
      p.path = path;
      p.bytes = pythondoc::readPage(path);
      p.text = String(p.bytes.data(), 0, static_cast<long>(p.bytes.size()));
      out.push_back(std::move(p));
    }
    return out;
  }();
  return all;
}

size_t corpusBytes() {
  size_t n = 0;
  for (const Page& p : pages()) n += p.bytes.size();
  return n;
}

bool haveCorpus(benchmark::State& state) {
  if (!pages().empty()) return true;
  state.SkipWithError("python3.11-doc is not installed");
  return false;
}

// Free chunks of the C heap between chunks in use (their sizes spread over
// the small bins), for the life of the object: every other one of a run of
// chunks taken in a row is freed, so none merge.
class FragmentedHeap {
 public:
  explicit FragmentedHeap(size_t freeChunks) {
    std::vector<void*> run(2 * freeChunks);
    for (size_t i = 0; i < run.size(); ++i) run[i] = std::malloc(24 + (i / 2 * 37) % 500);
    m_held.reserve(freeChunks);
    for (size_t i = 0; i < run.size(); i += 2) {
      std::free(run[i]);
      m_held.push_back(run[i + 1]);
    }
  }
  ~FragmentedHeap() {
    for (void* p : m_held) std::free(p);
  }
  FragmentedHeap(const FragmentedHeap&) = delete;
  FragmentedHeap& operator=(const FragmentedHeap&) = delete;

 private:
  std::vector<void*> m_held;
};

// The free chunks each side is also measured with.
constexpr int64_t kFreeChunks[] = {0, 20000, 100000};

// The heap one page took at most above what was in use before it.
template <typename Build>
long long pagePeak(Build build, const Page& p) {
  const long long base = heap::inUse.load();
  heap::peak = base;
  build(p);
  return heap::peak.load() - base;
}

// The most heap one page took.
template <typename Build>
long long largestPeak(Build build) {
  long long most = 0;
  for (const Page& p : pages()) most = std::max(most, pagePeak(build, p));
  return most;
}

void buildOurs(const Page& p) {
  auto* page = new _HTMLPage(nullptr, p.text, String("file:///usr/share/doc/python3.11/html/x.html"),
                             String("text/html"));
  // A transaction id that is not the browser's: no sheet or script fetch.
  page->setXctID(getXctID() + 1);
  page->parse();
  benchmark::DoNotOptimize(page->m_pRootTag);
  delete page;
}

void BM_TreeBuilder_PerPage(benchmark::State& state) {
  if (!haveCorpus(state)) return;
  initPaser();
  const FragmentedHeap fragments(static_cast<size_t>(state.range(0)));
  for (auto _ : state)
    for (const Page& p : pages()) buildOurs(p);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(corpusBytes()));
  state.counters["peak_kb"] = static_cast<double>(largestPeak(buildOurs)) / 1024;
}
BENCHMARK(BM_TreeBuilder_PerPage)->ArgName("free_chunks")->Arg(kFreeChunks[0])->Arg(kFreeChunks[1])->Arg(kFreeChunks[2])->Unit(benchmark::kMillisecond);

// The page's bound counts what it builds: the count beside the heap the
// built tree holds (the lowest, median and highest ratio over the pages).
void printCountedBesideHeap() {
  initPaser();
  std::vector<double> ratios;
  for (const Page& p : pages()) {
    const long long base = heap::inUse.load();
    auto* page = new _HTMLPage(nullptr, p.text, String("file:///usr/share/doc/python3.11/html/x.html"),
                               String("text/html"));
    page->setXctID(getXctID() + 1);
    page->parse();
    const long long held = heap::inUse.load() - base;
    if (held > 0) ratios.push_back(static_cast<double>(page->memory()->used()) / static_cast<double>(held));
    delete page;
  }
  const Spread s = spreadOf(ratios);
  if (!s) return;
  std::printf("page bound's count beside the heap a built page holds: lowest %.2f, median %.2f, highest %.2f\n",
              s.min, s.median, *std::max_element(ratios.begin(), ratios.end()));
}

#ifdef QJN_HAVE_LIBXML2
void buildLibxml2(const Page& p) {
  htmlDocPtr doc = htmlReadMemory(p.bytes.data(), static_cast<int>(p.bytes.size()), nullptr, nullptr,
                                  HTML_PARSE_NONET | HTML_PARSE_NOERROR);
  benchmark::DoNotOptimize(doc);
  xmlFreeDoc(doc);
}

void BM_libxml2_htmlReadMemory_PerPage(benchmark::State& state) {
  if (!haveCorpus(state)) return;
  const FragmentedHeap fragments(static_cast<size_t>(state.range(0)));
  for (auto _ : state)
    for (const Page& p : pages()) buildLibxml2(p);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(corpusBytes()));
  state.counters["peak_kb"] = static_cast<double>(largestPeak(buildLibxml2)) / 1024;
}
BENCHMARK(BM_libxml2_htmlReadMemory_PerPage)->ArgName("free_chunks")->Arg(kFreeChunks[0])->Arg(kFreeChunks[1])->Arg(kFreeChunks[2])->Unit(benchmark::kMillisecond);

// The page whose peak heap is the most above libxml2's, by ratio.
void printHeapiestPage() {
  initPaser();
  double worst = 0;
  const Page* at = nullptr;
  long long ours = 0, theirs = 0;
  for (const Page& p : pages()) {
    const long long a = pagePeak(buildOurs, p), b = pagePeak(buildLibxml2, p);
    if (b > 0 && static_cast<double>(a) / static_cast<double>(b) > worst) {
      worst = static_cast<double>(a) / static_cast<double>(b);
      at = &p;
      ours = a;
      theirs = b;
    }
  }
  if (!at) return;
  std::printf("most peak heap beside libxml2's: %s, KiB ours %.0f, libxml2 %.0f (%.2fx)\n", at->path.c_str(),
              static_cast<double>(ours) / 1024, static_cast<double>(theirs) / 1024, worst);
}

char* countedStrdup(const char* s) {
  const size_t n = std::strlen(s) + 1;
  auto* copy = static_cast<char*>(heap::allocate(n));
  std::memcpy(copy, s, n);
  return copy;
}

void* countedRealloc(void* p, size_t n) {
  heap::remove(p);
  void* q = std::realloc(p, n ? n : 1);
  heap::add(q ? q : p);
  return q;
}

void* countedMalloc(size_t n) {
  void* p = std::malloc(n ? n : 1);
  heap::add(p);
  return p;
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef QJN_HAVE_LIBXML2
  xmlMemSetup(heap::release, countedMalloc, countedRealloc, countedStrdup);
  xmlInitParser();
#endif
  CounterReporter reporter("peak_kb");
  if (!runRepeated(argc, argv, reporter)) return 1;
  std::printf("corpus: %zu pages, %.1f MB\n", pages().size(), static_cast<double>(corpusBytes()) / 1e6);
  for (int64_t chunks : kFreeChunks) {
    const std::string arg = "/free_chunks:" + std::to_string(chunks);
    const Spread ours = reporter.time("BM_TreeBuilder_PerPage" + arg);
    const Spread theirs = reporter.time("BM_libxml2_htmlReadMemory_PerPage" + arg);
    std::printf("build and delete, %lld free chunks before, ms per corpus: ours %.1f / %.1f, libxml2 %.1f / %.1f: ",
                static_cast<long long>(chunks), ours.min, ours.median, theirs.min, theirs.median);
    printRatio(ours, theirs);
    std::printf("\n");
  }
  std::printf("peak heap of the largest page, KiB: ours %.0f, libxml2 %.0f\n",
              reporter.counter("BM_TreeBuilder_PerPage/free_chunks:0").median,
              reporter.counter("BM_libxml2_htmlReadMemory_PerPage/free_chunks:0").median);
  printCountedBesideHeap();
#ifdef QJN_HAVE_LIBXML2
  printHeapiestPage();
#endif
  return 0;
}
