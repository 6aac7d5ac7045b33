// The feed converter over a generated feed of about 1 MB (500 items with
// CDATA descriptions) in both layouts, side by side with libxml2 reading the
// same bytes and writing the same page by a walk over its tree (the same
// escapes and the same CDATA filter, so only the reading differs). Five
// interleaved repetitions; prints the ratio of each layout (min and median)
// and whether both sides wrote the same bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "bench/CounterReporter.h"
#include "signage/feed/FeedText.h"
#include "signage/feed/RSSPage.h"

#ifdef QJN_HAVE_LIBXML2
#include <libxml/parser.h>
#include <libxml/tree.h>
#endif

namespace {

// Converts one generated feed by two routes and compares both speed and output. The timed loops
// call parseRSS, or parse with libxml2 and let PageWalk write the page; both take their input from
// the shared text of feed(). Once runRepeated has finished, main builds each page again outside
// the timing and compares the bytes, and only equal pages get a ratio. Without QJN_HAVE_LIBXML2
// just the parseRSS figures are printed. The address is passed to both routes because the page's
// refresh line contains it.
constexpr const char* kFeedURL = "http://127.0.0.1/feed.xml";

// Built on the first call and kept for the whole run, so both converters read identical bytes. The
// &amp; in the titles exercises escaping, and the iframe inside the CDATA exercises the tag
// filter.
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

// Our page of the feed in a layout (0 table, 1 ticker).
std::string ourPage(int layout) {
  // The returned page is the caller's to release with free(); a null page becomes an empty string.
  char* page = parseRSS(String(feed().c_str()), kFeedURL, layout);
  std::string bytes = page ? page : "";
  free(page);
  return bytes;
}

void convert(benchmark::State& state, int layout) {
  // The String is made once, outside the loop, so its construction is not timed; measuring the
  // page's length and freeing it are.
  const String text(feed().c_str());
  size_t bytes = 0;
  for (auto _ : state) {
    char* page = parseRSS(text, kFeedURL, layout);
    bytes = page ? strlen(page) : 0;
    benchmark::DoNotOptimize(page);
    free(page);
  }
  state.counters["page_bytes"] = static_cast<double>(bytes);
  // Counts feed bytes read, not page bytes written, as the libxml2 side does, so the two rates can
  // be compared.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(feed().size()));
}

void BM_ParseRSS_Table(benchmark::State& state) { convert(state, 0); }
void BM_ParseRSS_Ticker(benchmark::State& state) { convert(state, 1); }
BENCHMARK(BM_ParseRSS_Table);
BENCHMARK(BM_ParseRSS_Ticker);

#ifdef QJN_HAVE_LIBXML2
// The type check comes first because text and CDATA nodes are not elements, whatever their name
// field holds.
bool named(const xmlNode* n, const char* name) {
  return n->type == XML_ELEMENT_NODE && strcmp(reinterpret_cast<const char*>(n->name), name) == 0;
}

// xmlNodeGetContent returns an allocated copy with entities decoded and CDATA joined in, so the
// text must be escaped again before it goes into markup, and the copy released with xmlFree.
std::string contentOf(const xmlNode* n) {
  xmlChar* c = xmlNodeGetContent(n);
  std::string s = c ? reinterpret_cast<const char*>(c) : "";
  xmlFree(c);
  return s;
}

// The same page by a walk over libxml2's tree, written as parseRSS writes
// it: the head with the refresh from <ttl>, the channel's title row (table)
// or title and date (ticker), a row or a run of spaces per item title, and
// in the table each description (CDATA filtered, other text escaped).
class PageWalk {
 public:
  PageWalk(bool table, const std::string& url) : m_table(table), m_url(url) {}

  // m_page is only ever appended to, so use a new PageWalk for each document. Without a root
  // element the page is empty.
  std::string pageOf(const xmlDoc* doc) {
    const xmlNode* rss = xmlDocGetRootElement(doc);
    for (const xmlNode* ch = rss ? rss->children : nullptr; ch; ch = ch->next)
      if (named(ch, "channel")) channel(ch);
    return m_page;
  }

 private:
  // One pass in document order. The head is written at the first item title from what has been
  // read by then, so title, ttl and date count only if they come before it, as they do in feed().
  void channel(const xmlNode* ch) {
    m_title.clear();
    m_refresh = 0;
    for (const xmlNode* n = ch->children; n; n = n->next) {
      if (named(n, "title")) {
        m_title = escaped(contentOf(n));
      } else if (named(n, "ttl")) {
        const int minutes = std::atoi(contentOf(n).c_str());
        // Minutes become seconds: a ttl of 5 gives 300. Zero, negative or non-numeric text leaves
        // the refresh as it was.
        if (minutes > 0) m_refresh = minutes * 60;
      } else if (named(n, "lastBuildDate") && !m_table) {
        m_date = escaped(contentOf(n));
      } else if (named(n, "item")) {
        for (const xmlNode* i = n->children; i; i = i->next) {
          if (named(i, "title")) title(i);
          if (named(i, "description") && m_table) description(i);
        }
      }
    }
    // The table's closing tags are written even when no item title opened the page; the ticker's
    // are written only after a head.
    if (m_table)
      m_page += "\n</table></body>";
    else if (m_head)
      m_page += "</marquee></body>";
    // Lets a following channel write its own head.
    m_head = false;
  }

