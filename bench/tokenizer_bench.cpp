// Markup tokenizer throughput over every HTML page of Debian's Python
// documentation (python3.11-doc), concatenated, side by side with libxml2's
// HTML reader on the same bytes. Prints the ratios (min and median of the
// repetitions) at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "CounterReporter.h"
#include "webbase/markup/HTMLAttr.h"
#include "webbase/markup/HTMLSourStream.h"
#include "webbase/markup/HTMLSource.h"
#include "webbase/markup/TagNames.h"
#include "webbase/tests/PythonDocPages.h"

#ifdef QJN_HAVE_LIBXML2
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>
#endif

namespace {

struct Corpus {
  std::string bytes;
  std::vector<size_t> pageEnds;
};

const Corpus& pages() {
  static const Corpus all = [] {
    Corpus c;
    for (const std::string& p : pythondoc::pagePaths()) {
      c.bytes += pythondoc::readPage(p);
      c.pageEnds.push_back(c.bytes.size());
    }
    return c;
  }();
  return all;
}

const std::string& corpus() { return pages().bytes; }

bool haveCorpus(benchmark::State& state) {
  if (!corpus().empty()) return true;
  state.SkipWithError("python3.11-doc is not installed");
  return false;
}

// What every reader does: each token with the text before it.
void BM_HTMLSource(benchmark::State& state) {
  if (!haveCorpus(state)) return;
  initPaser();
  const String text(corpus().data(), 0, static_cast<long>(corpus().size()));
  long tokens = 0;
  for (auto _ : state) {
    _HTMLSource src(text, tagName2ID);
    _TagInfor tag;
    while (src.getNextTag(&tag)) {
      String before = text.subString(src.m_lTextStart, src.m_lTagStart);
      benchmark::DoNotOptimize(before);
      ++tokens;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(corpus().size()));
  state.counters["tokens"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_HTMLSource)->Unit(benchmark::kMillisecond);

// The HTML parser's stream, texts and attribute texts filled, with every
// attribute read the way elements read them.
void BM_HTMLSourStream(benchmark::State& state) {
  if (!haveCorpus(state)) return;
  initPaser();
  const String text(corpus().data(), 0, static_cast<long>(corpus().size()));
  for (auto _ : state) {
    _HTMLSourStream stream;
    stream.add(text);
    _TagInfor tag;
    while (stream.getNextTag(&tag)) {
      long pos = 0, end = 0;
      while (_HTMLAttr::getLToken(pos, end, tag.m_strAttr)) {
        String value;
        long at = end;
        _HTMLAttr::parseString(at, tag.m_strAttr, value);
        benchmark::DoNotOptimize(value);
        pos = end + 1;
      }
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(corpus().size()));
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
void BM_libxml2_htmlReadMemory(benchmark::State& state) {
  if (!haveCorpus(state)) return;
  const std::string& bytes = corpus();
  for (auto _ : state) {
    htmlDocPtr doc = htmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                    HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_libxml2_htmlReadMemory)->Unit(benchmark::kMillisecond);

// The same bytes read page by page, as a browser would meet them.
void BM_libxml2_htmlReadMemory_PerPage(benchmark::State& state) {
  if (!haveCorpus(state)) return;
  const Corpus& c = pages();
  for (auto _ : state) {
    size_t from = 0;
    for (size_t end : c.pageEnds) {
      htmlDocPtr doc = htmlReadMemory(c.bytes.data() + from, static_cast<int>(end - from), nullptr, nullptr,
                                      HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
      benchmark::DoNotOptimize(doc);
      xmlFreeDoc(doc);
      from = end;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(c.bytes.size()));
}
BENCHMARK(BM_libxml2_htmlReadMemory_PerPage)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv) {
  CounterReporter reporter("bytes_per_second");
  if (!runRepeated(argc, argv, reporter)) return 1;
  std::printf("corpus: %.1f MB; rates in MB/s, min / median of the repetitions\n",
              static_cast<double>(corpus().size()) / 1e6);
  for (const char* ours : {"BM_HTMLSource", "BM_HTMLSourStream"}) {
    const Spread r = reporter.counter(ours);
    if (!r) continue;
    for (const char* theirs : {"BM_libxml2_htmlReadMemory", "BM_libxml2_htmlReadMemory_PerPage"}) {
      const Spread x = reporter.counter(theirs);
      if (!x) continue;
      std::printf("%s %.0f / %.0f vs %s %.1f / %.1f: ", ours, r.min / 1e6, r.median / 1e6, theirs, x.min / 1e6,
                  x.median / 1e6);
      printRatio(r, x);
      std::printf("\n");
    }
  }
  return 0;
}
