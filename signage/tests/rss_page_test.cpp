// Feeds as the pages the browser shows: exact pages for the ticker and the
// table, what the feed's texts may and may not bring into the page, and the
// element-name resolver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "signage/feed/RSSPage.h"

namespace {

// It holds no character that needs escaping, so the same text serves as the argument of parseRSS
// and, unchanged, as the address in the expected refresh tag.
constexpr const char* kUrl = "http://127.0.0.1:8080/feed.xml";

// Both layouts start with this part once the channel has an item. An empty refresh stands for a
// feed whose channel gives no usable ttl. Pages are compared byte for byte, so the line breaks and
// double spaces count.
std::string head(const std::string& refresh) {
  return "\n<head>" + refresh + "<style>\n.RowStyle  {  BORDER: #a0a0a0 3px solid; } </style></head>\n <body>";
}
// The feed's ttl is in minutes and the tag's content in seconds: a ttl of 5 is expected as 300, a
// ttl of 1 as 60. The url is inserted as it stands, so a case must pass it already escaped.
std::string refreshOf(int seconds, const std::string& url) {
  return "<META http-equiv=\"refresh\" content=\"" + std::to_string(seconds) + ";url=" + url + "\">";
}
// Title and date go in as given, so callers pass them in escaped form. With an empty date the
// three spaces before it remain. The items follow as bare titles, each behind three more spaces;
// their descriptions do not appear in this layout.
std::string tickerOpening(const std::string& title, const std::string& date) {
  return "\n<body bgcolor=\"#000000FF\" text=\"#FFFFFF\"><font size=4 color=yellow>" + title +
         "\n</font><font size=4 color=\"#00EE00\">&nbsp;&nbsp;&nbsp;" + date +
         "\n</font>\n<marquee <marquee scrollamount=8 scrolldelay=280>";
}
// Unlike the ticker, the table shows no build date, even when the feed has one, as kNews does.
std::string tableOpening(const std::string& title) {
  return "<body>\n<table cellspacing=0 cellpadding=5>\n<tr bgcolor=\"#FFFF00\"><td class=RowStyle> <font size=4 "
         "color=blue>" +
         title + "\n</font></td></tr>";
}
std::string titleRow(const std::string& title) {
  return "\n<tr> <td bgcolor=\"#FFFF00\"> <font size=3 color=#120780> " + title + "\n</font></td></tr>";
}
// An empty content stands for a description element that is present but empty: its row stays,
// without the div. For an item that has no description element at all, the expected page leaves
// this call out.
std::string descriptionRow(const std::string& content) {
  if (content.empty()) return "\n<tr><td>\n\n</tr></td>\n";
  return "\n<tr><td>\n\n<div class='itemdetails'>\n" + content + "\n</div>\n\n</tr></td>\n";
}
// For a channel without items this is the whole table page, while the ticker page is then empty.
// Both endings must be defined above kPageCases, because strings at namespace scope are
// initialised in the order of their definitions.
const std::string kTableEnd = "\n</table></body>";
const std::string kTickerEnd = "</marquee></body>";

// A channel "News" with the given ttl, build date and items.
std::string feedOf(const std::string& channelBody) {
  return "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel>" + channelBody + "</channel></rss>";
}
// The ttl and the build date stand before the first item on purpose: a ttl inside an item gives no
// refresh, and a build date after the first item is not shown.
const std::string kNews = feedOf(
    "<title>News</title><ttl>5</ttl><lastBuildDate>Mon, 14 Dec</lastBuildDate>"
    "<item><title>First</title><description>one</description></item>"
    "<item><title>Second</title><description>two</description></item>");

// The arguments are feed source, put in unescaped, so a case can bring its own markup or CDATA.
// There is no ttl, which is why tableWith expects a head without refresh.
std::string itemWith(const std::string& title, const std::string& description) {
  return feedOf("<title>News</title><item><title>" + title + "</title><description>" + description +
                "</description></item>");
}
// The counterpart of itemWith for layout 0. Its arguments are the texts as the page must show
// them, after unwrapping, escaping and the dropping of tags.
std::string tableWith(const std::string& title, const std::string& description) {
  return head("") + tableOpening("News") + titleRow(title) + descriptionRow(description) + kTableEnd;
}

// A layout of 1 asks for the ticker, 0 for the table. The name becomes part of the test's name, so
// it must be unique and made of letters, digits and underscores only.
struct PageCase {
  const char* name;
  std::string feed;
  const char* url;
  int layout;
  std::string page;
};

class RSSPages : public testing::TestWithParam<PageCase> {};

TEST_P(RSSPages, GiveTheExactPage) {
  const PageCase& c = GetParam();
  char* page = parseRSS(String(c.feed.c_str()), c.url, c.layout);
  // Stops here on null, since building a std::string from a null pointer is undefined. The
  // comparison below does not return on failure, so the page is freed either way.
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(std::string(page), c.page);
  free(page);
}

// In DroppedTagsJoinNoTagName, taking the embed tag out of "<ifr<embed>ame src=x>" would join the
// rest into a working iframe tag; the "<" left over must therefore come out as "&lt;". In
// CdataTitleIsUnwrappedThenEscaped, "&amp;" inside CDATA is plain text and becomes "&amp;amp;",
// whereas the same reference in an ordinary title is kept.
const PageCase kPageCases[] = {
    {"Ticker", kNews, kUrl, 1,
     head(refreshOf(300, kUrl)) + tickerOpening("News", "Mon, 14 Dec") +
         "&nbsp;&nbsp;&nbsp;First&nbsp;&nbsp;&nbsp;Second" + kTickerEnd},
    {"Table", kNews, kUrl, 0,
     head(refreshOf(300, kUrl)) + tableOpening("News") + titleRow("First") + descriptionRow("one") +
         titleRow("Second") + descriptionRow("two") + kTableEnd},
    {"TtlOfZeroGivesNoRefresh", feedOf("<title>News</title><ttl>0</ttl><item><title>A</title></item>"), kUrl, 0,
     head("") + tableOpening("News") + titleRow("A") + kTableEnd},
    {"TtlInAnItemGivesNoRefresh", feedOf("<title>News</title><item><ttl>5</ttl><title>A</title></item>"), kUrl, 0,
     head("") + tableOpening("News") + titleRow("A") + kTableEnd},
    {"ChannelWithoutItemsTable", feedOf("<title>News</title><ttl>5</ttl>"), kUrl, 0, kTableEnd},
    {"ChannelWithoutItemsTicker", feedOf("<title>News</title><ttl>5</ttl>"), kUrl, 1, ""},
    {"BuildDateAfterTheFirstItemIsNotShown",
     feedOf("<title>News</title><item><title>A</title></item><lastBuildDate>Tue</lastBuildDate>"), kUrl, 1,
     head("") + tickerOpening("News", "") + "&nbsp;&nbsp;&nbsp;A" + kTickerEnd},
    {"ImageTitleKeepsTheChannelTitle",
     feedOf("<title>News</title><image><title>Logo</title><url>x.png</url></image><item><title>A</title></item>"),
     kUrl, 0, head("") + tableOpening("News") + titleRow("A") + kTableEnd},
    {"DescriptionShowsOnlyItsCdataMarkup", itemWith("A", "word <![CDATA[<b>bold</b>]]> word"), kUrl, 0,
     tableWith("A", "<b>bold</b>")},
    {"CdataFoundBehindSeveralTags", itemWith("A", "<p>x</p><i>y</i><br/><![CDATA[<b>z</b>]]>"), kUrl, 0,
     tableWith("A", "<b>z</b>")},
    {"HundredByteFeedIsWhole",
     "<rss><channel><title>T</title><item><title>A</title></item></channel></rss>" + std::string(25, ' '), kUrl, 0,
     head("") + tableOpening("T") + titleRow("A") + kTableEnd},
    {"TitleMarkupIsEscapedReferencesKept", itemWith("<script>x</script> &amp; a & b &#65; &#x42;", ""), kUrl, 0,
     tableWith("&lt;script&gt;x&lt;/script&gt; &amp; a &amp; b &#65; &#x42;", "")},
    {"CdataTitleIsUnwrappedThenEscaped", itemWith("<![CDATA[<i>T</i> &amp; more]]>", ""), kUrl, 0,
     tableWith("&lt;i&gt;T&lt;/i&gt; &amp;amp; more", "")},
    {"EscapedDescriptionShowsAsText", itemWith("A", "&lt;b&gt;x&lt;/b&gt;"), kUrl, 0,
     tableWith("A", "&lt;b&gt;x&lt;/b&gt;")},
    {"CdataKeepsBoldDropsIframeAndMeta",
     itemWith("A",
              "<![CDATA[<b>x</b><IFRAME src=\"a>b\">in</iframe><meta http-equiv=refresh content=0>"
              "<Object data=o></OBJECT><embed src=e><metal>]]>"),
     kUrl, 0, tableWith("A", "<b>x</b>in<metal>")},
    {"DroppedTagsJoinNoTagName",
     itemWith("A", "<![CDATA[<ifr<embed>ame src=x><</iframe>iframe></<meta>object>]]>"), kUrl, 0,
     tableWith("A", "&lt;iframe src=x>&lt;iframe>&lt;/object>")},
    {"RefreshUrlIsEscaped", feedOf("<title>N</title><ttl>1</ttl><item><title>A</title></item>"),
     "http://127.0.0.1/f.xml?a=\"><b>&c=1", 1,
     head(refreshOf(60, "http://127.0.0.1/f.xml?a=&quot;&gt;&lt;b&gt;&amp;c=1")) + tickerOpening("N", "") +
         "&nbsp;&nbsp;&nbsp;A" + kTickerEnd},
    {"BuildDateIsEscaped",
     feedOf("<title>N</title><lastBuildDate>\"><img src=x></lastBuildDate><item><title>A</title></item>"), kUrl, 1,
     head("") + tickerOpening("N", "&quot;&gt;&lt;img src=x&gt;") + "&nbsp;&nbsp;&nbsp;A" + kTickerEnd},
    // A feed is XML: its "&apos;" is an apostrophe in titles, the channel's
    // title and descriptions alike ("&amp;apos;" stays the text "&apos;").
    {"AposInTableTitlesAndDescriptions",
     feedOf("<title>Bob&apos;s</title><item><title>It&apos;s</title><description>don&apos;t &amp;apos;"
            "</description></item>"),
     kUrl, 0,
     head("") + tableOpening("Bob&#39;s") + titleRow("It&#39;s") + descriptionRow("don't &amp;apos;") + kTableEnd},
    {"AposInTheTicker", feedOf("<title>Bob&apos;s</title><item><title>It&apos;s</title></item>"), kUrl, 1,
     head("") + tickerOpening("Bob&#39;s", "") + "&nbsp;&nbsp;&nbsp;It&#39;s" + kTickerEnd},
    // The search for the missing end tag uses the feed up: nothing follows.
    {"TitleWithoutEndTagIsIgnored", feedOf("<title>News</title><item><title>A</item>"), kUrl, 0, ""},
};

INSTANTIATE_TEST_SUITE_P(Feeds, RSSPages, testing::ValuesIn(kPageCases),
                         [](const testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

TEST(RSSPagesWithoutFeed, TextWithoutAnRssElementGivesNull) {
  // In turn: no text, a channel with no rss around it, no tags, and names that merely resemble
  // rss.
  const char* texts[] = {"", "<channel><item><title>A</title></item></channel>", "plain text", "<rs><rsss>"};
  for (const char* text : texts) {
    char* page = parseRSS(String(text), kUrl, 0);
    EXPECT_EQ(page, nullptr) << text;
    // Freeing null does nothing; the call matters when the expectation fails and a page did come
    // back.
    free(page);
  }
}

TEST(RSSPagesSize, AHundredByteFeedLongerAsAPageIsStillWhole) {
  const std::string feed =
      "<rss><channel><title>T</title><item><title>A</title></item></channel></rss>" + std::string(25, ' ');
  // Guards the sample itself: 75 bytes of markup plus 25 spaces. Whoever edits the markup must
  // adjust the padding too.
  ASSERT_EQ(feed.size(), 100u);
  char* page = parseRSS(String(feed.c_str()), kUrl, 1);
  ASSERT_NE(page, nullptr);
  EXPECT_GT(std::string(page).size(), 99u);
  // A page cut at the feed's length would lose its tail, so finding the closing tags at the very
  // end shows that it is complete.
  EXPECT_EQ(std::string(page).substr(std::string(page).size() - kTickerEnd.size()), kTickerEnd);
  free(page);
}

// The length decides, not the terminating zero: "titles" with length 5 is read as "title" and
// gives 13, with 6 it matches nothing and gives -1. A mere beginning such as "tit", a leading
// digit or underscore, and a length of 0 give -1 as well.
TEST(RSSNames, ResolveIgnoringCaseAndOnlyWholeNames) {
  struct Row {
    const char* name;
    long length;
    int id;
  } rows[] = {
      {"channel", 7, 3},  {"DESCRIPTION", 11, 4}, {"font", 4, 17},         {"image", 5, 5},
      {"Item", 4, 6},     {"link", 4, 7},         {"lastbuilddate", 13, 8}, {"next", 4, 16},
      {"position", 8, 18}, {"rss", 3, 12},        {"TiTlE", 5, 13},        {"ttl", 3, 14},
      {"titles", 5, 13},  {"titles", 6, -1},      {"tit", 3, -1},          {"1rss", 4, -1},
      {"", 0, -1},        {"zzz", 3, -1},         {"_rss", 4, -1},         {"rss", 0, -1},
  };
  for (const Row& r : rows) EXPECT_EQ(tagRSSName2ID(r.name, r.length), r.id) << r.name << " " << r.length;
}

}  // namespace
