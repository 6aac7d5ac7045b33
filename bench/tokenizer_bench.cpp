// Markup tokenizer throughput over every HTML page of Debian's Python
// documentation (python3.11-doc), read page by page as a browser meets them,
// side by side with libxml2's HTML parser on the same pages with no tree
// built (its SAX interface with empty callbacks: tags found, attributes
// split into names and values, text found, the entities of values and text
// decoded). The row set beside it is the parser's stream with every
// attribute walked and each value delimited (BM_HTMLSourStream; entities
// are decoded later, by what uses them); the bare tokenizer
// (BM_HTMLSource: tags found and the text between them sliced, no
// attribute split) and libxml2's htmlReadMemory, which also builds and
// frees a tree, are shown as references only. Prints the ratio of the
// like-for-like row (min and median of the interleaved repetitions) at the
// end, and the ratio of each page alone: its lowest and median over the
// pages.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "CounterReporter.h"
#include "layout/tree/AttributeWalk.h"
#include "webbase/markup/HTMLAttr.h"
#include "webbase/markup/HTMLSourStream.h"
#include "webbase/markup/HTMLSource.h"
#include "webbase/markup/TagNames.h"
#include "webbase/tests/PythonDocPages.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define QJN_HAVE_CALLGRIND 1
#endif

#ifdef QJN_HAVE_LIBXML2
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>
#endif

namespace {

// The pages, each as its bytes and as the text our readers take (made
// before any timing: both sides get the page already in memory).
struct Corpus {
  std::string bytes;
  std::vector<size_t> pageEnds;
  std::vector<String> pageTexts;
  std::vector<std::string> names;
  size_t pageStart(size_t i) const { return i ? pageEnds[i - 1] : 0; }
  size_t pageSize(size_t i) const { return pageEnds[i] - pageStart(i); }
  const char* pageBytes(size_t i) const { return bytes.data() + pageStart(i); }
};

const Corpus& pages() {
  static const Corpus all = [] {
    Corpus c;
    for (const std::string& p : pythondoc::pagePaths()) {
      const std::string page = pythondoc::readPage(p);
      c.bytes += page;
      c.pageEnds.push_back(c.bytes.size());
      c.pageTexts.emplace_back(page.data(), 0, static_cast<long>(page.size()));
      c.names.push_back(p.substr(std::string(pythondoc::kRoot).size() + 1));
    }
    return c;
  }();
  return all;
}

bool haveCorpus(benchmark::State& state) {
  if (!pages().bytes.empty()) return true;
  state.SkipWithError("python3.11-doc is not installed");
  return false;
}

// What every reader does: each token with the text before it, taken as the
// parser's stream takes it (a view of the page whose bounds move, no counter
// change per token; libxml2 hands its callbacks a pointer and a length). The
// number of tokens.
long sourceTokens(const String& text) {
  _HTMLSource src(text, tagName2ID);
  _TagInfor tag;
  String before;
  long tokens = 0;
  while (src.getNextTag(&tag)) {
    src.sliceInto(src.m_lTextStart, src.m_lTagStart, before);
    benchmark::DoNotOptimize(before);
    ++tokens;
  }
  return tokens;
}

// The HTML parser's stream, texts and attribute texts filled, with every
// attribute walked the way elements walk them: each name, and the value of
// each name that has one read as an element reads the values it knows (the
// walk then goes on after the value).
void streamTokens(const String& text) {
  _HTMLSourStream stream;
  stream.add(text);
  _TagInfor tag;
  while (stream.getNextTag(&tag))
    walkAttributeText(tag.m_strAttr, [](const String& name, long& end, const String& attr) {
      benchmark::DoNotOptimize(name);
      if (!valueFollows(end, attr)) return false;
      String value;
      _HTMLAttr::parseString(end, attr, value);
      benchmark::DoNotOptimize(value);
      return true;
    });
}

// Every page in turn through `read`, the corpus bytes per iteration.
template <typename Read>
void everyPage(benchmark::State& state, Read read) {
  if (!haveCorpus(state)) return;
  initPaser();
  const Corpus& c = pages();
  for (auto _ : state)
    for (size_t i = 0; i < c.pageEnds.size(); ++i) read(c, i);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(c.bytes.size()));
}

