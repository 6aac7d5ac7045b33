// Head directives, style sheets and page scripts as the tree builder meets
// them in markup: TITLE, BASE and META; STYLE text and the sheet reader's
// contract through the builder; linked sheets and script files fetched from
// nginx on 127.0.0.1 inside the parse; scripts in document order.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "document/head/HeadFetch.h"
#include "document/page/HTMLPage.h"
#include "document/parser/HTMLTreeBuilder.h"
#include "document/tests/doubles/ImageServicesDouble.h"
#include "document/tests/support/SheetNginx.h"
#include "layout/css/Style.h"
#include "layout/tests/support/BrowserDouble.h"
#include "layout/tests/support/CellFont.h"
#include "layout/tree/BrowserConfig.h"
#include "layout/tree/Tag.h"
#include "layout/tree/TagBeh.h"
#include "platform/TempBoxRoot.h"
#include "toolkit/draw/PaintPort.h"
#include "webbase/markup/HTMLCharSet.h"
#include "webbase/markup/TagNames.h"
#include "webbase/net/Loader.h"

namespace {

// Each test here builds a page from a markup string, lets the parse run to its end, and then reads
// what it left behind: the tag tree, the chain of style rules, the status lines and the scripts
// recorded by the doubles. The fixtures prepare the shared state first, namely a global loader and
// a transaction number in the browser double. That number must match the page's before the parse
// starts, or linked sheets and script files are not fetched. Tests with linked files add an nginx
// server and a temporary root for file: addresses.
std::string text(const String& s) { return s.data() ? std::string(s.data(), static_cast<size_t>(s.length())) : ""; }

// Given to both the page and the browser double, so the two agree. A test makes a page stale by
// moving the double to kXct + 1.
constexpr long kXct = 5;
// Style colours keep red in the lowest byte, so CSS red reads 0x0000FF here.
constexpr uint32_t kRedBGR = 0x0000FF;

// Nodes of the tag id in the page's tree.
int countTags(const _HTMLPage& page, int id) {
  int n = 0;
  forEachTagFrom(page.m_pRootTag, [&](_Tag* t) { n += t->m_nID == id ? 1 : 0; });
  return n;
}

// The first element of the tag id, or null.
_TagBeh* firstElement(const _HTMLPage& page, int id) {
  _TagBeh* found = nullptr;
  forEachTagFrom(page.m_pRootTag, [&](_Tag* t) {
    // The walk is not cut short, so the check on found is what keeps the first match from being
    // overwritten by later ones.
    if (!found && t->m_nID == id) found = t->getBeh();
  });
  return found;
}

// A missing element, an element without a style and a style without a colour give the same answer.
// A test that expects kStyleNoColor therefore does not prove that the element exists.
uint32_t colorOf(const _HTMLPage& page, int id) {
  _TagBeh* e = firstElement(page, id);
  return e && e->m_pStyle ? e->m_pStyle->m_info.m_dwColor : kStyleNoColor;
}

// Rules of the chain as "kind/tag/class-or-id/sub-selectors/link type".
std::vector<std::string> rules(const _HTMLPage& page) {
  std::vector<std::string> out;
  // The head of the chain is a placeholder and carries no rule, so the walk starts at the node
  // after it.
  for (_Style* s = page.m_styleChain.getHead()->m_pNext; s; s = s->m_pNext) {
    const _StyleInfo& i = s->m_info;
    // A class name takes precedence over an id, and "-" stands for neither. For example ".x
    // {color:red}" reads "4/10/x/0/0".
    const std::string name = !i.m_strClass.isEmpty() ? text(i.m_strClass) : !i.m_strID.isEmpty() ? text(i.m_strID) : "-";
    out.push_back(std::to_string(i.m_nPriority) + "/" + std::to_string(i.m_nTagID) + "/" + name + "/" +
                  std::to_string(i.m_nSubSelectors) + "/" + std::to_string(i.m_nLinkType));
  }
  return out;
}

// Needs the whole line to be equal; use shownStarting() for lines that end in a varying part such
// as an address.
bool shown(const std::string& line) {
  for (const auto& m : image_double::messages())
    if (m == line) return true;
  return false;
}

// rfind with position 0 can match only at the start of the line, so this is a prefix test.
bool shownStarting(const std::string& head) {
  for (const auto& m : image_double::messages())
    if (m.rfind(head, 0) == 0) return true;
  return false;
}

// A page built from markup by the page's own tree builder.
class Built {
 public:
  // The parse runs inside the constructor, so fetches and scripts are finished when the object
  // exists. Anything the parse depends on, such as the double's transaction or files on the
  // server, must be set up before a Built is declared.
  Built(const std::string& markup, const std::string& url = "http://box/page.htm",
        const std::string& contentType = "text/html")
      : page(&view, String(markup.c_str(), 0, static_cast<long>(markup.size())), String(url.c_str()),
             String(contentType.c_str())) {
    // Must come before parse(), because fetches made during the parse depend on this number
    // matching the browser's.
    page.setXctID(kXct);
    page.parse();
  }
  // Declared before page because the page is constructed with its address; the reverse order of
  // destruction also keeps the view alive until the page is gone.
  TestView view;
  _HTMLPage page;
};

// Resets the doubles on both sides of a test, since their state is global and would otherwise
// carry over into the next one.
class HeadTest : public testing::Test {
 protected:
  HeadTest() {
    browserDouble().reset();
    browserDouble().xct = kXct;
    image_double::clear();
    image_double::loaderOn = true;
    // The loader member is initialised before this body runs, so the global already receives a
    // finished object.
    g_pNetWorkLoader = loader;
  }
  ~HeadTest() override {
    // The global is cleared before the delete so that it never points at a destroyed loader.
    g_pNetWorkLoader = nullptr;
    delete loader;
    image_double::clear();
    browserDouble().reset();
  }
  CellFontScope fonts;
  _Loader* loader = new _Loader(2);
};

// ---- head directives ----

TEST_F(HeadTest, TitleBaseAndMeta) {
  // The rows show three different rules. The first TITLE wins; a later BASE address replaces an
  // earlier one; and a BASE without HREF keeps the address and adds its target. The address is
  // stored as written, so "../up/" stays unresolved.
  const struct {
    const char* markup;
    const char* title;
    const char* base;
    const char* target;
  } rows[] = {
      {"<TITLE>first</TITLE><TITLE>second</TITLE>x", "first", "http://box/page.htm", ""},
      {"<BASE href=\"../up/\"><BASE href=http://o/x/ target=_top>", "", "http://o/x/", "_top"},
      {"<BASE href=\"../up/\">x<BASE target=main>", "", "../up/", "main"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.markup);
    Built b(row.markup);
    EXPECT_EQ(text(b.page.m_strTitle), row.title);
    EXPECT_EQ(text(b.page.m_strBaseURL), row.base);
    EXPECT_EQ(text(b.page.m_strBaseTarget), row.target);
  }
}

// The unclosed TITLE swallows the rest of the markup: the B after it never becomes an element, the
// SCRIPT does not run, and the title itself stays empty.
TEST_F(HeadTest, AMissingTitleEndEndsTheParse) {
  Built b("x<TITLE>t <B>y</B><SCRIPT>z=1</SCRIPT>");
  EXPECT_TRUE(b.page.m_strTitle.isEmpty());
  EXPECT_EQ(countTags(b.page, TAG_B), 0);
  EXPECT_TRUE(browserDouble().scripts.empty());
}

TEST_F(HeadTest, FirstRefreshAndFirstCharsetWin) {
  const struct {
    const char* markup;
    const char* contentType;
    long charset;
    // The value -2 marks a row that expects no refresh record at all; refreshURL is then not
    // looked at.
    long seconds;
    const char* refreshURL;
  } rows[] = {
      {"<META HTTP-EQUIV=refresh CONTENT=\"5; url=a.htm\"><META HTTP-EQUIV=Refresh CONTENT=\"9; url=b.htm\">",
       "text/html", 0, 5, "a.htm"},
      // The server's charset stands before any META.
      {"<META HTTP-EQUIV=Content-Type CONTENT=\"text/html; charset=gb2312\"><META CHARSET=big5>",
       "text/html; charset=utf-8", CHARSET_UTF8, -2, ""},
      {"<META HTTP-EQUIV=Content-Type CONTENT=\"text/html; charset=gb2312\"><META CHARSET=big5>", "text/html",
       CHARSET_GB2312, -2, ""},
      {"<META CHARSET=big5><META HTTP-EQUIV=Content-Type CONTENT=\"text/html; charset=gb2312\">", "text/html",
       CHARSET_BIG5, -2, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.markup);
    Built b(row.markup, "http://box/page.htm", row.contentType);
    EXPECT_EQ(b.page.m_metaInfo.m_nCharset, row.charset);
    if (row.seconds == -2) {
      EXPECT_EQ(b.page.m_metaInfo.m_pRefresh, nullptr);
    } else {
      // A fatal check, because the next two lines dereference the pointer.
      ASSERT_NE(b.page.m_metaInfo.m_pRefresh, nullptr);
      EXPECT_EQ(b.page.m_metaInfo.m_pRefresh->m_lSeconds, row.seconds);
      EXPECT_EQ(text(b.page.m_metaInfo.m_pRefresh->m_strURL), row.refreshURL);
    }
  }
}

// ---- style sheets ----

TEST_F(HeadTest, StyleTextAppliesInHeadAndBody) {
  // The second row puts STYLE in the body with an unknown type, and its rule still applies. In
  // both rows the B follows the STYLE.
  const char* rows[] = {
      "<HEAD><STYLE>B { color: red }</STYLE></HEAD><BODY><B>y</B>",
      "<P>x</P><STYLE type=text/nothing>B { color: red }</STYLE><B>y</B>",
  };
  for (const char* markup : rows) {
    SCOPED_TRACE(markup);
    Built b(markup);
    EXPECT_EQ(rules(b.page), std::vector<std::string>{"1/29/-/0/0"});
    EXPECT_EQ(colorOf(b.page, TAG_B), kRedBGR);
  }
}

// Each row feeds a sheet to parseCSS and lists the stored rules. A selector list gives one rule
// per selector, so "H1, H2" gives two. Empty blocks, unknown tags and @import leave none, while a
// last block without its brace still counts. "DIV.a.b" is kept as the class "a.b" with one
// sub-selector. :hover sets the link type on A, but on P it is dropped and a plain P rule remains.
TEST_F(HeadTest, TheSheetReadersContractThroughTheBuilder) {
  using V = std::vector<std::string>;
  const struct {
    const char* sheet;
    V rules;
  } rows[] = {
      {"H1, H2 { color: red } P { color: blue }", V{"1/46/-/0/0", "1/47/-/0/0", "1/61/-/0/0"}},
      {".x {color:red} #y {color:red}", V{"4/10/x/0/0", "8/10/y/0/0"}},
      {"P.x {color:red} DIV.a.b {color:red}", V{"4/61/x/0/0", "4/63/a.b/1/0"}},
      {"A:hover { color: red } P:hover {color:red}", V{"2/16/-/0/4", "1/61/-/0/0"}},
      {"P { } P {} P {color:red", V{"1/61/-/0/0"}},
      {"XYZ { font: bold } P { color: red }", V{"1/61/-/0/0"}},
      {"@import url(x.css); P { color: red }", V{"1/61/-/0/0"}},
      {"<!-- P { color: red } -->", V{"1/61/-/0/0"}},
      {"", V{}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.sheet);
    // A fresh empty page for each row, so the chain holds nothing but the rules of this sheet.
    Built b("");
    _HTMLTreeBuilder parser(&b.page);
    String sheet(row.sheet);
    parser.parseCSS(sheet);
    EXPECT_EQ(rules(b.page), row.rules);
  }
  // Equal selectors: the first keeps its colour and takes what it lacks.
  Built b("<STYLE>P { color: red } P { color: blue; text-align: center }</STYLE><P>x");
  // Fatal on a wrong count, since the following lines step two nodes into the chain without
  // checking for null.
  ASSERT_EQ(rules(b.page).size(), 2u);
  const _StyleInfo& first = b.page.m_styleChain.getHead()->m_pNext->m_info;
  const _StyleInfo& second = b.page.m_styleChain.getHead()->m_pNext->m_pNext->m_info;
  EXPECT_EQ(first.m_dwColor, kRedBGR);
  // The first rule had no alignment of its own, so being equal to the second shows that it took
  // over "center", while its colour stayed red.
  EXPECT_EQ(first.m_nTextAlign, second.m_nTextAlign);
}

// m_styleInfo is the working copy that addStyle() puts into the chain. The tag id survives the
// call, as the second rule is still for P although the id is set once. The sub-selector count does
// not survive: it is back at 0 after the second call.
TEST_F(HeadTest, AddStyleStoresTheRuleInProgress) {
  Built b("");
  _HTMLTreeBuilder parser(&b.page);
  parser.m_styleInfo.m_nTagID = TAG_P;
  parser.m_styleInfo.m_dwColor = kRedBGR;
  parser.addStyle(kSelectorTag);
  parser.m_styleInfo.m_dwColor = 0x00FF00;
  parser.m_styleInfo.m_nSubSelectors = 1;
  parser.addStyle(kSelectorTag);
  EXPECT_EQ(rules(b.page), (std::vector<std::string>{"1/61/-/0/0", "1/61/-/1/0"}));
  EXPECT_EQ(parser.m_styleInfo.m_nSubSelectors, 0);
}

// Only the front is trimmed, so "x y " keeps its inner and trailing blanks, and a string of
// nothing but blanks becomes empty.
TEST_F(HeadTest, TrimLeftBlanks) {
  const struct {
    const char* in;
    const char* out;
  } rows[] = {{" \t\r\nx y ", "x y "}, {"   ", ""}, {"", ""}, {"x", "x"}};
  for (const auto& row : rows) {
    String s(row.in);
    trimLeftBlanks(s);
    EXPECT_EQ(text(s), row.out) << row.in;
  }
}

// ---- linked sheets, fetched inside the parse ----

class FetchTest : public HeadTest {
 protected:
  // The base fixture has already installed the loader when these files are put on the server.
  // Tests still check nginx.ok() themselves, because a constructor cannot end a test with a fatal
  // assertion.
  FetchTest() {
    nginx.put("css/a.css", "B { color: red }");
    nginx.put("s.js", "b=2");
  }
  // The sheet with a rule and padding to exactly size bytes.
  static std::string sheetOfSize(long size) {
    std::string s = "B { color: red } /*";
    s += std::string(static_cast<size_t>(size) - s.size() - 2, 'x');
    return s + "*/";
  }
  headtest::SheetNginx nginx;
  platform::TempBoxRoot box;
};

TEST_F(FetchTest, LinkedSheetsApplyBeforeTheNextElement) {
  ASSERT_TRUE(nginx.ok());
  const long cap = _HeadFetch::kSizeCap;
  nginx.put("css/exact.css", sheetOfSize(cap));
  // One byte past the cap. The nolen pair repeats both sizes under another path, so the limit is
  // tried at its exact edge twice.
  nginx.put("css/over.css", sheetOfSize(cap + 1));
  nginx.put("nolen/exact.css", sheetOfSize(cap));
  nginx.put("nolen/over.css", sheetOfSize(cap + 1));
  const struct {
    const char* link;
    bool applies;
    // Requests to other paths in a redirect chain are not counted. /r1/css/a.css expects 1
    // although the fetch goes on to further addresses, while /loop.css expects 11 because it is
    // asked for again and again.
    int gets;  // of the sheet's own path
    const char* path;
  } rows[] = {
      {"<LINK rel=stylesheet href=css/a.css>", true, 1, "/css/a.css"},
      {"<LINK TYPE=text/css HREF=css/a.css>", true, 1, "/css/a.css"},
      {"<LINK rel=stylesheet>", false, 0, "/css/a.css"},
      {"<LINK rel=icon href=css/a.css>", false, 0, "/css/a.css"},
      {"<LINK rel=stylesheet href=/r1/css/a.css>", true, 1, "/r1/css/a.css"},  // 302, 302, 301
      {"<LINK rel=stylesheet href=/loop.css>", false, 11, "/loop.css"},
      {"<LINK rel=stylesheet href=/tofile.css>", false, 1, "/tofile.css"},
      {"<LINK rel=stylesheet href=/missing.css>", false, 1, "/missing.css"},
      {"<LINK rel=stylesheet href=css/exact.css>", true, 1, "/css/exact.css"},
      {"<LINK rel=stylesheet href=css/over.css>", false, 1, "/css/over.css"},
      {"<LINK rel=stylesheet href=nolen/exact.css>", true, 1, "/nolen/exact.css"},
      {"<LINK rel=stylesheet href=nolen/over.css>", false, 1, "/nolen/over.css"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.link);
    image_double::clear();
    // The server's request list grows over the rows, so the count is taken first and only the
    // difference is checked. The second row starts at 1 and expects 2 for /css/a.css.
    const size_t before = nginx.requests(row.path).size();
    Built b(std::string(row.link) + "<B>x</B>", nginx.url("/page.htm"));
    EXPECT_EQ(colorOf(b.page, TAG_B), row.applies ? kRedBGR : kStyleNoColor);
    // The success line must appear exactly when the rule applies, so a failed fetch may not
    // announce itself as received.
    EXPECT_EQ(shown("Homepage css data is receive ok!"), row.applies);
    if (row.gets > 0) {
      EXPECT_EQ(nginx.waitRequests(row.path, before + static_cast<size_t>(row.gets)).size(),
                before + static_cast<size_t>(row.gets));
    } else {
      EXPECT_EQ(nginx.requests(row.path).size(), before);
    }
  }
}

TEST_F(FetchTest, ASheetsRuleShowsInThePaintedPage) {
  ASSERT_TRUE(nginx.ok());
  nginx.put("css/green.css", "BODY { background-color: #00FF00 }");
  Built b("<LINK rel=stylesheet href=css/green.css><BODY>x", nginx.url("/page.htm"));
  PaintPort* port = zelPaintPort_Create(640, 480);
  // The width has to be set before layout(), and layout() has to run before drawing.
  b.page.setWidth(640);
  b.page.layout();
  b.page.drawPaintport(port, 640, 480);
  const uint32_t v = static_cast<uint32_t>(zelPaintPort_GetPixel(port, 300, 300));
  zelPaintPort_Destroy(port);
  // The mask drops the top byte of the pixel. Pure green has the same value whichever end red is
  // stored at, so the check does not depend on the channel order.
  EXPECT_EQ(v & 0xFFFFFF, 0x00FF00u);
}

// The page is /page/p.htm, so "../css/pic.css" is fetched from /css/. Its "img/dot.png" becomes
// /css/img/dot.png, while the same kind of path in the page's own STYLE becomes /page/img/p.png.
TEST_F(FetchTest, PicturesOfASheetResolveAgainstTheSheet) {
  ASSERT_TRUE(nginx.ok());
  nginx.put("css/pic.css", "LI { list-style-image: url(img/dot.png) }");
  Built b("<LINK rel=stylesheet href=../css/pic.css><STYLE>P { background-image: url(img/p.png) }</STYLE>",
          nginx.url("/page/p.htm"));
  std::vector<std::string> urls;
  for (_ListNode* n = b.page.m_imgCSSResSet.m_pFirst; n; n = n->m_pNext)
    urls.push_back(text(static_cast<_ImageRes*>(n->m_pObject)->m_strURL));
  const std::string boxHost = "HTTP://" + nginx.host();
  EXPECT_EQ(urls, (std::vector<std::string>{boxHost + "/css/img/dot.png", boxHost + "/page/img/p.png"}));
}

TEST_F(FetchTest, AStaleTransactionFetchesNothing) {
  ASSERT_TRUE(nginx.ok());
  // The page gets kXct from Built, so this mismatch makes it stale from the start of its parse.
  browserDouble().xct = kXct + 1;
  Built b("<LINK rel=stylesheet href=css/a.css><SCRIPT SRC=s.js></SCRIPT><SCRIPT>inline=1</SCRIPT><B>x</B>",
          nginx.url("/page.htm"));
  EXPECT_EQ(colorOf(b.page, TAG_B), kStyleNoColor);
  // Inline scripts run whatever the transaction.
  EXPECT_EQ(browserDouble().scripts, std::vector<std::string>{"inline=1"});
  browserDouble().xct = kXct;
  // This page fetches the same sheet with a matching number. A total of one request then shows
  // that the stale page sent none.
  Built later("<LINK rel=stylesheet href=css/a.css>", nginx.url("/page.htm"));
  EXPECT_EQ(nginx.waitRequests("/css/a.css", 1).size(), 1u);
  EXPECT_TRUE(nginx.requests("/s.js").empty());
}

TEST_F(FetchTest, FileSheetsAndScriptsOnlyForTrustedPages) {
  ASSERT_TRUE(nginx.ok());
  std::filesystem::create_directories(box.host("/setup"));
  std::ofstream(box.host("/setup/s.css")) << "B { color: red }";
  std::ofstream(box.host("/setup/f.js")) << "f=1";
  const std::string markup =
      "<LINK rel=stylesheet href=file:///setup/s.css><SCRIPT SRC=file:///setup/f.js></SCRIPT><B>x</B>";
  {
    Built trusted(markup, "file:///setup/m.htm");
    ASSERT_TRUE(trusted.page.isTrusted());
    EXPECT_EQ(colorOf(trusted.page, TAG_B), kRedBGR);
    EXPECT_EQ(browserDouble().scripts, std::vector<std::string>{"f=1"});
  }
  // The double collects scripts across pages, so "f=1" from the first page must go before the
  // second is judged.
  browserDouble().scripts.clear();
  // The refusal is printed on standard output, so capturing has to begin before the page is built.
  testing::internal::CaptureStdout();
  Built web(markup + "<STYLE>I { color: red }</STYLE><SCRIPT>s=1</SCRIPT><I>y</I>", nginx.url("/page.htm"));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(colorOf(web.page, TAG_B), kStyleNoColor);
  EXPECT_NE(out.find("refused on an untrusted page: "), std::string::npos) << out;
  // Its own STYLE and SCRIPT text still apply.
  EXPECT_EQ(colorOf(web.page, TAG_I), kRedBGR);
  EXPECT_EQ(browserDouble().scripts, std::vector<std::string>{"s=1"});
}

// ---- scripts ----

TEST_F(FetchTest, ScriptsRunInDocumentOrderEachBeforeTheNextElement) {
  ASSERT_TRUE(nginx.ok());
  struct Seen {
    std::string script;
    int bs, is;
    std::thread::id thread;
  };
  std::vector<Seen> seen;
  // Built cannot be used here, because it parses in its constructor and the hook needs the page's
  // address earlier. Until the address is set, the counts read -1.
  const _HTMLPage* building = nullptr;
  browserDouble().onScript = [&](const std::string& s) {
    seen.push_back({s, building ? countTags(*building, TAG_B) : -1, building ? countTags(*building, TAG_I) : -1,
                    std::this_thread::get_id()});
  };
  const std::string url = nginx.url("/page.htm");
  TestView view;
  const std::string markup =
      "<SCRIPT>a=1</SCRIPT><B>x</B><SCRIPT SRC=/r1/s.js>not run</SCRIPT><I>y</I><SCRIPT>c=3</SCRIPT>";
  _HTMLPage page(&view, String(markup.c_str()), String(url.c_str()), String("text/html"));
  page.setXctID(kXct);
  building = &page;
  page.parse();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].script, "a=1");
  EXPECT_EQ(seen[0].bs, 0);
  EXPECT_EQ(seen[1].script, "b=2");  // fetched after a 302, a 302 and a 301
  EXPECT_EQ(seen[1].bs, 1);
  EXPECT_EQ(seen[1].is, 0);
  EXPECT_EQ(seen[2].script, "c=3");
  EXPECT_EQ(seen[2].is, 1);
  // Being on the test's own thread shows that fetched scripts, like inline ones, run inside
  // parse() and not on a loader thread.
  for (const auto& s : seen) EXPECT_EQ(s.thread, std::this_thread::get_id()) << s.script;
  EXPECT_TRUE(shown("Homepage jscript data is receive ok!"));
}