  // The first item title of a channel also opens the page. The literal markup, repeated tags and
  // spacing included, has to match parseRSS byte for byte; any tidying here makes main report a
  // difference instead of a ratio.
  void title(const xmlNode* i) {
    if (!m_head) {
      m_head = true;
      m_page += "\n<head>";
      if (m_refresh > 0)
        m_page += "<META http-equiv=\"refresh\" content=\"" + std::to_string(m_refresh) + ";url=" + escaped(m_url) + "\">";
      m_page += "<style>\n.RowStyle  {  BORDER: #a0a0a0 3px solid; } </style></head>\n <body>";
      if (m_table)
        m_page += "<body>\n<table cellspacing=0 cellpadding=5>\n<tr bgcolor=\"#FFFF00\"><td class=RowStyle> <font size=4 "
                  "color=blue>" + m_title + "\n</font></td></tr>";
      else
        m_page += "\n<body bgcolor=\"#000000FF\" text=\"#FFFFFF\"><font size=4 color=yellow>" + m_title +
                  "\n</font><font size=4 color=\"#00EE00\">&nbsp;&nbsp;&nbsp;" + m_date +
                  "\n</font>\n<marquee <marquee scrollamount=8 scrolldelay=280>";
    }
    if (m_table)
      m_page += "\n<tr> <td bgcolor=\"#FFFF00\"> <font size=3 color=#120780> " + escaped(contentOf(i)) + "\n</font></td></tr>";
    else
      m_page += "&nbsp;&nbsp;&nbsp;" + escaped(contentOf(i));
  }

  // An empty description still gets its table row, but no itemdetails block inside it.
  void description(const xmlNode* d) {
    m_page += "\n<tr><td>\n";
    const std::string text = contentOf(d);
    if (!text.empty()) {
      bool cdata = false;
      // One CDATA child is enough to send the whole text, plain parts included, through the tag
      // filter instead of the escaping.
      for (const xmlNode* c = d->children; c; c = c->next) cdata |= c->type == XML_CDATA_SECTION_NODE;
      m_page += "\n<div class='itemdetails'>\n";
      if (cdata)
        appendWithoutEmbeddingTags(m_page, text.data(), static_cast<long>(text.size()));
      else
        appendEscapedWhole(m_page, text.data(), static_cast<long>(text.size()));
      m_page += "\n</div>\n";
    }
    m_page += "\n</tr></td>\n";
  }

  static std::string escaped(const std::string& text) {
    std::string out;
    appendEscapedWhole(out, text.data(), static_cast<long>(text.size()));
    return out;
  }

  bool m_table;
  std::string m_url;
  std::string m_page, m_title, m_date;
  // In seconds; 0 means the head gets no refresh line.
  int m_refresh = 0;
  bool m_head = false;
};

// libxml2's page of the feed.
std::string libxmlPage(bool table) {
  // XML_PARSE_NOCDATA must stay out of these options: it would merge CDATA into text nodes, and
  // description() could no longer tell which texts to filter.
  xmlDoc* doc = xmlReadMemory(feed().data(), static_cast<int>(feed().size()), "feed.xml", nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  std::string page = doc ? PageWalk(table, kFeedURL).pageOf(doc) : std::string();
  xmlFreeDoc(doc);
  return page;
}

// Each iteration covers parsing, the walk and freeing the tree, as the other side's covers
// conversion and freeing the page.
void libxml(benchmark::State& state, bool table) {
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string page = libxmlPage(table);
    bytes = page.size();
    benchmark::DoNotOptimize(page.data());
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

int main(int argc, char** argv) {
  CounterReporter reporter;
  if (!runRepeated(argc, argv, reporter)) return 1;
  std::printf("feed: %.1f kB; ms per conversion, min / median of the interleaved repetitions\n",
              static_cast<double>(feed().size()) / 1024.0);
  // The number is parseRSS's layout argument, and the name completes the benchmark names looked up
  // in the reporter, so it must match the BM_ functions' suffixes.
  for (const auto& [layout, name] : {std::pair<int, const char*>{0, "Table"}, {1, "Ticker"}}) {
    const Spread ours = reporter.time(std::string("BM_ParseRSS_") + name);
    const std::string mine = ourPage(layout);
    std::printf("%s: ours %.2f / %.2f ms, page %zu bytes", name, ours.min, ours.median, mine.size());
#ifdef QJN_HAVE_LIBXML2
    const Spread theirs = reporter.time(std::string("BM_Libxml2_") + name);
    const std::string peer = libxmlPage(layout == 0);
    std::printf("; libxml2 %.2f / %.2f ms, page %zu bytes, ", theirs.min, theirs.median, peer.size());
    if (mine == peer) {
      std::printf("the same bytes; ours / libxml2 ");
      printRatio(ours, theirs);
      // The goal is judged on medians, and only when both sides have figures.
      std::printf(" (goal: at most 1: %s)", goalVerdict(ours && theirs && ours.median <= theirs.median));
    } else {
      // Finds the first differing byte. If one page is a prefix of the other, this is the shorter
      // length: 10 for pages of 10 and 12 bytes.
      size_t at = 0;
      while (at < mine.size() && at < peer.size() && mine[at] == peer[at]) ++at;
      std::printf("NOT the same bytes (from byte %zu): no ratio", at);
    }
#endif
    std::printf("\n");
  }
  return 0;
}