void BM_HTMLSource(benchmark::State& state) {
  long tokens = 0;
  everyPage(state, [&](const Corpus& c, size_t i) { tokens += sourceTokens(c.pageTexts[i]); });
  state.counters["tokens"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_HTMLSource)->Unit(benchmark::kMillisecond);

void BM_HTMLSourStream(benchmark::State& state) {
  everyPage(state, [](const Corpus& c, size_t i) { streamTokens(c.pageTexts[i]); });
}
BENCHMARK(BM_HTMLSourStream)->Unit(benchmark::kMillisecond);

// Text a page's scripts write while it is parsed: 2 MB in 20,000 writes of
// 100 bytes, each followed by reading what is there (range 1) or all read
// at the end (range 0). The time grows with the bytes, not with the writes
// times the text already written.
void BM_HTMLSourStream_ScriptWrites(benchmark::State& state) {
  initPaser();
  const bool readAsWritten = state.range(0) != 0;
  const int writes = 20000;
  std::string piece = "<b>";
  while (piece.size() < 100) piece += 'w';
  const String write(piece.data(), 0, static_cast<long>(piece.size()));
  long tokens = 0;
  for (auto _ : state) {
    _HTMLSourStream stream;
    stream.add(String("<p>page"));
    _TagInfor tag;
    stream.getNextTag(&tag);
    for (int i = 0; i < writes; ++i) {
      stream.add(write);
      if (readAsWritten && stream.getNextTag(&tag)) ++tokens;
    }
    while (stream.getNextTag(&tag)) ++tokens;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * writes * static_cast<int64_t>(piece.size()));
  state.counters["tokens"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_HTMLSourStream_ScriptWrites)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

#ifdef QJN_HAVE_LIBXML2
constexpr int kLibxmlOptions = HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET;

// libxml2's parser told of every tag, attribute list, text, comment and
// script text by callbacks that do nothing: it tokenizes and builds no tree.
const htmlSAXHandler& emptyCallbacks() {
  static const htmlSAXHandler handler = [] {
    htmlSAXHandler h{};
    h.startElement = [](void*, const xmlChar*, const xmlChar**) {};
    h.endElement = [](void*, const xmlChar*) {};
    h.characters = [](void*, const xmlChar*, int) {};
    h.ignorableWhitespace = h.characters;
    h.cdataBlock = h.characters;
    h.comment = [](void*, const xmlChar*) {};
    h.processingInstruction = [](void*, const xmlChar*, const xmlChar*) {};
    return h;
  }();
  return handler;
}

void libxmlSax(const char* bytes, size_t size) {
  htmlSAXHandler handler = emptyCallbacks();
  htmlParserCtxtPtr ctxt = htmlCreatePushParserCtxt(&handler, nullptr, nullptr, 0, nullptr, XML_CHAR_ENCODING_NONE);
  if (!ctxt) return;
  htmlCtxtUseOptions(ctxt, kLibxmlOptions);
  htmlParseChunk(ctxt, bytes, static_cast<int>(size), 1);
  benchmark::DoNotOptimize(ctxt->myDoc);
  htmlFreeParserCtxt(ctxt);
}

void BM_libxml2_SAX(benchmark::State& state) {
  everyPage(state, [](const Corpus& c, size_t i) { libxmlSax(c.pageBytes(i), c.pageSize(i)); });
}
BENCHMARK(BM_libxml2_SAX)->Unit(benchmark::kMillisecond);

// For reference only, not the same work: the same pages read into a tree,
// which is then freed.
void BM_libxml2_htmlReadMemory_Tree(benchmark::State& state) {
  everyPage(state, [](const Corpus& c, size_t i) {
    htmlDocPtr doc = htmlReadMemory(c.pageBytes(i), static_cast<int>(c.pageSize(i)), nullptr, nullptr, kLibxmlOptions);
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
  });
}
BENCHMARK(BM_libxml2_htmlReadMemory_Tree)->Unit(benchmark::kMillisecond);

// Microseconds of the fastest of `rounds` runs of each reader on one page,
// the two readers run in turn; each run reads the page again until some
// 200 kB are read, so the clock's grain does not count.
std::pair<double, double> pageTimes(const Corpus& c, size_t i, int rounds) {
  using Clock = std::chrono::steady_clock;
  const int reads = static_cast<int>(std::max<size_t>(1, 200000 / (c.pageSize(i) + 1)));
  auto timed = [reads](auto read) {
    const auto start = Clock::now();
    for (int r = 0; r < reads; ++r) read();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / reads;
  };
  double ours = 1e300, theirs = 1e300;
  for (int r = 0; r < rounds; ++r) {
    ours = std::min(ours, timed([&] { streamTokens(c.pageTexts[i]); }));
    theirs = std::min(theirs, timed([&] { libxmlSax(c.pageBytes(i), c.pageSize(i)); }));
  }
  return {ours, theirs};
}

// The ratio libxml2 / ours of each page alone: the lowest (with its page),
// the median, and how many pages fall short of `goal`.
void printPageRatios(double goal) {
  const Corpus& c = pages();
  std::vector<double> ratios;
  size_t lowest = 0, under = 0;
  for (size_t i = 0; i < c.pageEnds.size(); ++i) {
    const auto [ours, theirs] = pageTimes(c, i, 5);
    ratios.push_back(theirs / ours);
    if (ratios.back() < ratios[lowest]) lowest = i;
    if (ratios.back() < goal) ++under;
  }
  if (ratios.empty()) return;
  const Spread spread = spreadOf(ratios);
  std::printf("page by page (fastest of 5 in turn each), BM_HTMLSourStream against libxml2's SAX: ratio lowest %.2f "
              "(%s, %zu bytes), median %.2f; %zu of %zu pages under %.0fx\n",
              spread.min, c.names[lowest].c_str(), c.pageSize(lowest), spread.median, under, ratios.size(), goal);
}
#endif

// Instruction counts (machine load does not move them): "--once=ours",
// "--once=stream" (the parser's stream with every attribute read) or
// "--once=libxml2", optionally with "--page=<name under the corpus root>"
// (repeatable; every page when none is named), reads each page once with
// that reader, one readOnePage call per page, and exits. Under
//   valgrind --tool=callgrind --toggle-collect=*readOnePage*
// each page's count is written as a dump of its own named after the page
// (callgrind's client request, when its header was there at build time);
// bench/tokenizer_instructions.sh runs both readers and prints the ratios.
__attribute__((noinline)) long readOnePage(const Corpus& c, size_t i, const std::string& side) {
  if (side == "ours") return sourceTokens(c.pageTexts[i]);
  if (side == "stream") {
    streamTokens(c.pageTexts[i]);
    return 0;
  }
#ifdef QJN_HAVE_LIBXML2
  libxmlSax(c.pageBytes(i), c.pageSize(i));
#endif
  return 0;
}

int readOnceFromCommandLine(int argc, char** argv) {
  std::string side;
  std::vector<std::string> named;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--once=", 0) == 0) side = arg.substr(7);
    if (arg.rfind("--page=", 0) == 0) named.push_back(arg.substr(7));
  }
  if (side.empty()) return -1;
  if (side != "ours" && side != "stream" && side != "libxml2") {
    std::fprintf(stderr, "--once takes ours, stream or libxml2\n");
    return 1;
  }
  const Corpus& c = pages();
  std::vector<size_t> which;
  for (size_t i = 0; i < c.names.size(); ++i)
    if (named.empty() || std::find(named.begin(), named.end(), c.names[i]) != named.end()) which.push_back(i);
  if (which.size() < std::max<size_t>(named.size(), 1)) {
    std::fprintf(stderr, "some named pages are not in the corpus (or python3.11-doc is not installed)\n");
    return 1;
  }
  initPaser();
  for (size_t i : which) {
    readOnePage(c, i, side);
#ifdef QJN_HAVE_CALLGRIND
    CALLGRIND_DUMP_STATS_AT(c.names[i].c_str());
#endif
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (const int once = readOnceFromCommandLine(argc, argv); once >= 0) return once;
  CounterReporter reporter("bytes_per_second");
  if (!runRepeated(argc, argv, reporter)) return 1;
  std::printf("corpus: %zu pages, %.1f MB, read page by page; rates in MB/s, min / median of the repetitions\n",
              pages().pageEnds.size(), static_cast<double>(pages().bytes.size()) / 1e6);
  const Spread tree = reporter.counter("BM_libxml2_htmlReadMemory_Tree");
  if (tree)
    std::printf("reference, not the same work: libxml2's htmlReadMemory with its tree %.1f / %.1f MB/s\n",
                tree.min / 1e6, tree.median / 1e6);
  const Spread sax = reporter.counter("BM_libxml2_SAX");
  const Spread bare = reporter.counter("BM_HTMLSource");
  if (bare && sax) {
    std::printf("reference, not the same work: BM_HTMLSource (tags and text, no attribute split) %.0f / %.0f, ",
                bare.min / 1e6, bare.median / 1e6);
    printRatio(bare, sax);
    std::printf(" of libxml2's SAX\n");
  }
  const Spread stream = reporter.counter("BM_HTMLSourStream");
  if (stream && sax) {
    std::printf("tags, attributes and text: BM_HTMLSourStream (every attribute walked, each value delimited) "
                "%.0f / %.0f vs libxml2's SAX with empty callbacks %.1f / %.1f: ",
                stream.min / 1e6, stream.median / 1e6, sax.min / 1e6, sax.median / 1e6);
    printRatio(stream, sax);
    const bool met = stream.median >= 10 * sax.median;
    std::printf(" (goal 10: %s)\n", met ? "met" : "NOT met");
  }
#ifdef QJN_HAVE_LIBXML2
  if (sax) printPageRatios(10);
#endif
  return 0;
}