// An unclosed SCRIPT is dropped without affecting a closed one before it. A missing file gives a
// different status line depending on whether it was asked for over http or from a file: address.
TEST_F(FetchTest, ScriptsThatDoNotRun) {
  ASSERT_TRUE(nginx.ok());
  std::filesystem::create_directories(box.host("/setup"));
  const struct {
    const char* markup;
    const char* url;
    std::vector<std::string> scripts;
    const char* status;  // a line shown, or ""
  } rows[] = {
      {"<SCRIPT>x=1", "", {}, ""},
      {"<SCRIPT>x=1</SCRIPT><SCRIPT>y=2", "", {"x=1"}, ""},
      {"<SCRIPT SRC=missing.js></SCRIPT>", "", {}, "failed to connect... "},
      {"<SCRIPT SRC=missing.js></SCRIPT>", "file:///setup/m.htm", {}, "failed to load file:///setup/missing.js"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.markup);
    browserDouble().scripts.clear();
    image_double::clear();
    // An empty url in a row means the page on the test server, whose address is known only at run
    // time.
    Built b(row.markup, *row.url ? row.url : nginx.url("/page.htm"));
    EXPECT_EQ(browserDouble().scripts, row.scripts);
    if (*row.status) {
      EXPECT_TRUE(shownStarting(row.status)) << row.status;
    }
  }
}

}  // namespace
