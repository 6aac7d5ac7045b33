// The feed converter over a generated feed of about 1 MB (500 items with
// CDATA descriptions) in both layouts, side by side with libxml2 reading the
// same bytes and writing the same page by a walk over its tree (the same
// escapes and the same CDATA filter, so only the reading differs).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/CounterReporter.h"
#include "signage/feed/FeedText.h"
#include "signage/feed/RSSPage.h"

#ifdef QJN_HAVE_LIBXML2
#include <libxml/parser.h>
#include <libxml/tree.h>
#endif

namespace {

const std::string& feed() {
  static const std::string text = [] {
    std::string s = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Bench &amp; news</title>"
                    "<ttl>5</ttl><lastBuildDate>Tue, 15 Dec 2026</lastBuildDate>\n";
    const std::string filler(1800, 'x');
    for (int i = 0; i < 500; ++i) {
      s += "<item><title>Headline " + std::to_string(i) + " &amp; more</title><link>http://127.0.0.1/" +
           std::to_string(i) + "</link><description><![CDATA[<p><b>Item " + std::to_string(i) + "</b> " + filler +
           "<iframe src=x></iframe></p>]]></description></item>\n";
    }
    return s + "</channel></rss>\n";
  }();
  return text;
}

void convert(benchmark::State& state, int layout) {
  const String text(feed().c_str());
  size_t bytes = 0;
  for (auto _ : state) {
    char* page = parseRSS(text, "http://127.0.0.1/feed.xml", layout);
    bytes = page ? strlen(page) : 0;
    benchmark::DoNotOptimize(page);
    free(page);
  }
  state.counters["page_bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(feed().size()));
}

void BM_ParseRSS_Table(benchmark::State& state) { convert(state, 0); }
void BM_ParseRSS_Ticker(benchmark::State& state) { convert(state, 1); }
BENCHMARK(BM_ParseRSS_Table);
BENCHMARK(BM_ParseRSS_Ticker);

#ifdef QJN_HAVE_LIBXML2
bool named(const xmlNode* n, const char* name) {
  return n->type == XML_ELEMENT_NODE && strcmp(reinterpret_cast<const char*>(n->name), name) == 0;
}

std::string contentOf(const xmlNode* n) {
  xmlChar* c = xmlNodeGetContent(n);
  std::string s = c ? reinterpret_cast<const char*>(c) : "";
  xmlFree(c);
  return s;
}

// The same page by a tree walk: titles escaped, CDATA filtered.
std::string walk(const xmlDoc* doc, bool table) {
  std::string page, channelTitle;
  const xmlNode* rss = xmlDocGetRootElement(doc);
  for (const xmlNode* ch = rss ? rss->children : nullptr; ch; ch = ch->next) {
    if (!named(ch, "channel")) continue;
    bool head = false;
    for (const xmlNode* n = ch->children; n; n = n->next) {
      if (named(n, "title")) {
        const std::string t = contentOf(n);
        channelTitle.clear();
        appendEscapedWhole(channelTitle, t.data(), static_cast<long>(t.size()));
      }
      if (!named(n, "item")) continue;
      for (const xmlNode* i = n->children; i; i = i->next) {
        if (named(i, "title")) {
          if (!head) {
            head = true;
            page += "\n<head><style>\n.RowStyle  {  BORDER: #a0a0a0 3px solid; } </style></head>\n <body>";
            page += table ? "<body>\n<table cellspacing=0 cellpadding=5>" : "\n<marquee>";
            page += channelTitle;
          }
          const std::string t = contentOf(i);
          page += table ? "\n<tr> <td bgcolor=\"#FFFF00\"> <font size=3 color=#120780> " : "&nbsp;&nbsp;&nbsp;";
          appendEscapedWhole(page, t.data(), static_cast<long>(t.size()));
          if (table) page += "\n</font></td></tr>";
        } else if (table && named(i, "description")) {
          const std::string d = contentOf(i);
          page += "\n<tr><td>\n\n<div class='itemdetails'>\n";
          appendWithoutEmbeddingTags(page, d.data(), static_cast<long>(d.size()));
          page += "\n</div>\n\n</tr></td>\n";
        }
      }
    }
    page += table ? "\n</table></body>" : "</marquee></body>";
  }
  return page;
}

void libxml(benchmark::State& state, bool table) {
  size_t bytes = 0;
  for (auto _ : state) {
    xmlDoc* doc = xmlReadMemory(feed().data(), static_cast<int>(feed().size()), "feed.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    const std::string page = doc ? walk(doc, table) : std::string();
    bytes = page.size();
    benchmark::DoNotOptimize(page.data());
    xmlFreeDoc(doc);
  }
  state.counters["page_bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(feed().size()));
}

void BM_Libxml2_Table(benchmark::State& state) { libxml(state, true); }
void BM_Libxml2_Ticker(benchmark::State& state) { libxml(state, false); }
BENCHMARK(BM_Libxml2_Table);
BENCHMARK(BM_Libxml2_Ticker);
#endif

}  // namespace
